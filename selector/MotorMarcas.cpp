/*
 * Carries a click on a tree box or a list row through to the catalogue, the related boxes and the
 * counters. Live mode adds and removes catalogue entries, while content mode marks and unmarks
 * recorded ones. Descendants, list rows and ancestors are brought into line as the mode requires,
 * and NotificarCambios reports the totals at the end. The instance data, tree, list and listed
 * node all belong to NucleoSelector, so these methods share them with it. During a descent
 * `detener` can cut the walk short.
 */
#include "selector/MotorMarcas.h"

#include "common/Utilidades.h"
#include "selector/NucleoSelector.h"
#include "selector/RellenoAplicaciones.h"
#include "selector/UtilidadesSelector.h"

#include <vector>

namespace archpick {

namespace {

// A node key containing this text belongs to the application branch and is not handled as a plain
// path.
const QString MarcaAplicacion = QStringLiteral("@QZ@");

// Switches the progress timer off and closes the box however a walk ends.
class FinDeRecorrido
{
public:
    explicit FinDeRecorrido(std::function<void()> fin)
        : m_fin(std::move(fin))
    {
    }
    // An exception leaving a destructor ends the program, so the callback must not let one out.
    ~FinDeRecorrido() { m_fin(); }
    // A copy would run the ending twice.
    FinDeRecorrido(const FinDeRecorrido &) = delete;
    FinDeRecorrido &operator=(const FinDeRecorrido &) = delete;

private:
    std::function<void()> m_fin;
};

} // namespace

MotorMarcas::MotorMarcas(NucleoSelector &nucleo)
    : m_nucleo(nucleo)
{
}

bool MotorMarcas::EsDinamica(const QString &ruta) const
{
    try {
        const nuvex::CarpetaCatalogoPtr c = m_nucleo.m_instancia.catalogo->Carpeta(ruta);
        // A null folder means the same as the exception below: not dynamic, which the callers show
        // as a partial box when the path is an entry.
        return c && c->ModoDinamico();
    } catch (const nuvex::Error &) {
        // No item for the path: as far as the box goes, no dynamic entry.
        return false;
    }
}

void MotorMarcas::TextoSeleccionando(const QString &ruta)
{
    // The hooks are optional; a host that sets none gets no progress text.
    if (m_nucleo.m_ganchos.textoSeleccionando)
        m_nucleo.m_ganchos.textoSeleccionando(QStringLiteral("Seleccionando ") + ruta);
}

void MotorMarcas::Temporizador(bool activo)
{
    if (m_nucleo.m_ganchos.temporizador)
        m_nucleo.m_ganchos.temporizador(activo);
}

void MotorMarcas::CerrarProgreso()
{
    if (m_nucleo.m_ganchos.cerrarProgreso)
        m_nucleo.m_ganchos.cerrarProgreso();
}

// Expects a loaded catalogue and the node's own box already showing `estado`, as AplicarMarcaFila
// sets it before calling. The catalogue, the descendants and the list rows then follow.
void MotorMarcas::AplicarMarcaNodo(NodoSelector *nodo, EstadoMarca estado)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    nuvex::CatalogoCopia &catalogo = *instancia.catalogo;

    if (instancia.modo == ModoSelector::Contenido) {
        if (estado == MarcaNo) {
            catalogo.DesmarcarRuta(nodo->etiqueta);
        } else if (estado == MarcaSi) {
            // Expanded first, because PropagarDescendientes visits just the children the node has
            // at that moment.
            m_nucleo.ExpandirNodo(nodo);
            catalogo.MarcarRuta(nodo->etiqueta);
        }
        PropagarDescendientes(nodo, estado, true, 1);
        // The ancestors keep their boxes in this mode.
        MarcarFilasLista(estado);
        NotificarCambios();
        return;
    }

    // Application nodes are marked through m_ramaAplicaciones instead of by path, so they leave
    // before the path calls below.
    if (nodo->clave.contains(MarcaAplicacion)) {
        AplicarMarcaNodoAplicacion(nodo, estado);
        return;
    }

