#pragma once

#include "server/Contexto.h"

#include <QJsonObject>

namespace servicio {

class Parametros;

// The account's event log: upload of the workstation's local records and
// the list of records (CCL), and one record's whole text (CL).
class ComandosRegistros
{
public:
    // An upload may carry thousands of records: they are split and read
    // here, before the request takes the service-wide lock; the work
    // answered stores them and lists the log.
    static TrabajoPeticion PrepararCcl(const Parametros &p);
    static QJsonObject Cl(Contexto &ctx, const Parametros &p);
};

} // namespace servicio
