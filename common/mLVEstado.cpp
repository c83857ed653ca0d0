#include "common/mLVEstado.h"

#include <QAbstractItemView>
#include <QTreeView>

namespace mLVEstado {

void LVSeleccionFilaCompleta(QAbstractItemView *lista)
{
    if (lista == nullptr)
        return;
    if (lista->selectionBehavior() != QAbstractItemView::SelectRows)
        lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A tree view draws the focus on the first column alone unless told.
    if (auto *arbol = qobject_cast<QTreeView *>(lista); arbol && !arbol->allColumnsShowFocus())
        arbol->setAllColumnsShowFocus(true);
}

} // namespace mLVEstado