    // Lives until the method returns, so the timer and the progress box are ended after the last
    // notification, also when an exception cuts the walk short.
    FinDeRecorrido fin([this] {
        Temporizador(false);
        CerrarProgreso();
    });
    if (estado == MarcaSi) {
        m_nucleo.SeleccionarNodo(nodo);
        m_nucleo.ExpandirNodo(nodo);
        Temporizador(true);
        TextoSeleccionando(nodo->etiqueta);
        catalogo.AgregarRuta(nodo->etiqueta, true, 255, {}, false, true);
        m_nucleo.Bombear();
    } else {
        catalogo.QuitarRuta(nodo->etiqueta);
        // A folder never expanded has no children to visit; when entries lie
        // below it they are reached all the same.
        if (!nodo->hijosCargados && catalogo.TieneEntradasDebajo(nodo->etiqueta))
            m_nucleo.ExpandirNodo(nodo);
    }
    // Runs after the node's own entry has been added or removed and before the ancestors are
    // worked out, since their boxes depend on what the catalogue holds by then.
    PropagarDescendientes(nodo, estado, true, 1);

    // The stop request belonged to the walk just finished; left set, it would keep the next check
    // from going deeper than the direct children.
    instancia.detener = false;
    MarcarFilasLista(estado);
    ActualizarAscendientes(nodo, estado);
    NotificarCambios();
}

void MotorMarcas::AplicarMarcaNodoAplicacion(NodoSelector *nodo, EstadoMarca estado)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    FinDeRecorrido fin([this] {
        Temporizador(false);
        CerrarProgreso();
    });
    if (estado == MarcaSi) {
        m_nucleo.SeleccionarNodo(nodo);
        Temporizador(true);
        TextoSeleccionando(nodo->etiqueta);
    }
    m_nucleo.m_ramaAplicaciones->MarcarNodo(nodo, estado);
    if (RellenoAplicaciones::EsNodoAplicacion(nodo)) {
        // The child pointers are copied so that the loop does not depend on the vector staying
        // unchanged while nodes are selected and marked.
        std::vector<NodoSelector *> recursos;
        for (const auto &h : nodo->hijos)
            recursos.push_back(h.get());
        for (NodoSelector *recurso : recursos) {
            m_nucleo.SeleccionarNodo(recurso);
            m_nucleo.m_arbol.EstablecerEstado(recurso, estado);
            // Each resource goes through this same method, so list rows, ancestors and counters
            // are updated for it before the next one starts.
            AplicarMarcaNodoAplicacion(recurso, estado);
        }
        // The loop moved the selection from resource to resource; it goes back to the application
        // before the list rows are marked.
        m_nucleo.SeleccionarNodo(nodo);
    }
    instancia.detener = false;
    MarcarFilasLista(estado);
    ActualizarAscendientes(nodo, estado);
    NotificarCambios();
}

