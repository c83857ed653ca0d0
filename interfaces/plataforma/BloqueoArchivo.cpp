#include "plataforma/BloqueoArchivo.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plataforma {

BloqueoArchivo::BloqueoArchivo(const QString &rutaBloqueo)
{
    const QByteArray ruta = QFile::encodeName(rutaBloqueo);
    // Never through a link: one planted at the side file (dangling or not)
    // would make a process with more rights create or open its target.
    m_fd = ::open(ruta.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno == EACCES) {
        // A side file created by another account (the service, say) may not be
        // writable for us; flock works on a descriptor opened for reading too.
        m_fd = ::open(ruta.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (m_fd < 0) {
        m_error
            = QStringLiteral("no se puede abrir %1: %2").arg(rutaBloqueo, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    int r;
    do {
        r = ::flock(m_fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        m_error = QStringLiteral("no se puede bloquear %1: %2")
                      .arg(rutaBloqueo, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_fd);
        m_fd = -1;
    }
}

BloqueoArchivo::~BloqueoArchivo()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor releases the lock
}

} // namespace plataforma
