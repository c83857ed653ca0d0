/*
 * Keeps the text of an upload together with the ids of the records in it.
 */
#include "client/core/SubidaRegistrosLocales.h"

#include "client/core/UtilidadesRegistrosLocales.h"
#include "nuvex/catalogo/Registro.h"

SubidaRegistrosLocales::SubidaRegistrosLocales(std::shared_ptr<dao::Database> bd)
    : m_bd(std::move(bd))
{
}

void SubidaRegistrosLocales::Preparar()
{
    m_texto.clear();
    m_ids.clear();
    QList<qint64> ids;
    // Built in locals first, so an exception leaves both members empty.
    QString texto = Utilidades::SerializarLogLocal(m_bd, &ids);
    m_texto = std::move(texto);
    m_ids = std::move(ids);
}

qint64 SubidaRegistrosLocales::Confirmar()
{
    if (m_ids.isEmpty())
        return 0;
    const qint64 borrados = nuvex::Registro::PurgarPorIds(*m_bd, m_ids);
    // Reached only when the purge succeeded; after a failure the ids remain for another try.
    m_ids.clear();
    return borrados;
}
