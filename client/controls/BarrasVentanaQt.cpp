#include "client/controls/BarrasVentanaQt.h"

#include "client/controls/MensajeBarras.h"
#include "client/controls/cScrollBars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <utility>

namespace controles {

BarrasVentanaQt::BarrasVentanaQt(QAbstractScrollArea *area)
    : QObject(area)
    , m_area(area)
{
    // Like a window of its own, the area starts without bars; only the class's Visible Lets show them.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the bars nor the area take the focus: a click on a bar leaves it where it was, and Tab never stops on
    // the area, which shows nothing of its own.
    m_area->setFocusPolicy(Qt::NoFocus);
    m_area->installEventFilter(this);
    m_area->viewport()->installEventFilter(this);
    for (int32_t eBar : {cScrollBars::BarraHorizontal, cScrollBars::BarraVertical}) {
        QScrollBar *barra = Barra(eBar);
        barra->setFocusPolicy(Qt::NoFocus);
        barra->installEventFilter(this);
        connect(barra, &QAbstractSlider::actionTriggered, this, [this, eBar](int accion) { Accion(eBar, accion); });
        connect(barra, &QAbstractSlider::valueChanged, this, [this, eBar](int valor) { ValorCambiado(eBar, valor); });
    }
}

BarrasVentanaQt::~BarrasVentanaQt()
{
    if (cScrollBars *destino = std::exchange(m_destino, nullptr))
        destino->DetachMessages();
}

void BarrasVentanaQt::EntregarMensajes(cScrollBars *destino)
{
    m_destino = destino;
}

int32_t BarrasVentanaQt::LineasRueda() const
{
    return QApplication::wheelScrollLines();
}

void BarrasVentanaQt::MostrarBarra(int32_t eBar, bool mostrar)
{
    QWidget *interior = m_area->viewport();
    const QSize antes = interior->size();
    const Qt::ScrollBarPolicy politica = mostrar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (eBar == cScrollBars::BarraHorizontal)
        m_area->setHorizontalScrollBarPolicy(politica);
    else
        m_area->setVerticalScrollBarPolicy(politica);
    // While the area is being shown the viewport is not yet, and its resize would wait for a showing that has already
    // gone by: the window learns of its new inner size at once, as it does at any other time.
    if (interior->size() != antes && interior->testAttribute(Qt::WA_PendingResizeEvent)) {
        interior->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent cambio(interior->size(), antes);
        QCoreApplication::sendEvent(interior, &cambio);
    }
}

void BarrasVentanaQt::HabilitarBarra(int32_t eBar, bool habilitar)
{
    Barra(eBar)->setEnabled(habilitar);
}

void BarrasVentanaQt::MostrarEstado(int32_t eBar, const EstadoBarra &estado, int32_t pasoLinea)
{
    const QScopedValueRollback mostrando(m_mostrando, true);
    QScrollBar *barra = Barra(eBar);
    barra->setRange(estado.Minimo, estado.PosicionMaxima());
    barra->setPageStep(estado.Pagina);
    barra->setSingleStep(pasoLinea);
    barra->setValue(estado.Posicion);
}

bool BarrasVentanaQt::eventFilter(QObject *objeto, QEvent *evento)
{
    const int32_t eBar = BarraDe(objeto);
    if (!m_destino) {
        // Left by its class, the window keeps its bars and content where they are: the bars' own handling would move
        // the bars alone.
        switch (evento->type()) {
        case QEvent::Wheel:
            evento->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return eBar >= 0;
        default:
            return false;
        }
    }
    switch (evento->type()) {
    case QEvent::Wheel:
        // A turn that reaches the area itself is one the viewport or a bar did not take; the area would hand it to
        // its bar, which must never scroll on its own, so it goes on to the area's parents.
        if (objeto == m_area) {
            evento->ignore();
        } else {
            auto *rueda = static_cast<QWheelEvent *>(evento);
            rueda->setAccepted(m_destino->WindowProc(MensajeBarras::Rueda(rueda->angleDelta().y())) == 1);
        }
        return true;
    case QEvent::MouseButtonPress:
        if (eBar >= 0) {
            const Qt::MouseButton boton = static_cast<QMouseEvent *>(evento)->button();
            const int32_t eButton = boton == Qt::LeftButton ? 1 : boton == Qt::RightButton ? 2 : 3;
            m_destino->WindowProc(MensajeBarras::Pulsacion(
                eButton, eBar == cScrollBars::BarraVertical ? MensajeBarras::HTVSCROLL : MensajeBarras::HTHSCROLL));
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (eBar >= 0)
            Enviar(eBar, MensajeBarras::SB_ENDSCROLL);
        return false;
    default:
        return false;
    }
}

QScrollBar *BarrasVentanaQt::Barra(int32_t eBar) const
{
    return eBar == cScrollBars::BarraHorizontal ? m_area->horizontalScrollBar() : m_area->verticalScrollBar();
}

int32_t BarrasVentanaQt::BarraDe(const QObject *objeto) const
{
    if (objeto == m_area->horizontalScrollBar())
        return cScrollBars::BarraHorizontal;
    if (objeto == m_area->verticalScrollBar())
        return cScrollBars::BarraVertical;
    return -1;
}

void BarrasVentanaQt::Accion(int32_t eBar, int accion)
{
    if (!m_destino)
        return;
    QScrollBar *barra = Barra(eBar);
    switch (accion) {
    case QAbstractSlider::SliderSingleStepSub:
        Enviar(eBar, MensajeBarras::SB_LINEUP);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        Enviar(eBar, MensajeBarras::SB_LINEDOWN);
        break;
    case QAbstractSlider::SliderPageStepSub:
        Enviar(eBar, MensajeBarras::SB_PAGEUP);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        Enviar(eBar, MensajeBarras::SB_PAGEDOWN);
        break;
    case QAbstractSlider::SliderMove:
        Enviar(eBar, MensajeBarras::SB_THUMBTRACK, barra->sliderPosition());
        break;
    case QAbstractSlider::SliderToMinimum:
        Enviar(eBar, MensajeBarras::SB_TOP);
        break;
    case QAbstractSlider::SliderToMaximum:
        Enviar(eBar, MensajeBarras::SB_BOTTOM);
        break;
    default:
        return;
    }
    // The bar takes the position the class chose, not the one it worked out itself (which may differ at the ends).
    if (m_destino)
        barra->setSliderPosition(m_destino->Value(eBar));
}

void BarrasVentanaQt::ValorCambiado(int32_t eBar, int valor)
{
    if (m_mostrando || !m_destino || valor == m_destino->Value(eBar))
        return;
    // A jump that no action announced (the bar's "scroll here"): the thumb dropped at that place.
    Enviar(eBar, MensajeBarras::SB_THUMBTRACK, valor);
    Enviar(eBar, MensajeBarras::SB_ENDSCROLL);
}

void BarrasVentanaQt::Enviar(int32_t eBar, int32_t codigo, int32_t posicionArrastre)
{
    if (m_destino)
        m_destino->WindowProc(MensajeBarras::Desplazamiento(eBar, codigo, posicionArrastre));
}

} // namespace controles
