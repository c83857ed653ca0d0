#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace archpick {

// The identifier of an item of the shell namespace: the list of the items
// that lead to it from the desktop, one component per level. The empty list
// is the desktop itself; a list of one component is an item relative to its
// parent folder. A null list (default-constructed) stands for "no item" and
// is not the desktop.
//
// Components: below the desktop "::personal" (the home folder) or "::equipo"
// (the computer); below the computer the mount point of a volume ("/",
// "/mnt/datos"); below a folder of the file system a file or folder name.
class ItemIdLista
{
public:
    static inline const QString ComponentePersonal = QStringLiteral("::personal");
    static inline const QString ComponenteEquipo = QStringLiteral("::equipo");

    ItemIdLista() = default;
    static ItemIdLista Escritorio();
    static ItemIdLista DeComponentes(const QStringList &componentes);
    static ItemIdLista DeComponente(const QString &componente);

    bool EsNula() const { return m_nula; }
    // True for the desktop's empty list; False for a null list.
    bool EsEscritorio() const { return !m_nula && m_componentes.isEmpty(); }
    qsizetype NumeroItems() const { return m_componentes.size(); }
    const QStringList &Componentes() const { return m_componentes; }
    // The last component; "" for the desktop or a null list.
    QString Ultimo() const;

    // A one-item list of item n (1-based); -1 or a number beyond the last
    // gives the last item; the desktop (and a null list) gives the desktop.
    ItemIdLista CopiarItem(qsizetype n) const;
    // All items but the last. For a list of no items: null, or the desktop
    // when `permitirVacio`.
    ItemIdLista Padre(bool permitirVacio) const;
    // The items of `primera` followed by those of `segunda`; a null list
    // counts as empty.
    static ItemIdLista Combinar(const ItemIdLista &primera, const ItemIdLista &segunda);

    friend bool operator==(const ItemIdLista &a, const ItemIdLista &b)
    {
        return a.m_nula == b.m_nula && a.m_componentes == b.m_componentes;
    }

private:
    bool m_nula = true;
    QStringList m_componentes;
};

} // namespace archpick

Q_DECLARE_METATYPE(archpick::ItemIdLista)
