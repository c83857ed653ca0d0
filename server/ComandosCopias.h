#pragma once

#include "server/Contexto.h"

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// Requests about stored copies: the lists of the workspace (LC, OCB) and the
// engine's own requests (IBK start a copy, SAR record its files, FBK close it
// and apply retention, DAR fetch what a restore needs, EAR delete files from
// every copy of a catalogue, LVC the latest versions of a catalogue's files).
// The request table names them here; each family lives in its own class:
// ListadoCopias (LC, OCB), RegistroCopias (IBK, SAR, FBK, with
// RegistroVersiones for the versions SAR records), RecuperacionCopias (DAR),
// BorradoArchivos (EAR) and UltimasVersiones (LVC).
class ComandosCopias
{
public:
    static QJsonObject Lc(Contexto &ctx, const Parametros &p);
    static QJsonObject Ocb(Contexto &ctx, const Parametros &p);
    static QJsonObject Ibk(Contexto &ctx, const Parametros &p);
    static TrabajoPeticion PrepararSar(const Parametros &p);
    static QJsonObject Fbk(Contexto &ctx, const Parametros &p);
    static TrabajoPeticion PrepararDar(const Parametros &p);
    static QJsonObject Ear(Contexto &ctx, const Parametros &p);
    static QJsonObject Lvc(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
