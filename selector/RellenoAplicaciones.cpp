/*
 * Builds and serves the tree branch of the integrated applications and carries its check marks to
 * the catalogue. CargarAplicaInt makes the nodes of an application and its resources in one go and
 * records the application under its node's key. Later calls start from a node and find their way
 * back through that key: AplicacionDe yields the application, RecursoDe the template resource
 * bound to it. Listar chooses what to show by the node's depth in the tree. Marks are not kept
 * here: listings ask the catalogue for them each time, and MarcarNodo writes them there.
 */
#include "selector/RellenoAplicaciones.h"

#include "common/Utilidades.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/base/Error.h"
#include "selector/NucleoSelector.h"
#include "selector/UtilidadesSelector.h"
#include "selector/mWindowDefs.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace archpick {

namespace {

const QString MarcaAplicacion = QStringLiteral("@QZ@");

QString Unir(const QString &carpeta, const QString &nombre)
{
    return Utilidades::AgregarSeparador(carpeta, u'/') + nombre;
}

// The folder of a resource, or "" when it cannot be made (no application
// bound, a pattern the application cannot fill).
QString RutaRecurso(const nuvex::RecursoPlantilla &recurso)
{
    try {
        return recurso.Ruta();
    } catch (const nuvex::Error &) {
        return QString();
    }
}

// The separator at the end is dropped because Unir puts one back when a file name is joined on;
// the catalogue entry itself is held without it.
QString EtiquetaRecurso(const QString &ruta)
{
    return Utilidades::PrefijoED + Utilidades::QuitarSeparador(ruta, u'/');
}

} // namespace

RellenoAplicaciones::RellenoAplicaciones(NucleoSelector &nucleo)
    : m_nucleo(nucleo)
{
}

// The map and the key list describe the same applications, so they are emptied together:
// ListarAplicaciones looks up each listed key in the map and uses the result without a null test.
void RellenoAplicaciones::Olvidar()
{
    m_porClave.clear();
    m_claves.clear();
}

