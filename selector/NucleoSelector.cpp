/*
 * Drives one selector: binds a catalogue, fills a tree and a list from it, and turns clicks on
 * boxes into catalogue changes. Work on a node goes through OrigenDe, which picks the filler that
 * expands or lists it; the new state of a box goes to the marking engine. All share m_instancia,
 * which a catalogue load replaces whole before the views are emptied and filled again. A busy
 * count held during a click makes loads and further clicks return at once, while stop requests
 * still get through as a flag.
 */
#include "selector/NucleoSelector.h"

#include "common/Utilidades.h"
#include "plataforma/AbridorUrl.h"
#include "selector/MotorMarcas.h"
#include "selector/RellenoAplicaciones.h"
#include "selector/RellenoCatalogo.h"
#include "selector/RellenoShell.h"
#include "selector/mLVEstado.h"
#include "selector/mTVEstado.h"
#include "selector/mWindowDefs.h"

#include <QPointer>

#include <cerrno>
#include <exception>

namespace archpick {

namespace {

// Searched for with contains, so it counts anywhere in a key or tag. It routes nodes to the
// application branch, and keeps that branch's tags from being reported as a folder.
const QString MarcaAplicacion = QStringLiteral("@QZ@");

// A nuvex::Error supplies its own description; for other exceptions the bytes of what() are
// decoded with the system's local 8-bit encoding.
QString Descripcion(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const nuvex::Error *>(&e))
        return error->Descripcion();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

NucleoSelector::Ocupacion::Ocupacion(NucleoSelector &nucleo)
    : m_nucleo(nucleo)
{
    // The count moves before the hook is tested, so it stays right without a hook. With two nested
    // holders it goes 0, 1, 2, 1, 0: input is blocked on the step to 1 and released on the step
    // back to 0.
    if (m_nucleo.m_ocupado++ == 0 && m_nucleo.m_ganchos.bloquearEntrada)
        m_nucleo.m_ganchos.bloquearEntrada(true);
}

NucleoSelector::Ocupacion::~Ocupacion()
{
    if (--m_nucleo.m_ocupado == 0 && m_nucleo.m_ganchos.bloquearEntrada)
        m_nucleo.m_ganchos.bloquearEntrada(false);
}

NucleoSelector::NucleoSelector(QObject *parent)
    : QObject(parent)
    , m_shell(std::make_unique<RellenoShell>(*this))
    , m_contenido(std::make_unique<RellenoCatalogo>(*this))
    , m_ramaAplicaciones(std::make_unique<RellenoAplicaciones>(*this))
    , m_motor(std::make_unique<MotorMarcas>(*this))
{
    m_arbol.alPulsarCasilla = [this](NodoSelector *nodo) { return PulsarCasillaNodo(nodo); };
    // Reached when the tree model needs children that were not read yet; it calls the filler
    // directly, without the ExpansionPedida signal that ExpandirNodo emits.
    m_arbol.alPedirHijos = [this](NodoSelector *nodo) {
        if (OrigenSelector *origen = OrigenDe(nodo))
            origen->Expandir(nodo);
    };
    m_lista.alPulsarCasilla = [this](int fila) { return PulsarCasillaFila(fila); };
}

NucleoSelector::~NucleoSelector()
{
    // The catalogue is shared and can outlive this object. The QPointer in its callback only turns
    // null in QObject's destructor, after the members here are gone, so the callback is removed
    // first.
    SoltarCatalogo();
}

void NucleoSelector::SoltarCatalogo()
{
    if (m_instancia.catalogo)
        m_instancia.catalogo->setAlContar({});
}

OrigenSelector *NucleoSelector::OrigenDe(const NodoSelector *nodo)
{
    if (!nodo)
        return nullptr;
    // The mode is tested before the key: in a stored copy one filler serves the whole tree,
    // whatever the keys contain.
    if (m_instancia.modo == ModoSelector::Contenido)
        return m_contenido.get();
    if (nodo->clave.contains(MarcaAplicacion))
        return m_ramaAplicaciones.get();
    return m_shell.get();
}

void NucleoSelector::Bombear()
{
    if (m_ganchos.bombear)
        m_ganchos.bombear();
}

void NucleoSelector::Esperar(bool activo)
{
    if (m_ganchos.punteroEspera)
        m_ganchos.punteroEspera(activo);
}

void NucleoSelector::MostrarError(const QString &mensaje)
{
    if (m_ganchos.mostrarError)
        m_ganchos.mostrarError(mensaje);
    else
        Utilidades::MostrarMensaje(mensaje, Utilidades::Indicadores::IconoAviso);
}

QString NucleoSelector::CarpetaListada() const
{
    if (!m_listado || m_listado->etiqueta.contains(MarcaAplicacion))
        return QString();
    return m_listado->etiqueta;
}

bool NucleoSelector::CargarCatalogo(const nuvex::CatalogoCopiaPtr &catalogo)
{
    // Checked before anything is torn down, so that the host's warning
    // follows a view that is still whole.
    if (!catalogo)
        return false;
    if (Ocupado()) {
        // The walk or listing under way goes on iterating the tree: it is
        // asked to stop, and this load is refused rather than run under it.
        m_instancia.detener = true;
        return false;
    }
    try {
        SoltarCatalogo();
        // Depth and shell-event permission return to their defaults too, so a host sets them after
        // the load, not before.
        m_instancia = InstanciaSelector {};
        m_instancia.catalogo = catalogo;
        m_instancia.modo = ModoSelector::Vivo;
        // A checked folder high up the disk makes the counters read all
        // below it: the window goes on painting and hears "Detener" meanwhile.
        // Only while this core is busy, when input is held back, and never
        // once the catalogue outlives the selector. "Detener" stops the
        // counting too, for the rest of that check: its closing counts show
        // what was counted, without reading all below the folder.
        catalogo->setAlContar([guarda = QPointer<NucleoSelector>(this)] {
            // Answering true lets the counting go on. Once a stop is noticed during a check,
            // m_conteoDetenido keeps the answer false until that check ends.
            if (!guarda || !guarda->Ocupado())
                return true;
            guarda->Bombear();
            if (guarda->m_marcando && guarda->m_instancia.detener)
                guarda->m_conteoDetenido = true;
            return !guarda->m_conteoDetenido;
        });
        Desmontar();
        Cargar();
        m_motor->NotificarCambios();
        return true;
    } catch (const std::exception &) {
        // The new catalogue may already be bound and the old view gone at this point, unlike the
        // refusals above, which change neither.
        return false;
    }
}

bool NucleoSelector::CargarSegunCatalogo(const nuvex::CatalogoCopiaPtr &catalogo)
{
    if (!catalogo)
        return false;
    if (Ocupado()) {
        m_instancia.detener = true;
        return false;
    }
    SoltarCatalogo();
    m_instancia = InstanciaSelector {};
    m_instancia.catalogo = catalogo;
    // Set before the tree is filled and its root selected, because OrigenDe chooses the filler by
    // this mode.
    m_instancia.modo = ModoSelector::Contenido;
    Desmontar();
    Esperar(true);
    try {
        m_contenido->CargarArbol();
    } catch (...) {
        Esperar(false);
        // Failures reach the caller here, whereas CargarCatalogo turns them into false; the wait
        // pointer is put back first.
        throw;
    }
    Esperar(false);
    SeleccionarNodo(m_arbol.Superior(0));
    if (m_ganchos.vistaCargada)
        m_ganchos.vistaCargada();
    m_motor->NotificarCambios();
    return true;
}

void NucleoSelector::Cargar()
{
    if (Ocupado())
        return;
    m_instancia.modo = ModoSelector::Vivo;
    m_instancia.eventosShell = false;
    // A new, empty holder, which the catalogue keeps as its own: the
    // applications added to it later are the catalogue's.
    m_instancia.aplicaciones = std::make_shared<nuvex::AplicacionesIntegradas>();
    if (m_instancia.catalogo)
        m_instancia.catalogo->setAplicasInt(m_instancia.aplicaciones);
    m_ramaAplicaciones->Olvidar();
    Esperar(true);
    m_espacio.Refrescar();
    m_shell->CargarRaiz();
    Esperar(false);
    if (m_ganchos.vistaCargada)
        m_ganchos.vistaCargada();
}

bool NucleoSelector::CargarAplicaInt(nuvex::AplicacionIntegradaPtr &AplicaInt)
{
    if (Ocupado() || m_instancia.modo != ModoSelector::Vivo)
        return false;
    return m_ramaAplicaciones->CargarAplicaInt(AplicaInt);
}

void NucleoSelector::Desmontar()
{
    if (Ocupado())
        return;
    Esperar(true);
    m_lista.Vaciar();
    m_arbol.Vaciar();
    // Both are plain pointers to nodes the tree has just dropped, so neither may survive the
    // emptying.
    m_seleccionado = nullptr;
    m_listado = nullptr;
    Esperar(false);
}

void NucleoSelector::SeleccionarNodo(NodoSelector *nodo)
{
    if (!nodo)
        return;
    if (m_seleccionado != nodo) {
        // Stored before the signal, so a view that answers by selecting the same node again does
        // not cause a second signal.
        m_seleccionado = nodo;
        emit SeleccionPedida(m_arbol.Indice(nodo));
    }
    // Tested apart from the selection: a node that is already selected but no longer listed is
    // still listed again.
    if (m_listado != nodo) {
        if (OrigenSelector *origen = OrigenDe(nodo))
            origen->Listar(nodo);
    }
}

void NucleoSelector::ExpandirNodo(NodoSelector *nodo)
{
    if (!nodo)
        return;
    if (!nodo->hijosCargados) {
        if (OrigenSelector *origen = OrigenDe(nodo))
            origen->Expandir(nodo);
    }
    if (!nodo->hijos.empty())
        emit ExpansionPedida(m_arbol.Indice(nodo));
}

bool NucleoSelector::PulsarCasillaNodo(NodoSelector *nodo)
{
    // One check at a time: a click that arrives while one runs is dropped.
    if (!nodo || Ocupado() || !m_instancia.catalogo)
        return false;
    const auto nuevo = static_cast<EstadoMarca>(mTVEstado::TVSiguienteEstado(nodo->estado));
    if (nuevo == MarcaSinCasilla)
        return false;
    Ocupacion ocupacion(*this);
    m_marcando = true;
    m_conteoDetenido = false;
    // A stop left over from an earlier check or a refused load would otherwise end this one at its
    // start.
    m_instancia.detener = false;
    try {
        // Selecting comes first so that the list shows this node's content when the engine updates
        // the boxes around it.
        SeleccionarNodo(nodo);
        m_arbol.EstablecerEstado(nodo, nuevo);
        m_motor->AplicarMarcaNodo(nodo, nuevo);
    } catch (const std::exception &e) {
        MostrarError(QStringLiteral("No se pudo aplicar la selección: ") + Descripcion(e));
        ReListar();
    }
    m_marcando = false;
    m_conteoDetenido = false;
    return true;
}

bool NucleoSelector::PulsarCasillaFila(int fila)
{
    if (fila < 0 || fila >= m_lista.NumFilas() || Ocupado() || !m_instancia.catalogo)
        return false;
    const int nuevo = mLVEstado::LVSiguienteEstado(m_lista.Fila(fila).estado);
    // The engine takes only 2 or 4 for a row, so a next state of 0 or 1 leaves the row and the
    // catalogue alone.
    if (nuevo <= 1)
        return false;
    Ocupacion ocupacion(*this);
    m_marcando = true;
    m_conteoDetenido = false;
    m_instancia.detener = false;
    try {
        m_lista.EstablecerEstado(fila, nuevo);
        m_motor->AplicarMarcaFila(fila, nuevo);
    } catch (const std::exception &e) {
        MostrarError(QStringLiteral("No se pudo aplicar la selección: ") + Descripcion(e));
        ReListar();
    }
    m_marcando = false;
    m_conteoDetenido = false;
    return true;
}

void NucleoSelector::AbrirFila(int fila)
{
    if (fila < 0 || fila >= m_lista.NumFilas() || Ocupado())
        return;
    // A copy, so its key and item stay valid when expanding or selecting a node changes the list's
    // rows.
    const FilaSelector f = m_lista.Fila(fila);
    if (m_instancia.modo == ModoSelector::Contenido) {
        // A folder row opens its node; a recorded file has nothing to open.
        if (m_lista.Texto(fila, 1).compare(QString::fromLatin1(RellenoCatalogo::TipoCarpeta), Qt::CaseInsensitive) != 0)
            return;
        if (NodoSelector *nodo = m_arbol.PorClave(f.clave)) {
            SeleccionarNodo(nodo);
            ExpandirNodo(nodo);
        }
        return;
    }
    if (m_instancia.modo != ModoSelector::Vivo || !m_listado)
        return;
    if (f.clave.contains(MarcaAplicacion)) {
        // An application or a resource row opens its node.
        if (NodoSelector *nodo = m_arbol.PorClave(f.clave))
            SeleccionarNodo(nodo);
        return;
    }
    if (f.esCarpeta) {
        NodoSelector *listado = m_listado;
        // The children must be read before the search. A row holds an item relative to the listed
        // folder and a node holds the full one, so the two are joined before comparing.
        ExpandirNodo(listado);
        for (const auto &h : listado->hijos) {
            if (h->pidl == ItemIdLista::Combinar(listado->pidl, f.pidl)) {
                SeleccionarNodo(h.get());
                break;
            }
        }
        return;
    }
    if (!m_instancia.eventosShell || f.ruta.isEmpty())
        return;
    // Cleared so that a code left by an earlier call is not reported, and read right after the
    // failure, before building the message can change it.
    errno = 0;
    if (!plataforma::AbridorUrl::AbrirArchivo(f.ruta)) {
        const int codigo = errno;
        Utilidades::MostrarMensaje(QStringLiteral("ShellExecuteEx failure\r\n\r\nAPIErr: ") + QString::number(codigo)
                + QStringLiteral("\r\n") + mWindowDefs::MensajeDeError(codigo),
            Utilidades::Indicadores::SiNo);
    }
}

void NucleoSelector::PulsarEnterFila(int fila)
{
    if (m_instancia.modo == ModoSelector::Contenido)
        AbrirFila(fila);
}

void NucleoSelector::ReListar()
{
    // The boxes show again what the catalogue holds after a click that failed
    // half way.
    NodoSelector *nodo = m_listado ? m_listado : m_seleccionado;
    // With no node listed or selected, OrigenDe gets null and answers null, so nothing is listed.
    m_listado = nullptr;
    if (OrigenSelector *origen = OrigenDe(nodo))
        origen->Listar(nodo);
}

bool NucleoSelector::OrdenarColumna(int columna)
{
    // The flag is shared by the columns: a first click on column 0 sorts descending, and a
    // following click on column 2 sorts ascending.
    m_ordenDescendente = !m_ordenDescendente;
    m_lista.OrdenarPorTexto(columna, m_ordenDescendente);
    return m_ordenDescendente;
}

} // namespace archpick
