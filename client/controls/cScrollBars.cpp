/*
 * Keeps the range, position and steps of two scroll bars and mirrors them to the attached window.
 * Window messages enter through WindowProc, which passes scroll codes to Desplazar and wheel turns
 * to Rueda; both move a bar through Value, as a direct assignment does. SetBarInfo then stores the
 * state and shows it, and RaiseChange raises an event if the position differs from the last one
 * reported. State set with no window attached is kept, and Create hands over range, position and
 * steps.
 */
#include "client/controls/cScrollBars.h"

#include <algorithm>
#include <limits>

namespace controles {

namespace {

constexpr int32_t GiroMuesca = 120;

// Sums and products of positions and amounts stay inside 32 bits within the class's contract; beyond it they stop at
// the bounds instead of wrapping.
int32_t Acotar(double valor)
{
    // The clamp comes before the cast because converting a double outside the 32-bit range is
    // undefined. For example, 2147483647 + 10 gives 2147483647.
    return static_cast<int32_t>(
        std::clamp<double>(valor, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

cScrollBars::cScrollBars(IEventosScrollBars &eventos)
    : m_eventos(eventos)
{
}

cScrollBars::~cScrollBars()
{
    // Otherwise the window would go on delivering messages to an object that no longer exists.
    DetachMessages();
}

bool cScrollBars::Visible(int32_t eBar) const
{
    return BarraValida(eBar) && m_visible[eBar];
}

void cScrollBars::Visible(int32_t eBar, bool bState)
{
    Recordar(m_visible, eBar, bState, &IBarrasVentana::MostrarBarra);
}

void cScrollBars::Orientation(int32_t eOrientation)
{
    m_orientation = eOrientation;
    ShowBarsForOrientation();
}

void cScrollBars::Style(int32_t eStyle)
{
    // Only the regular style exists without flat scroll bars, and it needs nothing set.
    if (eStyle != 0 && m_noFlatScrollBars)
        return;
    m_style = eStyle;
}

int32_t cScrollBars::SmallChange(int32_t eBar) const
{
    return BarraValida(eBar) ? m_smallChange[eBar] : 0;
}

void cScrollBars::SmallChange(int32_t eBar, int32_t lSmallChange)
{
    if (!BarraValida(eBar))
        return;
    m_smallChange[eBar] = lSmallChange;
    if (m_ventana)
        m_ventana->MostrarEstado(eBar, m_estado[eBar], lSmallChange);
}

bool cScrollBars::Enabled(int32_t eBar) const
{
    return BarraValida(eBar) && m_enabled[eBar];
}

void cScrollBars::Enabled(int32_t eBar, bool bEnabled)
{
    Recordar(m_enabled, eBar, bEnabled, &IBarrasVentana::HabilitarBarra);
}

void cScrollBars::Recordar(
    std::array<bool, 2> &recordado, int32_t eBar, bool valor, void (IBarrasVentana::*aplicar)(int32_t, bool))
{
    if (!BarraValida(eBar))
        return;
    // Kept even with no window attached. Create does not replay it, so a window learns of the flag
    // only from a Let made while it is attached.
    recordado[eBar] = valor;
    if (m_ventana)
        (m_ventana->*aplicar)(eBar, valor);
}

int32_t cScrollBars::Min(int32_t eBar) const
{
    return BarraValida(eBar) ? m_estado[eBar].Minimo : 0;
}

void cScrollBars::Min(int32_t eBar, int32_t iMin)
{
    if (!BarraValida(eBar))
        return;
    EstadoBarra nuevo;
    nuevo.Minimo = iMin;
    // Max is the stored maximum less the page, so adding the page back keeps the stored value: 110
    // with a page of 10 reads as 100 and is stored as 110 again.
    nuevo.Maximo = Acotar(double(Max(eBar)) + LargeChange(eBar));
    SetBarInfo(eBar, EstadoBarra::CampoRango, nuevo);
}

int32_t cScrollBars::Max(int32_t eBar) const
{
    return BarraValida(eBar) ? Acotar(double(m_estado[eBar].Maximo) - m_estado[eBar].Pagina) : 0;
}

void cScrollBars::Max(int32_t eBar, int32_t iMax)
{
    if (!BarraValida(eBar))
        return;
    EstadoBarra nuevo;
    nuevo.Minimo = m_estado[eBar].Minimo;
    nuevo.Maximo = Acotar(double(iMax) + LargeChange(eBar));
    SetBarInfo(eBar, EstadoBarra::CampoRango, nuevo);
    RaiseChange(eBar, false);
}

int32_t cScrollBars::Value(int32_t eBar) const
{
    return BarraValida(eBar) ? m_estado[eBar].Posicion : 0;
}

void cScrollBars::Value(int32_t eBar, int32_t iValue)
{
    if (!BarraValida(eBar) || iValue == m_estado[eBar].Posicion)
        return;
    EstadoBarra nuevo;
    nuevo.Posicion = iValue;
    SetBarInfo(eBar, EstadoBarra::CampoPosicion, nuevo);
    RaiseChange(eBar, false);
}

int32_t cScrollBars::LargeChange(int32_t eBar) const
{
    return BarraValida(eBar) ? m_estado[eBar].Pagina : 0;
}

void cScrollBars::LargeChange(int32_t eBar, int32_t iLargeChange)
{
    if (!BarraValida(eBar))
        return;
    EstadoBarra nuevo = m_estado[eBar];
    // The old page has to come off before Pagina is overwritten below. With a stored maximum of
    // 110, a page of 10 and a new page of 25 this gives 125, so Max stays 100.
    nuevo.Maximo = Acotar(double(nuevo.Maximo) - nuevo.Pagina + iLargeChange);
    nuevo.Pagina = iLargeChange;
    SetBarInfo(eBar, EstadoBarra::CampoRango | EstadoBarra::CampoPagina, nuevo);
}

void cScrollBars::Create(IBarrasVentana *hWndA)
{
    // Detaching has to come first: if hWndA is the window already attached, doing it after
    // EntregarMensajes(this) would cut the new link.
    DetachMessages();
    m_ventana = hWndA;
    // The platform offers no flat scroll bars: the standard bars serve from now on.
    m_noFlatScrollBars = true;
    if (!m_ventana)
        return;
    m_ventana->EntregarMensajes(this);
    m_wheelLines = m_ventana->LineasRueda();
    if (m_wheelLines <= 0)
        m_wheelLines = LineasRuedaPorDefecto;
    for (int32_t eBar : {BarraHorizontal, BarraVertical})
        m_ventana->MostrarEstado(eBar, m_estado[eBar], m_smallChange[eBar]);
}

void cScrollBars::DetachMessages()
{
    if (m_ventana)
        m_ventana->EntregarMensajes(nullptr);
    m_ventana = nullptr;
}

int32_t cScrollBars::WindowProc(const MensajeBarras &mensaje)
{
    switch (mensaje.iMsg) {
    case MensajeBarras::WM_NCLBUTTONDOWN:
    case MensajeBarras::WM_NCRBUTTONDOWN: {
        int32_t eButton = mensaje.iMsg == MensajeBarras::WM_NCLBUTTONDOWN ? 1 : 2;
        int32_t eBar;
        if (mensaje.Codigo == MensajeBarras::HTVSCROLL)
            eBar = BarraVertical;
        else if (mensaje.Codigo == MensajeBarras::HTHSCROLL)
            eBar = BarraHorizontal;
        else
            return 0;
        m_eventos.ScrollClick(eBar, eButton);
        return 0;
    }
    case MensajeBarras::WM_HSCROLL:
        return Desplazar(BarraHorizontal, mensaje.Codigo, mensaje.PosicionArrastre);
    case MensajeBarras::WM_VSCROLL:
        return Desplazar(BarraVertical, mensaje.Codigo, mensaje.PosicionArrastre);
    case MensajeBarras::WM_MOUSEWHEEL:
        return Rueda(mensaje.Giro);
    default:
        return 0;
    }
}

void cScrollBars::SetBarInfo(int32_t eBar, int32_t campos, const EstadoBarra &nuevo)
{
    m_estado[eBar].Fijar(campos, nuevo);
    if (m_ventana)
        m_ventana->MostrarEstado(eBar, m_estado[eBar], m_smallChange[eBar]);
}

void cScrollBars::ShowBarsForOrientation()
{
    if (!m_ventana)
        return;
    // An orientation other than 0, 1 or 2 hides both bars. The flags that Visible reads are not
    // touched here.
    m_ventana->MostrarBarra(BarraHorizontal, m_orientation == 0 || m_orientation == 2);
    m_ventana->MostrarBarra(BarraVertical, m_orientation == 1 || m_orientation == 2);
}

void cScrollBars::RaiseChange(int32_t eBar, bool tracking)
{
    if (m_estado[eBar].Posicion == m_lastReported[eBar])
        return;
    // The handler gets a copy: the position recorded is that of the bar that moved, whatever it does.
    int32_t argumento = eBar;
    if (tracking)
        m_eventos.Scroll(argumento);
    else
        m_eventos.Change(argumento);
    // Written after the handler returns, so a handler that moves the bar re-enters this method
    // with the old value still here. With 5 last reported and the bar at 8, a handler that sets 10
    // causes a nested event, and both calls record 10.
    m_lastReported[eBar] = m_estado[eBar].Posicion;
}

int32_t cScrollBars::Desplazar(int32_t eBar, int32_t codigo, int32_t posicionArrastre)
{
    // Held as a double so that adding or subtracting a step cannot overflow before Acotar limits
    // the result.
    const double v = Value(eBar);
    switch (codigo) {
    case MensajeBarras::SB_LINEUP:
        Value(eBar, Acotar(std::max(v - SmallChange(eBar), double(Min(eBar)))));
        break;
    case MensajeBarras::SB_LINEDOWN:
        // At 98, with a step of 5 and a Max of 100, the bar stops at 100. The page steps below
        // apply no such limit themselves.
        Value(eBar, Acotar(std::min(v + SmallChange(eBar), double(Max(eBar)))));
        break;
    case MensajeBarras::SB_PAGEUP:
        Value(eBar, Acotar(v - LargeChange(eBar)));
        break;
    case MensajeBarras::SB_PAGEDOWN:
        Value(eBar, Acotar(v + LargeChange(eBar)));
        break;
    case MensajeBarras::SB_THUMBTRACK:
        Value(eBar, posicionArrastre);
        RaiseChange(eBar, true);
        break;
    case MensajeBarras::SB_TOP:
        Value(eBar, Min(eBar));
        break;
    case MensajeBarras::SB_BOTTOM:
        Value(eBar, Max(eBar));
        break;
    case MensajeBarras::SB_ENDSCROLL:
        RaiseChange(eBar, false);
        break;
    default:
        break;
    }
    return 0;
}

int32_t cScrollBars::Rueda(int32_t giro)
{
    // Smooth wheels and touchpads turn by less than a notch at a time: the turn adds up until it makes whole
    // notches, and those scroll as one turn of that many notches.
    const int64_t acumulado = int64_t {m_giroPendiente} + giro;
    // Division truncates towards zero, so the remainder keeps the turn's sign: -150 makes -1 notch
    // and leaves -30 pending.
    const int64_t muescas = acumulado / GiroMuesca;
    m_giroPendiente = static_cast<int32_t>(acumulado - muescas * GiroMuesca);
    if (muescas == 0)
        return 0;
    int32_t eBar = BarraVertical;
    // A positive turn moves towards the minimum: 240, with a line step of 1 and 3 lines a notch,
    // gives -6.
    int32_t lAmount = Acotar(-double(muescas) * m_smallChange[BarraVertical] * m_wheelLines);
    m_eventos.MouseWheel(eBar, lAmount);
    // Amount and bar are read after the event, so the values they hold at this point decide the
    // scroll; an amount of 0 leaves the bar alone.
    if (lAmount == 0)
        return 0;
    Value(eBar, Acotar(double(Value(eBar)) + lAmount));
    return 1;
}

} // namespace controles
