/*
 * Holds the chosen folders and files as a list of entries, with an index by normalised path, and
 * works out from them whether a given path is taken. An entry can be excluded, plain (only its
 * named files) or dynamic (the folder and some levels below), and Heredada and Situar combine the
 * entries along a path into one answer. Once files with their own marks are recorded, m_contenido
 * switches to a second mode, where nothing is inherited and the marks decide. Entries share a
 * change counter with this object, so look-ups go through AsegurarIndice before they trust the
 * index.
 */
#include "nuvex/catalogo/SeleccionCatalogo.h"

#include "nuvex/base/Error.h"
#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/RutaCatalogo.h"

#include <algorithm>

namespace nuvex {

namespace {

// kNada is not the same as 0: a folder reached with 0 is itself taken, only its sub-folders are
// not. The std::max calls below pick the wider reach only while kNada is the smallest value and
// kTodas the largest.
constexpr int kNada = SeleccionCatalogo::Ninguna;
constexpr int kTodas = SeleccionCatalogo::Todas;

// One step down the tree uses up one level: 2 leaves 1, 1 leaves 0, and 0 leaves nothing; kTodas
// is never used up.
int Bajar(int profundidad)
{
    if (profundidad == kTodas)
        return kTodas;
    return profundidad >= 1 ? profundidad - 1 : kNada;
}

// A limited reach of 3 satisfies a request for 2 or 3 levels, and an unlimited one satisfies every
// request.
bool Alcanza(int disponible, int pedida)
{
    return disponible == kTodas || (disponible != kNada && disponible >= pedida);
}

// A file path as its folder's normalised path and its name; False when
// either is missing.
bool PartirArchivo(const QString &rutaArchivo, QString *clave, QString *nombre)
{
    QString carpeta;
    RutaCatalogo::Separar(rutaArchivo, &carpeta, nombre);
    *clave = RutaCatalogo::Normalizar(carpeta);
    // A bare "x.txt" has no folder and is refused; the outputs are written even then, so callers
    // must look at the result first.
    return !clave->isEmpty() && !nombre->isEmpty();
}

QString PrefijoHijos(const QString &clave)
{
    return clave.endsWith(QLatin1Char('/')) ? clave : clave + QLatin1Char('/');
}

} // namespace

SeleccionCatalogo::SeleccionCatalogo()
    : m_avisos(std::make_shared<quint64>(0))
{
}

SeleccionCatalogo::~SeleccionCatalogo()
{
    Soltar();
}

bool SeleccionCatalogo::EsDinamica(const CarpetaCatalogo &c)
{
    return c.ModoDinamico() || c.DatosGestion();
}

// The entries go on living with whoever else holds them, no longer telling
// this object of their changes.
void SeleccionCatalogo::Soltar()
{
    // Entries are shared and may outlive this object or its list, so the link to the counter is
    // cut on their side.
    for (const CarpetaCatalogoPtr &carpeta : std::as_const(m_carpetas))
        carpeta->m_avisos.reset();
}

// --- Index ----------------------------------------------------------------------

void SeleccionCatalogo::AsegurarIndice() const
{
    if (*m_avisos == m_avisosVistos)
        return;
    Reindexar();
    // The count is stored before the callback runs: a callback that queries the selection would
    // otherwise find the index stale again and re-enter here without end. The empty key it
    // receives means that the change is not tied to one path.
    m_avisosVistos = *m_avisos;
    if (m_alCambiar)
        m_alCambiar(QString());
}

void SeleccionCatalogo::Reindexar() const
{
    m_indice.clear();
    for (const CarpetaCatalogoPtr &carpeta : m_carpetas) {
        const QString clave = RutaCatalogo::Normalizar(carpeta->m_src);
        // When two entries normalise to the same path, the first in the list answers for it; the
        // other stays in the list but is not found by key.
        if (!m_indice.contains(clave))
            m_indice.insert(clave, carpeta);
    }
}

CarpetaCatalogoPtr SeleccionCatalogo::Entrada(const QString &clave) const
{
    AsegurarIndice();
    return m_indice.value(clave);
}

// What the entries above `clave` leave to it: the sub-folder levels they
// still take below it, or nothing when none takes it (an excluded entry or a
// plain entry on the way up stops them).
int SeleccionCatalogo::Heredada(const QString &clave) const
{
    // Recorded content is taken folder by folder, so no entry reaches below itself.
    if (m_contenido)
        return kNada;
    AsegurarIndice();
    QStringList ascendientes;
    for (QString padre = RutaCatalogo::Padre(clave); !padre.isEmpty(); padre = RutaCatalogo::Padre(padre))
        ascendientes.prepend(padre);
    int arriba = kNada; // levels the folder above the current one leaves
    // Walks from the root down, because each level depends on the one above. With "/a" dynamic at
    // depth 2 and no other entry, "/a" leaves 2, "/a/b" leaves 1, and the answer for "/a/b/c" is
    // 0: taken, but nothing below it.
    for (const QString &ascendiente : std::as_const(ascendientes)) {
        const int heredada = Bajar(arriba);
        const CarpetaCatalogoPtr entrada = m_indice.value(ascendiente);
        if (!entrada)
            arriba = heredada;
        else if (entrada->m_excluida || !EsDinamica(*entrada))
            arriba = kNada;
        else
            arriba = std::max(int(entrada->m_profundidad), heredada);
    }
    return Bajar(arriba);
}

SeleccionCatalogo::Cobertura SeleccionCatalogo::Situar(const QString &clave) const
{
    Cobertura c;
    // The path's own entry is decisive; inheritance is asked for only when there is none, or to
    // widen a dynamic one.
    c.entrada = Entrada(clave);
    if (c.entrada) {
        if (c.entrada->m_excluida) {
            c.situacion = Situacion::Excluida;
        } else if (EsDinamica(*c.entrada) && !m_contenido) {
            c.situacion = Situacion::Dinamica;
            c.profundidad = std::max(int(c.entrada->m_profundidad), Heredada(clave));
        } else {
            c.situacion = Situacion::Archivos;
        }
        return c;
    }
    if (const int heredada = Heredada(clave); heredada != kNada) {
        c.situacion = Situacion::Cubierta;
        c.profundidad = heredada;
    }
    return c;
}

QList<CarpetaCatalogoPtr> SeleccionCatalogo::CarpetasContenido(const QString &clave, bool tambienDebajo) const
{
    AsegurarIndice();
    // The empty path stands above everything, so it yields the whole list or, without the folders
    // below, nothing.
    if (clave.isEmpty())
        return tambienDebajo ? m_carpetas : QList<CarpetaCatalogoPtr>();
    // Recorded folders whose paths differ only in letter case are different
    // folders, as they are on disk.
    QList<CarpetaCatalogoPtr> carpetas;
    if (const CarpetaCatalogoPtr exacta = m_indice.value(clave))
        carpetas.append(exacta);
    if (tambienDebajo) {
        const QString prefijo = PrefijoHijos(clave);
        // The index is ordered, so the keys with this prefix stand together and the scan ends at
        // the first one without it. It starts from "/a/" and not "/a" because "/a-b" sorts between
        // the two and would end it too early.
        for (auto it = m_indice.lowerBound(prefijo); it != m_indice.end() && it.key().startsWith(prefijo); ++it) {
            // The prefix of a root is the root itself, which was already added above.
            if (it.key() != clave)
                carpetas.append(it.value());
        }
    }
    return carpetas;
}

// --- Changes ----------------------------------------------------------------------

void SeleccionCatalogo::Insertar(const CarpetaCatalogoPtr &carpeta)
{
    AsegurarIndice();
    // The path is rewritten before the entry is listed, so that the list, the index and the
    // callback use the same key.
    carpeta->m_src = RutaCatalogo::Normalizar(carpeta->m_src);
    carpeta->m_avisos = m_avisos;
    m_carpetas.append(carpeta);
    if (!m_indice.contains(carpeta->m_src))
        m_indice.insert(carpeta->m_src, carpeta);
    Cambio(carpeta->m_src);
}

void SeleccionCatalogo::Retirar(const CarpetaCatalogoPtr &entrada)
{
    // Held here: `entrada` may be the very element of m_carpetas removed below.
    const CarpetaCatalogoPtr carpeta = entrada;
    AsegurarIndice();
    m_carpetas.removeOne(carpeta);
    carpeta->m_avisos.reset();
    // Rebuilt rather than erased by key, so that another entry with the same path, hidden until
    // now, takes its place.
    Reindexar();
    Cambio(carpeta->m_src);
}

void SeleccionCatalogo::Cambio(const QString &clave) const
{
    if (m_alCambiar)
        m_alCambiar(clave);
}

// Implicit entries are those QuitarRuta and QuitarArchivo create to carve something out of a
// covering folder; they lose their meaning when nothing covers them any more.
void SeleccionCatalogo::PodarImplicitas()
{
    for (bool otra = true; otra;) {
        otra = false;
        for (const CarpetaCatalogoPtr &carpeta : std::as_const(m_carpetas)) {
            if (carpeta->m_implicita && Heredada(carpeta->m_src) == kNada) {
                Retirar(carpeta);
                otra = true;
                // Retirar changes the list being walked, so the walk must start afresh. Another
                // round is also needed because an implicit dynamic entry may have been what
                // covered an implicit exclusion below it. Each round removes one entry, so the
                // loop ends.
                break;
            }
        }
    }
}

// Drops a dynamic entry that says no more than the entries above it.
void SeleccionCatalogo::SimplificarEntrada(const QString &clave)
{
    const CarpetaCatalogoPtr e = Entrada(clave);
    // Anything an entry holds of its own (names, exclusions, a resource, a flag) cannot be
    // inherited, so such an entry stays.
    if (!e || e->m_excluida || !e->m_modoDinamico || e->m_datosGestion || e->m_recurso || !e->m_nombres.isEmpty()
        || !e->m_excluidos.isEmpty() || e->m_mostrarSiNoExiste)
        return;
    // Heredada looks only at the folders above, so the entry does not vouch for itself. Under an
    // "/a" that takes all levels, a bare "/a/b" of depth 3 adds nothing and goes.
    if (Alcanza(Heredada(clave), e->m_profundidad))
        Retirar(e);
}

// --- Selection ---------------------------------------------------------------------

bool SeleccionCatalogo::AgregarRuta(
    const QString &ruta, bool dinamica, quint8 profundidad, const std::shared_ptr<RecursoPlantilla> &recurso)
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    if (clave.isEmpty() || m_contenido)
        return false;
    CarpetaCatalogoPtr e = Entrada(clave);
    if (e && (e->m_excluida || !EsDinamica(*e))) {
        // Removing an exclusion may be all that is needed: if the folders above reach far enough,
        // the branch for a new entry is then skipped and the folder is covered again.
        Retirar(e);
        e.reset();
    }
    if (e) {
        // Checked again: the whole folder, with nothing left out. The walk
        // below a checked folder comes here for every folder it reaches, so
        // an entry that already says this is left alone (no recount).
        const bool modo = dinamica || recurso || e->m_datosGestion;
        if (e->m_modoDinamico != modo || e->m_profundidad != profundidad || !e->m_nombres.isEmpty()
            || !e->m_excluidos.isEmpty() || e->m_implicita || (recurso && e->m_recurso != recurso)) {
            e->m_modoDinamico = modo;
            e->m_profundidad = profundidad;
            e->m_nombres.clear();
            e->m_excluidos.clear();
            e->m_implicita = false;
            if (recurso) {
                e->Vincular(recurso);
                e->m_datosGestion = true;
            }
            Cambio(clave);
        }
    } else if (!(dinamica && !recurso && Alcanza(Heredada(clave), profundidad))) {
        // Reached for a request that is not dynamic, that brings a resource, or that goes deeper
        // than the folders above already do. Otherwise no entry is made and the answer is still
        // true.
        auto nueva = std::make_shared<CarpetaCatalogo>();
        nueva->m_src = clave;
        nueva->m_modoDinamico = dinamica || recurso;
        nueva->m_profundidad = profundidad;
        nueva->Vincular(recurso);
        nueva->m_datosGestion = recurso != nullptr;
        Insertar(nueva);
    }
    SimplificarEntrada(clave);
    return true;
}

