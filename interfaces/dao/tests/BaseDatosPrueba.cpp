/*
 * Gives each test that asks for it a database made from the template in a temporary folder, with
 * helpers that catch an ErrorDao and collect one column.
 */
#include "BaseDatosPrueba.h"

namespace dao::prueba {

BaseDatosPrueba::BaseDatosPrueba()
    : m_ruta(m_carpeta.ruta(QStringLiteral("bqz.mdb")))
{
    Database::CrearPlantilla(m_ruta);
}

std::shared_ptr<Database> BaseDatosPrueba::Abrir(bool soloLectura) const
{
    return Database::Abrir(m_ruta, soloLectura);
}

std::optional<ErrorDao> ErrorDe(const std::function<void()> &accion)
{
    try {
        // Exceptions of other types pass through to the caller.
        accion();
    } catch (const ErrorDao &e) {
        return e;
    }
    return std::nullopt;
}

QVariantList Columna(Database &bd, const QString &sql, const QString &campo, const QVariantList &parametros)
{
    QVariantList valores;
    const auto rs = bd.AbrirRecordset(sql, parametros);
    for (; !rs->Fin(); rs->MoverSiguiente())
        valores.append(rs->Campo(campo));
    return valores;
}

} // namespace dao::prueba
