/*
 * Turns a left press inside an item's check indicator into a change of the model at once, without
 * waiting for the release. A press elsewhere on the item or with another button is reported as not
 * handled, and events that are not mouse buttons, keys among them, get the base class's treatment.
 */
#include "selector/DelegadoCasillas.h"

#include <QApplication>
#include <QMouseEvent>

namespace archpick {

bool DelegadoCasillas::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type tipo = event->type();
    if (tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseButtonRelease && tipo != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QVariant casilla = index.data(Qt::CheckStateRole);
    if (!casilla.isValid() || !(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    QStyleOptionViewItem opcion(option);
    initStyleOption(&opcion, index);
    const QWidget *vista = opcion.widget;
    const QStyle *estilo = vista ? vista->style() : QApplication::style();
    const QRect zona = estilo->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcion, vista);
    const auto *raton = static_cast<QMouseEvent *>(event);
    if (raton->button() != Qt::LeftButton || !zona.contains(raton->position().toPoint()))
        return false;
    if (tipo == QEvent::MouseButtonPress) {
        // The model applies the click rule itself; the value is what a view
        // would propose.
        const auto siguiente = casilla.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        model->setData(index, siguiente, Qt::CheckStateRole);
    }
    // Release and double click count as handled but change nothing; the base class would toggle
    // the box a second time on the release.
    return true;
}

} // namespace archpick
