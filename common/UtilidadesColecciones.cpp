// Collections and records.
#include "common/Utilidades.h"

#include "dao/Database.h"
#include "dao/Recordset.h"

namespace Utilidades {

namespace detalle {
// A variant made with a type but no value counts as null, so it is turned down before its type is
// looked at.
bool EsVarianteDeTexto(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return false;
    switch (valor.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}
} // namespace detalle

// A linear search that ignores case, so "ID" finds a field named "id"; an empty list answers
// false.
bool ExisteObjetoEnColeccion(const QList<dao::DefinicionCampo> &campos, const QString &nombre)
{
    for (const dao::DefinicionCampo &campo : campos) {
        if (campo.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool HayRegistros(const dao::Recordset *registros)
{
    if (registros == nullptr)
        return false;
    // Only both ends at once mean an empty set. A cursor that stands past one end alone, say after
    // a full read, still answers true.
    return !(registros->Principio() && registros->Fin());
}

} // namespace Utilidades
