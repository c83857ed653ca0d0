#pragma once

#include <QStyledItemDelegate>

namespace archpick {

// Draws the views' items as usual, but a box changes when the left button
// goes down on it, as the selector has always worked: the click selects the
// item, shows its content and applies the check in that order, all before
// the button comes up; the release and a double click on the box then do
// nothing more. Space on the current item changes its box too.
class DelegadoCasillas : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
};

} // namespace archpick
