#pragma once

#include "TipContents.h"

#include <QWidget>

class QLabel;

namespace controles {

// The button's own tip window: an optional icon and bold title over the text, plain text only, wrapped at 240
// pixels, a balloon shape when asked for, laid out right to left when asked for.
class TipWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TipWindow(QWidget *parent = nullptr);

    void SetContents(const TipContents &tip);
    // Shows the tip with its top left corner at `global`, kept on the screen.
    void ShowAt(const QPoint &global);
    QLabel *TextLabel() const { return m_texto; }

protected:
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    QLabel *m_icono;
    QLabel *m_titulo;
    QLabel *m_texto;
    bool m_globo = false;
};

} // namespace controles