bool SeleccionCatalogo::QuitarRuta(const QString &ruta)
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    bool hecho = false;
    if (!clave.isEmpty() && !m_contenido) {
        const CarpetaCatalogoPtr e = Entrada(clave);
        if (!e || !e->m_excluida) {
            if (e)
                Retirar(e);
            // Asked after the path's own entry is gone, so only the folders above count. If they
            // still take this folder, an exclusion must hold it out; if not, the removal was
            // enough.
            if (Heredada(clave) != kNada) {
                auto exclusion = std::make_shared<CarpetaCatalogo>();
                exclusion->m_src = clave;
                exclusion->m_excluida = true;
                exclusion->m_implicita = true;
                Insertar(exclusion);
            }
        }
        // Entries below that were added on their own survive; only the implicit ones left without
        // cover are dropped.
        PodarImplicitas();
        hecho = true;
    }
    return hecho;
}

bool SeleccionCatalogo::AgregarArchivo(const QString &nombre, const QString &carpeta, const ArchivoCatalogoPtr &archivo)
{
    if (nombre.isEmpty())
        return false;
    if (archivo) {
        QString clave = RutaCatalogo::Normalizar(carpeta);
        if (clave.isEmpty())
            clave = QStringLiteral("/");
        AsegurarIndice();
        // Set before Insertar, whose callback may already query the selection and must find it in
        // this mode.
        m_contenido = true;
        CarpetaCatalogoPtr e = m_indice.value(clave);
        if (!e) {
            e = std::make_shared<CarpetaCatalogo>();
            e->m_src = clave;
            Insertar(e);
        }
        e->PonerArchivo(nombre, archivo);
        // A path the file already carries is kept; otherwise folder "/a" and name "x.txt" give
        // "/a/x.txt".
        if (archivo->Ruta().isEmpty())
            archivo->setRuta(RutaCatalogo::Unir(clave, nombre));
        return true;
    }
    // A "/" would place the file in another folder than the one given, except in names with a
    // database marker, which may hold one.
    if (m_contenido || (nombre.contains(QLatin1Char('/')) && !RutaCatalogo::TieneMarcaBaseDatos(nombre)))
        return false;
    const QString clave = RutaCatalogo::Normalizar(carpeta);
    if (clave.isEmpty())
        return false;
    const CarpetaCatalogoPtr e = Entrada(clave);
    if (e) {
        bool cambiada = true;
        if (e->m_excluida) {
            // The folder stays out but for this file.
            e->m_excluida = false;
            // No longer implicit, or PodarImplicitas could drop the file just chosen. As a plain
            // entry it still stops the folders above from reaching further down.
            e->m_implicita = false;
            e->m_modoDinamico = false;
            e->m_datosGestion = false;
            e->m_nombres = QStringList {nombre};
            e->m_excluidos.clear();
        } else if (e->m_datosGestion) {
            // For this kind m_nombres lists files left out, as m_excluidos does, so adding a file
            // means deleting its name from both. The sum makes both calls run, where "||" would
            // skip the second.
            cambiada = e->m_nombres.removeAll(nombre) + e->m_excluidos.removeAll(nombre) > 0;
        } else if (e->m_modoDinamico) {
            cambiada = e->m_excluidos.removeAll(nombre) > 0;
        } else if (!e->m_nombres.contains(nombre)) {
            e->m_nombres.append(nombre);
        } else {
            cambiada = false;
        }
        if (cambiada)
            Cambio(clave);
    } else if (Heredada(clave) == kNada) {
        // Needed only when nothing covers the folder; under a covering entry the file is already
        // in.
        auto nueva = std::make_shared<CarpetaCatalogo>();
        nueva->m_src = clave;
        nueva->m_nombres = QStringList {nombre};
        Insertar(nueva);
    }
    // Taking back the last exclusion can leave an entry made by QuitarArchivo with nothing of its
    // own to say, and it is then dropped.
    SimplificarEntrada(clave);
    return true;
}

