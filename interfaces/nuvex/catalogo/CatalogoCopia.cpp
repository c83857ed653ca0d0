/*
 * Joins a catalogue's settings, its selection of folders and files, and its storage on disk and in
 * the service. Selection, mark and counting calls pass to m_seleccion and m_recorrido, while the
 * settings are kept here. Guardar turns settings and entries into one definition and sends it to
 * the service first, then to the file. Cargar reads a definition from one of those places and
 * hands it to Aplicar, which replaces the current contents. Both report failure by returning false
 * with the reason in m_ultimoError, and a failed load blocks saving until a later load succeeds.
 */
#include "nuvex/catalogo/CatalogoCopia.h"

#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/catalogo/CatalogoEnDisco.h"
#include "nuvex/catalogo/CatalogoEnServicio.h"
#include "nuvex/catalogo/DefinicionCatalogo.h"
#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/FormatoCatalogo.h"

#include "plataforma/EscrituraAtomica.h"
#include "plataforma/Rutas.h"

#include <QFileInfo>

namespace nuvex {

CatalogoCopia::CatalogoCopia()
    : m_plantillas(std::make_shared<GestorPlantillas>())
    , m_recorrido(m_seleccion)
{
}

CatalogoCopia::~CatalogoCopia() = default;

// --- Places -------------------------------------------------------------------

QString CatalogoCopia::RutaCatalogosEfectiva() const
{
    // A folder set on the catalogue wins; the installation's folder is used when that is empty.
    return m_rutaCatalogos.isEmpty() ? RutaCatalogosInstalacion(plataforma::Rutas::CarpetaPrograma()) : m_rutaCatalogos;
}

QString CatalogoCopia::RutaCatalogosInstalacion(const QString &carpetaProgramas)
{
    return CatalogoEnDisco::CarpetaInstalacion(carpetaProgramas);
}

bool CatalogoCopia::EsNombreValido(const QString &nombre)
{
    return CatalogoEnDisco::EsNombreValido(nombre);
}

// Guardar and Cargar take an empty result to mean that there is no local place for this name, and
// then turn to the service if there is a client.
QString CatalogoCopia::ArchivoPorNombre() const
{
    return CatalogoEnDisco::Archivo(RutaCatalogosEfectiva(), m_nombre);
}

// --- Selection ---------------------------------------------------------------------

bool CatalogoCopia::AgregarRuta(const QString &ruta, bool dinamica, quint8 profundidad,
    const std::shared_ptr<RecursoPlantilla> &recurso, bool conSubcarpetas, bool explicita)
{
    Q_UNUSED(conSubcarpetas)
    Q_UNUSED(explicita)
    return m_seleccion.AgregarRuta(ruta, dinamica, profundidad, recurso);
}

namespace {

// Gives the same answer twice, as the return value and through the pointer, which may be null when
// the caller doesn't want it.
bool Responder(bool hecho, bool *resultado)
{
    if (resultado)
        *resultado = hecho;
    return hecho;
}

} // namespace

bool CatalogoCopia::QuitarRuta(const QString &ruta, bool *resultado)
{
    return Responder(m_seleccion.QuitarRuta(ruta), resultado);
}

bool CatalogoCopia::AgregarArchivo(const QString &nombre, const QString &carpeta, const ArchivoCatalogoPtr &archivo)
{
    return m_seleccion.AgregarArchivo(nombre, carpeta, archivo);
}

bool CatalogoCopia::QuitarArchivo(const QString &rutaArchivo)
{
    return m_seleccion.QuitarArchivo(rutaArchivo);
}

bool CatalogoCopia::AgregarCarpeta(const CarpetaCatalogoPtr &carpeta, bool reemplazar)
{
    return m_seleccion.AgregarCarpeta(carpeta, reemplazar);
}

bool CatalogoCopia::EsEntrada(const QString &ruta) const
{
    return m_seleccion.EsEntrada(ruta);
}

bool CatalogoCopia::TieneEntradasDebajo(const QString &ruta) const
{
    return m_seleccion.TieneEntradasDebajo(ruta);
}

bool CatalogoCopia::ArchivoIncluido(const QString &rutaArchivo) const
{
    return m_seleccion.ArchivoIncluido(rutaArchivo);
}

QList<CarpetaCatalogoPtr> CatalogoCopia::Carpetas() const
{
    return m_seleccion.Carpetas();
}

CarpetaCatalogoPtr CatalogoCopia::Carpeta(const QString &ruta) const
{
    return m_seleccion.Carpeta(ruta);
}

bool CatalogoCopia::IncluirAplicacion(const QString &nombre, bool completa)
{
    Q_UNUSED(completa)
    if (nombre.isEmpty())
        return false;
    // Including a name twice keeps one entry and still returns true, so the result tells that the
    // name is in the list, not that it was added now.
    if (!m_aplicaciones.contains(nombre))
        m_aplicaciones.append(nombre);
    return true;
}

bool CatalogoCopia::ExcluirAplicacion(const QString &nombre)
{
    m_aplicaciones.removeAll(nombre);
    // True for any name that isn't empty, even one that was not in the list.
    return !nombre.isEmpty();
}

bool CatalogoCopia::AplicacionIncluida(const QString &nombre) const
{
    return m_aplicaciones.contains(nombre);
}

bool CatalogoCopia::IncluirRecurso(const QString &plantilla, const QString &recurso)
{
    if (recurso.isEmpty())
        return false;
    // The pair is what must be unique, so two templates can each include a resource of the same
    // name. An empty template name is accepted, an empty resource name is not.
    const QPair<QString, QString> par(plantilla, recurso);
    if (!m_recursosIncluidos.contains(par))
        m_recursosIncluidos.append(par);
    return true;
}

// --- Marks ---------------------------------------------------------------------------

bool CatalogoCopia::MarcarRuta(const QString &ruta, bool *resultado)
{
    // Marking and unmarking share one call of the selection and differ in its last argument.
    return Responder(m_seleccion.MarcarRuta(ruta, true), resultado);
}

bool CatalogoCopia::DesmarcarRuta(const QString &ruta, bool *resultado)
{
    return Responder(m_seleccion.MarcarRuta(ruta, false), resultado);
}

bool CatalogoCopia::MarcarArchivo(const QString &rutaArchivo)
{
    return m_seleccion.MarcarArchivo(rutaArchivo, true);
}

bool CatalogoCopia::DesmarcarArchivo(const QString &rutaArchivo)
{
    return m_seleccion.MarcarArchivo(rutaArchivo, false);
}

QList<ArchivoCatalogoPtr> CatalogoCopia::ArchivosMarcados() const
{
    return m_seleccion.ArchivosMarcados();
}

// --- Walks and counters ------------------------------------------------------------------

double CatalogoCopia::TamanoTotal() const
{
    return m_recorrido.TamanoTotal();
}

qint32 CatalogoCopia::NumCarpetas() const
{
    return m_recorrido.NumCarpetas();
}

qint32 CatalogoCopia::NumArchivos() const
{
    return m_recorrido.NumArchivos();
}

qint32 CatalogoCopia::NumSeleccionados() const
{
    return m_recorrido.NumSeleccionados();
}

void CatalogoCopia::setAlContar(std::function<bool()> alContar)
{
    m_recorrido.setAlContar(std::move(alContar));
}

QList<CatalogoCopia::EntradaEfectiva> CatalogoCopia::EntradasEfectivas() const
{
    return m_seleccion.EntradasEfectivas();
}

bool CatalogoCopia::RecorrerArchivos(const std::function<bool(const ArchivoSeleccionado &)> &visitante) const
{
    return m_recorrido.RecorrerArchivos(visitante);
}

bool CatalogoCopia::RecorrerSeleccion(
    const std::function<bool(const ArchivoSeleccionado &)> &visitante, const AlOmitir &alOmitir) const
{
    return m_recorrido.RecorrerSeleccion(visitante, alOmitir);
}

// --- Persistence -------------------------------------------------------------------------

bool CatalogoCopia::Fallo(int numero, const QString &descripcion)
{
    return Fallo(Error(numero, descripcion));
}

// Keeps the error for the caller and, when there is a client, adds it to the client's list as
// well. The constant false lets a failing step record its error and leave in one return statement.
bool CatalogoCopia::Fallo(const Error &error)
{
    m_ultimoError = error;
    if (m_cliente)
        m_cliente->Errores()->Agregar(error.Numero(), error.Descripcion());
    return false;
}

// For errors that come back from the service calls: they are kept as the last error but not added
// to the client's list here, unlike in Fallo.
bool CatalogoCopia::FalloServicio(const Error &error)
{
    m_ultimoError = error;
    return false;
}

// The counterpart of Aplicar: a setting written here must be copied back there too, or it is lost
// on the next load. The name is the exception, since Cargar settles it.
QByteArray CatalogoCopia::Definicion() const
{
    DefinicionCatalogo d;
    d.nombre = m_nombre;
    d.descripcion = m_descripcion;
    d.metodoCopia = m_metodoCopia;
    d.porcentajeDiferencial = m_porcentajeDiferencial;
    d.copiasDiferenciales = m_copiasDiferenciales;
    d.algoritmo = m_algoritmo;
    d.maximoCopias = m_maximoCopias;
    d.notificarAplicaciones = m_notificarAplicaciones;
    d.politicaRetencion = m_politicaRetencion;
    d.copiasRetencion = m_copiasRetencion;
    d.retencionBorradosSistema = m_retencionBorradosSistema;
    d.retencionQuitadosGrupo = m_retencionQuitadosGrupo;
    d.aplicaciones = m_aplicaciones;
    d.recursosIncluidos = m_recursosIncluidos;
    d.carpetas = m_seleccion.Carpetas();
    return FormatoCatalogo::Escribir(d);
}

bool CatalogoCopia::Guardar(const QString &ruta, bool nuevo)
{
    // Cleared first, so that an error found after the call belongs to this save and not to an
    // earlier operation.
    m_ultimoError.reset();
    if (m_seleccion.EsContenidoCopia())
        return Fallo(ErroresCatalogo::ContenidoCopia,
            QStringLiteral("El contenido de una copia almacenada no se guarda como catálogo"));
    // Saving can't lift this state, because it leaves here before the state is set below; a
    // successful Cargar is needed first.
    if (m_estado == Estado::CargaFallida)
        return Fallo(ErroresCatalogo::CargaFallida,
            QStringLiteral("El catálogo \"%1\" no se pudo cargar; no se guarda para no sustituir el que "
                           "existe por uno incompleto")
                .arg(m_nombre));
    // A path given by the caller comes first, then the catalogue's own file. The path made from
    // the name is tried further down, once the name has passed its check.
    QString destino = !ruta.isEmpty() ? ruta : m_rutaArchivo;
    // A name travels to the service, becomes a file name and is read back
    // from the file: it is checked before anything is built from it.
    if (!EsNombreValido(m_nombre))
        return Fallo(ErroresCatalogo::NombreNoValido,
            CatalogoEnDisco::EsLongitudValida(m_nombre)
                ? QStringLiteral("El nombre de catálogo \"%1\" no es válido").arg(m_nombre)
                : CatalogoEnDisco::TextoLongitud());
    if (destino.isEmpty())
        destino = ArchivoPorNombre();
    // Either place is enough: with a client and no local path the definition goes to the service
    // alone.
    if (destino.isEmpty() && !m_cliente)
        return Fallo(ErroresCatalogo::SinDestino,
            QStringLiteral("No hay carpeta de catálogos ni servicio donde guardar el catálogo \"%1\"").arg(m_nombre));
    // Tested before the service is contacted, so a new catalogue that would overwrite a local file
    // is refused with nothing sent.
    if (nuevo && !destino.isEmpty() && QFileInfo::exists(destino))
        return Fallo(ErroresCatalogo::YaExiste, QStringLiteral("Ya existe el catálogo \"%1\"").arg(destino));

    // Built once, so the service and the file receive the same bytes.
    const QByteArray definicion = Definicion();
    // The service goes first: if it refuses, the local file stays as it was. If the file can't be
    // written afterwards, the call returns false although the service has already taken the
    // definition.
    if (m_cliente) {
        if (const auto error = CatalogoEnServicio::Guardar(*m_cliente, m_nombre, nuevo, definicion))
            return FalloServicio(*error);
    }
    if (!destino.isEmpty()) {
        QString motivo;
        if (!plataforma::EscrituraAtomica::Reemplazar(destino, definicion, &motivo))
            return Fallo(ErroresCatalogo::Escritura,
                QStringLiteral("No se pudo escribir el catálogo \"%1\": %2").arg(destino, motivo));
    }
    m_estado = Estado::Cargado;
    return true;
}

bool CatalogoCopia::LeerArchivo(const QString &ruta, DefinicionCatalogo *definicion)
{
    const std::optional<Error> error = CatalogoEnDisco::Leer(ruta, definicion);
    // Without an error this is true and Fallo isn't called; with one, Fallo records it and
    // supplies the false.
    return !error || Fallo(*error);
}

bool CatalogoCopia::PedirAlServicio(DefinicionCatalogo *definicion)
{
    // The client is dereferenced without a test, so callers must check m_cliente first, as both
    // branches in Cargar do.
    const std::optional<Error> error = CatalogoEnServicio::Obtener(*m_cliente, m_nombre, definicion);
    return !error || FalloServicio(*error);
}

// Picks one source in a fixed order: the explicit file, the file found by name, then the service.
// The definition is read into a local object and applied once reading has succeeded, so a failed
// load leaves the settings and entries as they were.
bool CatalogoCopia::Cargar()
{
    m_ultimoError.reset();
    DefinicionCatalogo definicion;
    bool leido = false;
    QString archivoRehecho;
    if (!m_rutaArchivo.isEmpty()) {
        // With an explicit file there is no fallback: if it can't be read the load fails, even
        // when a client is present.
        leido = LeerArchivo(m_rutaArchivo, &definicion);
        // The name inside the file matters when the catalogue has none yet, and is checked before
        // it is adopted. A name already set stays, even if the file carries another.
        if (leido && m_nombre.isEmpty() && !EsNombreValido(definicion.nombre))
            leido = Fallo(ErroresCatalogo::NombreNoValido,
                QStringLiteral("El catálogo \"%1\" lleva un nombre no válido: \"%2\"")
                    .arg(m_rutaArchivo, definicion.nombre));
        if (leido && m_nombre.isEmpty())
            m_nombre = definicion.nombre;
    } else if (!EsNombreValido(m_nombre)) {
        // The check comes before any path is built or the service is asked, as both use the name.
        leido = Fallo(
            ErroresCatalogo::NombreNoValido, QStringLiteral("El nombre de catálogo \"%1\" no es válido").arg(m_nombre));
    } else if (const QString archivo = ArchivoPorNombre(); !archivo.isEmpty() && QFileInfo::exists(archivo)) {
        leido = LeerArchivo(archivo, &definicion);
        if (!leido && m_cliente) {
            // The service keeps the authoritative copy: a damaged local file
            // is replaced by it, and only when both fail does the load fail.
            const std::optional<Error> errorLocal = m_ultimoError;
            // Starts again from an empty definition, so nothing left by the failed read can mix
            // with the service's answer.
            definicion = DefinicionCatalogo {};
            if (PedirAlServicio(&definicion)) {
                m_ultimoError.reset();
                leido = true;
                // Only noted here. The file is rewritten after Aplicar, because Definicion builds
                // its bytes from the members and they don't hold the loaded values yet.
                archivoRehecho = archivo;
            } else if (errorLocal && m_ultimoError) {
                // Keeps the local error's number and joins both texts, since PedirAlServicio has
                // just replaced m_ultimoError with its own.
                m_ultimoError = Error(errorLocal->Numero(),
                    errorLocal->Descripcion() + QStringLiteral("; tampoco se pudo obtener del servicio: ")
                        + m_ultimoError->Descripcion());
            }
        }
    } else if (m_cliente) {
        leido = PedirAlServicio(&definicion);
    } else {
        leido
            = Fallo(ErroresCatalogo::NoEncontrado, QStringLiteral("No se encuentra el catálogo \"%1\"").arg(m_nombre));
    }
    if (!leido) {
        // This is the state that makes Guardar refuse.
        m_estado = Estado::CargaFallida;
        return false;
    }
    Aplicar(definicion);
    m_estado = Estado::Cargado;
    if (!archivoRehecho.isEmpty()) {
        // The load stands on the service's copy whether or not the local
        // file can be mended now; a failure is kept for the caller to see.
        QString motivo;
        // The error is assigned directly instead of through Fallo, so the load still returns true
        // and nothing is added to the client's list. A caller can therefore find an error after a
        // successful load.
        if (!plataforma::EscrituraAtomica::Reemplazar(archivoRehecho, Definicion(), &motivo))
            m_ultimoError = Error(ErroresCatalogo::Escritura,
                QStringLiteral("No se pudo rehacer el catálogo \"%1\": %2").arg(archivoRehecho, motivo));
    }
    return true;
}

// Overwrites the settings and the selection together but leaves m_nombre alone, which Cargar has
// already settled.
void CatalogoCopia::Aplicar(const DefinicionCatalogo &d)
{
    m_descripcion = d.descripcion;
    m_metodoCopia = d.metodoCopia;
    m_porcentajeDiferencial = d.porcentajeDiferencial;
    m_copiasDiferenciales = d.copiasDiferenciales;
    m_algoritmo = d.algoritmo;
    m_maximoCopias = d.maximoCopias;
    m_notificarAplicaciones = d.notificarAplicaciones;
    m_politicaRetencion = d.politicaRetencion;
    m_copiasRetencion = d.copiasRetencion;
    m_retencionBorradosSistema = d.retencionBorradosSistema;
    m_retencionQuitadosGrupo = d.retencionQuitadosGrupo;
    m_aplicaciones = d.aplicaciones;
    m_recursosIncluidos = d.recursosIncluidos;
    // The new entries must be in place before VincularRecursos, which walks them to restore their
    // resources. The walk's state is emptied last, after the selection has changed.
    m_seleccion.Reemplazar(d.carpetas);
    VincularRecursos();
    m_recorrido.Vaciar();
}

// Binds the entries of management data to their template resources again
// (their file filter belongs to the selection). A template that cannot be
// had leaves its entries unbound: the load itself does not fail for it.
void CatalogoCopia::VincularRecursos()
{
    if (!m_plantillas)
        return;
    // Templates already obtained in this pass, by name: three entries of one template ask the
    // manager once. A null answer is remembered too, but a call that throws inserts nothing, so
    // the next entry with that name asks again.
    QHash<QString, PlantillaAplicacionPtr> plantillas;
    for (const CarpetaCatalogoPtr &c : m_seleccion.Carpetas()) {
        // Entries without a resource name have nothing to look up, and those already bound keep
        // their resource.
        if (c->m_nombreRecurso.isEmpty() || c->m_recurso)
            continue;
        try {
            auto it = plantillas.find(c->m_nombrePlantilla);
            if (it == plantillas.end())
                it = plantillas.insert(
                    c->m_nombrePlantilla, m_plantillas->Plantilla(c->m_nombrePlantilla, true, QString()));
            // Set on the member and not through setRecurso, so restoring a binding doesn't count
            // as a change and the loaded names stay untouched, even when the resource comes back
            // null.
            if (*it)
                c->m_recurso = (*it)->Recurso(c->m_nombreRecurso);
        } catch (const Error &) {
            // Caught inside the loop, so one failing template leaves this entry unbound and the
            // remaining entries still get their turn.
            c->m_recurso.reset();
        }
    }
}

} // namespace nuvex
