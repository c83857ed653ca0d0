#pragma once

#include <QIcon>
#include <QPointer>

class QAbstractItemView;

namespace archpick {

// Puts the sort arrow on one column title of a list in report view (a tree
// view used as a table): ascending or descending, on the sorted column only.
// The arrows are the icon files "sortascending.ico" and "sortdescending.ico"
// beside the control library; without them, the style's own sort indicator.
class cLVHeaderSortIcons
{
public:
    cLVHeaderSortIcons();

    QAbstractItemView *ListView() const { return m_lista; }
    void setListView(QAbstractItemView *lista) { m_lista = lista; }

    // `iActiveColumn` is the 0-based sorted column, `iSortOrder` 0 for
    // ascending and any other value for descending. False, changing nothing,
    // without a list or for a list that shows no column titles.
    bool SetHeaderIcons(int iActiveColumn, int iSortOrder);

private:
    QPointer<QAbstractItemView> m_lista;
    QIcon m_ascendente;
    QIcon m_descendente;
};

} // namespace archpick
