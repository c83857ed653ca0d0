#pragma once

#include <QObject>

class QTimeEdit;

// Lets a time box ("HH:mm") be typed as a person types a time: the first
// digit after the box takes the focus, or over the whole text selected,
// starts at the hours, so that "2200", "22:00" or "7:15" give that time
// wherever the click put the cursor. Arrows and later digits work as the
// box's own.
class EntradaHora : public QObject
{
public:
    explicit EntradaHora(QTimeEdit *caja);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QTimeEdit *m_caja;
    bool m_primeraTecla = true;
};
