#include "client/workspace/IconosPrincipal.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

QIcon Dibujar(int lado, const std::function<void(QPainter &)> &dibujo)
{
    QPixmap lienzo(lado, lado);
    lienzo.fill(Qt::transparent);
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::Antialiasing);
    dibujo(p);
    p.end();
    return QIcon(lienzo);
}

void Hoja(QPainter &p)
{
    QPainterPath hoja;
    hoja.moveTo(7, 3);
    hoja.lineTo(19, 3);
    hoja.lineTo(25, 9);
    hoja.lineTo(25, 29);
    hoja.lineTo(7, 29);
    hoja.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hoja);
    p.drawLine(QPointF(19, 3), QPointF(19, 9));
    p.drawLine(QPointF(19, 9), QPointF(25, 9));
}

void Circulo(QPainter &p, const QRectF &r, const QColor &relleno)
{
    p.setPen(QPen(relleno.darker(140), 1.2));
    p.setBrush(relleno);
    p.drawEllipse(r);
}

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

void Reloj(QPainter &p)
{
    Circulo(p, QRectF(3, 3, 26, 26), QColor(70, 120, 190));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(6, 6, 20, 20));
    Marca(p, QColor(40, 40, 40), 2.2, {QPointF(16, 9), QPointF(16, 16), QPointF(21, 19)});
}

void Nuevo(QPainter &p)
{
    Hoja(p);
    Marca(p, QColor(40, 150, 40), 3.5, {QPointF(16, 14), QPointF(16, 24)});
    Marca(p, QColor(40, 150, 40), 3.5, {QPointF(11, 19), QPointF(21, 19)});
}

void Guardar(QPainter &p)
{
    p.setPen(QPen(QColor(20, 40, 90), 1.2));
    p.setBrush(QColor(50, 90, 170));
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 5, 14, 9));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(9, 18, 14, 10));
}

void Salir(QPainter &p)
{
    p.setPen(QPen(QColor(90, 60, 30), 1.2));
    p.setBrush(QColor(170, 120, 70));
    p.drawRect(QRectF(5, 3, 14, 26));
    p.setBrush(QColor(230, 200, 80));
    p.drawEllipse(QRectF(14, 15, 3, 3));
    Marca(p, QColor(200, 40, 30), 3.2, {QPointF(16, 16), QPointF(28, 16)});
    Marca(p, QColor(200, 40, 30), 3.2, {QPointF(23, 11), QPointF(28, 16), QPointF(23, 21)});
}

void Engranaje(QPainter &p)
{
    p.translate(16, 16);
    p.setPen(QPen(QColor(60, 60, 70), 1.2));
    p.setBrush(QColor(140, 145, 160));
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.5, -14, 5, 7));
        p.rotate(45);
    }
    p.drawEllipse(QRectF(-10, -10, 20, 20));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(-4, -4, 8, 8));
}

void Ayuda(QPainter &p)
{
    Circulo(p, QRectF(3, 3, 26, 26), QColor(40, 110, 200));
    Texto(p, QRectF(3, 3, 26, 26), QStringLiteral("?"), 20);
}

void Eliminar(QPainter &p)
{
    Hoja(p);
    Marca(p, QColor(200, 30, 30), 3.5, {QPointF(10, 13), QPointF(22, 25)});
    Marca(p, QColor(200, 30, 30), 3.5, {QPointF(22, 13), QPointF(10, 25)});
}

QIcon Pequeno(const QColor &color, const std::function<void(QPainter &)> &simbolo)
{
    return Dibujar(16, [&](QPainter &p) {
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

QIcon IconosPrincipal::Boton(int indice)
{
    static const std::function<void(QPainter &)> dibujos[] = {Reloj, Nuevo, Guardar, Salir, Engranaje, Ayuda, Eliminar};
    if (indice < 0 || indice >= 7)
        return {};
    return Dibujar(32, dibujos[indice]);
}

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
