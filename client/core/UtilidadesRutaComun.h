#pragma once

#include <QString>

namespace Utilidades {

// True when `carpeta` holds a master.ini usable as the common data folder of
// an added workstation: the account keys (IP_SM, Usuario, Password of
// section Controlador) are set and the catalogue, cache and temporary
// folders are all network paths. A file whose folders are local belongs to a
// Stand-Alone workstation; with `avisar` that is explained to the user.
bool EsRutaComunValida(const QString &carpeta, bool avisar);

} // namespace Utilidades