// Marks the children of `nodo`, not `nodo` itself, and goes deeper while `expandir` holds. When
// checking with `profundidad` 2, the children are level 1 and recurse with 1 < 2; the
// grandchildren recurse with 2 < 2, which is false, so the level after them is marked but not
// expanded.
void MotorMarcas::PropagarDescendientes(NodoSelector *nodo, EstadoMarca estado, bool expandir, int nivel)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    nuvex::CatalogoCopia &catalogo = *instancia.catalogo;
    const bool contenido = instancia.modo == ModoSelector::Contenido;

    // The children as they are now: an expansion reads only grandchildren.
    std::vector<NodoSelector *> hijos;
    hijos.reserve(nodo->hijos.size());
    for (const auto &h : nodo->hijos)
        hijos.push_back(h.get());

    for (NodoSelector *hijo : hijos) {
        if (estado == MarcaNo) {
            if (contenido) {
                catalogo.DesmarcarRuta(hijo->etiqueta);
            } else {
                catalogo.QuitarRuta(hijo->etiqueta);
                m_nucleo.Bombear();
            }
        } else if (contenido) {
            catalogo.MarcarRuta(hijo->etiqueta);
        } else {
            // Reporting before each addition keeps the counters moving during a long walk; the
            // last addition is covered by the notification that ends the click.
            NotificarCambios();
            TextoSeleccionando(hijo->etiqueta);
            m_nucleo.Bombear();
            catalogo.AgregarRuta(hijo->etiqueta, true, 255, {}, false, false);
        }
        m_nucleo.m_arbol.EstablecerEstado(hijo, estado);

        // After a stop request the remaining children, here and in the calling loops, still get
        // their mark, but no further level is entered.
        if (!expandir || instancia.detener)
            continue;
        if (estado == MarcaNo && !contenido && !hijo->hijosCargados && !catalogo.TieneEntradasDebajo(hijo->etiqueta)) {
            // Nothing below this folder is selected and nothing of it was
            // read: reading the whole file system below it would change
            // neither the catalogue nor a box that anyone can see.
            continue;
        }
        m_nucleo.ExpandirNodo(hijo);
        if (hijo->hijos.empty())
            continue;
        // Unchecking ignores the depth limit: it passes true and level 1 again each time, so
        // entries at any depth can be reached.
        if (estado == MarcaSi)
            PropagarDescendientes(hijo, estado, nivel < instancia.profundidad, nivel + 1);
        else
            PropagarDescendientes(hijo, estado, true, 1);
    }
}

void MotorMarcas::ActualizarAscendientes(NodoSelector *nodo, EstadoMarca estado)
{
    ActualizarAscendientesDe(nodo, estado);
    // The same folder elsewhere in the tree has ancestors of its own.
    for (NodoSelector *gemelo : m_nucleo.m_arbol.Gemelos(nodo))
        ActualizarAscendientesDe(gemelo, estado);
}

void MotorMarcas::ActualizarAscendientesDe(NodoSelector *nodo, EstadoMarca estado)
{
    nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    for (NodoSelector *a = nodo ? nodo->padre : nullptr; a; a = a->padre) {
        // The desktop, virtual folders and the application branch's root.
        if (a->EsSuperior() || !Utilidades::EsRutaValida(a->etiqueta))
            continue;
        // An ancestor that is an entry is checked when dynamic and partial otherwise. Without an
        // entry, a check below makes it partial at once, while an uncheck asks the catalogue what
        // remains. If /a is no entry and /a/b and /a/c are, removing /a/b leaves /a partial and
        // removing /a/c as well clears it. The catalogue must be up to date before this runs.
        EstadoMarca nuevo;
        if (catalogo.EsEntrada(a->etiqueta))
            nuevo = EsDinamica(a->etiqueta) ? MarcaSi : MarcaParcial;
        else if (estado == MarcaSi)
            nuevo = MarcaParcial;
        else
            nuevo = catalogo.TieneEntradasDebajo(a->etiqueta) ? MarcaParcial : MarcaNo;
        m_nucleo.m_arbol.EstablecerEstado(a, nuevo);
    }
}

void MotorMarcas::MarcarFilasLista(EstadoMarca estado)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    // Every box in the list changes together, so the count is replaced by the number of rows set
    // instead of being adjusted.
    const int marcadas = m_nucleo.m_lista.EstablecerEstadoTodas(EstadoDeFila(estado));
    instancia.filasMarcadas = estado == MarcaSi ? marcadas : 0;
}

