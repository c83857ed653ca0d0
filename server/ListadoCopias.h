#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// The workspace's lists of stored copies: LC the copies made between two
// days, OCB the files one copy records.
class ListadoCopias
{
public:
    static QJsonObject Lc(Contexto &ctx, const Parametros &p);
    static QJsonObject Ocb(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
