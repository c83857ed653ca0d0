#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// The engine's question about many pieces at once: EPZ answers which of the
// listed pieces the account does not hold, and renews those it does (as HEAD
// of one piece does), so that a clean-up before their version arrives keeps
// them.
class ComandosPiezas
{
public:
    static constexpr int kMaximoPiezas = 4096;

    static QJsonObject Epz(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