bool SeleccionCatalogo::QuitarArchivo(const QString &rutaArchivo)
{
    if (m_contenido)
        return false;
    QString clave;
    QString nombre;
    if (!PartirArchivo(rutaArchivo, &clave, &nombre))
        return false;
    const CarpetaCatalogoPtr e = Entrada(clave);
    if (e) {
        bool cambiada = false;
        if (e->m_excluida) {
            // The whole folder is already out, and so is the file.
            return true;
        } else if (e->m_datosGestion) {
            // Here the name is added to m_nombres to leave the file out, the reverse of the plain
            // case below.
            cambiada = !e->m_nombres.contains(nombre);
            if (cambiada)
                e->m_nombres.append(nombre);
        } else if (e->m_modoDinamico) {
            cambiada = !e->m_excluidos.contains(nombre);
            if (cambiada)
                e->m_excluidos.append(nombre);
        } else {
            cambiada = e->m_nombres.removeAll(nombre) > 0;
        }
        if (cambiada)
            Cambio(clave);
    } else {
        const int heredada = Heredada(clave);
        if (heredada == kNada)
            return false;
        // The folder is covered from above and has no entry to hold the exception, so one is made
        // that repeats the inherited depth. With "/a" at depth 2, removing "/a/b/x.txt" creates
        // "/a/b" at depth 1 without that file, and "/a/b/c" is still reached with 0.
        auto portadora = std::make_shared<CarpetaCatalogo>();
        portadora->m_src = clave;
        portadora->m_modoDinamico = true;
        portadora->m_profundidad = static_cast<quint8>(heredada);
        portadora->m_excluidos = QStringList {nombre};
        portadora->m_implicita = true;
        Insertar(portadora);
    }
    return true;
}

