/*
 * Measures and draws the caption with Qt, using the same font conversion and wrapping flags for
 * both, so that a caption is drawn by the rules it was measured with. Draw paints onto a
 * transparent layer sized in device pixels, then mixes that layer into the surface by its alpha,
 * clipped to the surface. Nothing is kept between calls.
 */
#include "QtTextEngine.h"

#include "ColorMath.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace controles {

namespace {

constexpr int Banderas = Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

QFont QtTextEngine::ToQFont(const ButtonFont &fuente)
{
    QFont f(fuente.name);
    // Qt accepts only positive point sizes; without one the font keeps its default size.
    if (fuente.size > 0)
        f.setPointSizeF(fuente.size);
    f.setBold(fuente.bold);
    f.setItalic(fuente.italic);
    f.setUnderline(fuente.underline);
    f.setStrikeOut(fuente.strikethrough);
    return f;
}

ButtonFont QtTextEngine::FromQFont(const QFont &fuente)
{
    ButtonFont f;
    f.name = fuente.family();
    // A font sized in pixels reports -1 here, which ToQFont then treats as no size given.
    f.size = fuente.pointSizeF();
    f.bold = fuente.bold();
    f.italic = fuente.italic();
    f.underline = fuente.underline();
    f.strikethrough = fuente.strikeOut();
    return f;
}

QSize QtTextEngine::Measure(const QString &texto, int anchoMaximo, const ButtonFont &fuente, bool)
{
    if (texto.isEmpty())
        return {0, 0};
    const QFontMetrics medidas(ToQFont(fuente));
    // The huge height leaves room for any number of wrapped lines, and the width is held to at
    // least 1 so that the rectangle is not empty.
    const QRect r = medidas.boundingRect(QRect(0, 0, std::max(anchoMaximo, 1), 100000), Banderas, texto);
    return r.size();
}

void QtTextEngine::Draw(ButtonCanvas &lienzo, const GdiRect &rect, const QString &texto, uint32_t color,
    const ButtonFont &fuente, bool derechaAIzquierda)
{
    if (texto.isEmpty() || rect.Width() < 1 || rect.Height() < 1)
        return;
    BufferPixeles &superficie = lienzo.Surface();
    const int x0 = lienzo.Device(rect.left);
    const int y0 = lienzo.Device(rect.top);
    // This format holds colours not multiplied by alpha, which the mix below needs, as it
    // multiplies by a itself.
    QImage capa(lienzo.Device(rect.right) - x0, lienzo.Device(rect.bottom) - y0, QImage::Format_ARGB32);
    if (capa.isNull())
        return;
    capa.setDevicePixelRatio(lienzo.Scale());
    capa.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished before the layer's pixels are
        // read.
        QPainter p(&capa);
        p.setLayoutDirection(derechaAIzquierda ? Qt::RightToLeft : Qt::LeftToRight);
        p.setFont(ToQFont(fuente));
        p.setPen(QColor(ColorMath::Red(color), ColorMath::Green(color), ColorMath::Blue(color)));
        p.drawText(QRect(0, 0, rect.Width(), rect.Height()), Qt::AlignHCenter | Qt::AlignTop | Banderas, texto);
    }
    for (int y = 0; y < capa.height(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(capa.constScanLine(y));
        for (int x = 0; x < capa.width(); ++x) {
            const int a = qAlpha(fila[x]);
            const int px = x0 + x;
            const int py = y0 + y;
            if (a == 0 || px < 0 || py < 0 || px >= superficie.Ancho() || py >= superficie.Alto())
                continue;
            const uint32_t d = superficie.Pixel(px, py);
            // Adding 127 rounds to nearest: 100 at a = 99 over 0 gives 10027 / 255 = 39, where
            // plain truncation would give 38.
            const auto mezcla = [&](int s, int f) { return (s * a + f * (255 - a) + 127) / 255; };
            superficie.FijarPixel(px, py,
                ColorMath::Rgb(mezcla(qRed(fila[x]), ColorMath::Red(d)), mezcla(qGreen(fila[x]), ColorMath::Green(d)),
                    mezcla(qBlue(fila[x]), ColorMath::Blue(d))));
        }
    }
}

} // namespace controles
