#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace controles {

// The saved properties of one control: named values in the order they were written. Names are compared without
// regard to case (saved form data keeps them in lower case); a value equal to its default is not written and a
// missing one reads as the default.
class PropertyBag
{
public:
    QVariant ReadProperty(const QString &nombre, const QVariant &porDefecto) const;
    // Stores the value unless it equals the default; a value already held under that name is replaced.
    void WriteProperty(const QString &nombre, const QVariant &valor, const QVariant &porDefecto);
    // Stores the value whatever it is, as saved form data would hold it.
    void Set(const QString &nombre, const QVariant &valor);
    bool Contains(const QString &nombre) const { return Find(nombre) >= 0; }
    QList<QString> Names() const;
    int Count() const { return static_cast<int>(m_valores.size()); }

private:
    int Find(const QString &nombre) const;

    QList<QPair<QString, QVariant>> m_valores;
};

} // namespace controles
