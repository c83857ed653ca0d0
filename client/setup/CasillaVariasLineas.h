#pragma once

#include <QCheckBox>

// A check box whose caption wraps onto as many lines as its width needs,
// for captions longer than a page is wide. The caption stays the box's text.
class CasillaVariasLineas : public QCheckBox
{
    Q_OBJECT
public:
    CasillaVariasLineas(const QString &texto, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;
    bool hitButton(const QPoint &punto) const override;

private:
    int AnchoIndicador() const;
    QRect AreaTexto(int ancho) const;
};
