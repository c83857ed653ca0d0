/*
 * Turns the two scroll bars of a scroll area into the signals Scroll and Change, each with the
 * bar's number. Create has to come first: it hides both bars and connects them. Until then the
 * setters do nothing, Visible gives false and Value gives 0.
 */
#include "client/workspace/BarrasDesplazamiento.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace {

// Any number other than 0 means the vertical bar.
QScrollBar *Barra(QAbstractScrollArea *area, int barra)
{
    if (area == nullptr)
        return nullptr;
    return barra == 0 ? area->horizontalScrollBar() : area->verticalScrollBar();
}

} // namespace

BarrasDesplazamiento::BarrasDesplazamiento(QObject *parent)
    : QObject(parent)
{
}

void BarrasDesplazamiento::Create(QAbstractScrollArea *area)
{
    for (int barra = 0; barra < 2; ++barra) {
        // Without this, attaching the same area twice would raise each signal twice.
        if (QScrollBar *anterior = Barra(m_area, barra))
            anterior->disconnect(this);
    }
    m_area = area;
    if (m_area == nullptr)
        return;
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int barra = 0; barra < 2; ++barra) {
        QScrollBar *qt = Barra(m_area, barra);
        qt->setMinimum(0);
        qt->setSingleStep(1);
        // The slider counts as down only while the thumb is held, so arrows, wheel, page clicks
        // and setValue come out as Change.
        connect(qt, &QScrollBar::valueChanged, this, [this, qt, barra] {
            if (qt->isSliderDown())
                emit Scroll(barra);
            else
                emit Change(barra);
        });
        // The end of a drag reports the place it left the thumb at.
        connect(qt, &QScrollBar::sliderReleased, this, [this, barra] { emit Change(barra); });
    }
}

void BarrasDesplazamiento::setVisible(int barra, bool visible)
{
    if (m_area == nullptr)
        return;
    const Qt::ScrollBarPolicy politica = visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (barra == 0)
        m_area->setHorizontalScrollBarPolicy(politica);
    else
        m_area->setVerticalScrollBarPolicy(politica);
}

bool BarrasDesplazamiento::Visible(int barra) const
{
    if (m_area == nullptr)
        return false;
    // Reads the policy, not the screen: a bar on an area still hidden counts as visible.
    return (barra == 0 ? m_area->horizontalScrollBarPolicy() : m_area->verticalScrollBarPolicy())
        == Qt::ScrollBarAlwaysOn;
}

// Qt pulls a value above the new maximum back to it, and that move raises Change as well.
void BarrasDesplazamiento::setMax(int barra, int maximo)
{
    if (QScrollBar *qt = Barra(m_area, barra))
        qt->setMaximum(maximo);
}

void BarrasDesplazamiento::setLargeChange(int barra, int pagina)
{
    if (QScrollBar *qt = Barra(m_area, barra))
        qt->setPageStep(pagina);
}

int BarrasDesplazamiento::Value(int barra) const
{
    const QScrollBar *qt = Barra(m_area, barra);
    return qt ? qt->value() : 0;
}
