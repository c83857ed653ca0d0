#include "CajaImagen.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <span>

namespace controles {

namespace {

// A Qt colour in the loader's layout, red in the low byte.
uint32_t DeQRgb(QRgb c)
{
    return static_cast<uint32_t>(qRed(c)) | (static_cast<uint32_t>(qGreen(c)) << 8)
        | (static_cast<uint32_t>(qBlue(c)) << 16);
}

} // namespace

CajaImagen::CajaImagen(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void CajaImagen::VaciarImagen()
{
    m_picture = QImage();
    m_dibujo = QImage();
    update();
}

QImage CajaImagen::Base() const
{
    const QSize interior = TamanoInterior().expandedTo(QSize(0, 0));
    QImage base(interior, QImage::Format_RGB32);
    base.fill(palette().color(backgroundRole()));
    if (!m_picture.isNull()) {
        QPainter p(&base);
        p.drawImage(0, 0, m_picture);
    }
    return base;
}

QImage CajaImagen::Imagen() const
{
    if (!m_dibujo.isNull() && m_dibujo.size() == TamanoInterior())
        return m_dibujo;
    return Base();
}

void CajaImagen::Cls()
{
    m_dibujo = QImage();
    update();
}

void CajaImagen::FijarTamanoExterior(QSize tamano)
{
    setFixedSize(tamano.expandedTo(QSize(0, 0)));
}

QSize CajaImagen::TwipsPorPixel() const
{
    const auto porPulgada = [](int dpi) { return dpi > 0 ? std::max(1, (1440 + dpi / 2) / dpi) : 15; };
    return QSize(porPulgada(logicalDpiX()), porPulgada(logicalDpiY()));
}

std::optional<BufferPixeles> CajaImagen::CapturarPixeles(QRect zona) const
{
    if (zona.width() < 1 || zona.height() < 1)
        return std::nullopt;
    BufferPixeles captura(zona.width(), zona.height(), 0);
    // Only the part of the zone that the box shows is made, not the whole picture: the loader takes a large
    // picture's background a band of rows at a time.
    const QRect visible = zona.intersected(QRect(QPoint(0, 0), TamanoInterior()));
    if (visible.isEmpty())
        return captura;
    QImage parte;
    if (!m_dibujo.isNull() && m_dibujo.size() == TamanoInterior()) {
        parte = m_dibujo.copy(visible);
    } else {
        parte = QImage(visible.size(), QImage::Format_RGB32);
        parte.fill(palette().color(backgroundRole()));
        if (!m_picture.isNull()) {
            QPainter p(&parte);
            p.drawImage(-visible.topLeft(), m_picture);
        }
    }
    parte = parte.convertToFormat(QImage::Format_RGB32);
    const QPoint desde = visible.topLeft() - zona.topLeft();
    for (int y = 0; y < parte.height(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(parte.constScanLine(y));
        const std::span<uint32_t> destino = captura.Fila(desde.y() + y).subspan(static_cast<size_t>(desde.x()));
        for (int x = 0; x < parte.width(); ++x)
            destino[static_cast<size_t>(x)] = DeQRgb(fila[x]);
    }
    return captura;
}

void CajaImagen::PintarMapa(const BufferPixeles &mapa, QRect destino)
{
    if (mapa.Vacio())
        return;
    m_dibujo = Imagen();
    QPainter p(&m_dibujo);
    p.drawImage(destino, AImagen(mapa));
    update();
}

void CajaImagen::ConservarDibujo()
{
    m_picture = Imagen();
    update();
}

QImage CajaImagen::AImagen(const BufferPixeles &mapa)
{
    QImage imagen(mapa.Ancho(), mapa.Alto(), QImage::Format_RGB32);
    // Row by row into the scan lines: red and blue change places and the alpha byte is set.
    const uint32_t *origen = mapa.Pixeles().data();
    for (int y = 0; y < mapa.Alto(); ++y, origen += mapa.Ancho()) {
        auto *fila = reinterpret_cast<QRgb *>(imagen.scanLine(y));
        for (int x = 0; x < mapa.Ancho(); ++x) {
            const uint32_t c = origen[x];
            fila[x] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        }
    }
    return imagen;
}

BufferPixeles CajaImagen::ABuffer(const QImage &imagen)
{
    const QImage rgb = imagen.convertToFormat(QImage::Format_RGB32);
    BufferPixeles mapa(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            mapa.FijarPixel(x, y, DeQRgb(fila[x]));
    }
    return mapa;
}

void CajaImagen::paintEvent(QPaintEvent *evento)
{
    {
        QPainter p(this);
        // The drawing has one pixel a logical pixel, as the loader draws and reads it back; a screen with more
        // device pixels shows it enlarged smoothly rather than in blocks.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(contentsRect().topLeft(), Imagen());
    }
    QFrame::paintEvent(evento);
}

void CajaImagen::resizeEvent(QResizeEvent *evento)
{
    QFrame::resizeEvent(evento);
    // The drawing keeps what fits; new room shows the background.
    if (!m_dibujo.isNull() && m_dibujo.size() != TamanoInterior()) {
        const QImage anterior = m_dibujo;
        m_dibujo = Base();
        QPainter p(&m_dibujo);
        p.drawImage(0, 0, anterior);
    }
}

void CajaImagen::mousePressEvent(QMouseEvent *evento)
{
    m_pulsada = evento->button() == Qt::LeftButton;
    QFrame::mousePressEvent(evento);
}

void CajaImagen::mouseReleaseEvent(QMouseEvent *evento)
{
    const bool dentro = rect().contains(evento->position().toPoint());
    if (m_pulsada && evento->button() == Qt::LeftButton && dentro)
        emit Click();
    m_pulsada = false;
    QFrame::mouseReleaseEvent(evento);
}

} // namespace controles
