#include "client/core/UtilidadesRegistrosLocales.h"

#include "nuvex/catalogo/Registro.h"

#include <exception>

namespace Utilidades {

QString SerializarLogLocal(const std::shared_ptr<dao::Database> &bd, QList<qint64> *ids)
{
    QString texto;
    // Id order, so that the records go in the order they were saved.
    const std::unique_ptr<dao::Recordset> filas = bd->AbrirRecordset(QStringLiteral("select id from log order by id"));
    for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente()) {
        bool ok = false;
        const qint64 id = filas->Campo(QStringLiteral("id")).toLongLong(&ok);
        if (!ok)
            continue;
        nuvex::Registro registro;
        registro.setBD(bd);
        // A record deleted since the query was read is neither sent nor purged.
        if (!registro.CargarPorId(id))
            continue;
        texto += registro.Serializado() + QStringLiteral("\r\n\r\n");
        if (ids)
            ids->append(id);
    }
    return texto;
}

bool VaciarLogLocal(dao::Database &bd)
{
    try {
        bd.Ejecutar(QStringLiteral("delete from log"));
        bd.Ejecutar(QStringLiteral("delete from elog"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace Utilidades