void MotorMarcas::MarcarNodoHijo(const QString &ruta, EstadoMarca estado)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    NodoSelector *listado = m_nucleo.m_listado;
    if (!listado)
        return;
    // Without this, a child not yet read would be missed by the search below. When no child
    // carries the path, no box changes.
    m_nucleo.ExpandirNodo(listado);
    NodoSelector *hijo = nullptr;
    for (const auto &h : listado->hijos) {
        if (h->etiqueta == ruta) {
            hijo = h.get();
            break;
        }
    }
    if (!hijo)
        return;
    m_nucleo.m_arbol.EstablecerEstado(hijo, estado);
    m_nucleo.ExpandirNodo(hijo);
    // Content mode stops after the child's own box and expansion; the boxes of its descendants and
    // ancestors are not touched here.
    if (instancia.modo == ModoSelector::Contenido)
        return;
    PropagarDescendientes(hijo, estado, true, 1);
    instancia.detener = false;
    ActualizarAscendientes(hijo, estado);
}

void MotorMarcas::AplicarMarcaFila(int fila, int estadoFila)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    nuvex::CatalogoCopia &catalogo = *instancia.catalogo;
    // A copy: a walk below may refill the list.
    const FilaSelector f = m_nucleo.m_lista.Fila(fila);

    if (instancia.modo == ModoSelector::Contenido) {
        AplicarMarcaFilaContenido(f, estadoFila);
        return;
    }
    if (f.clave.startsWith(MarcaAplicacion)) {
        // An application or a resource row: a click on its node's box.
        NodoSelector *nodo = m_nucleo.m_arbol.PorClave(f.clave);
        if (!nodo)
            return;
        // The new state comes from the node's box, not from `estadoFila`: a checked node is
        // cleared, while a partial or clear one becomes checked.
        const EstadoMarca nuevo = nodo->estado == MarcaSi ? MarcaNo : MarcaSi;
        m_nucleo.SeleccionarNodo(nodo);
        m_nucleo.m_arbol.EstablecerEstado(nodo, nuevo);
        AplicarMarcaNodo(nodo, nuevo);
        return;
    }
    if (f.ruta.isEmpty())
        return;

    NodoSelector *listado = m_nucleo.m_listado;
    // A row whose tag is a database mark is treated as a file even when `esCarpeta` is set.
    const bool archivo = Utilidades::EsMarcaBaseDatos(f.etiqueta) || !f.esCarpeta;
    if (!archivo) {
        FinDeRecorrido fin([this] {
            Temporizador(false);
            CerrarProgreso();
        });
        Temporizador(true);
        // A row value of 4 means checked; any other value is handled as an uncheck.
        if (estadoFila == 4)
            catalogo.AgregarRuta(f.ruta, true, 255, {}, false, false);
        else
            catalogo.QuitarRuta(f.ruta);
        MarcarNodoHijo(f.ruta, EstadoDeArbol(estadoFila));
    } else if (estadoFila == 4) {
        catalogo.AgregarArchivo(f.etiqueta, f.carpeta, {});
        if (listado) {
            // One checked file makes its folder partial unless the folder's entry is dynamic. The
            // listed node is set here because ActualizarAscendientes starts at its parent.
            m_nucleo.m_arbol.EstablecerEstado(
                listado, EsDinamica(Utilidades::QuitarSeparador(f.carpeta, u'/')) ? MarcaSi : MarcaParcial);
            ActualizarAscendientes(listado, MarcaSi);
        }
    } else {
        catalogo.QuitarArchivo(f.ruta);
        // The folder's plain entry lives on its files: checked sub-folder
        // rows beside them are entries of their own and do not keep it.
        if (!QuedanArchivosMarcados(fila)) {
            // A dynamic entry does not depend on single checked files, so it and its box stay even
            // when the last one is unchecked.
            if (!EsDinamica(Utilidades::QuitarSeparador(f.carpeta, u'/'))) {
                catalogo.QuitarRuta(f.carpeta);
                if (listado) {
                    m_nucleo.m_arbol.EstablecerEstado(
                        listado, catalogo.TieneEntradasDebajo(f.carpeta) ? MarcaParcial : MarcaNo);
                }
            }
            if (listado)
                ActualizarAscendientes(listado, MarcaNo);
        }
    }
    // Adjusts the count for the clicked row alone. Application rows are recounted by
    // MarcarFilasLista and content rows by AplicarMarcaFilaContenido, which is why those branches
    // return earlier.
    instancia.filasMarcadas += estadoFila == 4 ? 1 : -1;
    NotificarCambios();
}

