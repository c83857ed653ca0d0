#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// Requests about the account itself: log-on (CON), central-host validation
// (IDC), password change (MSS), service data (ODS), server-held settings
// (OCSM, GCSM), support requests (FST) and the salt of the workstation's
// cipher-key derivation (OSC).
class ComandosCuenta
{
public:
    static QJsonObject Con(Contexto &ctx, const Parametros &p);
    static QJsonObject Idc(Contexto &ctx, const Parametros &p);
    static QJsonObject Mss(Contexto &ctx, const Parametros &p);
    static QJsonObject Ods(Contexto &ctx, const Parametros &p);
    static QJsonObject Ocsm(Contexto &ctx, const Parametros &p);
    static QJsonObject Gcsm(Contexto &ctx, const Parametros &p);
    static QJsonObject Fst(Contexto &ctx, const Parametros &p);
    static QJsonObject Osc(Contexto &ctx, const Parametros &p);

    static constexpr int kLongitudMinimaClave = 5;
    static constexpr int kLongitudMaximaClave = 128;
};

} // namespace servicio
