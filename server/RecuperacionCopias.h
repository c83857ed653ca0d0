#pragma once

#include "server/Contexto.h"

#include <QJsonObject>

namespace servicio {

class Parametros;

// DAR: what a restore needs of a stored copy's files, per file its version
// (with the full version a difference is made on) and its pieces.
class RecuperacionCopias
{
public:
    // The list of many files is read before the service's lock is taken,
    // and the answer for it is made after.
    static TrabajoPeticion PrepararDar(const Parametros &p);
    // The one-file forms (`ruta` or `id_version`).
    static QJsonObject Dar(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
