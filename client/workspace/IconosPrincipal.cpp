/*
 * Paints six 16 x 16 status pictures in memory, with no image file to load, and hands them out
 * keyed by short strings. The work is layered: Dibujar supplies a transparent canvas and a
 * painter, Pequeno puts a coloured disc on it and then runs the symbol it was given, and Texto or
 * Marca leave the white letter or strokes on top. Aviso goes to Dibujar directly because its base
 * is a triangle.
 */
#include "client/workspace/IconosPrincipal.h"

#include <QPainter>
#include <QPixmap>

#include <functional>

namespace {

QIcon Dibujar(int lado, const std::function<void(QPainter &)> &dibujo)
{
    QPixmap lienzo(lado, lado);
    // A new pixmap's pixels are undefined; without this the corners around the disc or triangle
    // could show noise.
    lienzo.fill(Qt::transparent);
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::Antialiasing);
    dibujo(p);
    p.end();
    return QIcon(lienzo);
}

void Circulo(QPainter &p, const QRectF &r, const QColor &relleno)
{
    p.setPen(QPen(relleno.darker(140), 1.2));
    p.setBrush(relleno);
    p.drawEllipse(r);
}

// puntos goes to setPixelSize, so it counts pixels and the letter keeps its size at any screen
// resolution.
void Texto(QPainter &p, const QRectF &r, const QString &texto, int puntos)
{
    QFont letra = p.font();
    letra.setBold(true);
    letra.setPixelSize(puntos);
    p.setFont(letra);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, texto);
}

void Marca(QPainter &p, const QColor &color, double ancho, const QList<QPointF> &puntos)
{
    p.setPen(QPen(color, ancho, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(puntos.data(), static_cast<int>(puntos.size()));
}

QIcon Pequeno(const QColor &color, const std::function<void(QPainter &)> &simbolo)
{
    return Dibujar(16, [&](QPainter &p) {
        // The 1.2 wide outline reaches 0.6 beyond the ellipse, from 0.4 to 15.6, so it still fits
        // the 16 pixel canvas.
        Circulo(p, QRectF(1, 1, 14, 14), color);
        simbolo(p);
    });
}

QIcon Aviso()
{
    return Dibujar(16, [](QPainter &p) {
        const QPointF triangulo[] = {QPointF(8, 1), QPointF(15, 15), QPointF(1, 15)};
        p.setPen(QPen(QColor(150, 110, 0), 1));
        p.setBrush(QColor(245, 195, 30));
        p.drawPolygon(triangulo, 3);
        Marca(p, Qt::black, 2, {QPointF(8, 6), QPointF(8, 10)});
        // The dot of the exclamation mark: a stroke only 0.1 long, which the round caps widen to
        // about 2 pixels.
        Marca(p, Qt::black, 2, {QPointF(8, 12.5), QPointF(8, 12.6)});
    });
}

void Cruz(QPainter &p)
{
    Marca(p, Qt::white, 2, {QPointF(5, 5), QPointF(11, 11)});
    Marca(p, Qt::white, 2, {QPointF(11, 5), QPointF(5, 11)});
}

void Visto(QPainter &p)
{
    Marca(p, Qt::white, 2, {QPointF(4.5, 8), QPointF(7, 11), QPointF(11.5, 5)});
}

} // namespace

QMap<QString, QIcon> IconosPrincipal::ImageList1()
{
    const QColor verde(40, 150, 60);
    const QColor rojo(200, 40, 40);
    return {
        {QStringLiteral("11"), Pequeno(verde, Visto)},
        {QStringLiteral("12"), Pequeno(rojo, Cruz)},
        {QStringLiteral("g"),
            Pequeno(
                QColor(40, 110, 200), [](QPainter &p) { Texto(p, QRectF(1, 1, 14, 14), QStringLiteral("i"), 11); })},
        {QStringLiteral("h"), Aviso()},
        {QStringLiteral("i"), Pequeno(rojo, Cruz)},
        {QStringLiteral("j"), Pequeno(verde, Visto)},
    };
}
