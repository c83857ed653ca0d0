#pragma once

#include "server/Contexto.h"

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// The engine's requests while it makes a copy: IBK opens it, SAR records its
// files (new versions, or unchanged files naming the version they keep), FBK
// closes it with its log and applies retention.
class RegistroCopias
{
public:
    static QJsonObject Ibk(Contexto &ctx, const Parametros &p);
    // SAR: a list of files or of candidates is read and checked here,
    // outside the lock, and the answer is the database work.
    static TrabajoPeticion PrepararSar(const Parametros &p);
    static QJsonObject Fbk(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
