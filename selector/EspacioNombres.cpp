/*
 * Maps lists of name components to places on disk and reads folders into sorted lists of
 * ElementoShell. Enumerar answers the two virtual folders itself and sends the rest through RutaDe
 * to EnumerarDisco; Describir builds the virtual folders, the home folder and the volumes directly
 * and looks other items up in their parent's listing. The pseudo file system test, EsVirtual, is
 * shared by the volume list, the listings and the subfolder check. The mount data behind it is
 * read on first use and kept until Refrescar.
 */
#include "selector/EspacioNombres.h"

#include "plataforma/Rutas.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archpick {

namespace {

// The root already ends in a slash, so "/" and "etc" give "/etc". A doubled slash at the start
// would matter, as EsVirtual answers false for such paths.
QString Unir(const QString &carpeta, const QString &nombre)
{
    return carpeta.endsWith(u'/') ? carpeta + nombre : carpeta + u'/' + nombre;
}

QDateTime Momento(const struct stat &st)
{
    // Nanoseconds are cut to whole milliseconds: 5 s and 1999999 ns give 5001.
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

// A folder described from its own path (the home folder, a volume).
ElementoShell Carpeta(const ItemIdLista &absoluta, const QString &nombre, const QString &ruta)
{
    ElementoShell e;
    e.absoluta = absoluta;
    e.relativa = absoluta.CopiarItem(-1);
    e.nombre = nombre;
    e.nombreAnalisis = ruta;
    e.esCarpeta = true;
    e.sistemaArchivos = true;
    struct stat st;
    // Follows links, so a home folder that is a link shows its target's date. A failure only
    // leaves the date invalid; the folder is still described.
    if (::stat(QFile::encodeName(ruta).constData(), &st) == 0)
        e.modificado = Momento(st);
    return e;
}

ElementoShell Virtual(const ItemIdLista &absoluta, const QString &nombre, const QString &analisis)
{
    ElementoShell e;
    e.absoluta = absoluta;
    e.relativa = absoluta.CopiarItem(-1);
    e.nombre = nombre;
    e.nombreAnalisis = analisis;
    e.esCarpeta = true;
    // Set without looking: the desktop always holds Equipo, and Equipo always holds "/".
    e.tieneSubcarpetas = true;
    return e;
}

// The collation keys are the costly part of a large folder's sort: `avance`
// is called now and then while they are made.
void OrdenarPorNombre(QList<ElementoShell> &elementos, const std::function<void()> &avance = {})
{
    QCollator orden(QLocale(QLocale::Spanish, QLocale::Spain));
    orden.setCaseSensitivity(Qt::CaseInsensitive);
    // Each key travels with the index of its element, so the sort moves small pairs and compares
    // ready-made keys instead of collating the names again at each comparison.
    QList<std::pair<QCollatorSortKey, qsizetype>> claves;
    claves.reserve(elementos.size());
    for (qsizetype i = 0; i < elementos.size(); ++i) {
        claves.append({orden.sortKey(elementos[i].nombre), i});
        if (avance && (i + 1) % 1024 == 0)
            avance();
    }
    // Stable, so names that differ only in letter case keep the order in which they were read.
    std::stable_sort(
        claves.begin(), claves.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QList<ElementoShell> ordenados;
    ordenados.reserve(elementos.size());
    // Each index occurs once in claves, so no element is read after it has been moved from.
    for (const auto &clave : claves)
        ordenados.append(std::move(elementos[clave.second]));
    elementos = std::move(ordenados);
}

} // namespace

EspacioNombres::EspacioNombres()
{
    Refrescar();
}

void EspacioNombres::Refrescar()
{
    // The three values go together: the volume list is filtered through the virtual points, so
    // keeping one without the other would mix two states of the mount table.
    m_personal = QDir::cleanPath(QDir::homePath());
    m_puntosVirtuales.reset();
    m_volumenes.reset();
}

const QStringList &EspacioNombres::PuntosVirtuales()
{
    // The reference returned points into the cache and stops being valid at the next Refrescar.
    if (!m_puntosVirtuales)
        m_puntosVirtuales = plataforma::Rutas::PuntosVirtuales();
    return *m_puntosVirtuales;
}

bool EspacioNombres::EsVirtual(const QString &ruta)
{
    if (ruta.isEmpty() || ruta.startsWith(QLatin1String("//")))
        return false;
    return plataforma::Rutas::EnPuntos(QDir::cleanPath(ruta), PuntosVirtuales());
}

QStringList EspacioNombres::Volumenes()
{
    if (!m_volumenes) {
        QHash<QString, bool> virtuales;
        QStringList orden;
        for (const plataforma::Montaje &montaje : plataforma::Rutas::Montajes()) {
            const QString punto = QDir::cleanPath(montaje.punto);
            // A mount point may appear more than once. Its first entry fixes its place in the list
            // and its last one decides whether it is virtual, since insert overwrites the earlier
            // value.
            if (!virtuales.contains(punto))
                orden.append(punto);
            virtuales.insert(punto, plataforma::Rutas::EsMontajeVirtual(montaje));
        }
        QStringList volumenes = {QStringLiteral("/")};
        for (const QString &punto : std::as_const(orden)) {
            if (punto == QLatin1String("/") || virtuales.value(punto) || EsVirtual(punto))
                continue;
            // Files mounted over files (a container's /etc/hosts) are no volumes.
            struct stat st;
            if (::stat(QFile::encodeName(punto).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            volumenes.append(punto);
        }
        // The root was put in first and stays there; only what follows it is sorted. The list is
        // never empty, so begin() + 1 is valid.
        std::sort(volumenes.begin() + 1, volumenes.end());
        m_volumenes = volumenes;
    }
    return *m_volumenes;
}

QString EspacioNombres::RutaDe(const ItemIdLista &absoluta) const
{
    // The first component picks the base and the rest are appended: Equipo, "/mnt/datos", "fotos"
    // gives "/mnt/datos/fotos", while the personal component followed by "fotos" gives that name
    // under m_personal.
    const QStringList &c = absoluta.Componentes();
    if (c.isEmpty())
        return QString();
    QString base;
    qsizetype desde = 1;
    if (c.first() == ItemIdLista::ComponentePersonal) {
        base = m_personal;
    } else if (c.first() == ItemIdLista::ComponenteEquipo) {
        // Equipo alone has no path. Its child is stored as a whole absolute path, not as a single
        // name, which is why the name checks in the loop start after it.
        if (c.size() < 2 || !c.at(1).startsWith(u'/'))
            return QString();
        base = c.at(1);
        desde = 2;
    } else {
        return QString();
    }
    for (qsizetype i = desde; i < c.size(); ++i) {
        const QString &nombre = c.at(i);
        // A component is one name; anything else names no item.
        if (nombre.isEmpty() || nombre.contains(u'/') || nombre == QLatin1String(".") || nombre == QLatin1String(".."))
            return QString();
        base = Unir(base, nombre);
    }
    return base;
}

std::optional<ElementoShell> EspacioNombres::Describir(const ItemIdLista &absoluta)
{
    if (absoluta.EsNula())
        return std::nullopt;
    // The virtual folders must be answered before RutaDe is asked, because their path is empty and
    // an empty path means here that nothing was found.
    if (absoluta.EsEscritorio())
        return Virtual(absoluta, NombreEscritorio, AnalisisEscritorio);
    const QStringList &c = absoluta.Componentes();
    if (c.size() == 1 && c.first() == ItemIdLista::ComponenteEquipo)
        return Virtual(absoluta, NombreEquipo, AnalisisEquipo);
    const QString ruta = RutaDe(absoluta);
    if (ruta.isEmpty())
        return std::nullopt;
    if (c.size() == 1) {
        ElementoShell e = Carpeta(absoluta, NombrePersonal, ruta);
        e.tieneSubcarpetas = TieneSubcarpetas(ruta);
        return e;
    }
    if (c.size() == 2 && c.first() == ItemIdLista::ComponenteEquipo) {
        ElementoShell e = Carpeta(absoluta, c.at(1), ruta);
        e.tieneSubcarpetas = TieneSubcarpetas(ruta);
        return e;
    }
    // An item of a folder: ask its folder, so that it reads the same as there.
    const auto hermanos = EnumerarDisco(absoluta.Padre(false), RutaDe(absoluta.Padre(false)), true, {});
    if (!hermanos)
        return std::nullopt;
    // This reads and sorts the whole parent folder to find one item, so it is costly in large
    // folders. As files are included in that reading, tieneSubcarpetas stays false in the result,
    // even for a folder that has some.
    for (const ElementoShell &e : *hermanos) {
        if (e.relativa.Ultimo() == absoluta.Ultimo())
            return e;
    }
    return std::nullopt;
}

std::optional<QList<ElementoShell>> EspacioNombres::Enumerar(
    const ItemIdLista &carpeta, bool incluirArchivos, const std::function<void()> &avance)
{
    if (carpeta.EsNula())
        return std::nullopt;
    if (carpeta.EsEscritorio()) {
        QList<ElementoShell> elementos;
        const ItemIdLista personal = ItemIdLista::DeComponente(ItemIdLista::ComponentePersonal);
        // A home folder that is missing is left out, and the desktop then holds only Equipo.
        if (QFileInfo(m_personal).isDir()) {
            ElementoShell e = Carpeta(personal, NombrePersonal, m_personal);
            e.tieneSubcarpetas = TieneSubcarpetas(m_personal);
            elementos.append(e);
        }
        elementos.append(
            Virtual(ItemIdLista::DeComponente(ItemIdLista::ComponenteEquipo), NombreEquipo, AnalisisEquipo));
        return elementos;
    }
    const QStringList &c = carpeta.Componentes();
    if (c.size() == 1 && c.first() == ItemIdLista::ComponenteEquipo) {
        QList<ElementoShell> elementos;
        for (const QString &volumen : Volumenes()) {
            ElementoShell e
                = Carpeta(ItemIdLista::Combinar(carpeta, ItemIdLista::DeComponente(volumen)), volumen, volumen);
            e.tieneSubcarpetas = TieneSubcarpetas(volumen);
            elementos.append(e);
        }
        return elementos;
    }
    const QString ruta = RutaDe(carpeta);
    if (ruta.isEmpty())
        return std::nullopt;
    return EnumerarDisco(carpeta, ruta, incluirArchivos, avance);
}

std::optional<QList<ElementoShell>> EspacioNombres::EnumerarDisco(
    const ItemIdLista &carpeta, const QString &ruta, bool incluirArchivos, const std::function<void()> &avance)
{
    if (ruta.isEmpty() || EsVirtual(ruta))
        return std::nullopt;
    const QByteArray rutaBytes = QFile::encodeName(ruta);
    // O_NOFOLLOW is not used: the folder's own path may pass through a link
    // (a home folder that is one); only its items are never followed.
    const int fd = ::open(rutaBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // On success the stream owns fd, and closedir closes both; on failure fd is still ours and
    // must be closed by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QList<ElementoShell> elementos;
    int leidas = 0;
    while (const dirent *entrada = ::readdir(dir)) {
        if (avance && ++leidas % 1024 == 0)
            avance();
        const QByteArray bruto(entrada->d_name);
        if (bruto == "." || bruto == "..")
            continue;
        const QString nombre = QFile::decodeName(bruto);
        if (QFile::encodeName(nombre) != bruto)
            continue;
        // The type given by readdir spares a stat for entries known not to be folders. DT_UNKNOWN
        // means that the file system does not say, so those go on to fstatat.
        if (!incluirArchivos && entrada->d_type != DT_DIR && entrada->d_type != DT_UNKNOWN)
            continue;
        struct stat st;
        // Describes a link itself, not its target, so a link to a folder never counts as a folder.
        // An entry deleted since readdir returned it fails here and is skipped.
        if (::fstatat(fd, entrada->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool esCarpeta = S_ISDIR(st.st_mode);
        if (!incluirArchivos && !esCarpeta)
            continue;
        const QString completa = Unir(ruta, nombre);
        // Tested by full path, so that "/proc" is missing from the listing of "/" although it is a
        // real folder there.
        if (esCarpeta && EsVirtual(completa))
            continue;
        ElementoShell e;
        e.relativa = ItemIdLista::DeComponente(nombre);
        e.absoluta = ItemIdLista::Combinar(carpeta, e.relativa);
        e.nombre = nombre;
        e.nombreAnalisis = completa;
        e.esCarpeta = esCarpeta;
        e.esEnlace = S_ISLNK(st.st_mode);
        e.esEspecial = !esCarpeta && !e.esEnlace && !S_ISREG(st.st_mode);
        e.sistemaArchivos = true;
        e.tamano = esCarpeta ? 0 : static_cast<qint64>(st.st_size);
        e.modificado = Momento(st);
        elementos.append(std::move(e));
    }
    ::closedir(dir);
    // Opens each folder found once more, a cost paid only for folder-only listings.
    if (!incluirArchivos) {
        for (ElementoShell &e : elementos)
            e.tieneSubcarpetas = TieneSubcarpetas(e.nombreAnalisis);
    }
    OrdenarPorNombre(elementos, avance);
    return elementos;
}

bool EspacioNombres::TieneSubcarpetas(const QString &ruta)
{
    if (EsVirtual(ruta))
        return false;
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // The tests match those of EnumerarDisco, so a folder is marked as having subfolders only if
    // its listing would show one. The search stops at the first hit; a folder that cannot be
    // opened counts as having none.
    bool hay = false;
    while (const dirent *entrada = ::readdir(dir)) {
        if (entrada->d_type != DT_DIR && entrada->d_type != DT_UNKNOWN)
            continue;
        const QByteArray bruto(entrada->d_name);
        if (bruto == "." || bruto == "..")
            continue;
        struct stat st;
        if (::fstatat(fd, entrada->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const QString nombre = QFile::decodeName(bruto);
        if (QFile::encodeName(nombre) != bruto || EsVirtual(Unir(ruta, nombre)))
            continue;
        hay = true;
        break;
    }
    ::closedir(dir);
    return hay;
}

} // namespace archpick
