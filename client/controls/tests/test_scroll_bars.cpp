// The scroll-bar class without a display: the Lets of range, page and position, every scroll code, the wheel and the
// presses on the bars, each as a table of cases.
#include "client/controls/cScrollBars.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using controles::cScrollBars;
using controles::EstadoBarra;
using controles::IBarrasVentana;
using controles::IEventosScrollBars;
using controles::MensajeBarras;

namespace {

// The window's side: records what it is asked to show.
class VentanaFalsa : public IBarrasVentana
{
public:
    // Keeps whom the window would hand its messages to. Null means that the class has let go of
    // the window, which the tests of Create and DetachMessages rely on.
    void EntregarMensajes(cScrollBars *d) override { destino = d; }
    int32_t LineasRueda() const override { return lineas; }
    void MostrarBarra(int32_t eBar, bool mostrar) override
    {
        // Show and enable requests go into one list in the order they arrive. States are kept
        // apart in MostrarEstado, so a test can compare this list without the many state updates
        // in between.
        llamadas.push_back("Mostrar(" + std::to_string(eBar) + "," + std::to_string(mostrar) + ")");
    }
    void HabilitarBarra(int32_t eBar, bool habilitar) override
    {
        llamadas.push_back("Habilitar(" + std::to_string(eBar) + "," + std::to_string(habilitar) + ")");
    }
    void MostrarEstado(int32_t eBar, const EstadoBarra &estado, int32_t paso) override
    {
        // at() throws for a bar other than 0 and 1, so a request for a bar that does not exist
        // cannot pass unseen.
        estados.at(eBar) = estado;
        pasos.at(eBar) = paso;
    }

    cScrollBars *destino = nullptr;
    int32_t lineas = 3;
    std::vector<std::string> llamadas;
    std::array<EstadoBarra, 2> estados {};
    std::array<int32_t, 2> pasos {};
};

// Records every event with the raising bar's position ("Change(1)=45"); a case may change MouseWheel's arguments.
class EventosGrabados : public IEventosScrollBars
{
public:
    void ScrollClick(int32_t &eBar, int32_t &eButton) override
    {
        lista.push_back("ScrollClick(" + std::to_string(eBar) + "," + std::to_string(eButton) + ")");
    }
    void Scroll(int32_t &eBar) override { Anotar("Scroll", eBar); }
    void Change(int32_t &eBar) override { Anotar("Change", eBar); }
    void MouseWheel(int32_t &eBar, int32_t &lAmount) override
    {
        // Written before the handler runs, so the list holds the arguments as the class passed
        // them and not what alGirar made of them.
        lista.push_back("MouseWheel(" + std::to_string(eBar) + "," + std::to_string(lAmount) + ")");
        if (alGirar)
            alGirar(eBar, lAmount);
    }

    std::vector<std::string> lista;
    std::function<void(int32_t &, int32_t &)> alGirar;
    // Must be set before anything can raise Scroll or Change, since Anotar reads the position
    // through it. Banco sets it; a test that builds its own recorder and leaves it null must not
    // move a bar.
    const cScrollBars *barras = nullptr;

private:
    void Anotar(const char *nombre, int32_t eBar)
    {
        // Reads the position while the event is running, which proves that the class stores the
        // new position before it tells anyone.
        lista.push_back(std::string(nombre) + "(" + std::to_string(eBar) + ")=" + std::to_string(barras->Value(eBar)));
    }
};

using Lista = std::vector<std::string>;

// A class attached to a recording window, recording its events.
struct Banco
{
    explicit Banco(int32_t lineasEscritorio = 3)
    {
        // Set before Create, so that the number of lines is right whenever the class asks the
        // window for it.
        ventana.lineas = lineasEscritorio;
        eventos.barras = &barras;
        barras.Create(&ventana);
    }

    // LargeChange 20 and Max 100: range 0 to 120, positions 0 to 101. The events so far are forgotten.
    void Preparar(int32_t eBar, int32_t valor, int32_t smallChange = 1)
    {
        // Starting from a new bar, Max(100) with a page of 20 stores the maximum 120. The position
        // comes last because it is limited by the range in force at that moment: with no range set
        // yet, 50 would be cut back.
        barras.LargeChange(eBar, 20);
        barras.Max(eBar, 100);
        barras.SmallChange(eBar, smallChange);
        barras.Value(eBar, valor);
        eventos.lista.clear();
    }

