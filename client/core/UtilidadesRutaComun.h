#pragma once

#include <QString>

namespace Utilidades {

// True when `carpeta` holds a master.ini usable as the common data folder of
// an added workstation: the account keys (IP_SM, Usuario, Password of
// section Controlador) are set and the catalogue, cache and temporary
// folders are all network paths. A file whose folders are local belongs to a
// Stand-Alone workstation, and one whose central host is the embedded service
// ("local") cannot be shared; with `avisar` either is explained to the user.
// An empty or relative folder is never valid.
bool EsRutaComunValida(const QString &carpeta, bool avisar);

inline const QString TextoServicioIntegrado = QStringLiteral(
    "La carpeta indicada pertenece a una instalación que usa el servicio integrado en el programa (servidor "
    "\"local\"): sus cuentas y copias se guardan en la carpeta de programas del puesto que la configuró, y ningún "
    "otro puesto de trabajo puede compartirlas ni iniciar sesión en ellas.\r\n\r\n"
    "Para trabajar con varios puestos, ponga en marcha salvix-servidor serve en un equipo de la red y haga que los "
    "hosts de la plantilla master.ini (sección HOSTS) apunten a él antes de configurar el primer puesto de trabajo.");

} // namespace Utilidades
