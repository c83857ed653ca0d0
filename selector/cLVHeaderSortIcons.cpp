#include "selector/cLVHeaderSortIcons.h"

#include <QHeaderView>
#include <QTreeView>

namespace archpick {

bool cLVHeaderSortIcons::SetHeaderIcons(int iActiveColumn, int iSortOrder)
{
    auto *tabla = qobject_cast<QTreeView *>(m_lista.data());
    if (!tabla || !tabla->header() || tabla->isHeaderHidden())
        return false;
    QHeaderView *cabecera = tabla->header();
    cabecera->setSortIndicatorShown(true);
    cabecera->setSortIndicator(iActiveColumn, iSortOrder != 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    return true;
}

} // namespace archpick
