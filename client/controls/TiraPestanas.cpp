/*
 * Wraps a tab bar and a frame in one widget, translating between the bar's indexes from 0 and the
 * 1-based ones offered outside. The layout is done by hand in the resize handler, and the client
 * area is computed from the same bar height.
 */
#include "client/controls/TiraPestanas.h"

#include <QFrame>
#include <QTabBar>

#include <algorithm>

namespace {
constexpr int kBorde = 2;
}

TiraPestanas::TiraPestanas(const QString &nombre, const QStringList &pestanas, QWidget *parent)
    : QWidget(parent)
    , m_barra(new QTabBar(this))
    , m_marco(new QFrame(this))
{
    setObjectName(nombre);
    m_barra->setObjectName(nombre + QStringLiteral("_pestanas"));
    m_barra->setDrawBase(false);
    m_barra->setExpanding(false);
    for (const QString &texto : pestanas)
        m_barra->addTab(texto);
    m_marco->setFrameShape(QFrame::StyledPanel);
    m_marco->setFrameShadow(QFrame::Raised);
    // Keeps the frame beneath the tabs, which overlap its top pixel row.
    m_marco->lower();
    // Connected after the tabs are added, as the first one added becomes current and would emit
    // Click here.
    connect(m_barra, &QTabBar::currentChanged, this, &TiraPestanas::Click);
}

int TiraPestanas::Seleccionada() const
{
    // 0 when no tab is selected, as the bar's index is -1 then.
    return m_barra->currentIndex() + 1;
}

void TiraPestanas::Seleccionar(int indice)
{
    m_barra->setCurrentIndex(indice - 1);
}

QRect TiraPestanas::AreaCliente() const
{
    const int alto = m_barra->sizeHint().height();
    const QRect interior(kBorde, alto + kBorde, width() - 2 * kBorde, height() - alto - 2 * kBorde);
    // Moved by the strip's own position, since the panels laid over it are placed in the parent's
    // coordinates.
    return interior.translated(pos());
}

void TiraPestanas::resizeEvent(QResizeEvent *evento)
{
    QWidget::resizeEvent(evento);
    const int alto = m_barra->sizeHint().height();
    m_barra->setGeometry(0, 0, std::min(width(), m_barra->sizeHint().width()), alto);
    m_marco->setGeometry(0, alto - 1, width(), std::max(0, height() - alto + 1));
}
