#pragma once

#include <QString>

namespace servicio {

// One endpoint of the service as IDC hands it to a workstation: address (or
// "local" for the embedded service), port and application suffix.
struct Extremo
{
    QString servidor;
    int puerto = 0;
    QString appSufijo;
};

} // namespace servicio
