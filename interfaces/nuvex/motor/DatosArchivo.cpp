/*
 * Reads a file's metadata with statx and reduces it to the fields a backup compares and stores.
 * Consultar passes the kernel's values to Desde, so a caller that already holds them gets the same
 * result from Desde without another system call.
 */
#include "nuvex/motor/DatosArchivo.h"

#include "nuvex/base/NombreDisco.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>

namespace nuvex {

bool DatosArchivo::Consultar(const QString &ruta, DatosArchivo *datos, int *error)
{
    struct statx stx
    {
    };
    if (::statx(
            AT_FDCWD, NombreDisco::Bytes(ruta).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx)
        != 0) {
        *error = errno;
        return false;
    }
    // Before 1970 the seconds are negative and the nanoseconds still positive: -1 s and 500000000
    // ns give -500000000. Where the file system reports no birth time, the modification moment
    // stands in for it.
    const auto ns = [](const struct statx_timestamp &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    *datos = Desde(stx.stx_mode, qint64(stx.stx_size), ns(stx.stx_mtime),
        (stx.stx_mask & STATX_BTIME) ? ns(stx.stx_btime) : ns(stx.stx_mtime), ns(stx.stx_ctime), quint64(stx.stx_ino));
    return true;
}

QString DatosArchivo::Huella() const
{
    // Made for every file an unchanged backup compares: written straight
    // into one buffer rather than joined from three strings.
    char texto[48];
    // A signed 64-bit number takes at most 20 characters, so with the colon and 20 digits of inode
    // the text needs 41 of the 48. to_chars adds no terminator, hence the explicit length at the
    // end.
    char *fin = std::to_chars(texto, texto + 20, cambioNs).ptr;
    *fin++ = ':';
    fin = std::to_chars(fin, texto + sizeof texto, inodo).ptr;
    return QString::fromLatin1(texto, fin - texto);
}

DatosArchivo DatosArchivo::Desde(
    unsigned modo, qint64 tamano, qint64 instanteNs, qint64 creacionNs, qint64 cambioNs, quint64 inodo)
{
    DatosArchivo datos;
    datos.tamano = tamano;
    datos.instanteNs = instanteNs;
    datos.creacionNs = creacionNs;
    datos.cambioNs = cambioNs;
    datos.inodo = inodo;
    datos.regular = S_ISREG(modo);
    datos.enlace = S_ISLNK(modo);
    datos.fifo = S_ISFIFO(modo);
    // A regular file of mode 0100644 keeps 0644, while a link of mode 0120777 keeps the whole
    // value.
    datos.modo = modo & (datos.regular ? 07777 : (S_IFMT | 07777));
    return datos;
}

bool DatosArchivo::Desaparecido(const QString &ruta)
{
    struct stat st
    {
    };
    // Only ENOENT counts as gone; a refused lookup, for example, answers false.
    return ::lstat(NombreDisco::Bytes(ruta).constData(), &st) != 0 && errno == ENOENT;
}

} // namespace nuvex
