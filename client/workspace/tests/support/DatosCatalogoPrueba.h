#pragma once

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/TareaProgramada.h"

#include <QString>
#include <QStringList>

namespace espacio::prueba {

// What the catalogue editor's tests read back: the service's schedules, the
// local event records, and a task as the schedule editor hands one over.
class DatosCatalogoPrueba
{
public:
    // The schedules the service of `repositorio` holds, "name=text", by name.
    static QStringList ProgramacionesServicio(const QString &repositorio);
    // The local records, "code description", in order.
    static QStringList Registros(dao::Database &bd);
    // The settings' defaults for new catalogues the tests expect: method
    // "incremental", cipher "3DES", threshold 40, 12 copies, 6 differential
    // copies, retention policy 3 with 0 copies.
    static void EstablecerValoresNuevos(nuvex::Configuracion &config);
    // A weekly, enabled task at 21:30, without name or database.
    static nuvex::TareaProgramadaPtr Semanal();
};

} // namespace espacio::prueba
