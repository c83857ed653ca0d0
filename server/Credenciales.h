#pragma once

#include <QString>

namespace servicio {

// Who a request comes from: a session token, or the account's user code and
// password (slow: every call checks the salted hash).
struct Credenciales
{
    QString sesion;
    QString usuario;
    QString clave;
    // The network address the request came from; empty for a caller in the
    // same process (the embedded endpoint), whose password attempts no
    // remote guesser can make and which are therefore not slowed.
    QString origen = {};
};

} // namespace servicio
