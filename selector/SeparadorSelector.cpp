#include "selector/SeparadorSelector.h"

#include <QMouseEvent>

#include <cmath>

namespace archpick {

SeparadorSelector::SeparadorSelector(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Frame"));
    setCursor(Qt::SizeHorCursor);
}

void SeparadorSelector::mouseMoveEvent(QMouseEvent *event)
{
    // The right button, or the left with another, does nothing at all.
    if (event->buttons() != Qt::LeftButton) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    emit Arrastre(static_cast<int>(std::lround(event->position().x())));
    event->accept();
}

} // namespace archpick
