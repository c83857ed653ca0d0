/*
 * Opens a path without following a link at its end, asks the descriptor what it is and hands it
 * over only for a regular file. Other outcomes come back as a state and a text, not as an
 * exception, with the descriptor already closed.
 */
#include "nuvex/datos/AperturaLectura.h"

#include "nuvex/base/NombreDisco.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuvex {

namespace {

QString Clase(mode_t modo)
{
    if (S_ISLNK(modo))
        return QStringLiteral("un enlace simbólico");
    if (S_ISFIFO(modo))
        return QStringLiteral("una FIFO");
    if (S_ISSOCK(modo))
        return QStringLiteral("un socket");
    if (S_ISDIR(modo))
        return QStringLiteral("una carpeta");
    return QStringLiteral("un dispositivo");
}

QString NoRegular(mode_t modo)
{
    return QStringLiteral("ya no es un archivo normal sino %1; no se copia").arg(Clase(modo));
}

} // namespace

AperturaLectura::Resultado AperturaLectura::Abrir(const QString &ruta)
{
    Resultado r;
    const QByteArray nombre = NombreDisco::Bytes(ruta);
    const int fd = ::open(nombre.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, because the lstat below may overwrite errno before the text is built.
        const int error = errno;
        struct stat st
        {
        };
        // ELOOP also comes from a loop of links in the folders above, so lstat confirms that the
        // last name itself is a link.
        if (error == ELOOP && ::lstat(nombre.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            r.estado = Estado::NoRegular;
            r.motivo = NoRegular(st.st_mode);
        } else {
            r.motivo = QStringLiteral("no se puede abrir: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
        }
        return r;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        // Built before close, which may change errno.
        r.motivo = QStringLiteral("no se puede consultar: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.estado = Estado::NoRegular;
        r.motivo = NoRegular(st.st_mode);
        ::close(fd);
        return r;
    }
    // A regular file never blocks; the flag only guarded the open.
    const int banderas = ::fcntl(fd, F_GETFL);
    if (banderas >= 0)
        ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK);
    r.estado = Estado::Abierto;
    r.fd = fd;
    r.tamano = qint64(st.st_size);
    return r;
}

} // namespace nuvex
