/*
 * Builds and slices shell item lists. Non-null lists come from DeComponentes, which clears the
 * null flag, and each operation returns a new list, leaving its operands unchanged.
 */
#include "selector/ItemIdLista.h"

namespace archpick {

ItemIdLista ItemIdLista::Escritorio()
{
    return DeComponentes({});
}

ItemIdLista ItemIdLista::DeComponentes(const QStringList &componentes)
{
    ItemIdLista lista;
    lista.m_nula = false;
    lista.m_componentes = componentes;
    return lista;
}

ItemIdLista ItemIdLista::DeComponente(const QString &componente)
{
    return DeComponentes({componente});
}

QString ItemIdLista::Ultimo() const
{
    return m_componentes.isEmpty() ? QString() : m_componentes.constLast();
}

ItemIdLista ItemIdLista::CopiarItem(qsizetype n) const
{
    if (m_componentes.isEmpty())
        return Escritorio();
    // With three items, n = 2 gives the second alone, while 0, -1 and 4 each give the third.
    if (n < 1 || n > m_componentes.size())
        n = m_componentes.size();
    return DeComponente(m_componentes.at(n - 1));
}

ItemIdLista ItemIdLista::Padre(bool permitirVacio) const
{
    if (m_componentes.isEmpty())
        return permitirVacio ? Escritorio() : ItemIdLista();
    // A one-item list yields the desktop here, not null, whatever `permitirVacio` says.
    return DeComponentes(m_componentes.mid(0, m_componentes.size() - 1));
}

ItemIdLista ItemIdLista::Combinar(const ItemIdLista &primera, const ItemIdLista &segunda)
{
    return DeComponentes(primera.m_componentes + segunda.m_componentes);
}

} // namespace archpick
