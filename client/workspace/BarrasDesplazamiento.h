#pragma once

#include <QObject>

class QAbstractScrollArea;

// The scroll bars of the settings panel's viewport, with the members the
// main window uses of the scroll-bar class: per bar (0 horizontal, 1
// vertical) Visible, Max and LargeChange to write and Value to read, and the
// events Scroll (while the thumb is dragged) and Change (any other move).
// The bars are the viewport's own; the window moves the content itself when
// the events come, so the viewport never scrolls anything by itself.
class BarrasDesplazamiento : public QObject
{
    Q_OBJECT
public:
    explicit BarrasDesplazamiento(QObject *parent = nullptr);

    // Attaches to the viewport (detaching from any earlier one).
    void Create(QAbstractScrollArea *area);

    void setVisible(int barra, bool visible);
    bool Visible(int barra) const;
    void setMax(int barra, int maximo);
    void setLargeChange(int barra, int pagina);
    int Value(int barra) const;

signals:
    void Scroll(int barra);
    void Change(int barra);

private:
    QAbstractScrollArea *m_area = nullptr;
};
