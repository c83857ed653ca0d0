/*
 * Lists what a folder holds, sorted into files, links and FIFOs, sub-folders and entries left out.
 * Leer answers from the cache, else from what LecturaAnticipada has read ahead, else from
 * LeerDisco, and tests for a pseudo file system before it opens a folder. LeerDisco asks the
 * system about each entry and Clasificar puts it in its list; Examinar uses the same two steps for
 * a single path. LeerDisco touches no member, which lets the read-ahead function call it without
 * sharing the explorer's state.
 */
#include "nuvex/catalogo/ExploradorCarpetas.h"

#include "nuvex/base/NombreDisco.h"
#include "nuvex/catalogo/LecturaAnticipada.h"

#include "plataforma/Rutas.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuvex {

namespace {
// Threads that read ahead of a walk, and the folders they may hold read.
constexpr int kHilosAnticipados = 3;
constexpr int kVentanaAnticipada = 16;
} // namespace

namespace {
ExploradorCarpetas::Listado Virtual()
{
    // `existe` stays false and `error` 0, so only `esVirtual` tells this listing from that of a
    // missing folder.
    ExploradorCarpetas::Listado listado;
    listado.esVirtual = true;
    return listado;
}
} // namespace

ExploradorCarpetas::ExploradorCarpetas(bool conCache, bool anticipar)
    : m_conCache(conCache)
{
    if (anticipar && !conCache) {
        const QStringList virtuales = plataforma::Rutas::PuntosVirtuales();
        m_puntosVirtuales = virtuales;
        // The function captures its own copy of the mount points and calls only static or free
        // functions, so it uses neither m_puntosVirtuales nor m_cache from another thread.
        m_anticipada = std::make_unique<LecturaAnticipada>(
            [virtuales](const QString &carpeta) {
                return plataforma::Rutas::EnPuntos(QDir::cleanPath(carpeta), virtuales) ? Virtual()
                                                                                        : LeerDisco(carpeta);
            },
            kHilosAnticipados, kVentanaAnticipada);
    }
}

ExploradorCarpetas::~ExploradorCarpetas() = default;

void ExploradorCarpetas::Anticipar(const QStringList &carpetas)
{
    if (m_anticipada)
        m_anticipada->Anticipar(carpetas);
}

const ExploradorCarpetas::Listado &ExploradorCarpetas::Leer(const QString &carpeta)
{
    if (m_conCache) {
        const auto it = m_cache.constFind(carpeta);
        if (it != m_cache.constEnd())
            return *it;
    }
    if (m_anticipada) {
        // An empty answer from Tomar is no failure: the folder is then read below, on this thread.
        if (std::optional<Listado> leida = m_anticipada->Tomar(carpeta)) {
            m_ultimo = std::move(*leida);
            return m_ultimo;
        }
    }
    Listado listado = EsVirtual(carpeta) ? Virtual() : LeerDisco(carpeta);
    if (m_conCache)
        return *m_cache.insert(carpeta, std::move(listado));
    // The listing moves into a member because the caller gets a reference; the next call
    // overwrites it.
    m_ultimo = std::move(listado);
    return m_ultimo;
}

void ExploradorCarpetas::Vaciar()
{
    // The mount points go with the cache, so the next EsVirtual asks the platform for them again.
    m_cache.clear();
    m_puntosVirtuales.reset();
}

bool ExploradorCarpetas::EsVirtual(const QString &carpeta)
{
    if (!m_puntosVirtuales)
        m_puntosVirtuales = plataforma::Rutas::PuntosVirtuales();
    // The path is cleaned first, so that "/home/../proc/" is compared as "/proc".
    return plataforma::Rutas::EnPuntos(QDir::cleanPath(carpeta), *m_puntosVirtuales);
}

