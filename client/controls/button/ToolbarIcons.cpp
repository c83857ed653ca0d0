/*
 * Draws the toolbar pictures with QPainter and turns them into the pixel arrays a ButtonPicture
 * holds. Image picks one drawing function by index and runs it on a transparent square, FromImage
 * repacks the result pixel by pixel, and Picture does both twice, once at normal size and once for
 * the finer detail. The drawing functions share one 32 x 32 coordinate grid and paint from back to
 * front, so the order of their calls decides what covers what. Each sets its own pens and brushes.
 */
#include "ToolbarIcons.h"

#include "ColorMath.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace controles {

namespace {

const QColor Contorno(60, 60, 70);

// A sheet of paper with a folded corner, the base of the catalogue pictures.
void Hoja(QPainter &p)
{
    QPainterPath hoja;
    hoja.moveTo(6, 3);
    hoja.lineTo(20, 3);
    hoja.lineTo(26, 9);
    hoja.lineTo(26, 29);
    hoja.lineTo(6, 29);
    hoja.closeSubpath();
    QLinearGradient g(6, 3, 26, 29);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(214, 224, 238));
    p.setPen(QPen(Contorno, 1.2));
    p.setBrush(g);
    p.drawPath(hoja);
    // The fold is left an open path: the fill closes it along the diagonal, but the pen does not,
    // since the sheet's outline has already drawn the edge from (20, 3) to (26, 9).
    QPainterPath esquina;
    esquina.moveTo(20, 3);
    esquina.lineTo(20, 9);
    esquina.lineTo(26, 9);
    p.setBrush(QColor(190, 204, 224));
    p.drawPath(esquina);
    p.setPen(QPen(QColor(150, 165, 190), 1.2));
    // Gives three lines of writing, at y = 13, 17 and 21; the next step, 25, is past the limit.
    for (int y = 13; y <= 24; y += 4)
        p.drawLine(QPointF(10, y), QPointF(22, y));
}

// The sheet with a round badge of `relleno` and a white sign drawn by `signo`.
template <typename Signo> void HojaConInsignia(QPainter &p, const QColor &borde, const QColor &relleno, Signo signo)
{
    // The sheet goes first so that the badge covers its lower right corner. Centre 23 plus radius
    // 7 reaches 30, which leaves room for the outline inside the grid. The white pen is set last
    // because `signo` draws with whatever pen it finds.
    Hoja(p);
    p.setPen(QPen(borde, 1.2));
    p.setBrush(relleno);
    p.drawEllipse(QPointF(23, 23), 7, 7);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    signo();
}

void Nuevo(QPainter &p)
{
    // The arms run 4 units from the badge's centre and the round caps add 1.3, so the plus ends at
    // 5.3, inside the radius of 7.
    HojaConInsignia(p, QColor(30, 110, 40), QColor(70, 180, 80), [&] {
        p.drawLine(QPointF(23, 19), QPointF(23, 27));
        p.drawLine(QPointF(19, 23), QPointF(27, 23));
    });
}

void Eliminar(QPainter &p)
{
    HojaConInsignia(p, QColor(140, 20, 20), QColor(215, 50, 45), [&] {
        p.drawLine(QPointF(20, 20), QPointF(26, 26));
        p.drawLine(QPointF(26, 20), QPointF(20, 26));
    });
}