bool SeleccionCatalogo::AgregarCarpeta(const CarpetaCatalogoPtr &carpeta, bool reemplazar)
{
    if (!carpeta)
        return false;
    const QString clave = RutaCatalogo::Normalizar(carpeta->m_src);
    // The same object is refused even with reemplazar, so it cannot be listed twice.
    if (clave.isEmpty() || m_carpetas.contains(carpeta))
        return false;
    AsegurarIndice();
    if (const CarpetaCatalogoPtr anterior = m_indice.value(clave)) {
        if (!reemplazar)
            return false;
        Retirar(anterior);
    }
    if (carpeta->m_datosGestion)
        carpeta->m_modoDinamico = true;
    // One folder with recorded files is enough to switch the whole selection to its marks.
    if (!carpeta->m_archivos.isEmpty())
        m_contenido = true;
    Insertar(carpeta);
    return true;
}

bool SeleccionCatalogo::EsEntrada(const QString &ruta) const
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    if (clave.isEmpty())
        return false;
    if (m_contenido)
        return Entrada(clave) != nullptr;
    // A folder merely covered from above counts too, although Entrada would find nothing for it.
    const Situacion s = Situar(clave).situacion;
    return s == Situacion::Archivos || s == Situacion::Dinamica || s == Situacion::Cubierta;
}

