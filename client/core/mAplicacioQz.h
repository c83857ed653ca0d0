#pragma once

#include "plataforma/RegistroAlmacen.h"

#include <QString>
#include <QVariant>

// Where an installed application of the maker lives: its folder in the
// registry (HKEY_LOCAL_MACHINE\SOFTWARE\QZ\<key name>\ControlVersiones,
// value AplicaDir) and its data folder in its own INI file (<folder><key
// name>.ini, section Desarrollo, key DatosDir). The registry is the store of
// plataforma::RegistroAlmacen (SALVIX_REGISTRO names its folder in tests).
namespace mAplicacioQz {

// Statuses of ConsultarValorRegistro besides 0 (found).
inline constexpr int OtroTipo = -1;
inline constexpr int NoEncontrado = 2; // the system's "file not found"

// The application's folder ending in "/", when its INI file exists and names
// a data folder; "" otherwise (no registry value, no INI file, an empty
// DatosDir).
QString ObtenerAplicaDir(const QString &aplicacion);

// The value clave\subclave\valor under HKEY_LOCAL_MACHINE\SOFTWARE\QZ as
// text (a number in decimal); `defecto` when it is missing or of another
// type.
QString LeerTextoRegistro(
    const QString &clave, const QString &subclave, const QString &valor, const QString &defecto = QString());

// The value (a text or a number) of `clave` below HKEY_LOCAL_MACHINE\SOFTWARE\QZ,
// a doubled "\" counting as one; a null QVariant when there is
// none or it is of another type.
QVariant LeerValorRegistro(const QString &clave, const QString &valor);

// Reads one value of the key at `ruta` (a full key path) into `resultado`:
// 0 found (a text without any terminating NUL, or a number); OtroTipo for a
// type other than text and number; NoEncontrado for a missing key or value.
// `resultado` is left untouched unless the answer is 0.
int ConsultarValorRegistro(
    const plataforma::RegistroAlmacen &registro, const QString &ruta, const QString &valor, QVariant &resultado);

} // namespace mAplicacioQz