bool MotorMarcas::QuedanArchivosMarcados(int salvo) const
{
    const ModeloListaSelector &lista = m_nucleo.m_lista;
    for (int i = 0; i < lista.NumFilas(); ++i) {
        const FilaSelector &f = lista.Fila(i);
        const bool archivo = Utilidades::EsMarcaBaseDatos(f.etiqueta) || !f.esCarpeta;
        // The clicked row is left out, so the answer does not depend on whether its state in the
        // list has been updated yet.
        if (i != salvo && f.estado == 4 && archivo && !f.clave.startsWith(MarcaAplicacion) && !f.ruta.isEmpty())
            return true;
    }
    return false;
}

void MotorMarcas::AplicarMarcaFilaContenido(const FilaSelector &f, int estadoFila)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    nuvex::CatalogoCopia &catalogo = *instancia.catalogo;
    NodoSelector *listado = m_nucleo.m_listado;
    if (f.esCarpeta) {
        // A sub-folder, whether it was recorded itself or only lies above
        // recorded folders: its files and everything below it, as a check of
        // its node in the tree does.
        if (estadoFila == 4) {
            // Folder rows are addressed by their key, file rows by `ruta`. The expansion comes
            // before the mark, as in AplicarMarcaNodo.
            m_nucleo.ExpandirNodo(m_nucleo.m_arbol.PorClave(f.clave));
            catalogo.MarcarRuta(f.clave);
        } else {
            catalogo.DesmarcarRuta(f.clave);
        }
        MarcarNodoHijo(f.clave, EstadoDeArbol(estadoFila));
    } else if (estadoFila == 4) {
        catalogo.MarcarArchivo(f.ruta);
        // The count still excludes this click: 0 means the first checked row, which checks the
        // listed folder. In the opposite branch 1 means the last one is going, which clears it.
        if (instancia.filasMarcadas == 0 && listado)
            m_nucleo.m_arbol.EstablecerEstado(listado, MarcaSi);
    } else {
        catalogo.DesmarcarArchivo(f.ruta);
        if (instancia.filasMarcadas == 1 && listado)
            m_nucleo.m_arbol.EstablecerEstado(listado, MarcaNo);
    }
    instancia.filasMarcadas += estadoFila == 4 ? 1 : -1;
    NotificarCambios();
}

void MotorMarcas::NotificarCambios()
{
    const InstanciaSelector &instancia = m_nucleo.m_instancia;
    if (!instancia.catalogo)
        return;
    // The counters may read many folders, delivering events meanwhile.
    NucleoSelector::Ocupacion ocupacion(m_nucleo);
    const nuvex::CatalogoCopia &catalogo = *instancia.catalogo;
    // Content mode reports the number of marked items where live mode reports files, and it leaves
    // the counters hook alone.
    if (instancia.modo == ModoSelector::Contenido) {
        const double tamano = catalogo.TamanoTotal();
        const qint32 carpetas = catalogo.NumCarpetas();
        const qint32 marcados = catalogo.NumSeleccionados();
        emit m_nucleo.HayCambios(carpetas, marcados, tamano);
        return;
    }
    const double tamano = catalogo.TamanoTotal();
    const qint32 carpetas = catalogo.NumCarpetas();
    const qint32 archivos = catalogo.NumArchivos();
    emit m_nucleo.HayCambios(carpetas, archivos, tamano);
    if (m_nucleo.m_ganchos.contadores) {
        m_nucleo.m_ganchos.contadores(QString::number(catalogo.NumArchivos()), QString::number(catalogo.NumCarpetas()),
            Utilidades::FormatearTamano(catalogo.TamanoTotal(), 2, 2, true));
    }
    // Still covered by `ocupacion`, which lasts until the method returns.
    m_nucleo.Bombear();
}

} // namespace archpick
