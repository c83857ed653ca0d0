#pragma once

#include "nuvex/canal/ClientePeticiones.h"

#include <QString>

#include <functional>

// The account validation against the central hosts (request IDC host by
// host over section HOSTS of the template master.ini in the program folder),
// on a request client of its own: the process-wide client is not touched.
// The log-on dialog, the change of the service password and the first-run
// wizard use it.
class ValidadorCentral
{
public:
    explicit ValidadorCentral(const QString &carpetaProgramas);

    // Success: the client whose host accepted the account (its Respuesta
    // holds the account record, its HostActual is that host). Failure:
    // nullptr, already reported to the user: a refusal with the service's
    // description, else the message that no central host answered. A
    // MAX_HOSTS that is missing, not a whole number or below 1 sends nothing
    // and takes that no-host ending at once; a host entry that does not
    // convert counts as a host that did not answer. `deshabilitarBoton` runs
    // at every failed host, as the calling dialog's main button is disabled
    // then. On success the hourglass stays up for the caller to take down.
    nuvex::ClientePeticionesPtr ValidarEnServidoresCentrales(
        const QString &usuario, const QString &clave, const std::function<void()> &deshabilitarBoton) const;

    QString ArchivoHosts() const;

private:
    QString m_carpetaProgramas;
};
