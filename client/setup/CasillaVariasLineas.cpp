/*
 * Paints a check box in two parts: the style draws the indicator, and the caption is drawn beside
 * it with word wrap. AreaTexto measures the wrapped caption for a given width, and the heights
 * given to the layout and the focus frame rest on that measure. AnchoIndicador sets where the
 * caption starts both when measuring and when painting, so the lines break at the same places.
 */
#include "client/setup/CasillaVariasLineas.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

constexpr int kAnchoPreferido = 400;
constexpr int kAnchoMinimo = 120;
constexpr int kSeparacion = 4;

} // namespace

CasillaVariasLineas::CasillaVariasLineas(const QString &texto, QWidget *parent)
    : QCheckBox(texto, parent)
{
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

int CasillaVariasLineas::AnchoIndicador() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + kSeparacion;
}

QRect CasillaVariasLineas::AreaTexto(int ancho) const
{
    const int izquierda = AnchoIndicador();
    // The large height leaves the wrap bound by width alone, and qMax keeps that width positive:
    // with an indicator offset of 20, a width of 15 gives 1, not -5.
    const QRect limite(izquierda, 0, qMax(1, ancho - izquierda), 10000);
    return fontMetrics().boundingRect(limite, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
}

int CasillaVariasLineas::heightForWidth(int ancho) const
{
    const int indicador = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    return qMax(indicador, AreaTexto(ancho).height()) + 2;
}

QSize CasillaVariasLineas::sizeHint() const
{
    return {kAnchoPreferido, heightForWidth(kAnchoPreferido)};
}

QSize CasillaVariasLineas::minimumSizeHint() const
{
    return {kAnchoMinimo, heightForWidth(kAnchoMinimo)};
}

void CasillaVariasLineas::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    QStyleOptionButton opcion;
    initStyleOption(&opcion);
    // With the text cleared the style paints just the indicator; otherwise the caption would
    // appear twice, once unwrapped.
    opcion.text.clear();
    opcion.rect = QRect(0, 0, AnchoIndicador(), style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
    style()->drawControl(QStyle::CE_CheckBox, &opcion, &pintor, this);
    pintor.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect area(AnchoIndicador(), 0, width() - AnchoIndicador(), height());
    pintor.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    if (hasFocus()) {
        QStyleOptionFocusRect foco;
        foco.initFrom(this);
        foco.rect = AreaTexto(width()).adjusted(-1, 0, 1, 1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &foco, &pintor, this);
    }
}

bool CasillaVariasLineas::hitButton(const QPoint &punto) const
{
    // The whole widget takes the click, so the second and later caption lines toggle the box too.
    return rect().contains(punto);
}