namespace {

QString Sistema(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

qint64 Nanosegundos(const struct statx_timestamp &t)
{
    // 1 s and 500000000 ns give 1500000000. A qint64 of nanoseconds reaches about 292 years either
    // side of 1970.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Sorts one entry by what the file system says of it.
void Clasificar(const QString &nombre, const struct statx &st, ExploradorCarpetas::Listado *listado)
{
    using Clase = ExploradorCarpetas::Clase;
    ExploradorCarpetas::Archivo archivo;
    archivo.nombre = nombre;
    archivo.tamano = qint64(st.stx_size);
    archivo.modo = st.stx_mode;
    archivo.instanteNs = Nanosegundos(st.stx_mtime);
    // statx succeeds even where the file system keeps no creation moment; only the mask tells
    // whether stx_btime was filled in.
    archivo.creacionNs = (st.stx_mask & STATX_BTIME) ? Nanosegundos(st.stx_btime) : archivo.instanteNs;
    archivo.cambioNs = Nanosegundos(st.stx_ctime);
    archivo.inodo = quint64(st.stx_ino);
    if (S_ISREG(st.stx_mode)) {
        listado->archivos.append(std::move(archivo));
    } else if (S_ISDIR(st.stx_mode)) {
        // Only the name of a folder is kept; the other data gathered above is dropped.
        listado->subcarpetas.append(nombre);
    } else if (S_ISLNK(st.stx_mode)) {
        archivo.clase = Clase::Enlace;
        listado->especiales.append(std::move(archivo));
    } else if (S_ISFIFO(st.stx_mode)) {
        archivo.clase = Clase::Fifo;
        archivo.tamano = 0;
        listado->especiales.append(std::move(archivo));
    } else if (S_ISSOCK(st.stx_mode)) {
        listado->omitidos.append({nombre, QStringLiteral("es un socket; no se copia"), false});
    } else {
        listado->omitidos.append({nombre, QStringLiteral("es un dispositivo; no se copia"), false});
    }
}

// Of `nombre` under the folder `fd` (AT_FDCWD: `nombre` is a path), links not followed.
int Consultar(int fd, const char *nombre, struct statx *st)
{
    // Answers 0, or -1 with the reason in errno, which callers must read before another system
    // call changes it.
    return ::statx(fd, nombre, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, st);
}

} // namespace

ExploradorCarpetas::Listado ExploradorCarpetas::LeerDisco(const QString &carpeta)
{
    Listado listado;
    const QByteArray ruta = NombreDisco::Bytes(carpeta);
    DIR *dir = ::opendir(ruta.constData());
    if (!dir) {
        // A missing folder is no error: `existe` false with `error` 0 says so, while a folder
        // without read permission gives EACCES here.
        listado.error = errno == ENOENT ? 0 : errno;
        return listado;
    }
    listado.existe = true;
    // Entries are examined relative to this descriptor, so they are those of the folder opened
    // even if its path is renamed meanwhile. It belongs to `dir`, and closedir closes it.
    const int fd = ::dirfd(dir);
    struct stat propia;
    if (::fstat(fd, &propia) == 0) {
        listado.dispositivo = quint64(propia.st_dev);
        listado.inodo = quint64(propia.st_ino);
    }
    for (;;) {
        // readdir answers null both at the end and on a failure; only an errno cleared beforehand
        // tells them apart. After a failure the entries read so far stay in the listing beside the
        // error.
        errno = 0;
        const dirent *e = ::readdir(dir);
        if (!e) {
            if (errno != 0)
                listado.error = errno;
            break;
        }
        // A copy, since the next readdir may overwrite the entry.
        const QByteArray bruto(e->d_name);
        if (bruto == "." || bruto == "..")
            continue;
        const QString nombre = NombreDisco::Texto(bruto);
        // A name whose text would not name it again, or would name this
        // folder or its parent, is never taken for what its text names.
        if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..")
            || nombre.contains(QLatin1Char('/')) || NombreDisco::Bytes(nombre) != bruto) {
            listado.omitidos.append(
                {BytesLegibles(bruto), QStringLiteral("el nombre no se puede leer sin pérdida; no se copia"), true});
            continue;
        }
        struct statx st;
        if (Consultar(fd, e->d_name, &st) != 0) {
            // ENOENT means the entry was deleted after readdir named it, so there is nothing to
            // report.
            if (errno != ENOENT)
                listado.omitidos.append(
                    {nombre, QStringLiteral("no se puede consultar: %1").arg(Sistema(errno)), true});
            continue;
        }
        Clasificar(nombre, st, &listado);
    }
    ::closedir(dir);
    return listado;
}

bool ExploradorCarpetas::Examinar(const QString &ruta, Archivo *archivo, std::optional<Omitido> *omitido)
{
    // Cleared first, so that a reason from an earlier call does not survive into this one.
    omitido->reset();
    struct statx st;
    if (Consultar(AT_FDCWD, NombreDisco::Bytes(ruta).constData(), &st) != 0) {
        if (errno != ENOENT)
            *omitido = Omitido {ruta, QStringLiteral("no se puede consultar: %1").arg(Sistema(errno)), true};
        return false;
    }
    // A listing of one entry lets Clasificar judge the path as it judges a folder's entries. The
    // whole path goes in as the name, so `archivo->nombre` is `ruta`; `archivo` is written only
    // when the answer is true.
    Listado uno;
    Clasificar(ruta, st, &uno);
    if (!uno.omitidos.isEmpty())
        *omitido = uno.omitidos.first();
    if (!uno.archivos.isEmpty())
        *archivo = uno.archivos.first();
    else if (!uno.especiales.isEmpty())
        *archivo = uno.especiales.first();
    else
        return false;
    return true;
}

QString ExploradorCarpetas::BytesLegibles(const QByteArray &bytes)
{
    QString texto;
    // The byte goes through uchar because char may be signed: 0xF1 would otherwise widen to
    // FFFFFFF1. Padding makes 0x0A "\x0A" rather than "\xA".
    for (const char b : bytes)
        texto
            += QLatin1String("\\x") + QString::number(uint(uchar(b)), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    return texto;
}

qint64 ExploradorCarpetas::TamanoArchivo(const QString &ruta)
{
    struct stat st;
    // lstat describes a link itself, so a link fails the S_ISREG test and gives -1, as a folder or
    // a failed call does; 0 is an empty file.
    if (::lstat(NombreDisco::Bytes(ruta).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<qint64>(st.st_size);
}

} // namespace nuvex
