#include "nuvex/catalogo/CatalogoCopia.h"

#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/base/CaracteresNombre.h"
#include "nuvex/catalogo/DefinicionCatalogo.h"
#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/FormatoCatalogo.h"
#include "nuvex/catalogo/RutaCatalogo.h"

#include "plataforma/EscrituraAtomica.h"
#include "plataforma/PerfilPrivado.h"
#include "plataforma/Rutas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <limits>

namespace nuvex {

namespace {

const QString kExtension = QStringLiteral(".bqc");
// The longest file name the file systems take, in bytes.
constexpr int kMaximoNombreArchivo = 255;
// Folders read by the counters between two calls of the caller's hook.
constexpr int kLecturasEntreAvisos = 32;

bool EsDinamica(const CarpetaCatalogo &c)
{
    return c.ModoDinamico() || c.DatosGestion();
}

// Sub-folder levels are counted in ints: -1 means "not taken", 255 "every
// level".
constexpr int kNada = -1;
constexpr int kTodas = 255;

int Bajar(int profundidad)
{
    if (profundidad == kTodas)
        return kTodas;
    return profundidad >= 1 ? profundidad - 1 : kNada;
}

bool Alcanza(int disponible, int pedida)
{
    return disponible == kTodas || (disponible != kNada && disponible >= pedida);
}

qint32 Acotar(qint64 valor)
{
    return static_cast<qint32>(std::min<qint64>(valor, std::numeric_limits<qint32>::max()));
}

QString PrefijoHijos(const QString &clave)
{
    return clave.endsWith(QLatin1Char('/')) ? clave : clave + QLatin1Char('/');
}

} // namespace

CatalogoCopia::CatalogoCopia()
    : m_plantillas(std::make_shared<GestorPlantillas>())
    , m_avisos(std::make_shared<quint64>(0))
    , m_explorador(std::make_unique<ExploradorCarpetas>(true))
{
}

CatalogoCopia::~CatalogoCopia()
{
    for (const CarpetaCatalogoPtr &carpeta : std::as_const(m_carpetas))
        carpeta->m_avisos.reset();
}

// --- Places -------------------------------------------------------------------

QString CatalogoCopia::RutaCatalogosEfectiva() const
{
    return m_rutaCatalogos.isEmpty() ? RutaCatalogosInstalacion(plataforma::Rutas::CarpetaPrograma()) : m_rutaCatalogos;
}

QString CatalogoCopia::RutaCatalogosInstalacion(const QString &carpetaProgramas)
{
    const QDir programas(carpetaProgramas);
    const QString rutaMaster = plataforma::PerfilPrivado::Leer(programas.filePath(QStringLiteral("slave.ini")),
        QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), QString(), 4096);
    if (rutaMaster.isEmpty())
        return QString();
    const QString master = QDir(programas.absoluteFilePath(rutaMaster)).filePath(QStringLiteral("master.ini"));
    const QString carpeta = plataforma::PerfilPrivado::Leer(
        master, QStringLiteral("GUI"), QStringLiteral("RutaCatalogos"), QString(), 4096);
    return carpeta.isEmpty() ? QString() : QDir::cleanPath(programas.absoluteFilePath(carpeta));
}

bool CatalogoCopia::EsNombreValido(const QString &nombre)
{
    if (nombre.isEmpty() || nombre != nombre.trimmed())
        return false;
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return false;
    if (!CaracteresNombre::SinNiControl(nombre, CaracteresNombre::Prohibidos))
        return false;
    return QFile::encodeName(nombre + kExtension).size() <= kMaximoNombreArchivo;
}

QString CatalogoCopia::ArchivoPorNombre() const
{
    const QString carpeta = RutaCatalogosEfectiva();
    return carpeta.isEmpty() ? QString() : QDir(carpeta).filePath(m_nombre + kExtension);
}

// --- Index ----------------------------------------------------------------------

void CatalogoCopia::AsegurarIndice() const
{
    if (*m_avisos == m_avisosVistos)
        return;
    Reindexar();
    m_totales.clear();
    m_avisosVistos = *m_avisos;
}

void CatalogoCopia::Reindexar() const
{
    m_indice.clear();
    for (const CarpetaCatalogoPtr &carpeta : m_carpetas) {
        const QString clave = RutaCatalogo::Normalizar(carpeta->m_src);
        if (!m_indice.contains(clave))
            m_indice.insert(clave, carpeta);
    }
}

