#pragma once

#include "client/controls/ICajaImagen.h"

#include <QFrame>
#include <QImage>

namespace controles {

// The picture box of the dialogs: a frame (borderless unless given a frame shape) that shows a persistent drawing
// over its background colour (the palette's Window colour) and its own picture, and repaints it by itself. The
// picture loader draws into it through ICajaImagen. The drawing is kept in logical pixels (a 1x picture) on every
// screen.
class CajaImagen : public QFrame, public ICajaImagen
{
    Q_OBJECT

public:
    explicit CajaImagen(QWidget *parent = nullptr);

    // Empties the box's own picture and its drawing (a blank picture).
    void VaciarImagen();
    // What the box shows inside its border.
    QImage Imagen() const;

    void Cls() override;
    QSize TamanoExterior() const override { return size(); }
    void FijarTamanoExterior(QSize tamano) override;
    QSize TamanoInterior() const override { return contentsRect().size(); }
    QSize TwipsPorPixel() const override;
    std::optional<BufferPixeles> CapturarPixeles(QRect zona) const override;
    void PintarMapa(const BufferPixeles &mapa, QRect destino) override;
    void ConservarDibujo() override;

    // Conversions between the loader's pictures (0x00BBGGRR) and Qt images.
    static QImage AImagen(const BufferPixeles &mapa);
    static BufferPixeles ABuffer(const QImage &imagen);

signals:
    // The left button was pressed and released on the box.
    void Click();

protected:
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;

private:
    // The background colour with the own picture over it, at the inner size.
    QImage Base() const;

    QImage m_picture;
    // The drawing since the last Cls; null while it would equal Base().
    QImage m_dibujo;
    bool m_pulsada = false;
};

} // namespace controles
