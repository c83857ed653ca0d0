#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// EAR: files deleted from every copy of a catalogue, their pieces freed.
class BorradoArchivos
{
public:
    static QJsonObject Ear(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
