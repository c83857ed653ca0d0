/*
 * Turns items of the shell namespace into tree nodes and list rows, and gives each a box state
 * read from the catalogue held in the instance of m_nucleo. CargarRaiz resets the tree and hands
 * the desktop node back to the core to be selected and expanded; DatosNodo builds the nodes, Fila
 * the rows. Expandir reads a folder once without delivering window events, while Listar adds its
 * rows in slices and lets events in between them. Both work directly on the models and pointers of
 * the core, so the order in which these are emptied, set and filled matters.
 */
#include "selector/RellenoShell.h"

#include "common/Utilidades.h"
#include "nuvex/catalogo/RutaCatalogo.h"
#include "selector/FormatoNumeros.h"
#include "selector/NucleoSelector.h"
#include "selector/UtilidadesSelector.h"
#include "selector/mWindowDefs.h"

#include <QMimeDatabase>

namespace archpick {

namespace {

// Rows are added and the window events delivered in slices of this size, so
// that a folder of many thousand items never holds the window up.
constexpr qsizetype FilasPorTramo = 1000;

// True only for a folder the catalogue returns in dynamic mode. A null folder gives false just as
// an error does, so callers show such an entry as partly marked.
bool EsDinamica(const nuvex::CatalogoCopia &catalogo, const QString &ruta)
{
    try {
        const nuvex::CarpetaCatalogoPtr c = catalogo.Carpeta(ruta);
        return c && c->ModoDinamico();
    } catch (const nuvex::Error &) {
        // The catalogue holds no item for the path: an entry of files only
        // as far as the box is concerned.
        return false;
    }
}

// The order of the tests decides: a link to a folder gets the link icon, and only real folders are
// told apart by depth. No component is the desktop, one is the computer or else the personal
// folder, two below the computer are a volume, and the rest are plain folders.
IconoSelector IconoDe(const ElementoShell &e)
{
    if (e.esEnlace)
        return IconoSelector::Enlace;
    if (!e.esCarpeta)
        return IconoSelector::Archivo;
    const QStringList &c = e.absoluta.Componentes();
    if (c.isEmpty())
        return IconoSelector::Escritorio;
    if (c.size() == 1)
        return c.first() == ItemIdLista::ComponenteEquipo ? IconoSelector::Equipo : IconoSelector::Personal;
    if (c.size() == 2 && c.first() == ItemIdLista::ComponenteEquipo)
        return IconoSelector::Volumen;
    return IconoSelector::Carpeta;
}

} // namespace

RellenoShell::RellenoShell(NucleoSelector &nucleo)
    : m_nucleo(nucleo)
{
}

QString RellenoShell::TextoTamano(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    // Rounds up by testing the remainder instead of adding 1023 first, which could overflow near
    // the top of qint64: 1536 bytes give 1 + 1 = 2, 2048 give 2 + 0 = 2.
    const qint64 kb = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    return FormatoNumeros::Agrupado(kb) + QStringLiteral("KB");
}

// The order after the name must match the texts Fila puts in its columns (size, type, date), since
// they are paired by position.
QList<ColumnaLista> RellenoShell::ColumnasSistemaArchivos()
{
    return {
        {QStringLiteral("Nombre"), 120, Qt::AlignLeft | Qt::AlignVCenter},
        {QStringLiteral("Tamaño"), 60, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Tipo"), 120, Qt::AlignLeft | Qt::AlignVCenter},
        {QStringLiteral("Fecha de modificación"), 120, Qt::AlignLeft | Qt::AlignVCenter},
    };
}

QList<ColumnaLista> RellenoShell::ColumnasVirtuales()
{
    return {
        {QStringLiteral("Nombre"), 120, Qt::AlignLeft | Qt::AlignVCenter},
        {QStringLiteral("Tipo"), 120, Qt::AlignLeft | Qt::AlignVCenter},
    };
}

// The path is tested before the catalogue, so a path that is not valid has no box even when no
// catalogue is bound. An entry of its own outranks entries below it: a dynamic one is fully
// marked, another one partly.
EstadoMarca RellenoShell::EstadoCarpeta(const QString &etiqueta) const
{
    const nuvex::CatalogoCopiaPtr &catalogo = m_nucleo.m_instancia.catalogo;
    if (!Utilidades::EsRutaValida(etiqueta))
        return MarcaSinCasilla;
    if (!catalogo)
        return MarcaNo;
    if (catalogo->EsEntrada(etiqueta))
        return EsDinamica(*catalogo, etiqueta) ? MarcaSi : MarcaParcial;
    if (catalogo->TieneEntradasDebajo(etiqueta))
        return MarcaParcial;
    return MarcaNo;
}

bool RellenoShell::CargarRaiz()
{
    ModeloArbolSelector &arbol = m_nucleo.m_arbol;
    arbol.Vaciar();
    // Both pointers refer to nodes of the tree just emptied, so they are cleared before anything
    // can follow them. If the desktop cannot be described, the tree stays empty and they stay
    // null.
    m_nucleo.m_seleccionado = nullptr;
    m_nucleo.m_listado = nullptr;
    const std::optional<ElementoShell> escritorio = m_nucleo.m_espacio.Describir(ItemIdLista::Escritorio());
    if (!escritorio)
        return false;
    NodoSelector *raiz = AgregarNodo(nullptr, *escritorio);
    m_nucleo.SeleccionarNodo(raiz);
    m_nucleo.ExpandirNodo(raiz);
    return true;
}

NodoSelector *RellenoShell::AgregarNodo(NodoSelector *padre, const ElementoShell &e)
{
    return m_nucleo.m_arbol.Agregar(padre, DatosNodo(padre, e));
}

NodoSelector RellenoShell::DatosNodo(const NodoSelector *padre, const ElementoShell &e) const
{
    NodoSelector datos;
    datos.texto = e.nombre;
    // The tag is set before the state because EstadoCarpeta looks the folder up by it.
    datos.etiqueta = Utilidades::QuitarSeparador(e.nombreAnalisis, u'/');
    // Only the item's own hint; Expandir corrects it when the folder turns out to have no
    // sub-folders.
    datos.tieneHijos = e.tieneSubcarpetas;
    datos.icono = IconoDe(e);
    datos.pidl = e.absoluta;
    datos.negrita = padre == nullptr;
    datos.estado = padre == nullptr ? MarcaSinCasilla : EstadoCarpeta(datos.etiqueta);
    return datos;
}

// Does nothing for a null node or one already loaded. The children are collected first and handed
// to the model in one call.
void RellenoShell::Expandir(NodoSelector *nodo)
{
    if (!nodo || nodo->hijosCargados)
        return;
    NucleoSelector::Ocupacion ocupacion(m_nucleo);
    m_nucleo.Esperar(true);
    // Marked first: a view that asks again while the folder is read gets
    // nothing twice.
    m_nucleo.m_arbol.MarcarCargado(nodo);
    // No window events here: a view may ask for the children while it lays
    // itself out, and must not be re-entered then.
    const auto carpetas = m_nucleo.m_espacio.Enumerar(nodo->pidl, false);
    std::vector<NodoSelector> hijos;
    if (carpetas) {
        for (const ElementoShell &e : *carpetas) {
            if (e.esCarpeta)
                hijos.push_back(DatosNodo(nodo, e));
        }
    }
    // A folder that has none (or cannot be read) loses its expand button.
    if (hijos.empty())
        m_nucleo.m_arbol.EstablecerTieneHijos(nodo, false);
    else
        m_nucleo.m_arbol.AgregarHijos(nodo, std::move(hijos));
    m_nucleo.Esperar(false);
}

// Links, folders and special items are settled before the name is looked at, so a folder called
// "fotos.zip" is still typed as a folder. Other files are typed by extension alone, and each
// answer is kept in m_tiposPorExtension so that a large folder asks once per extension.
QString RellenoShell::Tipo(const ElementoShell &e)
{
    const QMimeDatabase tipos;
    if (e.esEnlace)
        return tipos.mimeTypeForName(QStringLiteral("inode/symlink")).comment();
    if (e.esCarpeta)
        return tipos.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    if (e.esEspecial)
        return tipos.mimeTypeForFile(e.nombreAnalisis, QMimeDatabase::MatchDefault).comment();
    const qsizetype punto = e.nombre.lastIndexOf(u'.');
    // A dot at the very start does not begin an extension: ".perfil" has its last dot at 0 and
    // gives none, "informe.PDF" has it at 7 and gives "pdf". Names without one share the empty
    // key.
    const QString extension = punto <= 0 ? QString() : e.nombre.mid(punto + 1).toLower();
    const auto it = m_tiposPorExtension.constFind(extension);
    if (it != m_tiposPorExtension.constEnd())
        return *it;
    const QString tipo = Utilidades::NombreTipoArchivo(QStringLiteral("*.") + extension);
    m_tiposPorExtension.insert(extension, tipo);
    return tipo;
}

// Box states used here: 1 cannot be chosen, 2 not marked, 3 partly marked, 4 marked. filasMarcadas
// grows as a side effect, so it must be reset before a new list is built.
FilaSelector RellenoShell::Fila(const ElementoShell &e, bool sistemaArchivos, const QString &carpeta)
{
    const nuvex::CatalogoCopiaPtr &catalogo = m_nucleo.m_instancia.catalogo;
    FilaSelector f;
    f.texto = e.nombre;
    f.etiqueta = Utilidades::QuitarSeparador(Utilidades::TextoTrasUltimo(e.nombreAnalisis, u'/'), u'/');
    f.ruta = e.sistemaArchivos ? e.nombreAnalisis : QString();
    // A virtual folder passes no path, so the parent is taken from the item's own path.
    f.carpeta = carpeta.isEmpty() ? nuvex::RutaCatalogo::Padre(f.ruta) : carpeta;
    f.esCarpeta = e.esCarpeta;
    f.pidl = e.relativa;
    f.icono = IconoDe(e);
    f.superposicion = e.esEnlace ? 2 : 0;

    // The box, asked with the item's full path.
    const QString &nombre = e.nombreAnalisis;
    if (e.esEnlace || e.esEspecial) {
        // Nothing descends through a link nor reads a device: such items
        // cannot be chosen.
        f.estado = 1;
    } else if (e.esCarpeta && e.sistemaArchivos) {
        // An entry counts as a marked row in either mode, 3 or 4; a folder that is partly marked
        // only through entries below it does not count.
        if (catalogo && catalogo->EsEntrada(nombre)) {
            f.estado = EsDinamica(*catalogo, nombre) ? 4 : 3;
            ++m_nucleo.m_instancia.filasMarcadas;
        } else {
            f.estado = catalogo && catalogo->TieneEntradasDebajo(nombre) ? 3 : 2;
        }
    } else if (catalogo && e.sistemaArchivos && catalogo->ArchivoIncluido(nombre)) {
        f.estado = 4;
        ++m_nucleo.m_instancia.filasMarcadas;
    } else {
        f.estado = e.sistemaArchivos && Utilidades::EsRutaValida(nombre) ? 2 : 1;
    }

    const QString tipo = Tipo(e);
    if (sistemaArchivos) {
        QString tamano;
        QString fecha;
        // A compressed archive that is no folder shows neither.
        if (!(e.nombre.toLower().endsWith(QLatin1String("zip")) && !e.esCarpeta)) {
            // A negative size leaves the text blank, and a folder with a size shows "0KB".
            if (e.tamano >= 0)
                tamano = TextoTamano(e.esCarpeta ? 0 : e.tamano);
            fecha = mWindowDefs::FechaDeFileTime(e.modificado);
        }
        f.columnas = {tamano, tipo, fecha};
    } else {
        f.columnas = {tipo};
    }
    return f;
}

void RellenoShell::Listar(NodoSelector *nodo)
{
    if (!nodo)
        return;
    NucleoSelector::Ocupacion ocupacion(m_nucleo);
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    ModeloListaSelector &lista = m_nucleo.m_lista;
    // Reset before the first row is built, because Fila counts upwards from here.
    instancia.filasMarcadas = 0;
    m_nucleo.Esperar(true);

    const QString rutaCarpeta = m_nucleo.m_espacio.RutaDe(nodo->pidl);
    const bool sistemaArchivos = !rutaCarpeta.isEmpty();
    lista.Vaciar();
    // Set before events are let in, so that whatever runs inside Bombear finds the emptied list
    // already tied to the new node.
    m_nucleo.m_listado = nodo;
    lista.EstablecerColumnas(sistemaArchivos ? ColumnasSistemaArchivos() : ColumnasVirtuales());
    m_nucleo.Bombear();

    // A folder that cannot be read shows empty, never another's items.
    const auto elementos = m_nucleo.m_espacio.Enumerar(nodo->pidl, true, [this] { m_nucleo.Bombear(); });
    if (elementos) {
        const QString carpeta = sistemaArchivos ? nodo->etiqueta : QString();
        QList<FilaSelector> tramo;
        tramo.reserve(std::min(FilasPorTramo, elementos->size()));
        for (const ElementoShell &e : *elementos) {
            tramo.append(Fila(e, sistemaArchivos, carpeta));
            // With 2500 items, two slices of 1000 go out here and the last 500 after the loop.
            if (tramo.size() == FilasPorTramo) {
                lista.Agregar(std::move(tramo));
                // A list that was moved from has no promised content, so a fresh one is started.
                tramo = {};
                m_nucleo.Bombear();
            }
        }
        lista.Agregar(std::move(tramo));
    }
    // Row 0 is asked for only when it exists; an empty or unreadable folder leaves the list
    // without a current row.
    if (lista.NumFilas() > 0) {
        m_nucleo.Bombear();
        emit m_nucleo.FilaPedida(0);
    }
    m_nucleo.Esperar(false);
}

} // namespace archpick
