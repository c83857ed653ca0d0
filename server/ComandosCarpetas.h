#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// The folders of a stored copy, apart from its files: SCB records them in a
// copy still open (the empty ones too, with their mode and modification
// moment), LCB lists those of a copy. A copy made before folders were
// recorded simply lists none.
class ComandosCarpetas
{
public:
    static QJsonObject Scb(Contexto &ctx, const Parametros &p);
    static QJsonObject Lcb(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