    // The order of these three matters. barras is built last because it takes eventos by
    // reference, and destroyed first, while the window it has to release still exists.
    EventosGrabados eventos;
    VentanaFalsa ventana;
    cScrollBars barras {eventos};
};

// One row of Lets run on a new bar, with the state and the events they must leave. max is listed
// apart because the state holds the full maximum, page included.
struct CasoLets
{
    const char *nombre;
    std::function<void(cScrollBars &)> lets;
    EstadoBarra esperado; // of the vertical bar
    int32_t max;
    Lista eventos;
};

// Shows which Lets speak up: Value and Max raise Change when the position really moves, while Min
// and LargeChange move it in silence.
TEST(BarrasSinPantalla, LosLetsMantienenMaxYSoloInformanDeMovimientosReales)
{
    // Max is the stored maximum less the page, 120 - 20 = 100, and LargeChange keeps Max and moves
    // the maximum: a page of 30 gives 130. The position can reach maximum - page + 1, here 101.
    // Max 20 makes the maximum 40 and the limit 21, so 50 is cut to 21 with an event. With page 0
    // there is no extra step and 101 falls to 100. A Min of 200 above the maximum of 120 empties
    // the range to 0..0 with a page of 1, hence Max 0 - 1 = -1.
    const std::vector<CasoLets> casos = {
        {"Max 100 con LargeChange 20",
            [](cScrollBars &b) {
                b.LargeChange(1, 20);
                b.Max(1, 100);
            },
            {0, 120, 20, 0}, 100, {}},
        {"despues LargeChange 30",
            [](cScrollBars &b) {
                b.LargeChange(1, 20);
                b.Max(1, 100);
                b.LargeChange(1, 30);
            },
            {0, 130, 30, 0}, 100, {}},
        {"Min mueve el minimo y la posicion en silencio",
            [](cScrollBars &b) {
                b.LargeChange(1, 20);
                b.Max(1, 100);
                b.Value(1, 5);
                b.Min(1, 10);
            },
            {10, 120, 20, 10}, 100, {"Change(1)=5"}},
        {"Value a la misma posicion no informa",
            [](cScrollBars &b) {
                b.LargeChange(1, 20);
                b.Max(1, 100);
                b.Value(1, 0);
            },
            {0, 120, 20, 0}, 100, {}},
        {"Value fuera del rango se queda en Max + 1",
            [](cScrollBars &b) {
                b.LargeChange(1, 20);
                b.Max(1, 100);
                b.Value(1, 500);
            },
            {0, 120, 20, 101}, 100, {"Change(1)=101"}},
        {"Max que recorta la posicion informa",
            [](cScrollBars &b) {
                b.LargeChange(1, 20);
                b.Max(1, 100);
                b.Value(1, 50);
                b.Max(1, 20);
            },
            {0, 40, 20, 21}, 20, {"Change(1)=50", "Change(1)=21"}},
        {"LargeChange 0 devuelve Max + 1 a Max sin evento",
            [](cScrollBars &b) {
                b.LargeChange(1, 20);
                b.Max(1, 100);
                b.Value(1, 101);
                b.LargeChange(1, 0);
            },
            {0, 100, 0, 100}, 100, {"Change(1)=101"}},
        {"Min por encima del maximo deja el rango vacio",
            [](cScrollBars &b) {
                b.LargeChange(1, 20);
                b.Max(1, 100);
                b.Min(1, 200);
            },
            {0, 0, 1, 0}, -1, {}},
    };
    for (const CasoLets &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Banco banco;
        cScrollBars &b = banco.barras;
        caso.lets(b);
        // Rebuilds the state from the Gets, adding the page back to Max to obtain the stored
        // maximum. The copy sent to the window is compared separately below, so the two cannot
        // drift apart unnoticed.
        const EstadoBarra vertical {b.Min(1), b.Max(1) + b.LargeChange(1), b.LargeChange(1), b.Value(1)};
        EXPECT_EQ(vertical, caso.esperado);
        EXPECT_EQ(b.Max(1), caso.max);
        EXPECT_EQ(banco.eventos.lista, caso.eventos);
        // The window shows the state as it stands; the other bar was never touched.
        EXPECT_EQ(banco.ventana.estados[1], caso.esperado);
        EXPECT_EQ(banco.ventana.estados[0], EstadoBarra {});
        EXPECT_EQ(b.Value(0), 0);
    }
}

// One row of scroll messages sent to a vertical bar prepared with Max 100 and LargeChange 20;
// valor is where it starts and posicion where it must end.
struct CasoMensajes
{
    const char *nombre;
    int32_t valor;
    int32_t smallChange;
    // A Min Let after the start, which may move the position without an event; 0 for none.
    int32_t minimo;
    std::vector<MensajeBarras> mensajes;
    int32_t posicion;
    Lista eventos;
};

MensajeBarras V(int32_t codigo, int32_t arrastre = 0)
{
    return MensajeBarras::Desplazamiento(1, codigo, arrastre);
}

// Covers single messages and whole drags. The events count as much as the final position, since a
// position that did not change must not be reported again.
TEST(BarrasSinPantalla, CadaCodigoDeDesplazamientoLlevaALaPosicionDeLaTabla)
{
    using M = MensajeBarras;
    // Lines and SB_BOTTOM stop at Max, while the page and the thumb may reach Max + 1: a page down
    // from 90 gives 110 and is held at 101, and a line down from 101 goes back to 100. In the
    // cases with minimo 60, the Min Let carries the position from 50 to 60 unannounced. The first
    // SB_ENDSCROLL then reports it as a Change and the second has nothing left to tell; a drag to
    // 60 reports it once as a Scroll instead, and the end of that drag adds nothing.
    const std::vector<CasoMensajes> casos = {
        {"linea arriba", 50, 5, 0, {V(M::SB_LINEUP)}, 45, {"Change(1)=45"}},
        {"linea arriba se para en Min", 2, 5, 0, {V(M::SB_LINEUP)}, 0, {"Change(1)=0"}},
        {"linea arriba en Min", 0, 5, 0, {V(M::SB_LINEUP)}, 0, {}},
        {"linea abajo", 50, 5, 0, {V(M::SB_LINEDOWN)}, 55, {"Change(1)=55"}},
        {"linea abajo se para en Max", 99, 5, 0, {V(M::SB_LINEDOWN)}, 100, {"Change(1)=100"}},
        {"linea abajo en Max", 100, 1, 0, {V(M::SB_LINEDOWN)}, 100, {}},
        {"linea abajo desde Max + 1 vuelve a Max", 101, 1, 0, {V(M::SB_LINEDOWN)}, 100, {"Change(1)=100"}},
        {"pagina arriba", 50, 1, 0, {V(M::SB_PAGEUP)}, 30, {"Change(1)=30"}},
        {"pagina arriba se para en Min", 10, 1, 0, {V(M::SB_PAGEUP)}, 0, {"Change(1)=0"}},
        {"pagina abajo llega a Max + 1", 90, 1, 0, {V(M::SB_PAGEDOWN)}, 101, {"Change(1)=101"}},
        {"pagina abajo en Max + 1", 101, 1, 0, {V(M::SB_PAGEDOWN)}, 101, {}},
        {"el pulgar llega a Max + 1", 50, 1, 0, {V(M::SB_THUMBTRACK, 101)}, 101, {"Change(1)=101"}},
        {"el pulgar no pasa de Max + 1", 50, 1, 0, {V(M::SB_THUMBTRACK, 150)}, 101, {"Change(1)=101"}},
        {"principio", 50, 1, 0, {V(M::SB_TOP)}, 0, {"Change(1)=0"}},
        {"final", 50, 1, 0, {V(M::SB_BOTTOM)}, 100, {"Change(1)=100"}},
        {"el codigo 4 no hace nada", 50, 1, 0, {V(M::SB_THUMBPOSITION, 70)}, 50, {}},
        {"un codigo desconocido no hace nada", 50, 1, 0, {V(9, 70)}, 50, {}},
        {"fin sin movimiento silencioso", 50, 1, 0, {V(M::SB_ENDSCROLL)}, 50, {}},
        {"fin tras un movimiento silencioso", 50, 1, 60, {V(M::SB_ENDSCROLL), V(M::SB_ENDSCROLL)}, 60,
            {"Change(1)=60"}},
        {"arrastre: un Change por posicion nueva y ningun Scroll", 0, 1, 0,
            {V(M::SB_THUMBTRACK, 10), V(M::SB_THUMBTRACK, 10), V(M::SB_THUMBTRACK, 11), V(M::SB_THUMBTRACK, 30),
                V(M::SB_ENDSCROLL)},
            30, {"Change(1)=10", "Change(1)=11", "Change(1)=30"}},
        {"arrastre a la posicion que movio Min: un Scroll", 50, 1, 60,
            {V(M::SB_THUMBTRACK, 60), V(M::SB_THUMBTRACK, 60), V(M::SB_ENDSCROLL)}, 60, {"Scroll(1)=60"}},
    };
    for (const CasoMensajes &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Banco banco;
        banco.Preparar(1, caso.valor, caso.smallChange);
        // Comes after Preparar, which empties the event list, so the silent move is still pending
        // when the messages arrive.
        if (caso.minimo)
            banco.barras.Min(1, caso.minimo);
        for (const MensajeBarras &m : caso.mensajes)
            EXPECT_EQ(banco.barras.WindowProc(m), 0);
        EXPECT_EQ(banco.barras.Value(1), caso.posicion);
        EXPECT_EQ(banco.eventos.lista, caso.eventos);
        EXPECT_EQ(banco.ventana.estados[1].Posicion, caso.posicion);
    }
}

// Both bars start at 50 with a page of 20, so a message sent to the wrong bar would show in the
// positions as well as in the event: 50 + 20 = 70 for bar 0 alone.
TEST(BarrasSinPantalla, ElMensajeHorizontalMueveSoloLaBarraHorizontal)
{
    Banco banco;
    banco.Preparar(1, 50);
    banco.Preparar(0, 50);
    banco.barras.WindowProc(MensajeBarras::Desplazamiento(0, MensajeBarras::SB_PAGEDOWN));
    EXPECT_EQ(banco.barras.Value(0), 70);
    EXPECT_EQ(banco.barras.Value(1), 50);
    EXPECT_EQ(banco.eventos.lista, (Lista {"Change(0)=70"}));
}

// One row of wheel turns. A turn of 120 is one notch and positive means away from the user;
// resultados holds what WindowProc answers to each turn, and an empty alGirar leaves the arguments
// of the event alone.
struct CasoRueda
{
    const char *nombre;
    int32_t lineasEscritorio;
    int32_t smallChange;
    int32_t inicio; // of the vertical bar; the horizontal one starts at 50
    std::vector<int32_t> giros;
    std::function<void(int32_t &, int32_t &)> alGirar;
    std::vector<int32_t> resultados;
    int32_t vertical;
    int32_t horizontal;
    Lista eventos;
};

// The amount is minus the whole notches times the desktop's lines times SmallChange: -240 gives 2
// * 3 * 1 = 6, and one line with SmallChange 2 gives -2. Where the desktop says 0 or -1 lines, 3
// are used.
TEST(BarrasSinPantalla, LaRuedaDesplazaPorMuescasEnterasSegunLaFormula)
{
    const auto cancelar = [](int32_t &, int32_t &lAmount) { lAmount = 0; };
    const auto horizontal = [](int32_t &eBar, int32_t &) { eBar = 0; };
    // Parts of a notch add up: four turns of 40 reach 120 at the third, which is the one that
    // answers 1. With turns of 100 the sum is 100, then 200, which spends one notch and keeps 80,
    // then 180, which spends another and keeps 60. The answer is 1 for a notch that was acted on
    // even if the bar was already at its end, and 0 while the notch is incomplete or when the
    // handler sets the amount to 0.
    const std::vector<CasoRueda> casos = {
        {"una muesca hacia fuera sube 3", 3, 1, 50, {120}, {}, {1}, 47, 50, {"MouseWheel(1,-3)", "Change(1)=47"}},
        {"dos muescas hacia dentro de una vez bajan 6", 3, 1, 50, {-240}, {}, {1}, 56, 50,
            {"MouseWheel(1,6)", "Change(1)=56"}},
        {"el manejador cancela con 0", 3, 1, 50, {120}, cancelar, {0}, 50, 50, {"MouseWheel(1,-3)"}},
        {"el manejador pasa a la barra horizontal", 3, 1, 50, {120}, horizontal, {1}, 50, 47,
            {"MouseWheel(1,-3)", "Change(0)=47"}},
        {"giros de 40 se juntan en una muesca", 3, 1, 50, {40, 40, 40, 40}, {}, {0, 0, 1, 0}, 47, 50,
            {"MouseWheel(1,-3)", "Change(1)=47"}},
        {"el resto queda para el giro siguiente", 3, 1, 50, {100, 100, 100}, {}, {0, 1, 1}, 44, 50,
            {"MouseWheel(1,-3)", "Change(1)=47", "MouseWheel(1,-3)", "Change(1)=44"}},
        {"en la cima la rueda no mueve pero responde 1", 3, 1, 3, {120, 120}, {}, {1, 1}, 0, 50,
            {"MouseWheel(1,-3)", "Change(1)=0", "MouseWheel(1,-3)"}},
        {"el escritorio da 0 lineas: 3", 0, 1, 50, {120}, {}, {1}, 47, 50, {"MouseWheel(1,-3)", "Change(1)=47"}},
        {"el escritorio da una pagina (-1): 3", -1, 1, 50, {-120}, {}, {1}, 53, 50,
            {"MouseWheel(1,3)", "Change(1)=53"}},
        {"una linea por muesca con SmallChange 2", 1, 2, 50, {120}, {}, {1}, 48, 50,
            {"MouseWheel(1,-2)", "Change(1)=48"}},
    };
    for (const CasoRueda &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Banco banco(caso.lineasEscritorio);
        cScrollBars &b = banco.barras;
        banco.Preparar(0, 50);
        // Second on purpose: each Preparar empties the event list, so neither starting position is
        // left in it when the turns begin.
        banco.Preparar(1, caso.inicio, caso.smallChange);
        banco.eventos.alGirar = caso.alGirar;
        std::vector<int32_t> resultados;
        for (int32_t giro : caso.giros)
            resultados.push_back(b.WindowProc(MensajeBarras::Rueda(giro)));
        EXPECT_EQ(resultados, caso.resultados);
        EXPECT_EQ(b.Value(1), caso.vertical);
        EXPECT_EQ(b.Value(0), caso.horizontal);
        EXPECT_EQ(banco.eventos.lista, caso.eventos);
    }
}

// Checks that the area pressed decides the bar and that the button number is passed on unchanged.
// Other areas and the middle button raise nothing, and the answer is 0 in all cases.
TEST(BarrasSinPantalla, LasPulsacionesIzquierdaYDerechaSobreUnaBarraDanScrollClick)
{
    using M = MensajeBarras;
    const std::vector<std::pair<MensajeBarras, Lista>> casos = {
        {M::Pulsacion(2, M::HTVSCROLL), {"ScrollClick(1,2)"}}, {M::Pulsacion(1, M::HTVSCROLL), {"ScrollClick(1,1)"}},
        {M::Pulsacion(1, M::HTHSCROLL), {"ScrollClick(0,1)"}}, {M::Pulsacion(2, M::HTHSCROLL), {"ScrollClick(0,2)"}},
        {M::Pulsacion(1, 1), {}}, // the inner area
        {M::Pulsacion(2, 2), {}}, // the caption
        {M::Pulsacion(3, M::HTVSCROLL), {}}, // the middle button
    };
    Banco banco;
    for (const auto &[mensaje, esperado] : casos) {
        // Combines the message and its code into one number, so that a failing row can be told
        // from the others, which have no names.
        SCOPED_TRACE(mensaje.iMsg * 100 + mensaje.Codigo);
        banco.eventos.lista.clear();
        EXPECT_EQ(banco.barras.WindowProc(mensaje), 0);
        EXPECT_EQ(banco.eventos.lista, esperado);
    }
}

// Bars start hidden and disabled, and what is assigned to one bar does not reach the other.
TEST(BarrasSinPantalla, VisibleYEnabledRecuerdanLoAsignadoPorBarra)
{
    Banco banco;
    cScrollBars &barras = banco.barras;
    EXPECT_FALSE(barras.Enabled(0));
    EXPECT_FALSE(barras.Visible(1));
    barras.Enabled(1, true);
    barras.Visible(1, true);
    EXPECT_TRUE(barras.Enabled(1));
    EXPECT_FALSE(barras.Enabled(0));
    EXPECT_TRUE(barras.Visible(1));
    EXPECT_FALSE(barras.Visible(0));
    // Orientation shows and hides the bars without changing what Visible remembers.
    barras.Orientation(0);
    EXPECT_EQ(barras.Orientation(), 0);
    EXPECT_TRUE(barras.Visible(1));
    // The last two entries come from Orientation(0), which shows bar 0 and hides bar 1. The Get
    // above still says that bar 1 is visible, so it returns what was assigned and not what is on
    // the screen.
    EXPECT_EQ(banco.ventana.llamadas, (Lista {"Habilitar(1,1)", "Mostrar(1,1)", "Mostrar(0,1)", "Mostrar(1,0)"}));
    // A bar other than 0 and 1 reads as nothing and changes nothing.
    barras.Visible(2, true);
    barras.Max(-1, 50);
    EXPECT_FALSE(barras.Visible(2));
    EXPECT_EQ(barras.Max(-1), 0);
    // Still the four calls from before: the Let for bar 2 was dropped before it reached the
    // window.
    EXPECT_EQ(banco.ventana.llamadas.size(), 4u);
}

// Before Create the class says it can be flat and takes style 1. Once attached it says no, and
// from then on a style other than 0 is ignored and the old one stays: 2 leaves 1 in place, 0 is
// taken, and 2 then leaves 0.
TEST(BarrasSinPantalla, SinBarrasPlanasElEstiloQueNoEsCeroSeRechaza)
{
    EventosGrabados grabados;
    cScrollBars nueva(grabados);
    EXPECT_TRUE(nueva.CanBeFlat());
    EXPECT_EQ(nueva.Style(), 0);
    nueva.Style(1);
    EXPECT_EQ(nueva.Style(), 1);

    VentanaFalsa otra;
    nueva.Create(&otra);
    EXPECT_FALSE(nueva.CanBeFlat());
    nueva.Style(2);
    EXPECT_EQ(nueva.Style(), 1);
    nueva.Style(0);
    EXPECT_EQ(nueva.Style(), 0);
    nueva.Style(2);
    EXPECT_EQ(nueva.Style(), 0);
}

TEST(BarrasSinPantalla, CreateCambiaDeVentanaYElFinDeLaInstanciaLaSuelta)
{
    Banco banco;
    cScrollBars &barras = banco.barras;
    VentanaFalsa &ventana = banco.ventana;
    banco.Preparar(1, 30);
    // A value for the bar that Preparar did not touch, to prove further down that Create sends the
    // state of both bars.
    barras.SmallChange(0, 4);
    EXPECT_EQ(ventana.destino, &barras);

    VentanaFalsa otra;
    barras.Create(&otra);
    EXPECT_EQ(ventana.destino, nullptr);
    EXPECT_EQ(otra.destino, &barras);
    // The new window shows the state the class holds.
    EXPECT_EQ(otra.estados[1], (EstadoBarra {0, 120, 20, 30}));
    EXPECT_EQ(otra.pasos[0], 4);
    // Create hands over range, position and step, but asks for no showing or enabling, as none had
    // been assigned.
    EXPECT_TRUE(otra.llamadas.empty());

    {
        EventosGrabados grabados;
        cScrollBars efimera(grabados);
        // ventana is free again since barras moved to otra. The end of this block destroys efimera
        // without a DetachMessages, and the window must then hold no pointer to it.
        efimera.Create(&ventana);
        EXPECT_EQ(ventana.destino, &efimera);
    }
    EXPECT_EQ(ventana.destino, nullptr);

    barras.DetachMessages();
    EXPECT_EQ(otra.destino, nullptr);
    // Without a window the class keeps the state and keeps answering.
    barras.Value(1, 40);
    EXPECT_EQ(barras.Value(1), 40);
    // The released window keeps the last state it was sent, 30, while the class has moved on to
    // 40.
    EXPECT_EQ(otra.estados[1].Posicion, 30);
}

} // namespace
