/*
 * Shows a tip as a frameless window of three labels, with icon and title side by side above the
 * text. SetContents fills the labels and colours and fits the size; ShowAt then places the window
 * within the screen and raises it, so the contents are set first. The balloon flag kept by
 * SetContents is read by both the painting and the window mask.
 */
#include "TipWindow.h"

#include "PaletteColours.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

namespace controles {

namespace {

constexpr int Radio = 8;

QPainterPath Contorno(const QRect &r, bool globo)
{
    // The half-pixel inset puts the one-pixel border on pixel centres: a rectangle 100 wide is
    // outlined from 0.5 to 99.5, so no part of the line falls outside the window.
    QPainterPath camino;
    if (globo)
        camino.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), Radio, Radio);
    else
        camino.addRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    return camino;
}

} // namespace

TipWindow::TipWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_icono(new QLabel(this))
    , m_titulo(new QLabel(this))
    , m_texto(new QLabel(this))
{
    setObjectName(QStringLiteral("TooltipWindow"));
    // Showing the tip must not take activation away from the window being used.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(6, 4, 6, 4);
    columna->setSpacing(2);
    auto *cabecera = new QHBoxLayout;
    cabecera->setSpacing(6);
    cabecera->addWidget(m_icono, 0, Qt::AlignTop);
    cabecera->addWidget(m_titulo, 1);
    columna->addLayout(cabecera);
    columna->addWidget(m_texto);
    // QLabel would otherwise detect markup in the strings and render it as rich text.
    for (QLabel *l : {m_titulo, m_texto})
        l->setTextFormat(Qt::PlainText);
    QFont negrita = m_titulo->font();
    negrita.setBold(true);
    m_titulo->setFont(negrita);
    m_texto->setWordWrap(true);
    m_texto->setMaximumWidth(TipContents::MaxWidth);
    setPalette(QApplication::palette("QToolTip"));
}

void TipWindow::SetContents(const TipContents &tip)
{
    m_globo = tip.balloon;
    setLayoutDirection(tip.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Starting from the tooltip palette each time keeps an earlier tip's background from carrying
    // over to one without its own.
    QPalette paleta = QApplication::palette("QToolTip");
    if (tip.background)
        paleta.setColor(QPalette::ToolTipBase, PaletteColours::ToQColor(*tip.background));
    setPalette(paleta);
    m_titulo->setText(tip.title);
    m_titulo->setVisible(!tip.title.isEmpty() || tip.icon != 0);
    QStyle::StandardPixmap icono = QStyle::SP_MessageBoxInformation;
    if (tip.icon == 2)
        icono = QStyle::SP_MessageBoxWarning;
    else if (tip.icon == 3)
        icono = QStyle::SP_MessageBoxCritical;
    // Values outside 1 to 3 hide the icon label, so the information icon chosen as the starting
    // value is not shown for them.
    const bool conIcono = tip.icon >= 1 && tip.icon <= 3;
    m_icono->setVisible(conIcono);
    if (conIcono)
        m_icono->setPixmap(style()->standardIcon(icono).pixmap(16, 16));
    m_texto->setText(tip.text);
    m_texto->setVisible(!tip.text.isEmpty());
    // As wide as the text needs, up to the maximum; longer texts wrap at it.
    m_texto->setMinimumWidth(std::min(TipContents::MaxWidth, m_texto->fontMetrics().horizontalAdvance(tip.text) + 1));
    adjustSize();
}

void TipWindow::ShowAt(const QPoint &global)
{
    // The size must be settled first, because the placement below subtracts it.
    adjustSize();
    QPoint punto = global;
    if (const QScreen *pantalla = QApplication::screenAt(global)) {
        const QRect zona = pantalla->availableGeometry();
        // With the usable area ending at 1919 and a tip 200 wide, x is at most 1719. When no
        // screen contains the point, it is used as given.
        punto.setX(std::min(punto.x(), zona.right() - width()));
        punto.setY(std::min(punto.y(), zona.bottom() - height()));
    }
    move(punto);
    show();
    raise();
}

void TipWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Only the rounded outline needs smoothing; the straight one already lies on pixel centres.
    p.setRenderHint(QPainter::Antialiasing, m_globo);
    p.setPen(palette().color(QPalette::ToolTipText));
    p.setBrush(palette().color(QPalette::ToolTipBase));
    p.drawPath(Contorno(rect(), m_globo));
}

void TipWindow::resizeEvent(QResizeEvent *evento)
{
    QWidget::resizeEvent(evento);
    // Cuts off the corners outside the rounded outline, which paintEvent does not fill. The shape
    // depends on the size, so it is rebuilt with each resize.
    if (m_globo)
        setMask(QRegion(Contorno(rect(), true).toFillPolygon().toPolygon()));
    else
        clearMask();
}

} // namespace controles
