/*
 * Keeps a control's saved properties as an ordered list of pairs, which reads and writes search
 * with the same linear, case-blind scan. Set replaces a match in place, so a name is held at most
 * once and keeps its position and first spelling.
 */
#include "PropertyBag.h"

namespace controles {

int PropertyBag::Find(const QString &nombre) const
{
    for (int i = 0; i < m_valores.size(); ++i)
        if (m_valores[i].first.compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString &nombre, const QVariant &porDefecto) const
{
    const int i = Find(nombre);
    return i < 0 ? porDefecto : m_valores[i].second;
}

void PropertyBag::Set(const QString &nombre, const QVariant &valor)
{
    const int i = Find(nombre);
    if (i < 0)
        m_valores.append({nombre, valor});
    else
        m_valores[i].second = valor;
}

void PropertyBag::WriteProperty(const QString &nombre, const QVariant &valor, const QVariant &porDefecto)
{
    // An older stored value must go too, or the next read would return it instead of the default.
    if (valor == porDefecto) {
        const int i = Find(nombre);
        if (i >= 0)
            m_valores.removeAt(i);
        return;
    }
    Set(nombre, valor);
}

QList<QString> PropertyBag::Names() const
{
    QList<QString> nombres;
    for (const auto &par : m_valores)
        nombres.append(par.first);
    return nombres;
}

} // namespace controles
