#include "nuvex/motor/DatosArchivo.h"

#include "nuvex/base/NombreDisco.h"

#include <cerrno>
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
    datos->tamano = qint64(stx.stx_size);
    datos->instanteNs = qint64(stx.stx_mtime.tv_sec) * 1000000000 + stx.stx_mtime.tv_nsec;
    datos->creacionNs = (stx.stx_mask & STATX_BTIME) ? qint64(stx.stx_btime.tv_sec) * 1000000000 + stx.stx_btime.tv_nsec
                                                     : datos->instanteNs;
    datos->cambioNs = qint64(stx.stx_ctime.tv_sec) * 1000000000 + stx.stx_ctime.tv_nsec;
    datos->inodo = quint64(stx.stx_ino);
    datos->regular = S_ISREG(stx.stx_mode);
    datos->enlace = S_ISLNK(stx.stx_mode);
    datos->fifo = S_ISFIFO(stx.stx_mode);
    datos->modo = stx.stx_mode & (datos->regular ? 07777 : (S_IFMT | 07777));
    return true;
}

} // namespace nuvex
