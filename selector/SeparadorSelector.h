#pragma once

#include <QWidget>

namespace archpick {

// The selector's vertical splitter bar. A drag reports the pointer's position
// inside the bar while exactly the left button is held; the selector moves
// the bar and the views.
class SeparadorSelector : public QWidget
{
    Q_OBJECT

public:
    explicit SeparadorSelector(QWidget *parent = nullptr);

signals:
    void Arrastre(int dx);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};

} // namespace archpick