void Guardar(QPainter &p)
{
    // A diskette: blue body, metal shutter, white label.
    QPainterPath cuerpo;
    cuerpo.moveTo(4, 4);
    cuerpo.lineTo(25, 4);
    cuerpo.lineTo(28, 7);
    cuerpo.lineTo(28, 28);
    cuerpo.lineTo(4, 28);
    cuerpo.closeSubpath();
    QLinearGradient g(4, 4, 28, 28);
    g.setColorAt(0, QColor(80, 130, 210));
    g.setColorAt(1, QColor(30, 70, 150));
    p.setPen(QPen(QColor(20, 40, 90), 1.2));
    p.setBrush(g);
    p.drawPath(cuerpo);
    p.setPen(QPen(QColor(120, 120, 130), 1));
    p.setBrush(QColor(205, 210, 220));
    p.drawRect(QRectF(9, 4.5, 13, 8));
    p.setBrush(QColor(60, 80, 120));
    p.drawRect(QRectF(17, 6, 3, 5));
    p.setPen(QPen(QColor(170, 175, 185), 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(8, 16, 16, 10));
    p.setPen(QPen(QColor(150, 160, 180), 1));
    p.drawLine(QPointF(10, 19.5), QPointF(22, 19.5));
    p.drawLine(QPointF(10, 22.5), QPointF(22, 22.5));
}

void Programacion(QPainter &p)
{
    // A calendar page with a clock over its corner.
    p.setPen(QPen(Contorno, 1.2));
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(QRectF(3, 5, 22, 22), 2, 2);
    p.setBrush(QColor(210, 60, 50));
    p.drawRect(QRectF(3, 5, 22, 6));
    p.setPen(QPen(QColor(170, 175, 190), 1));
    // Three columns (x = 7, 12, 17) by three rows (y = 15, 19, 23). The clock drawn later covers
    // the column at 17, so six dots stay visible.
    for (int x = 7; x <= 21; x += 5)
        for (int y = 15; y <= 23; y += 4)
            p.drawPoint(QPointF(x, y));
    p.setPen(QPen(QColor(60, 60, 60), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 3), QPointF(8, 7));
    p.drawLine(QPointF(20, 3), QPointF(20, 7));
    QRadialGradient esfera(QPointF(21, 20), 9);
    esfera.setColorAt(0, QColor(255, 255, 255));
    esfera.setColorAt(1, QColor(215, 228, 245));
    p.setPen(QPen(QColor(40, 70, 130), 1.6));
    p.setBrush(esfera);
    // The face spans 13 to 30 both ways and goes over the page's corner; the hands must follow it
    // or its fill would hide them.
    p.drawEllipse(QPointF(21.5, 21.5), 8.5, 8.5);
    p.setPen(QPen(QColor(30, 30, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21.5, 21.5), QPointF(21.5, 16));
    p.drawLine(QPointF(21.5, 21.5), QPointF(25.5, 23.5));
}

void Configuracion(QPainter &p)
{
    // A gear of eight teeth.
    QPainterPath rueda;
    const QPointF c(16, 16);
    const int dientes = 8;
    // Even steps make a tooth at radius 14, odd ones a gap at 10.5, each as two points about 8.7
    // degrees either side of its middle. Middles lie 22.5 degrees apart: tooth 0 ends near 8.7
    // degrees and gap 1 starts near 13.8, and the line joining them is the sloping flank.
    for (int i = 0; i < dientes * 2; ++i) {
        const double a = i * M_PI / dientes;
        const double r = (i % 2 == 0) ? 14.0 : 10.5;
        const double a1 = a - M_PI / (dientes * 2.6);
        const double a2 = a + M_PI / (dientes * 2.6);
        const QPointF p1 = c + QPointF(r * qCos(a1), r * qSin(a1));
        const QPointF p2 = c + QPointF(r * qCos(a2), r * qSin(a2));
        if (i == 0)
            rueda.moveTo(p1);
        else
            rueda.lineTo(p1);
        rueda.lineTo(p2);
    }
    rueda.closeSubpath();
    rueda.addEllipse(c, 4.5, 4.5);
    // Points in the inner circle lie inside both outlines, an even count, so this rule leaves the
    // hub open and transparent whichever way the outlines run.
    rueda.setFillRule(Qt::OddEvenFill);
    QLinearGradient g(2, 2, 30, 30);
    g.setColorAt(0, QColor(200, 205, 215));
    g.setColorAt(1, QColor(110, 118, 135));
    p.setPen(QPen(QColor(55, 60, 75), 1.2));
    p.setBrush(g);
    p.drawPath(rueda);
}

void Ayuda(QPainter &p)
{
    QRadialGradient g(QPointF(12, 10), 18);
    g.setColorAt(0, QColor(110, 170, 240));
    g.setColorAt(1, QColor(30, 90, 180));
    p.setPen(QPen(QColor(20, 55, 120), 1.2));
    p.setBrush(g);
    p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
    // The question mark, drawn as strokes so it needs no font.
    QPainterPath interrogacion;
    interrogacion.moveTo(11.5, 12.5);
    interrogacion.cubicTo(11.5, 7, 20.5, 7, 20.5, 12);
    interrogacion.cubicTo(20.5, 15.5, 16, 15.5, 16, 19.5);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the disc's gradient brush would still be set and would fill the area enclosed
    // by the open curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(interrogacion);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The dot's top is at 22.4 and the stroke's round end at 21.1, so a gap of 1.3 units keeps
    // them apart.
    p.drawEllipse(QPointF(16, 24.5), 2.1, 2.1);
}

void Salir(QPainter &p)
{
    // An open door with an arrow leaving through it.
    p.setPen(QPen(QColor(70, 50, 30), 1.2));
    p.setBrush(QColor(235, 225, 205));
    p.drawRect(QRectF(4, 3, 16, 26));
    QPainterPath puerta;
    // The leaf hangs on the frame's left edge at x = 4; its free edge at x = 13 runs down to 31,
    // below the frame's foot at 29, which makes it look swung towards the viewer.
    puerta.moveTo(4, 3);
    puerta.lineTo(13, 6);
    puerta.lineTo(13, 31);
    puerta.lineTo(4, 29);
    puerta.closeSubpath();
    QLinearGradient g(4, 3, 13, 31);
    g.setColorAt(0, QColor(190, 120, 60));
    g.setColorAt(1, QColor(120, 70, 30));
    p.setBrush(g);
    p.drawPath(puerta);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 90));
    p.drawEllipse(QPointF(11, 18), 1.2, 1.2);
    QPainterPath flecha;
    flecha.moveTo(15, 14);
    flecha.lineTo(22, 14);
    flecha.lineTo(22, 9.5);
    flecha.lineTo(30, 17);
    flecha.lineTo(22, 24.5);
    flecha.lineTo(22, 20);
    flecha.lineTo(15, 20);
    flecha.closeSubpath();
    p.setPen(QPen(QColor(20, 100, 30), 1.2));
    p.setBrush(QColor(60, 175, 70));
    p.drawPath(flecha);
}

} // namespace

