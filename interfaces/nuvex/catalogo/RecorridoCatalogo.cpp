#include "nuvex/catalogo/RecorridoCatalogo.h"

#include "nuvex/catalogo/RutaCatalogo.h"
#include "nuvex/catalogo/SeleccionCatalogo.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <limits>

namespace nuvex {

namespace {

// Folders read by the counters between two calls of the caller's hook.
constexpr int kLecturasEntreAvisos = 32;

qint32 Acotar(qint64 valor)
{
    return static_cast<qint32>(std::min<qint64>(valor, std::numeric_limits<qint32>::max()));
}

} // namespace

RecorridoCatalogo::RecorridoCatalogo(SeleccionCatalogo &seleccion)
    : m_seleccion(seleccion)
    , m_explorador(std::make_unique<ExploradorCarpetas>(true))
{
    m_seleccion.setAlCambiar([this](const QString &clave) { Olvidar(clave); });
}

RecorridoCatalogo::~RecorridoCatalogo()
{
    m_seleccion.setAlCambiar({});
}

// Forgets the counts that a change at `clave` can touch: those of the root
// entries at, above and below it; a change of a plain path also touches the
// roots of application data, which leave out what plain entries take.
void RecorridoCatalogo::Olvidar(const QString &clave) const
{
    if (clave.isEmpty()) {
        m_totales.clear();
        return;
    }
    const bool ed = RutaCatalogo::EsED(clave);
    for (auto it = m_totales.begin(); it != m_totales.end();) {
        const QString &raiz = it.key();
        const bool afectada = raiz == clave || RutaCatalogo::EstaDebajo(clave, raiz)
            || RutaCatalogo::EstaDebajo(raiz, clave) || (!ed && RutaCatalogo::EsED(raiz));
        it = afectada ? m_totales.erase(it) : std::next(it);
    }
}

void RecorridoCatalogo::Vaciar()
{
    m_totales.clear();
    m_explorador->Vaciar();
}

bool RecorridoCatalogo::CaminarRaiz(
    const CarpetaCatalogoPtr &raiz, ExploradorCarpetas &explorador, const Visitante &visitar, Totales *totales) const
{
    const QString clave = RutaCatalogo::Normalizar(raiz->m_src);
    Dentro dentro;
    return Caminar(clave, SeleccionCatalogo::EsDinamica(*raiz) ? int(raiz->m_profundidad) : -1, raiz, explorador,
        visitar, totales, &dentro);
}

// Takes what the selection holds of folder `clave`: with `entrada` a plain
// entry, its named files; else every file (less those `entrada` excludes) and
// the sub-folders, `profundidad` levels down (255 all). Below an
// application's data path, what the plain selection takes as well is left
// out, so that nothing counts twice.
bool RecorridoCatalogo::Caminar(const QString &clave, int profundidad, const CarpetaCatalogoPtr &entrada,
    ExploradorCarpetas &explorador, const Visitante &visitar, Totales *totales, Dentro *dentro) const
{
    using Clase = ExploradorCarpetas::Clase;
    const QString disco = RutaCatalogo::RutaDisco(clave);
    const bool ed = RutaCatalogo::EsED(clave);
    // What goes before a name of this folder, worked out once for all its files.
    const QString prefijoClave = RutaCatalogo::Unir(clave, QString());
    const QString prefijoDisco = RutaCatalogo::Unir(disco, QString());
    // One file of the folder: counted when regular, visited when the walk takes it.
    auto tomar = [&](const ExploradorCarpetas::Archivo &archivo, const QString &rutaDisco) {
        if (archivo.clase == Clase::Regular) {
            ++totales->archivos;
            totales->tamano += double(archivo.tamano);
        } else if (!visitar.especiales) {
            return true;
        }
        // A catalogue path without the ED:// prefix is its disk path: one
        // text serves both.
        return !visitar.archivo
            || visitar.archivo(
                {ed ? prefijoClave + archivo.nombre : rutaDisco, rutaDisco, archivo.tamano, archivo.clase, &archivo});
    };
    auto omitir = [&](const QString &rutaDisco, const QString &motivo, bool grave) {
        if (visitar.omitir)
            visitar.omitir({rutaDisco, motivo, grave});
    };
    if (entrada && !SeleccionCatalogo::EsDinamica(*entrada)) {
        bool alguno = false;
        for (const QString &nombre : std::as_const(entrada->m_nombres)) {
            if (RutaCatalogo::TieneMarcaBaseDatos(nombre))
                continue;
            const QString rutaDisco = RutaCatalogo::Unir(disco, nombre);
            ExploradorCarpetas::Archivo archivo;
            std::optional<ExploradorCarpetas::Omitido> omitido;
            const bool hay = ExploradorCarpetas::Examinar(rutaDisco, &archivo, &omitido);
            if (omitido && !(ed && m_seleccion.ArchivoIncluido(rutaDisco)))
                omitir(rutaDisco, omitido->motivo, omitido->grave);
            if (!hay || (ed && m_seleccion.ArchivoIncluido(rutaDisco)))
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
    if (!listado.existe) {
        // A folder its parent listed and gone since: said, not taken for an
        // empty one (a missing root is the caller's to tell).
        if (listado.error == 0 && !listado.esVirtual && !dentro->isEmpty())
            omitir(disco, QStringLiteral("la carpeta ya no existe"), false);
        return true;
    }
    // A folder mounted inside itself is walked once, where the walk met it
    // first: walking it again would never end.
    const std::pair<quint64, quint64> propia {listado.dispositivo, listado.inodo};
    if (propia.second != 0 && dentro->contains(propia)) {
        omitir(disco, QStringLiteral("la carpeta está dentro de sí misma; no se recorre otra vez"), false);
        return true;
    }
    if (!ed || !m_seleccion.EsEntrada(disco))
        ++totales->carpetas;
    // A backup records the folders it reads, so empty ones come back too.
    if (visitar.especiales && !ed && listado.error == 0 && visitar.archivo
        && !visitar.archivo({clave, disco, 0, Clase::Carpeta}))
        return false;
    for (const QList<ExploradorCarpetas::Archivo> *lista : {&listado.archivos, &listado.especiales}) {
        for (const ExploradorCarpetas::Archivo &archivo : *lista) {
            if (entrada && !entrada->IncluyeArchivo(archivo.nombre))
                continue;
            const QString rutaDisco = prefijoDisco + archivo.nombre;
            if (ed && m_seleccion.ArchivoIncluido(rutaDisco))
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
    // The sub-folders walked, with their entries; those whose folder is
    // read (not an excluded one, nor a plain entry's named files) are
    // announced, so that they may be read ahead.
    QList<QPair<QString, CarpetaCatalogoPtr>> hijas;
    QStringList leidas;
    for (const QString &sub : listado.subcarpetas) {
        const QString hija = prefijoClave + sub;
        CarpetaCatalogoPtr e = m_seleccion.EntradaIndexada(hija);
        if (e && e->m_excluida)
            continue;
        if (explorador.Anticipa() && (!e || SeleccionCatalogo::EsDinamica(*e)))
            leidas << RutaCatalogo::RutaDisco(hija);
        hijas.append({hija, std::move(e)});
    }
    explorador.Anticipar(leidas);
    dentro->append(propia);
    const auto fuera = qScopeGuard([dentro] { dentro->removeLast(); });
    for (const auto &[hija, e] : std::as_const(hijas)) {
        bool sigue = true;
        if (!e)
            sigue = Caminar(hija, bajo, nullptr, explorador, visitar, totales, dentro);
        else if (!SeleccionCatalogo::EsDinamica(*e))
            sigue = Caminar(hija, -1, e, explorador, visitar, totales, dentro);
        else
            sigue = Caminar(hija, std::max(int(e->m_profundidad), bajo), e, explorador, visitar, totales, dentro);
        if (!sigue)
            return false;
    }
    return true;
}

RecorridoCatalogo::Totales RecorridoCatalogo::TotalesVivos() const
{
    Totales suma;
    for (const CarpetaCatalogoPtr &raiz : m_seleccion.Raices()) {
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

RecorridoCatalogo::Totales RecorridoCatalogo::TotalesContenido() const
{
    Totales t;
    for (const CarpetaCatalogoPtr &c : m_seleccion.Carpetas()) {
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

double RecorridoCatalogo::TamanoTotal() const
{
    return m_seleccion.EsContenidoCopia() ? TotalesContenido().tamano : TotalesVivos().tamano;
}

qint32 RecorridoCatalogo::NumCarpetas() const
{
    return Acotar(m_seleccion.EsContenidoCopia() ? TotalesContenido().carpetas : TotalesVivos().carpetas);
}

qint32 RecorridoCatalogo::NumArchivos() const
{
    if (!m_seleccion.EsContenidoCopia())
        return Acotar(TotalesVivos().archivos);
    qint64 registrados = 0;
    for (const CarpetaCatalogoPtr &c : m_seleccion.Carpetas())
        registrados += c->m_archivos.size();
    return Acotar(registrados);
}

qint32 RecorridoCatalogo::NumSeleccionados() const
{
    return m_seleccion.EsContenidoCopia() ? Acotar(TotalesContenido().archivos) : 0;
}

bool RecorridoCatalogo::RecorrerArchivos(const std::function<bool(const ArchivoSeleccionado &)> &visitante) const
{
    if (m_seleccion.EsContenidoCopia()) {
        for (const ArchivoCatalogoPtr &archivo : m_seleccion.ArchivosMarcados()) {
            if (!visitante({archivo->Ruta(), RutaCatalogo::RutaDisco(archivo->Ruta()), archivo->TamanoBytes()}))
                return false;
        }
        return true;
    }
    return Recorrer(Visitante {visitante, {}, false});
}

bool RecorridoCatalogo::RecorrerSeleccion(
    const std::function<bool(const ArchivoSeleccionado &)> &visitante, const AlOmitir &alOmitir) const
{
    if (m_seleccion.EsContenidoCopia())
        return RecorrerArchivos(visitante);
    return Recorrer(Visitante {visitante, alOmitir, true});
}

bool RecorridoCatalogo::Recorrer(const Visitante &visitante) const
{
    ExploradorCarpetas fresco(false, true);
    Totales t;
    for (const CarpetaCatalogoPtr &raiz : m_seleccion.Raices()) {
        if (!CaminarRaiz(raiz, fresco, visitante, &t))
            return false;
    }
    return true;
}

} // namespace nuvex
