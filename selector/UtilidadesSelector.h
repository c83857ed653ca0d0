#pragma once

// The shared procedures that only the control library uses.

#include <QString>

namespace Utilidades {

// True for a local path or a network path (EsRutaLocal or EsRutaUNC): the
// paths a catalogue can hold. Virtual folders ("::Equipo") are neither.
bool EsRutaValida(const QString &ruta);

// A size as whole thousands of bytes plus one: (bytes + 500) / 1000 rounded
// half away from zero, digits grouped by "." in threes, then " KB"
// ("1 KB" for 0 to 999 bytes, "1.235 KB" for 1 234 567 bytes). A result of 0
// shows no digits at all, as the format has no leading zero.
QString TamanoKB(double bytes);

// The type name of a file name, from its extension alone; callers pass
// "*." + the extension. The disk is not touched.
QString NombreTipoArchivo(const QString &nombre);

} // namespace Utilidades