bool SeleccionCatalogo::TieneEntradasDebajo(const QString &ruta) const
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    if (m_contenido) {
        const QList<CarpetaCatalogoPtr> debajo = CarpetasContenido(clave, true);
        for (const CarpetaCatalogoPtr &c : debajo) {
            // The list also holds the folder itself, which is not below itself and must not count.
            if (clave.isEmpty() || RutaCatalogo::EstaDebajo(c->m_src, clave, true))
                return true;
        }
        return false;
    }
    AsegurarIndice();
    if (clave.isEmpty()) {
        return std::any_of(
            m_carpetas.cbegin(), m_carpetas.cend(), [](const CarpetaCatalogoPtr &c) { return !c->m_excluida; });
    }
    const QString prefijo = PrefijoHijos(clave);
    for (auto it = m_indice.lowerBound(prefijo); it != m_indice.end() && it.key().startsWith(prefijo); ++it) {
        if (it.key() != clave && !it.value()->m_excluida)
            return true;
    }
    return false;
}

bool SeleccionCatalogo::ArchivoIncluido(const QString &rutaArchivo) const
{
    QString clave;
    QString nombre;
    if (!PartirArchivo(rutaArchivo, &clave, &nombre))
        return false;
    if (m_contenido) {
        // The recorded mark decides, and a file that was not recorded is not included.
        for (const CarpetaCatalogoPtr &c : CarpetasContenido(clave, false)) {
            if (const auto archivo = c->m_archivos.value(nombre))
                return archivo->Seleccionado();
        }
        return false;
    }
    const Cobertura c = Situar(clave);
    switch (c.situacion) {
    case Situacion::Archivos:
    case Situacion::Dinamica:
        return c.entrada->IncluyeArchivo(nombre);
    case Situacion::Cubierta:
        // A covered folder has no entry that could name exceptions, so every file in it is in.
        return true;
    case Situacion::Ninguna:
    case Situacion::Excluida:
        break;
    }
    return false;
}

CarpetaCatalogoPtr SeleccionCatalogo::Carpeta(const QString &ruta) const
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    if (!clave.isEmpty()) {
        if (const CarpetaCatalogoPtr e = Entrada(clave))
            return e;
        const Cobertura c = Situar(clave);
        if (c.situacion == Situacion::Cubierta) {
            // Built for this call and never listed, so changing it does not change the selection.
            // A folder with an entry gets the real one, even an excluded one.
            auto derivada = std::make_shared<CarpetaCatalogo>();
            derivada->m_src = clave;
            derivada->m_modoDinamico = true;
            derivada->m_profundidad = static_cast<quint8>(c.profundidad);
            return derivada;
        }
    }
    throw Error(ErroresCatalogo::NoEncontrado, QStringLiteral("El catálogo no tiene la carpeta \"%1\"").arg(ruta));
}

// --- Marks ---------------------------------------------------------------------------