// The rows built in ListarContenidoRecurso fill "Nombre" from their text and the other three from
// their column values, in this order. A change here needs the same change there.
QList<ColumnaLista> RellenoAplicaciones::ColumnasRecurso()
{
    return {{QStringLiteral("Nombre"), 150}, {QStringLiteral("Tamaño"), 90, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Tipo"), 150}, {QStringLiteral("Fecha de modificación"), 110}};
}

// An application is recognised by its parent, whose key is that of the branch's root. The root
// itself has no parent and gives false.
bool RellenoAplicaciones::EsNodoAplicacion(const NodoSelector *nodo)
{
    return nodo && nodo->padre && nodo->padre->clave.contains(QLatin1String("RAIZ_APLICA"));
}

// A resource node has no entry of its own in the map, so the search goes through its parent's key.
// A key that was not recorded gives a null pointer.
nuvex::AplicacionIntegradaPtr RellenoAplicaciones::AplicacionDe(const NodoSelector *nodo) const
{
    if (!nodo || !nodo->padre)
        return nullptr;
    const NodoSelector *nodoAplicacion = EsNodoAplicacion(nodo) ? nodo : nodo->padre;
    return m_porClave.value(nodoAplicacion->clave);
}

// The template is looked up by the application's name. Without a catalogue or its template manager
// this raises an error instead of giving null, so callers use the result directly.
nuvex::PlantillaAplicacionPtr RellenoAplicaciones::PlantillaDe(const nuvex::AplicacionIntegradaPtr &aplicacion) const
{
    const auto &catalogo = m_nucleo.m_instancia.catalogo;
    if (!catalogo || !catalogo->Plantillas())
        throw nuvex::Error(5, QStringLiteral("El catálogo no tiene gestor de plantillas"));
    return catalogo->Plantillas()->Plantilla(aplicacion->Nombre(), true, QString());
}

nuvex::RecursoPlantillaPtr RellenoAplicaciones::RecursoDe(const NodoSelector *nodo) const
{
    const nuvex::AplicacionIntegradaPtr aplicacion = AplicacionDe(nodo);
    if (!aplicacion || EsNodoAplicacion(nodo))
        return nullptr;
    const nuvex::PlantillaAplicacionPtr plantilla = PlantillaDe(aplicacion);
    // CargarAplicaInt ends a resource's key with "@" and the resource's name:
    // "@QZ@/srv/gestion@Datos" leads to "Datos". The name itself must therefore hold no "@".
    nuvex::RecursoPlantillaPtr recurso = plantilla->Recurso(Utilidades::TextoTrasUltimo(nodo->clave, u'@'));
    // The resource comes from the template, and its folder can be worked out only once an
    // application is bound to it, so this comes before any use of RutaRecurso.
    recurso->setAplicacion(aplicacion);
    return recurso;
}

// A resource that is not an entry is unmarked, and one held in dynamic mode is fully marked. Other
// entries count as partial, including one whose folder is null or cannot be read.
EstadoMarca RellenoAplicaciones::EstadoRecurso(const QString &etiqueta) const
{
    const nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    if (!catalogo.EsEntrada(etiqueta))
        return MarcaNo;
    try {
        const nuvex::CarpetaCatalogoPtr c = catalogo.Carpeta(etiqueta);
        return c && c->ModoDinamico() ? MarcaSi : MarcaParcial;
    } catch (const nuvex::Error &) {
        return MarcaParcial;
    }
}

// The program folder alone is the key while it is free. For a second application in /srv/gestion
// with its data in /srv/d2 the key becomes "@QZ@/srv/gestion@/srv/d2", and if that is taken too,
// "@2", "@3" and so on is added until a key is free.
QString RellenoAplicaciones::ClaveLibre(const nuvex::AplicacionIntegrada &aplicacion) const
{
    const ModeloArbolSelector &arbol = m_nucleo.m_arbol;
    const QString base = MarcaAplicacion + aplicacion.Ruta();
    if (!arbol.PorClave(base))
        return base;
    // Another application uses this program folder: its data folder, unique
    // among the registered ones, tells them apart.
    QString clave = base + u'@' + aplicacion.RutaDatos();
    for (int n = 2; arbol.PorClave(clave); ++n)
        clave = base + u'@' + aplicacion.RutaDatos() + u'@' + QString::number(n);
    return clave;
}

// The children count as loaded from the start, since CargarAplicaInt adds them itself and Expandir
// has nothing to read.
NodoSelector *RellenoAplicaciones::CrearRaizAplicaciones()
{
    NodoSelector datos;
    datos.clave = QString::fromLatin1(ClaveRaiz);
    datos.texto = QStringLiteral("Aplicaciones Integradas");
    datos.etiqueta = datos.clave;
    datos.estado = MarcaSinCasilla;
    datos.tieneHijos = true;
    datos.hijosCargados = true;
    datos.negrita = true;
    datos.icono = IconoSelector::RaizAplicaciones;
    NodoSelector *raiz = m_nucleo.m_arbol.Agregar(nullptr, std::move(datos), true);
    m_nucleo.SeleccionarNodo(raiz);
    return raiz;
}

bool RellenoAplicaciones::CargarAplicaInt(const nuvex::AplicacionIntegradaPtr &aplicacion)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    // The branch exists only in the live mode and with a catalogue to ask for marks; otherwise
    // nothing is changed and the caller gets false.
    if (!aplicacion || !instancia.catalogo || instancia.modo != ModoSelector::Vivo)
        return false;
    nuvex::CatalogoCopia &catalogo = *instancia.catalogo;
    ModeloArbolSelector &arbol = m_nucleo.m_arbol;

    NodoSelector *raiz = arbol.PorClave(QString::fromLatin1(ClaveRaiz));
    // No root means the tree was emptied or never filled. Applications recorded before that have
    // no node any more, so they are forgotten before the new root is made.
    if (!raiz) {
        Olvidar();
        raiz = CrearRaizAplicaciones();
    }

    NodoSelector datos;
    datos.clave = ClaveLibre(*aplicacion);
    datos.texto = aplicacion->Nombre();
    datos.etiqueta = datos.clave;
    datos.tieneHijos = true;
    datos.hijosCargados = true;
    datos.negrita = true;
    datos.icono = IconoSelector::Aplicacion;
    // The first mark comes from the catalogue, so an application that was included earlier shows
    // checked as soon as it appears.
    datos.estado = catalogo.AplicacionIncluida(aplicacion->Nombre()) ? MarcaSi : MarcaNo;
    NodoSelector *nodo = arbol.Agregar(raiz, std::move(datos));
    // The application is recorded before its node is selected, so that whatever the selection sets
    // off can already find it by key. The key is read from the node in the tree, because `datos`
    // has been moved from.
    m_porClave.insert(nodo->clave, aplicacion);
    m_claves.append(nodo->clave);
    m_nucleo.SeleccionarNodo(nodo);

    // One holder serves all the applications: it is made for the first one and shared with the
    // catalogue, so later additions reach the catalogue without being set again.
    if (!instancia.aplicaciones) {
        instancia.aplicaciones = std::make_shared<nuvex::AplicacionesIntegradas>();
        catalogo.setAplicasInt(instancia.aplicaciones);
    }
    // The data folder is the key here, since two applications may have the same program folder.
    instancia.aplicaciones->Aplicaciones()->Agregar(aplicacion, aplicacion->RutaDatos());

    const nuvex::PlantillaAplicacionPtr plantilla = PlantillaDe(aplicacion);
    for (const nuvex::RecursoPlantillaPtr &recurso : plantilla->Recursos()) {
        recurso->setAplicacion(aplicacion);
        const QString ruta = RutaRecurso(*recurso);
        // A resource gets no node when its folder cannot be worked out. When the folder is known
        // but absent on disk, the resource itself says whether it is shown anyway.
        if (ruta.isEmpty() || (!Utilidades::ExisteCarpeta(ruta) && !recurso->MostrarSiNoExiste()))
            continue;
        NodoSelector r;
        r.clave = nodo->clave + u'@' + recurso->Nombre();
        r.texto = recurso->Descripcion();
        r.etiqueta = EtiquetaRecurso(ruta);
        r.hijosCargados = true;
        r.icono = IconoSelector::Recurso;
        r.archivoIcono = recurso->Icono();
        r.estado = EstadoRecurso(r.etiqueta);
        NodoSelector *hijo = arbol.Agregar(nodo, std::move(r));
        m_nucleo.SeleccionarNodo(hijo);
    }

    // Each selection above may have left its own node as the listed one. Clearing it means that no
    // node counts as listed when the root is selected.
    m_nucleo.m_listado = nullptr;
    m_nucleo.SeleccionarNodo(raiz);
    return true;
}

void RellenoAplicaciones::Expandir(NodoSelector *nodo)
{
    if (nodo)
        m_nucleo.m_arbol.MarcarCargado(nodo);
}

// The count of checked rows goes back to 0 before the rows are made, because
// ListarContenidoRecurso only adds to it. The caught exception also matters for the wait state:
// control has to reach Esperar(false) after a failed listing as well.
void RellenoAplicaciones::Listar(NodoSelector *nodo)
{
    if (!nodo)
        return;
    NucleoSelector::Ocupacion ocupacion(m_nucleo);
    m_nucleo.Esperar(true);
    m_nucleo.m_lista.Vaciar();
    m_nucleo.m_listado = nodo;
    m_nucleo.m_instancia.filasMarcadas = 0;
    // A listing shows what it can: a part that fails leaves the rest.
    try {
        // Depth decides: a node without a parent is the root, one whose parent is the root is an
        // application, and anything deeper is a resource.
        if (!nodo->padre)
            ListarAplicaciones();
        else if (!nodo->padre->padre)
            ListarRecursos(nodo);
        else
            ListarContenidoRecurso(nodo);
    } catch (const std::exception &) {
    }
    m_nucleo.Esperar(false);
}

void RellenoAplicaciones::ListarAplicaciones()
{
    const nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    m_nucleo.m_lista.EstablecerColumnas({{QStringLiteral("Aplicaciones actualmente integradas"), 350}});
    QList<FilaSelector> filas;
    // The key list gives the order in which the applications were added; the hash has no order of
    // its own.
    for (const QString &clave : m_claves) {
        const nuvex::AplicacionIntegradaPtr a = m_porClave.value(clave);
        FilaSelector f;
        f.clave = clave;
        f.texto = a->Nombre();
        f.etiqueta = clave;
        f.icono = IconoSelector::Aplicacion;
        // Row states are numbers, not tree marks: 4 is a checked row and 2 an unchecked one.
        f.estado = catalogo.AplicacionIncluida(a->Nombre()) ? 4 : 2;
        filas.append(f);
    }
    m_nucleo.m_lista.Agregar(std::move(filas));
}

void RellenoAplicaciones::ListarRecursos(NodoSelector *nodo)
{
    const nuvex::AplicacionIntegradaPtr aplicacion = AplicacionDe(nodo);
    if (!aplicacion)
        return;
    m_nucleo.m_lista.EstablecerColumnas({{QStringLiteral("Recursos de ") + aplicacion->Nombre(), 300}});
    QList<FilaSelector> filas;
    // The rows follow the resource nodes, which were made from the same
    // template when the application was added.
    for (const auto &h : nodo->hijos) {
        FilaSelector f;
        f.clave = h->clave;
        f.texto = h->texto;
        f.etiqueta = h->etiqueta;
        f.ruta = h->etiqueta;
        f.icono = IconoSelector::Recurso;
        // The mark is asked of the catalogue again instead of being copied from the node, so the
        // row shows what the catalogue holds at this moment.
        f.estado = EstadoDeFila(EstadoRecurso(h->etiqueta));
        filas.append(f);
    }
    m_nucleo.m_lista.Agregar(std::move(filas));
}

void RellenoAplicaciones::ListarContenidoRecurso(NodoSelector *nodo)
{
    InstanciaSelector &instancia = m_nucleo.m_instancia;
    const nuvex::CatalogoCopia &catalogo = *instancia.catalogo;
    ModeloListaSelector &lista = m_nucleo.m_lista;
    lista.EstablecerColumnas(ColumnasRecurso());

    const nuvex::AplicacionIntegradaPtr aplicacion = AplicacionDe(nodo);
    const nuvex::RecursoPlantillaPtr recurso = RecursoDe(nodo);
    if (!aplicacion || !recurso)
        return;
    // Two forms of the same folder are used from here on: `carpeta` reads the disk, while
    // `carpetaED`, with its prefix, forms the paths the catalogue knows.
    const QString carpeta = RutaRecurso(*recurso);
    const QString carpetaED = nodo->etiqueta;
    const QDir dir(carpeta);
    if (carpeta.isEmpty() || !dir.exists())
        return;

    QList<FilaSelector> filas;
    auto fila = [&](const QString &texto, const QString &etiqueta, bool esCarpeta) {
        FilaSelector f;
        f.texto = texto;
        f.etiqueta = etiqueta;
        f.ruta = Unir(carpetaED, etiqueta);
        f.carpeta = carpetaED;
        f.esCarpeta = esCarpeta;
        return f;
    };

    // Subfolders are offered only when the resource reaches below its own folder; at depth 0 just
    // its files are listed.
    if (recurso->Profundidad() > 0) {
        const QFileInfoList subcarpetas
            = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QFileInfo &i : subcarpetas) {
            FilaSelector f = fila(i.fileName(), i.fileName(), true);
            f.columnas = {QStringLiteral("-"), QStringLiteral("-"), mWindowDefs::FechaDeFileTime(i.lastModified())};
            f.icono = IconoSelector::Carpeta;
            f.estado = catalogo.EsEntrada(f.ruta) ? 4 : 2;
            filas.append(f);
        }
    }

    // The database files the items stand for: listed once, as the item.
    QSet<QString> excluidos;
    if (recurso->ListaDocumentos()) {
        for (const nuvex::ElementoAplicacionPtr &e : aplicacion->Elementos()) {
            QString texto = e->Nombre();
            if (!e->OcultarRuta())
                texto += QStringLiteral(" [") + e->RutaRelativa() + u']';
            // The item's key serves as label and so ends up in the path asked of the catalogue;
            // the text with the relative path in brackets is only for display.
            FilaSelector f = fila(texto, e->Clave(), false);
            QString tamano = Utilidades::TamanoKB(static_cast<double>(e->Tamano()));
            QString fecha = QStringLiteral("-");
            QString tipo;
            if (e->DocumentoExterno()) {
                tipo = QStringLiteral("Documento externo");
                if (e->Tamano() == 0)
                    tamano = QStringLiteral("-");
                f.icono = IconoSelector::DocumentoExterno;
                // For an application on SQL Server no file is looked up on disk, and the date
                // stays "-".
                if (!aplicacion->EsSQLServer()) {
                    const QFileInfo doc(
                        Unir(aplicacion->RutaDocumentos(), QStringLiteral("DOCASOC/") + e->RutaRelativa().mid(2)));
                    fecha = mWindowDefs::FechaDeFileTime(doc.lastModified());
                }
            } else {
                tipo = QStringLiteral("Datos de gestión");
                f.icono = IconoSelector::BaseDatos;
                if (!aplicacion->EsSQLServer())
                    fecha = mWindowDefs::FechaDeFileTime(QFileInfo(Unir(carpeta, e->Archivo())).lastModified());
            }
            // Names are kept in lower case and compared the same way below, so "Datos.MDB" on disk
            // is matched by an item's "datos.mdb". With SQL Server no name is added, so no file is
            // held back from the list.
            if (!aplicacion->EsSQLServer())
                excluidos.insert(e->Archivo().toLower());
            f.columnas = {tamano, tipo, fecha};
            if (catalogo.ArchivoIncluido(f.ruta)) {
                f.estado = 4;
                ++instancia.filasMarcadas;
            } else {
                f.estado = 2;
            }
            filas.append(f);
        }
    }

    const QFileInfoList archivos = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &i : archivos) {
        const QString nombre = i.fileName();
        // A whole name: a file whose name merely lies inside an item's name
        // is still listed.
        if (excluidos.contains(nombre.toLower()) || !recurso->IncluyeArchivo(nombre))
            continue;
        FilaSelector f = fila(nombre, nombre, false);
        // The type is taken from what follows the last point: "copia.tar.gz" asks for "*.gz", and
        // a name without a point asks for "*.".
        const qsizetype punto = nombre.lastIndexOf(u'.');
        const QString extension = punto < 0 ? QString() : nombre.mid(punto + 1);
        f.columnas = {Utilidades::TamanoKB(static_cast<double>(i.size())),
            Utilidades::NombreTipoArchivo(QStringLiteral("*.") + extension),
            mWindowDefs::FechaDeFileTime(i.lastModified())};
        f.icono = IconoSelector::Archivo;
        if (catalogo.ArchivoIncluido(f.ruta)) {
            f.estado = 4;
            ++instancia.filasMarcadas;
        } else {
            f.estado = 2;
        }
        filas.append(f);
    }
    lista.Agregar(std::move(filas));
}

