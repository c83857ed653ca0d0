#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// DAR: what a restore needs of a stored copy's files, per file its version
// (with the full version a difference is made on) and its pieces.
class RecuperacionCopias
{
public:
    static QJsonObject Dar(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
