// Files and folders.
#include "common/Utilidades.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Utilidades {

namespace {

fs::path Ruta(const QString &ruta)
{
    // encodeName gives the bytes Qt itself uses for file names, so the std::filesystem calls and
    // the stat calls below reach the same file.
    return fs::path(QFile::encodeName(ruta).toStdString());
}

// A rename that never replaces an existing target. Answers 0 or the errno.
int RenombrarSinReemplazar(const fs::path &origen, const fs::path &destino)
{
    // The flag makes the existence test and the rename one kernel operation, so a target created
    // meanwhile by another process is not replaced.
    if (::renameat2(AT_FDCWD, origen.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the no-replace flag: test first, then rename.
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link at the target also counts as
    // existing.
    if (fs::exists(fs::symlink_status(destino, ec)))
        return EEXIST;
    if (::rename(origen.c_str(), destino.c_str()) == 0)
        return 0;
    return errno;
}

// Copies one regular file to `destino` through a temporary file beside it,
// keeping its permissions and modification time; an existing target is
// replaced only when `reemplazar`.
std::error_code CopiarArchivo(const fs::path &origen, const fs::path &destino, bool reemplazar)
{
    std::error_code ec;
    fs::path temporal = destino;
    // The temporary name sits in the target's folder so that the final rename stays on one file
    // system; the process number keeps two processes from sharing it.
    temporal += ".salvix-copia-" + std::to_string(::getpid());
    fs::remove(temporal, ec);
    if (!fs::copy_file(origen, temporal, fs::copy_options::overwrite_existing, ec))
        return ec ? ec : std::make_error_code(std::errc::io_error);
    struct stat datos
    {
    };
    // Times are set before the rename, so the target appears under its name with its dates already
    // in place. Failing to set them does not fail the copy.
    if (::stat(origen.c_str(), &datos) == 0) {
        const struct timespec tiempos[2] = {datos.st_atim, datos.st_mtim};
        ::utimensat(AT_FDCWD, temporal.c_str(), tiempos, 0);
    }
    // The data is flushed to disk before the rename, so that a crash does not leave the final name
    // on incomplete content. When the file cannot be opened here, the flush is skipped and the
    // copy goes on.
    const int fd = ::open(temporal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const int r = ::fsync(fd);
        // Saved at once, because close and remove may overwrite errno.
        const int errorFsync = errno;
        ::close(fd);
        if (r != 0) {
            fs::remove(temporal, ec);
            return std::error_code(errorFsync, std::generic_category());
        }
    }
    int r = 0;
    if (reemplazar)
        r = ::rename(temporal.c_str(), destino.c_str()) == 0 ? 0 : errno;
    else
        r = RenombrarSinReemplazar(temporal, destino);
    // On failure just the temporary file is removed; whatever stood at the target stays as it was.
    if (r != 0) {
        fs::remove(temporal, ec);
        return std::error_code(r, std::generic_category());
    }
    return {};
}

// Copies a file, a link (as a link) or a folder tree onto `destino`,
// overwriting files and merging into existing folders.
std::error_code CopiarArbol(const fs::path &origen, const fs::path &destino)
{
    std::error_code ec;
    const fs::file_status estado = fs::symlink_status(origen, ec);
    if (ec)
        return ec;
    // Tested first, and on an unfollowed status: a link to a folder is recreated as a link and not
    // descended into, so links that form a loop cannot make the recursion endless.
    if (fs::is_symlink(estado)) {
        const fs::path objetivo = fs::read_symlink(origen, ec);
        if (ec)
            return ec;
        const fs::file_status previo = fs::symlink_status(destino, ec);
        if (fs::is_directory(previo))
            return std::make_error_code(std::errc::file_exists);
        // create_symlink fails on an existing name, so a previous file or link has to go first. A
        // folder was refused above.
        if (fs::exists(previo))
            fs::remove(destino, ec);
        fs::create_symlink(objetivo, destino, ec);
        return ec;
    }
    if (fs::is_directory(estado)) {
        const fs::file_status previo = fs::symlink_status(destino, ec);
        if (!fs::exists(previo)) {
            // Passing origen as well gives the new folder the attributes of the source folder. An
            // existing folder keeps its own.
            fs::create_directory(destino, origen, ec);
            if (ec)
                return ec;
        } else if (!fs::is_directory(previo)) {
            return std::make_error_code(std::errc::file_exists);
        }
        // The first failing entry ends the walk, and the entries already copied stay in the
        // target.
        for (fs::directory_iterator it(origen, ec), fin; !ec && it != fin; it.increment(ec)) {
            if (const std::error_code e = CopiarArbol(it->path(), destino / it->path().filename()))
                return e;
        }
        return ec;
    }
    if (fs::is_regular_file(estado)) {
        if (fs::is_directory(fs::symlink_status(destino, ec)))
            return std::make_error_code(std::errc::is_a_directory);
        return CopiarArchivo(origen, destino, true);
    }
    // Devices, pipes and sockets are no content to carry over.
    return std::make_error_code(std::errc::operation_not_supported);
}

bool Contiene(const fs::path &carpeta, const fs::path &ruta)
{
    // Compares whole components, not characters: "/a/b" contains "/a/b/c" and also itself, but not
    // "/a/bc". Both callers pass resolved paths, since links and ".." are not interpreted here.
    auto a = carpeta.begin();
    auto b = ruta.begin();
    for (; a != carpeta.end(); ++a, ++b) {
        if (a->empty())
            continue; // trailing separator
        if (b == ruta.end() || *a != *b)
            return false;
    }
    return true;
}

} // namespace

bool PuedeAbrirArchivo(const QString &ruta)
{
    // A folder opens for reading on this system too; only a file counts.
    if (!EsArchivo(ruta))
        return false;
    QFile archivo(ruta);
    const bool abierto = archivo.open(QIODevice::ReadOnly);
    archivo.close();
    return abierto;
}

bool EsArchivo(const QString &ruta)
{
    if (ruta.isEmpty())
        return false;
    struct stat datos
    {
    };
    if (::stat(QFile::encodeName(ruta).constData(), &datos) != 0)
        return false;
    // Whatever is not a folder counts, devices and pipes included. stat follows links, so a
    // dangling link has already answered false.
    return !S_ISDIR(datos.st_mode);
}

bool ExisteArchivo(const QString &ruta)
{
    return EsArchivo(ruta);
}

bool ExisteCarpeta(const QString &ruta)
{
    if (ruta.isEmpty())
        return false;
    struct stat datos
    {
    };
    if (::stat(QFile::encodeName(ruta).constData(), &datos) != 0)
        return false;
    return S_ISDIR(datos.st_mode);
}

bool MoverArchivo(const QString &origen, const QString &destino)
{
    if (origen.isEmpty() || destino.isEmpty())
        return false;
    const fs::path de = Ruta(origen);
    const fs::path a = Ruta(destino);
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link can still be moved.
    const fs::file_status estado = fs::symlink_status(de, ec);
    if (ec || !fs::exists(estado) || fs::is_directory(estado))
        return false;
    const int r = RenombrarSinReemplazar(de, a);
    if (r == 0)
        return true;
    // EXDEV means that the two paths lie on different file systems, the one case worth a copy. An
    // existing target (EEXIST) ends here, and so does a link, which is moved only within one file
    // system.
    if (r != EXDEV || !fs::is_regular_file(estado))
        return false;
    // Another file system: the copy must be complete before the source goes.
    if (CopiarArchivo(de, a, false))
        return false;
    if (!fs::remove(de, ec)) {
        // The source could not be removed, so the copy is withdrawn rather than leaving the file
        // in both places.
        fs::remove(a, ec);
        return false;
    }
    return true;
}

bool BorrarArchivo(const QString &ruta, bool forzar)
{
    if (ruta.isEmpty())
        return false;
    const QByteArray nombre = QFile::encodeName(ruta);
    struct stat datos
    {
    };
    if (::lstat(nombre.constData(), &datos) != 0 || S_ISDIR(datos.st_mode))
        return false;
    // A file without the owner's write permission is a read-only file.
    if (!forzar && !S_ISLNK(datos.st_mode) && (datos.st_mode & S_IWUSR) == 0)
        return false;
    // unlink depends on the permissions of the folder, not of the file, so without the test above
    // a read-only file would be deleted too.
    return ::unlink(nombre.constData()) == 0;
}

double TamanoArchivo(const QString &ruta)
{
    struct stat datos
    {
    };
    if (ruta.isEmpty() || ::stat(QFile::encodeName(ruta).constData(), &datos) != 0 || S_ISDIR(datos.st_mode))
        throw ErrorEjecucion(ErrorEjecucion::ArchivoNoEncontrado, QStringLiteral("No se encontró el archivo"));
    // A double holds whole numbers exactly up to 2^53, far above usual file sizes.
    return static_cast<double>(datos.st_size);
}

std::optional<ErrorEjecucion> MoverContenido(const QString &origen, const QString &destino)
{
    std::error_code ec;
    const fs::path de = Ruta(origen);
    const fs::path a = Ruta(destino);
    if (std::error_code sonda; origen.isEmpty() || !fs::is_directory(de, sonda))
        return ErrorEjecucion(ErrorEjecucion::RutaNoEncontrada, QStringLiteral("No se encontró la ruta de acceso"));
    if (destino.isEmpty())
        return ErrorEjecucion(ErrorEjecucion::RutaNoEncontrada, QStringLiteral("No se encontró la ruta de acceso"));
    // The target must exist before canonical is called below, which fails on a missing path.
    fs::create_directories(a, ec);
    if (std::error_code sonda; ec || !fs::is_directory(a, sonda))
        return ErrorEjecucion::DeSistema(ec ? ec : std::make_error_code(std::errc::not_a_directory));
    // Links and ".." are resolved so that a target reaching the source by another route is still
    // recognised. The source itself as target is refused too.
    const fs::path deReal = fs::canonical(de, ec);
    const fs::path aReal = ec ? fs::path() : fs::canonical(a, ec);
    if (ec)
        return ErrorEjecucion::DeSistema(ec);
    if (Contiene(deReal, aReal))
        return ErrorEjecucion(ErrorEjecucion::PermisoDenegado,
            QStringLiteral("La carpeta de destino está dentro de la carpeta de origen"));

    // The entries are listed first: the folder changes while they move.
    std::vector<fs::path> entradas;
    for (fs::directory_iterator it(de, ec), fin; !ec && it != fin; it.increment(ec))
        entradas.push_back(it->path());
    if (ec)
        return ErrorEjecucion::DeSistema(ec);

    // Entries that move by a rename go at once: nothing can be lost that way.
    // The others are copied; their sources go only when every copy succeeded.
    std::vector<fs::path> copiados;
    std::optional<ErrorEjecucion> fallo;
    for (const fs::path &fuente : entradas) {
        const fs::path objetivo = a / fuente.filename();
        const int r = RenombrarSinReemplazar(fuente, objetivo);
        if (r == 0)
            continue;
        // EXDEV is another file system; EEXIST and ENOTEMPTY mean the name is taken, and
        // CopiarArbol then merges or overwrites. Other errors stop the move, and entries already
        // renamed stay in the target.
        if (r != EXDEV && r != EEXIST && r != ENOTEMPTY) {
            fallo = ErrorEjecucion::DeSistema(std::error_code(r, std::generic_category()));
            break;
        }
        if (const std::error_code e = CopiarArbol(fuente, objetivo)) {
            fallo = ErrorEjecucion::DeSistema(e);
            break;
        }
        copiados.push_back(fuente);
    }
    if (fallo)
        return fallo;
    for (const fs::path &fuente : copiados) {
        // A link among the sources is removed as a link, without touching what it points at. A
        // failure here leaves the remaining sources in place, although their copies are complete.
        fs::remove_all(fuente, ec);
        if (ec)
            return ErrorEjecucion::DeSistema(ec);
    }
    return std::nullopt;
}

bool CopiarCarpetaSilenciosa(const QString &origen, const QString &destino, int &resultado)
{
    resultado = 0;
    std::error_code ec;
    if (origen.isEmpty() || destino.isEmpty()) {
        resultado = ENOENT;
        return false;
    }
    const fs::path de = Ruta(origen);
    fs::path a = Ruta(destino);
    if (std::error_code sonda; !fs::exists(fs::symlink_status(de, sonda))) {
        resultado = ENOENT;
        return false;
    }
    std::error_code sonda;
    // An existing folder receives the source under its own name. "/srv/datos/" has an empty last
    // component, so the name comes from its parent path: into "/dst" it becomes "/dst/datos".
    if (fs::is_directory(a, sonda))
        a /= de.filename().empty() ? de.parent_path().filename() : de.filename();
    // Onto itself, or a folder into itself: a copy that could never end well.
    const fs::path deReal = fs::weakly_canonical(de, ec);
    // The weak form accepts a path whose last components do not exist yet, as is usual for a new
    // target.
    const fs::path aReal = ec ? fs::path() : fs::weakly_canonical(a, ec);
    if (ec) {
        resultado = ec.value();
        return false;
    }
    // Copying "/srv/a" into the existing folder "/srv" yields "/srv/a" again and is refused with
    // EINVAL. A target inside the source would have the walk meet its own output.
    if (Contiene(deReal, aReal)) {
        resultado = EINVAL;
        return false;
    }
    // Only the parents are made here; CopiarArbol creates the last component, as a file, link or
    // folder according to the source.
    if (a.has_parent_path())
        fs::create_directories(a.parent_path(), ec);
    if (ec) {
        resultado = ec.value();
        return false;
    }
    // A failure part way leaves what was already copied; resultado carries the number of the first
    // error.
    if (const std::error_code e = CopiarArbol(de, a)) {
        resultado = e.value();
        return false;
    }
    return true;
}

} // namespace Utilidades