void RellenoAplicaciones::MarcarNodo(NodoSelector *nodo, EstadoMarca estado)
{
    nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    const bool aplicacion = EsNodoAplicacion(nodo);
    if (aplicacion) {
        const nuvex::AplicacionIntegradaPtr a = AplicacionDe(nodo);
        const QString nombre = a ? a->Nombre() : nodo->texto;
        if (estado == MarcaSi)
            catalogo.IncluirAplicacion(nombre);
        else
            catalogo.ExcluirAplicacion(nombre);
        return;
    }
    const nuvex::RecursoPlantillaPtr recurso = RecursoDe(nodo);
    if (!recurso)
        return;
    if (estado == MarcaSi) {
        const quint8 profundidad = recurso->Profundidad();
        catalogo.AgregarRuta(nodo->etiqueta, true, profundidad, recurso, profundidad > 0, true);
        m_nucleo.Bombear();
        return;
    }
    catalogo.QuitarRuta(nodo->etiqueta);
    if (estado == MarcaNo && recurso->Profundidad() > 0) {
        const auto plantilla = recurso->Plantilla();
        // When the resource gives no template, the parent node's text stands in for its name:
        // CargarAplicaInt set it to the application's name, by which PlantillaDe finds the
        // template.
        catalogo.IncluirRecurso(plantilla ? plantilla->Nombre() : nodo->padre->texto, recurso->Nombre());
    }
}

} // namespace archpick
