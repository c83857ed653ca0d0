#pragma once

#include "plataforma/RegistroAlmacen.h"

#include <QString>

// What the About box does besides showing itself: the system-information
// tool named by the registry and the door of the developer test bench.
class AcercaDe
{
public:
    static const QString MensajeSinInfo;

    // The text value `nombre` of `clave` below the hive `raiz`. True with the
    // text for a text value; True with "" for a value of another type (found,
    // but no usable text); False with "" when it cannot be read.
    static bool GetKeyValue(const plataforma::RegistroAlmacen &registro, const QString &raiz, const QString &clave,
        const QString &nombre, QString &valor);

    // Starts the system-information tool the registry names, by its absolute
    // path and without a shell; otherwise, and when it does not start, shows
    // MensajeSinInfo.
    static void StartSysInfo(const plataforma::RegistroAlmacen &registro);

    // True when "<carpetaProgramas>/Pruebas" is a regular file (not a folder,
    // not a link) of the program folder's owner that no other user may
    // write: a file planted by someone else opens nothing.
    static bool ExisteArchivoPruebas(const QString &carpetaProgramas);
};