bool SeleccionCatalogo::MarcarRuta(const QString &ruta, bool marca)
{
    if (!m_contenido)
        return false;
    // The empty path marks every folder. The answer tells whether a folder was found, not whether
    // it had files.
    const QList<CarpetaCatalogoPtr> carpetas = CarpetasContenido(RutaCatalogo::Normalizar(ruta), true);
    for (const CarpetaCatalogoPtr &c : carpetas) {
        for (const auto &archivo : std::as_const(c->m_archivos))
            archivo->setSeleccionado(marca);
    }
    return !carpetas.isEmpty();
}

bool SeleccionCatalogo::MarcarArchivo(const QString &rutaArchivo, bool marca)
{
    if (!m_contenido)
        return false;
    QString clave;
    QString nombre;
    if (!PartirArchivo(rutaArchivo, &clave, &nombre))
        return false;
    // The recorded name exactly: "a.txt" and "A.txt" are two files.
    for (const CarpetaCatalogoPtr &c : CarpetasContenido(clave, false)) {
        if (const auto archivo = c->m_archivos.value(nombre)) {
            archivo->setSeleccionado(marca);
            return true;
        }
    }
    return false;
}

QList<ArchivoCatalogoPtr> SeleccionCatalogo::ArchivosMarcados() const
{
    QList<ArchivoCatalogoPtr> marcados;
    // Follows the list and not the index, so folders sharing a path all contribute.
    for (const CarpetaCatalogoPtr &c : m_carpetas) {
        for (const ArchivoCatalogoPtr &archivo : c->Archivos()) {
            if (archivo->Seleccionado())
                marcados.append(archivo);
        }
    }
    return marcados;
}

// --- As the walks read it ------------------------------------------------------------------

QList<CarpetaCatalogoPtr> SeleccionCatalogo::Raices() const
{
    AsegurarIndice();
    QList<CarpetaCatalogoPtr> raices;
    for (auto it = m_indice.cbegin(); it != m_indice.cend(); ++it) {
        // A root is where a walk must start: nothing above reaches it. A dynamic "/a/b" under a
        // plain "/a" is therefore a root as well.
        if (!it.value()->m_excluida && Heredada(it.key()) == kNada)
            raices.append(it.value());
    }
    // Plain paths first: the walks of application data leave out what they
    // took.
    std::stable_partition(
        raices.begin(), raices.end(), [](const CarpetaCatalogoPtr &c) { return !RutaCatalogo::EsED(c->m_src); });
    return raices;
}

QList<SeleccionCatalogo::EntradaEfectiva> SeleccionCatalogo::EntradasEfectivas() const
{
    AsegurarIndice();
    QList<EntradaEfectiva> entradas;
    for (auto it = m_indice.cbegin(); it != m_indice.cend(); ++it) {
        const CarpetaCatalogoPtr &c = it.value();
        EntradaEfectiva e;
        e.ruta = it.key();
        e.rutaDisco = RutaCatalogo::RutaDisco(it.key());
        const Cobertura situacion = Situar(it.key());
        e.tipo = situacion.situacion == Situacion::Excluida ? TipoEntrada::Excluida
            : situacion.situacion == Situacion::Dinamica    ? TipoEntrada::Dinamica
                                                            : TipoEntrada::Archivos;
        // Types that carry no depth of their own are handed out with 0 instead of a negative
        // value.
        e.profundidad = std::max(situacion.profundidad, 0);
        e.raiz = !c->m_excluida && Heredada(it.key()) == kNada;
        e.datosGestion = c->m_datosGestion;
        // A plain entry reports the files it takes, a dynamic one those it leaves out; for managed
        // data both lists hold exclusions and are joined.
        if (e.tipo == TipoEntrada::Archivos)
            e.archivos = c->m_nombres;
        else if (e.tipo == TipoEntrada::Dinamica)
            e.excluidos = c->m_datosGestion ? c->m_nombres + c->m_excluidos : c->m_excluidos;
        e.carpeta = c;
        entradas.append(e);
    }
    return entradas;
}

void SeleccionCatalogo::Reemplazar(const QList<CarpetaCatalogoPtr> &carpetas)
{
    // Must come before the new entries are linked: a folder present in both lists is then released
    // first and linked again below.
    Soltar();
    m_carpetas.clear();
    m_contenido = false;
    for (const CarpetaCatalogoPtr &c : carpetas) {
        c->m_avisos = m_avisos;
        m_carpetas.append(c);
    }
    Reindexar();
    // One notice with the empty key covers the whole exchange, as the entries were listed without
    // Insertar.
    Cambio(QString());
}

} // namespace nuvex
