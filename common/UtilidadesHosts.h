#pragma once

// The readers of the central-host list (section HOSTS of a master.ini:
// MAX_HOSTS, then HostIP<n>, HostPuerto<n>, HostAppSM<n> for n from 1).
// They need the outside library's host entries and request client, so they
// build as their own target (comun_nuvex).

#include "common/ErrorEjecucion.h"

#include "nuvex/ajustes/Host.h"

#include <QString>

namespace nuvex {
class ClientePeticiones;
class Configuracion;
} // namespace nuvex

namespace Utilidades {

// Numbers of the faults these readers pass to the caller.
inline constexpr int ErrorDesbordamiento = 6;
inline constexpr int ErrorTipoNoCoincide = 13;

// MAX_HOSTS of the file, read as a number ("2", "2.4", "2,6") rounded half
// to even to a 16-bit signed integer. Raises ErrorEjecucion for an empty
// value or one that is not a number (13) or out of -32768..32767 (6).
qint16 NumeroHosts(const QString &archivo);
// A new host entry from HostIP<n>, HostPuerto<n> (converted like MAX_HOSTS,
// but any port up to 65535 is kept) and HostAppSM<n>. Raises like
// NumeroHosts.
nuvex::HostPtr LeerHost(qint16 n, const QString &archivo);
// Appends every host of section HOSTS of the settings' ArchivoMaster to the
// client's known hosts, in order, without clearing them first; a count below
// 1 appends nothing. The whole section is read before anything is appended,
// so a fault (raised as above) leaves the client's list as it was.
void CargarHosts(nuvex::ClientePeticiones &cliente, const nuvex::Configuracion &configuracion);

} // namespace Utilidades
