#include "dao/Recordset.h"

#include "dao/ErrorDao.h"

namespace dao {

Recordset::Recordset(QStringList nombres, QVector<QVector<QVariant>> filas)
    : m_nombres(std::move(nombres))
    , m_filas(std::move(filas))
{
    // With two columns of one name (a join), the first one answers, as a
    // look-up by name in a fields collection does.
    for (int i = 0; i < m_nombres.size(); ++i) {
        const QString clave = m_nombres.at(i).toLower();
        if (!m_indice.contains(clave))
            m_indice.insert(clave, i);
    }
}

void Recordset::MoverSiguiente()
{
    if (Fin())
        throw ErrorDao(ErrorDao::SinRegistroActual, QStringLiteral("No hay registro activo"));
    ++m_actual;
}

QVariant Recordset::Campo(const QString &nombre) const
{
    return Campo(Columna(nombre));
}

int Recordset::Columna(const QString &nombre) const
{
    // The names are kept in lower case, as callers mostly write them.
    auto it = m_indice.constFind(nombre);
    if (it == m_indice.cend())
        it = m_indice.constFind(nombre.toLower());
    if (it == m_indice.cend())
        throw ErrorDao(ErrorDao::ElementoNoEncontrado,
            QStringLiteral("Elemento no encontrado en esta colección: '%1'").arg(nombre));
    return it.value();
}

QVariant Recordset::Campo(int columna) const
{
    if (Fin())
        throw ErrorDao(ErrorDao::SinRegistroActual, QStringLiteral("No hay registro activo"));
    const QVector<QVariant> &fila = m_filas.at(m_actual);
    return columna >= 0 && columna < fila.size() ? fila.at(columna) : QVariant();
}

bool Recordset::TieneCampo(const QString &nombre) const
{
    return m_indice.contains(nombre.toLower());
}

} // namespace dao