QImage ToolbarIcons::Image(int indice, int escala)
{
    // Zero or a negative scale would give an image without pixels, so the smallest scale is 1.
    escala = std::max(escala, 1);
    QImage imagen(Size * escala, Size * escala, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawings are in the 32 x 32 grid; a larger image draws them again with more pixels, not enlarged.
    if (escala != 1)
        p.scale(escala, escala);
    // The cases must match the rows in ToolbarButtons.cpp. An unknown index draws nothing and
    // yields a fully transparent image of the usual size, not a null one.
    switch (indice) {
    case 0:
        Programacion(p);
        break;
    case 1:
        Nuevo(p);
        break;
    case 2:
        Guardar(p);
        break;
    case 3:
        Salir(p);
        break;
    case 4:
        Configuracion(p);
        break;
    case 5:
        Ayuda(p);
        break;
    case 6:
        Eliminar(p);
        break;
    default:
        break;
    }
    // The painter has to let go of the image before it is read. Painting used premultiplied alpha;
    // the conversion gives back the straight alpha that FromImage copies.
    p.end();
    return imagen.convertToFormat(QImage::Format_ARGB32);
}

ButtonPicture ToolbarIcons::FromImage(const QImage &imagen)
{
    const QImage recta = imagen.convertToFormat(QImage::Format_ARGB32);
    ButtonPicture p;
    // A null image stays null through the conversion and gives a default ButtonPicture.
    if (recta.isNull())
        return p;
    p.kind = ButtonPicture::Kind::Bitmap;
    p.alpha32 = true;
    p.width = recta.width();
    p.height = recta.height();
    p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    // Pixels are stored row by row without padding, the pixel at (x, y) at y * width + x, with
    // alpha in the top byte. Rows are fetched one at a time because a QImage row may be longer
    // than its pixels.
    for (int y = 0; y < p.height; ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(recta.constScanLine(y));
        for (int x = 0; x < p.width; ++x)
            p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)]
                = (static_cast<uint32_t>(qAlpha(fila[x])) << 24)
                | ColorMath::Rgb(qRed(fila[x]), qGreen(fila[x]), qBlue(fila[x]));
    }
    return p;
}

ButtonPicture ToolbarIcons::Picture(int indice)
{
    // The main pixels number 32 x 32 = 1024 and the detail 64 x 64 = 4096; width and height stay
    // those of the small picture, so a reader needs detailScale to index the detail.
    ButtonPicture p = FromImage(Image(indice));
    p.detailScale = DetailScale;
    p.detailPixels = FromImage(Image(indice, DetailScale)).pixels;
    return p;
}

} // namespace controles
