#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// The account's event log: upload of the workstation's local records and
// the list of records (CCL), and one record's whole text (CL).
class ComandosRegistros
{
public:
    static QJsonObject Ccl(Contexto &ctx, const Parametros &p);
    static QJsonObject Cl(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
