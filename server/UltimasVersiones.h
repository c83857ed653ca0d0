#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// LVC: the newest version of each file of a catalogue, with what the engine
// needs to choose between a full and a differential copy and, on request,
// how many closed copies have missed each file.
class UltimasVersiones
{
public:
    static QJsonObject Lvc(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