CarpetaCatalogoPtr CatalogoCopia::Entrada(const QString &clave) const
{
    AsegurarIndice();
    return m_indice.value(clave);
}

// What the entries above `clave` leave to it: the sub-folder levels they
// still take below it, or nothing when none takes it (an excluded entry or a
// plain entry on the way up stops them).
int CatalogoCopia::Heredada(const QString &clave) const
{
    if (m_contenido)
        return kNada;
    AsegurarIndice();
    QStringList ascendientes;
    for (QString padre = RutaCatalogo::Padre(clave); !padre.isEmpty(); padre = RutaCatalogo::Padre(padre))
        ascendientes.prepend(padre);
    int arriba = kNada; // levels the folder above the current one leaves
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

CatalogoCopia::Cobertura CatalogoCopia::Situar(const QString &clave) const
{
    Cobertura c;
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

QList<CarpetaCatalogoPtr> CatalogoCopia::CarpetasContenido(const QString &clave, bool tambienDebajo) const
{
    AsegurarIndice();
    if (clave.isEmpty())
        return tambienDebajo ? m_carpetas : QList<CarpetaCatalogoPtr>();
    // Recorded folders whose paths differ only in letter case are different
    // folders, as they are on disk.
    QList<CarpetaCatalogoPtr> carpetas;
    if (const CarpetaCatalogoPtr exacta = m_indice.value(clave))
        carpetas.append(exacta);
    if (tambienDebajo) {
        const QString prefijo = PrefijoHijos(clave);
        for (auto it = m_indice.lowerBound(prefijo); it != m_indice.end() && it.key().startsWith(prefijo); ++it) {
            if (it.key() != clave)
                carpetas.append(it.value());
        }
    }
    return carpetas;
}

// --- Changes ----------------------------------------------------------------------

void CatalogoCopia::Insertar(const CarpetaCatalogoPtr &carpeta)
{
    AsegurarIndice();
    carpeta->m_src = RutaCatalogo::Normalizar(carpeta->m_src);
    carpeta->m_avisos = m_avisos;
    m_carpetas.append(carpeta);
    if (!m_indice.contains(carpeta->m_src))
        m_indice.insert(carpeta->m_src, carpeta);
    Cambio(carpeta->m_src);
}

void CatalogoCopia::Retirar(const CarpetaCatalogoPtr &carpeta)
{
    AsegurarIndice();
    m_carpetas.removeOne(carpeta);
    carpeta->m_avisos.reset();
    Reindexar();
    Cambio(carpeta->m_src);
}

// Forgets the counts that a change at `clave` can touch: those of the root
// entries at, above and below it; a change of a plain path also touches the
// roots of application data, which leave out what plain entries take.
void CatalogoCopia::Cambio(const QString &clave) const
{
    const bool ed = RutaCatalogo::EsED(clave);
    for (auto it = m_totales.begin(); it != m_totales.end();) {
        const QString &raiz = it.key();
        const bool afectada = raiz == clave || RutaCatalogo::EstaDebajo(clave, raiz)
            || RutaCatalogo::EstaDebajo(raiz, clave) || (!ed && RutaCatalogo::EsED(raiz));
        it = afectada ? m_totales.erase(it) : std::next(it);
    }
}

void CatalogoCopia::PodarImplicitas()
{
    for (bool otra = true; otra;) {
        otra = false;
        for (const CarpetaCatalogoPtr &carpeta : std::as_const(m_carpetas)) {
            if (carpeta->m_implicita && Heredada(carpeta->m_src) == kNada) {
                Retirar(carpeta);
                otra = true;
                break;
            }
        }
    }
}

// Drops a dynamic entry that says no more than the entries above it.
void CatalogoCopia::SimplificarEntrada(const QString &clave)
{
    const CarpetaCatalogoPtr e = Entrada(clave);
    if (!e || e->m_excluida || !e->m_modoDinamico || e->m_datosGestion || e->m_recurso || !e->m_nombres.isEmpty()
        || !e->m_excluidos.isEmpty() || e->m_mostrarSiNoExiste)
        return;
    if (Alcanza(Heredada(clave), e->m_profundidad))
        Retirar(e);
}

// --- Selection ---------------------------------------------------------------------

bool CatalogoCopia::AgregarRuta(const QString &ruta, bool dinamica, quint8 profundidad,
    const std::shared_ptr<RecursoPlantilla> &recurso, bool conSubcarpetas, bool explicita)
{
    Q_UNUSED(conSubcarpetas)
    Q_UNUSED(explicita)
    const QString clave = RutaCatalogo::Normalizar(ruta);
    if (clave.isEmpty() || m_contenido)
        return false;
    CarpetaCatalogoPtr e = Entrada(clave);
    if (e && (e->m_excluida || !EsDinamica(*e))) {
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

bool CatalogoCopia::QuitarRuta(const QString &ruta, bool *resultado)
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    bool hecho = false;
    if (!clave.isEmpty() && !m_contenido) {
        const CarpetaCatalogoPtr e = Entrada(clave);
        if (!e || !e->m_excluida) {
            if (e)
                Retirar(e);
            if (Heredada(clave) != kNada) {
                auto exclusion = std::make_shared<CarpetaCatalogo>();
                exclusion->m_src = clave;
                exclusion->m_excluida = true;
                exclusion->m_implicita = true;
                Insertar(exclusion);
            }
        }
        PodarImplicitas();
        hecho = true;
    }
    if (resultado)
        *resultado = hecho;
    return hecho;
}

bool CatalogoCopia::AgregarArchivo(const QString &nombre, const QString &carpeta, const ArchivoCatalogoPtr &archivo)
{
    if (nombre.isEmpty())
        return false;
    if (archivo) {
        QString clave = RutaCatalogo::Normalizar(carpeta);
        if (clave.isEmpty())
            clave = QStringLiteral("/");
        AsegurarIndice();
        m_contenido = true;
        CarpetaCatalogoPtr e = m_indice.value(clave);
        if (!e) {
            e = std::make_shared<CarpetaCatalogo>();
            e->m_src = clave;
            Insertar(e);
        }
        e->PonerArchivo(nombre, archivo);
        if (archivo->Ruta().isEmpty())
            archivo->setRuta(RutaCatalogo::Unir(clave, nombre));
        return true;
    }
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
            e->m_implicita = false;
            e->m_modoDinamico = false;
            e->m_datosGestion = false;
            e->m_nombres = QStringList {nombre};
            e->m_excluidos.clear();
        } else if (e->m_datosGestion) {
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
        auto nueva = std::make_shared<CarpetaCatalogo>();
        nueva->m_src = clave;
        nueva->m_nombres = QStringList {nombre};
        Insertar(nueva);
    }
    SimplificarEntrada(clave);
    return true;
}

bool CatalogoCopia::QuitarArchivo(const QString &rutaArchivo)
{
    if (m_contenido)
        return false;
    QString carpeta;
    QString nombre;
    RutaCatalogo::Separar(rutaArchivo, &carpeta, &nombre);
    const QString clave = RutaCatalogo::Normalizar(carpeta);
    if (clave.isEmpty() || nombre.isEmpty())
        return false;
    const CarpetaCatalogoPtr e = Entrada(clave);
    if (e) {
        bool cambiada = false;
        if (e->m_excluida) {
            return true;
        } else if (e->m_datosGestion) {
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

bool CatalogoCopia::AgregarCarpeta(const CarpetaCatalogoPtr &carpeta, bool reemplazar)
{
    if (!carpeta)
        return false;
    const QString clave = RutaCatalogo::Normalizar(carpeta->m_src);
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
    if (!carpeta->m_archivos.isEmpty())
        m_contenido = true;
    Insertar(carpeta);
    return true;
}

bool CatalogoCopia::EsEntrada(const QString &ruta) const
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    if (clave.isEmpty())
        return false;
    if (m_contenido)
        return Entrada(clave) != nullptr;
    const Situacion s = Situar(clave).situacion;
    return s == Situacion::Archivos || s == Situacion::Dinamica || s == Situacion::Cubierta;
}

bool CatalogoCopia::TieneEntradasDebajo(const QString &ruta) const
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    if (m_contenido) {
        const QList<CarpetaCatalogoPtr> debajo = CarpetasContenido(clave, true);
        for (const CarpetaCatalogoPtr &c : debajo) {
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

bool CatalogoCopia::ArchivoIncluido(const QString &rutaArchivo) const
{
    QString carpeta;
    QString nombre;
    RutaCatalogo::Separar(rutaArchivo, &carpeta, &nombre);
    const QString clave = RutaCatalogo::Normalizar(carpeta);
    if (clave.isEmpty() || nombre.isEmpty())
        return false;
    if (m_contenido) {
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
        return true;
    case Situacion::Ninguna:
    case Situacion::Excluida:
        break;
    }
    return false;
}

QList<CarpetaCatalogoPtr> CatalogoCopia::Carpetas() const
{
    return m_carpetas;
}

CarpetaCatalogoPtr CatalogoCopia::Carpeta(const QString &ruta) const
{
    const QString clave = RutaCatalogo::Normalizar(ruta);
    if (!clave.isEmpty()) {
        if (const CarpetaCatalogoPtr e = Entrada(clave))
            return e;
        const Cobertura c = Situar(clave);
        if (c.situacion == Situacion::Cubierta) {
            auto derivada = std::make_shared<CarpetaCatalogo>();
            derivada->m_src = clave;
            derivada->m_modoDinamico = true;
            derivada->m_profundidad = static_cast<quint8>(c.profundidad);
            return derivada;
        }
    }
    throw Error(ErroresCatalogo::NoEncontrado, QStringLiteral("El catálogo no tiene la carpeta \"%1\"").arg(ruta));
}

bool CatalogoCopia::IncluirAplicacion(const QString &nombre, bool completa)
{
    Q_UNUSED(completa)
    if (nombre.isEmpty())
        return false;
    if (!m_aplicaciones.contains(nombre))
        m_aplicaciones.append(nombre);
    return true;
}

bool CatalogoCopia::ExcluirAplicacion(const QString &nombre)
{
    m_aplicaciones.removeAll(nombre);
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
    const QPair<QString, QString> par(plantilla, recurso);
    if (!m_recursosIncluidos.contains(par))
        m_recursosIncluidos.append(par);
    return true;
}

// --- Marks ---------------------------------------------------------------------------

bool CatalogoCopia::MarcarContenido(const QString &ruta, bool marca)
{
    if (!m_contenido)
        return false;
    const QList<CarpetaCatalogoPtr> carpetas = CarpetasContenido(RutaCatalogo::Normalizar(ruta), true);
    for (const CarpetaCatalogoPtr &c : carpetas) {
        for (const auto &archivo : std::as_const(c->m_archivos))
            archivo->setSeleccionado(marca);
    }
    return !carpetas.isEmpty();
}

bool CatalogoCopia::MarcarArchivoContenido(const QString &rutaArchivo, bool marca)
{
    if (!m_contenido)
        return false;
    QString carpeta;
    QString nombre;
    RutaCatalogo::Separar(rutaArchivo, &carpeta, &nombre);
    const QString clave = RutaCatalogo::Normalizar(carpeta);
    if (clave.isEmpty() || nombre.isEmpty())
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

bool CatalogoCopia::MarcarRuta(const QString &ruta, bool *resultado)
{
    const bool hecho = MarcarContenido(ruta, true);
    if (resultado)
        *resultado = hecho;
    return hecho;
}

bool CatalogoCopia::DesmarcarRuta(const QString &ruta, bool *resultado)
{
    const bool hecho = MarcarContenido(ruta, false);
    if (resultado)
        *resultado = hecho;
    return hecho;
}

bool CatalogoCopia::MarcarArchivo(const QString &rutaArchivo)
{
    return MarcarArchivoContenido(rutaArchivo, true);
}

bool CatalogoCopia::DesmarcarArchivo(const QString &rutaArchivo)
{
    return MarcarArchivoContenido(rutaArchivo, false);
}

QList<ArchivoCatalogoPtr> CatalogoCopia::ArchivosMarcados() const
{
    QList<ArchivoCatalogoPtr> marcados;
    for (const CarpetaCatalogoPtr &c : m_carpetas) {
        for (const ArchivoCatalogoPtr &archivo : c->Archivos()) {
            if (archivo->Seleccionado())
                marcados.append(archivo);
        }
    }
    return marcados;
}

// --- Walks and counters ------------------------------------------------------------------

QList<CarpetaCatalogoPtr> CatalogoCopia::Raices() const
{
    AsegurarIndice();
    QList<CarpetaCatalogoPtr> raices;
    for (auto it = m_indice.cbegin(); it != m_indice.cend(); ++it) {
        if (!it.value()->m_excluida && Heredada(it.key()) == kNada)
            raices.append(it.value());
    }
    // Plain paths first: the walks of application data leave out what they
    // took.
    std::stable_partition(
        raices.begin(), raices.end(), [](const CarpetaCatalogoPtr &c) { return !RutaCatalogo::EsED(c->m_src); });
    return raices;
}

bool CatalogoCopia::CaminarRaiz(
    const CarpetaCatalogoPtr &raiz, ExploradorCarpetas &explorador, const Visitante &visitar, Totales *totales) const
{
    const QString clave = RutaCatalogo::Normalizar(raiz->m_src);
    return Caminar(clave, EsDinamica(*raiz) ? int(raiz->m_profundidad) : -1, raiz, explorador, visitar, totales);
}

// Takes what the selection holds of folder `clave`: with `entrada` a plain
// entry, its named files; else every file (less those `entrada` excludes) and
// the sub-folders, `profundidad` levels down (255 all). Below an
// application's data path, what the plain selection takes as well is left
// out, so that nothing counts twice.
bool CatalogoCopia::Caminar(const QString &clave, int profundidad, const CarpetaCatalogoPtr &entrada,
    ExploradorCarpetas &explorador, const Visitante &visitar, Totales *totales) const
{
    using Clase = ExploradorCarpetas::Clase;
    const QString disco = RutaCatalogo::RutaDisco(clave);
    const bool ed = RutaCatalogo::EsED(clave);
    // One file of the folder: counted when regular, visited when the walk takes it.
    auto tomar = [&](const ExploradorCarpetas::Archivo &archivo, const QString &rutaDisco) {
        if (archivo.clase == Clase::Regular) {
            ++totales->archivos;
            totales->tamano += double(archivo.tamano);
        } else if (!visitar.especiales) {
            return true;
        }
        return !visitar.archivo
            || visitar.archivo({RutaCatalogo::Unir(clave, archivo.nombre), rutaDisco, archivo.tamano, archivo.clase});
    };
    auto omitir = [&](const QString &rutaDisco, const QString &motivo, bool grave) {
        if (visitar.omitir)
            visitar.omitir({rutaDisco, motivo, grave});
    };
    if (entrada && !EsDinamica(*entrada)) {
        bool alguno = false;
        for (const QString &nombre : std::as_const(entrada->m_nombres)) {
            if (RutaCatalogo::TieneMarcaBaseDatos(nombre))
                continue;
            const QString rutaDisco = RutaCatalogo::Unir(disco, nombre);
            ExploradorCarpetas::Archivo archivo;
            std::optional<ExploradorCarpetas::Omitido> omitido;
            const bool hay = ExploradorCarpetas::Examinar(rutaDisco, &archivo, &omitido);
            if (omitido && !(ed && ArchivoIncluido(rutaDisco)))
                omitir(rutaDisco, omitido->motivo, omitido->grave);
            if (!hay || (ed && ArchivoIncluido(rutaDisco)))
                continue;
            archivo.nombre = nombre;
            alguno = alguno || archivo.clase == Clase::Regular;
            if (!tomar(archivo, rutaDisco))
                return false;
        }
        if (alguno)
            ++totales->carpetas;
        return true;
    }
    const ExploradorCarpetas::Listado listado = explorador.Leer(disco);
    if (m_contando && m_alContar && ++m_leidasContando % kLecturasEntreAvisos == 0 && !m_alContar())
        return false;
    if (listado.error != 0)
        omitir(disco,
            QStringLiteral("no se puede leer la carpeta: %1").arg(QString::fromLocal8Bit(std::strerror(listado.error))),
            true);
    if (!listado.existe)
        return true;
    if (!ed || !EsEntrada(disco))
        ++totales->carpetas;
    // A backup records the folders it reads, so empty ones come back too.
    if (visitar.especiales && !ed && listado.error == 0 && visitar.archivo
        && !visitar.archivo({clave, disco, 0, Clase::Carpeta}))
        return false;
    for (const QList<ExploradorCarpetas::Archivo> *lista : {&listado.archivos, &listado.especiales}) {
        for (const ExploradorCarpetas::Archivo &archivo : *lista) {
            if (entrada && !entrada->IncluyeArchivo(archivo.nombre))
                continue;
            const QString rutaDisco = RutaCatalogo::Unir(disco, archivo.nombre);
            if (ed && ArchivoIncluido(rutaDisco))
                continue;
            if (!tomar(archivo, rutaDisco))
                return false;
        }
    }
    for (const ExploradorCarpetas::Omitido &o : listado.omitidos) {
        if (!entrada || entrada->IncluyeArchivo(o.nombre))
            omitir(RutaCatalogo::Unir(disco, o.nombre), o.motivo, o.grave);
    }
    if (profundidad <= 0)
        return true;
    const int bajo = profundidad == 255 ? 255 : profundidad - 1;
    for (const QString &sub : listado.subcarpetas) {
        const QString hija = RutaCatalogo::Unir(clave, sub);
        const CarpetaCatalogoPtr e = m_indice.value(hija);
        bool sigue = true;
        if (!e)
            sigue = Caminar(hija, bajo, nullptr, explorador, visitar, totales);
        else if (e->m_excluida)
            continue;
        else if (!EsDinamica(*e))
            sigue = Caminar(hija, -1, e, explorador, visitar, totales);
        else
            sigue = Caminar(hija, std::max(int(e->m_profundidad), bajo), e, explorador, visitar, totales);
        if (!sigue)
            return false;
    }
    return true;
}

CatalogoCopia::Totales CatalogoCopia::TotalesVivos() const
{
    Totales suma;
    for (const CarpetaCatalogoPtr &raiz : Raices()) {
        const QString clave = RutaCatalogo::Normalizar(raiz->m_src);
        auto it = m_totales.constFind(clave);
        if (it == m_totales.constEnd()) {
            Totales t;
            m_contando = true;
            const auto fin = qScopeGuard([this] { m_contando = false; });
            if (!CaminarRaiz(raiz, *m_explorador, Visitante(), &t)) {
                // Stopped by whoever asked: what was counted, kept for no one.
                suma.carpetas += t.carpetas;
                suma.archivos += t.archivos;
                suma.tamano += t.tamano;
                break;
            }
            it = m_totales.insert(clave, t);
        }
        suma.carpetas += it->carpetas;
        suma.archivos += it->archivos;
        suma.tamano += it->tamano;
    }
    return suma;
}

CatalogoCopia::Totales CatalogoCopia::TotalesContenido() const
{
    Totales t;
    for (const CarpetaCatalogoPtr &c : m_carpetas) {
        bool alguno = false;
        for (const auto &archivo : std::as_const(c->m_archivos)) {
            if (!archivo->Seleccionado())
                continue;
            alguno = true;
            ++t.archivos;
            t.tamano += double(archivo->TamanoBytes());
        }
        if (alguno)
            ++t.carpetas;
    }
    return t;
}

double CatalogoCopia::TamanoTotal() const
{
    return m_contenido ? TotalesContenido().tamano : TotalesVivos().tamano;
}

qint32 CatalogoCopia::NumCarpetas() const
{
    return Acotar(m_contenido ? TotalesContenido().carpetas : TotalesVivos().carpetas);
}

qint32 CatalogoCopia::NumArchivos() const
{
    if (!m_contenido)
        return Acotar(TotalesVivos().archivos);
    qint64 registrados = 0;
    for (const CarpetaCatalogoPtr &c : m_carpetas)
        registrados += c->m_archivos.size();
    return Acotar(registrados);
}

qint32 CatalogoCopia::NumSeleccionados() const
{
    return m_contenido ? Acotar(TotalesContenido().archivos) : 0;
}

QList<CatalogoCopia::EntradaEfectiva> CatalogoCopia::EntradasEfectivas() const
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
        e.profundidad = std::max(situacion.profundidad, 0);
        e.raiz = !c->m_excluida && Heredada(it.key()) == kNada;
        e.datosGestion = c->m_datosGestion;
        if (e.tipo == TipoEntrada::Archivos)
            e.archivos = c->m_nombres;
        else if (e.tipo == TipoEntrada::Dinamica)
            e.excluidos = c->m_datosGestion ? c->m_nombres + c->m_excluidos : c->m_excluidos;
        e.carpeta = c;
        entradas.append(e);
    }
    return entradas;
}

bool CatalogoCopia::RecorrerArchivos(const std::function<bool(const ArchivoSeleccionado &)> &visitante) const
{
    if (m_contenido) {
        for (const ArchivoCatalogoPtr &archivo : ArchivosMarcados()) {
            if (!visitante({archivo->Ruta(), RutaCatalogo::RutaDisco(archivo->Ruta()), archivo->TamanoBytes()}))
                return false;
        }
        return true;
    }
    return Recorrer(Visitante {visitante, {}, false});
}

bool CatalogoCopia::RecorrerSeleccion(
    const std::function<bool(const ArchivoSeleccionado &)> &visitante, const AlOmitir &alOmitir) const
{
    if (m_contenido)
        return RecorrerArchivos(visitante);
    return Recorrer(Visitante {visitante, alOmitir, true});
}

bool CatalogoCopia::Recorrer(const Visitante &visitante) const
{
    ExploradorCarpetas fresco(false);
    Totales t;
    for (const CarpetaCatalogoPtr &raiz : Raices()) {
        if (!CaminarRaiz(raiz, fresco, visitante, &t))
            return false;
    }
    return true;
}

// --- Persistence -------------------------------------------------------------------------

bool CatalogoCopia::Fallo(int numero, const QString &descripcion)
{
    m_ultimoError = Error(numero, descripcion);
    if (m_cliente)
        m_cliente->Errores()->Agregar(numero, descripcion);
    return false;
}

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
    d.carpetas = m_carpetas;
    return FormatoCatalogo::Escribir(d);
}

bool CatalogoCopia::Guardar(const QString &ruta, bool nuevo)
{
    m_ultimoError.reset();
    if (m_contenido)
        return Fallo(ErroresCatalogo::ContenidoCopia,
            QStringLiteral("El contenido de una copia almacenada no se guarda como catálogo"));
    if (m_estado == Estado::CargaFallida)
        return Fallo(ErroresCatalogo::CargaFallida,
            QStringLiteral("El catálogo \"%1\" no se pudo cargar; no se guarda para no sustituir el que "
                           "existe por uno incompleto")
                .arg(m_nombre));
    QString destino = !ruta.isEmpty() ? ruta : m_rutaArchivo;
    // A name travels to the service, becomes a file name and is read back
    // from the file: it is checked before anything is built from it.
    if (!EsNombreValido(m_nombre))
        return Fallo(
            ErroresCatalogo::NombreNoValido, QStringLiteral("El nombre de catálogo \"%1\" no es válido").arg(m_nombre));
    if (destino.isEmpty())
        destino = ArchivoPorNombre();
    if (destino.isEmpty() && !m_cliente)
        return Fallo(ErroresCatalogo::SinDestino,
            QStringLiteral("No hay carpeta de catálogos ni servicio donde guardar el catálogo \"%1\"").arg(m_nombre));
    if (nuevo && !destino.isEmpty() && QFileInfo::exists(destino))
        return Fallo(ErroresCatalogo::YaExiste, QStringLiteral("Ya existe el catálogo \"%1\"").arg(destino));

    const QByteArray definicion = Definicion();
    if (m_cliente) {
        m_cliente->setComando(QStringLiteral("GCAT"));
        m_cliente->AgregarParametro(QStringLiteral("nombre_catalogo"), m_nombre);
        m_cliente->AgregarParametro(QStringLiteral("nuevo"), nuevo ? QStringLiteral("1") : QStringLiteral("0"));
        m_cliente->AgregarParametro(QStringLiteral("definicion"), QString::fromUtf8(definicion));
        if (!m_cliente->Ejecutar()) {
            const auto error = m_cliente->Errores()->UltimoError();
            m_ultimoError = Error(error->Numero(), error->Descripcion());
            return false;
        }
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
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return Fallo(ErroresCatalogo::Lectura,
            QStringLiteral("No se pudo leer el catálogo \"%1\": %2").arg(ruta, archivo.errorString()));
    if (archivo.size() > FormatoCatalogo::TamanoMaximo)
        return Fallo(ErroresCatalogo::Formato,
            QStringLiteral("El catálogo \"%1\" está dañado: ocupa más de %2 bytes")
                .arg(ruta)
                .arg(FormatoCatalogo::TamanoMaximo));
    // Sized by the file, not by the cap: a catalogue is loaded often and is small.
    const QByteArray texto = archivo.read(qMin<qint64>(archivo.size(), FormatoCatalogo::TamanoMaximo) + 1);
    if (archivo.error() != QFileDevice::NoError)
        return Fallo(ErroresCatalogo::Lectura,
            QStringLiteral("No se pudo leer el catálogo \"%1\": %2").arg(ruta, archivo.errorString()));
    if (texto.size() > FormatoCatalogo::TamanoMaximo)
        return Fallo(ErroresCatalogo::Formato,
            QStringLiteral("El catálogo \"%1\" está dañado: ocupa más de %2 bytes")
                .arg(ruta)
                .arg(FormatoCatalogo::TamanoMaximo));
    QString motivo;
    if (!FormatoCatalogo::Leer(texto, definicion, &motivo))
        return Fallo(ErroresCatalogo::Formato, QStringLiteral("El catálogo \"%1\" está dañado: %2").arg(ruta, motivo));
    return true;
}

bool CatalogoCopia::PedirAlServicio(DefinicionCatalogo *definicion)
{
    m_cliente->setComando(QStringLiteral("OCAT"));
    m_cliente->AgregarParametro(QStringLiteral("nombre_catalogo"), m_nombre);
    if (!m_cliente->Ejecutar()) {
        const auto error = m_cliente->Errores()->UltimoError();
        m_ultimoError = Error(error->Numero(), error->Descripcion());
        return false;
    }
    QString motivo;
    const QByteArray texto = m_cliente->Respuesta()->Valor(QStringLiteral("definicion")).toUtf8();
    if (!FormatoCatalogo::Leer(texto, definicion, &motivo))
        return Fallo(ErroresCatalogo::Formato,
            QStringLiteral("La copia del catálogo \"%1\" en el servicio está dañada: %2").arg(m_nombre, motivo));
    return true;
}

bool CatalogoCopia::Cargar()
{
    m_ultimoError.reset();
    DefinicionCatalogo definicion;
    bool leido = false;
    QString archivoRehecho;
    if (!m_rutaArchivo.isEmpty()) {
        leido = LeerArchivo(m_rutaArchivo, &definicion);
        if (leido && m_nombre.isEmpty() && !EsNombreValido(definicion.nombre))
            leido = Fallo(ErroresCatalogo::NombreNoValido,
                QStringLiteral("El catálogo \"%1\" lleva un nombre no válido: \"%2\"")
                    .arg(m_rutaArchivo, definicion.nombre));
        if (leido && m_nombre.isEmpty())
            m_nombre = definicion.nombre;
    } else if (!EsNombreValido(m_nombre)) {
        leido = Fallo(
            ErroresCatalogo::NombreNoValido, QStringLiteral("El nombre de catálogo \"%1\" no es válido").arg(m_nombre));
    } else if (const QString archivo = ArchivoPorNombre(); !archivo.isEmpty() && QFileInfo::exists(archivo)) {
        leido = LeerArchivo(archivo, &definicion);
        if (!leido && m_cliente) {
            // The service keeps the authoritative copy: a damaged local file
            // is replaced by it, and only when both fail does the load fail.
            const std::optional<Error> errorLocal = m_ultimoError;
            definicion = DefinicionCatalogo {};
            if (PedirAlServicio(&definicion)) {
                m_ultimoError.reset();
                leido = true;
                archivoRehecho = archivo;
            } else if (errorLocal && m_ultimoError) {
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
        m_estado = Estado::CargaFallida;
        return false;
    }
    Aplicar(definicion);
    m_estado = Estado::Cargado;
    if (!archivoRehecho.isEmpty()) {
        // The load stands on the service's copy whether or not the local
        // file can be mended now; a failure is kept for the caller to see.
        QString motivo;
        if (!plataforma::EscrituraAtomica::Reemplazar(archivoRehecho, Definicion(), &motivo))
            m_ultimoError = Error(ErroresCatalogo::Escritura,
                QStringLiteral("No se pudo rehacer el catálogo \"%1\": %2").arg(archivoRehecho, motivo));
    }
    return true;
}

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
    for (const CarpetaCatalogoPtr &c : std::as_const(m_carpetas))
        c->m_avisos.reset();
    m_carpetas.clear();
    m_contenido = false;
    for (const CarpetaCatalogoPtr &c : d.carpetas) {
        c->m_avisos = m_avisos;
        m_carpetas.append(c);
    }
    VincularRecursos();
    Reindexar();
    m_totales.clear();
    m_explorador->Vaciar();
}

// Binds the entries of management data to their template resources again
// (their file filter belongs to the selection). A template that cannot be
// had leaves its entries unbound: the load itself does not fail for it.
void CatalogoCopia::VincularRecursos()
{
    if (!m_plantillas)
        return;
    QHash<QString, PlantillaAplicacionPtr> plantillas;
    for (const CarpetaCatalogoPtr &c : std::as_const(m_carpetas)) {
        if (c->m_nombreRecurso.isEmpty() || c->m_recurso)
            continue;
        try {
            auto it = plantillas.find(c->m_nombrePlantilla);
            if (it == plantillas.end())
                it = plantillas.insert(
                    c->m_nombrePlantilla, m_plantillas->Plantilla(c->m_nombrePlantilla, true, QString()));
            if (*it)
                c->m_recurso = (*it)->Recurso(c->m_nombreRecurso);
        } catch (const Error &) {
            c->m_recurso.reset();
        }
    }
}

} // namespace nuvex
