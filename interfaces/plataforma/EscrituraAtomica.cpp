#include "plataforma/EscrituraAtomica.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

QString TextoErrno(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

bool Fallo(QString *error, const QString &texto)
{
    if (error)
        *error = texto;
    return false;
}

bool EscribirTodo(int fd, const QByteArray &datos)
{
    const char *p = datos.constData();
    qsizetype resta = datos.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(resta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        resta -= n;
    }
    return true;
}

} // namespace

QString EscrituraAtomica::RutaReal(const QString &ruta)
{
    QFileInfo info(ruta);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonica = info.canonicalFilePath();
    if (!canonica.isEmpty())
        return canonica;
    // A dangling link: write where it points, so the link keeps working.
    return QFileInfo(info.symLinkTarget()).absoluteFilePath();
}

bool EscrituraAtomica::Reemplazar(const QString &ruta, const QByteArray &contenido, QString *error, Enlaces enlaces)
{
    const QString destino = enlaces == Enlaces::Seguir ? RutaReal(ruta) : QFileInfo(ruta).absoluteFilePath();
    const QFileInfo info(destino);
    const QString carpeta = info.absolutePath();
    const QByteArray nombreC = QFile::encodeName(info.fileName());

    const int dfd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return Fallo(error, QStringLiteral("no se puede abrir la carpeta %1: %2").arg(carpeta, TextoErrno(errno)));
    const auto cerrarCarpeta = qScopeGuard([dfd] { ::close(dfd); });

    struct stat previo
    {
    };
    const bool existe = ::fstatat(dfd, nombreC.constData(), &previo, AT_SYMLINK_NOFOLLOW) == 0;
    if (existe) {
        if (S_ISLNK(previo.st_mode))
            return Fallo(error, QStringLiteral("%1 es un enlace simbólico: no se escribe a través de él").arg(destino));
        if (!S_ISREG(previo.st_mode))
            return Fallo(error, QStringLiteral("%1 no es un archivo normal").arg(destino));
        if (::faccessat(dfd, nombreC.constData(), W_OK, 0) != 0)
            return Fallo(error, QStringLiteral("sin permiso de escritura en %1: %2").arg(destino, TextoErrno(errno)));
    } else if (errno != ENOENT) {
        return Fallo(error, QStringLiteral("no se puede consultar %1: %2").arg(destino, TextoErrno(errno)));
    }

    QByteArray temporalC;
    int fd = -1;
    for (int intento = 0; intento < 16 && fd < 0; ++intento) {
        const QString temporal = QStringLiteral(".%1.%2.tmp")
                                     .arg(info.fileName())
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        temporalC = QFile::encodeName(temporal);
        // 0666 lets the umask decide the mode of a new file, as open(2) would.
        fd = ::openat(dfd, temporalC.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Fallo(error, QStringLiteral("no se puede crear un temporal en %1: %2").arg(carpeta, TextoErrno(errno)));

    auto abandonar = [&](const QString &texto) {
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(dfd, temporalC.constData(), 0);
        return Fallo(error, texto + QStringLiteral(": ") + TextoErrno(e));
    };

    if (existe) {
        if (::fchmod(fd, previo.st_mode & 07777) != 0)
            return abandonar(QStringLiteral("no se pueden copiar los permisos de %1").arg(destino));
        struct stat propio
        {
        };
        // The group of a shared file matters to the other accounts that use it.
        // Only the owner (or root) may set it; when that is refused the file
        // still gets the right mode, which is what access depends on here.
        if (::fstat(fd, &propio) == 0 && propio.st_gid != previo.st_gid)
            static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), previo.st_gid));
    }
    if (!EscribirTodo(fd, contenido))
        return abandonar(QStringLiteral("no se puede escribir %1").arg(destino));
    if (::fsync(fd) != 0)
        return abandonar(QStringLiteral("no se puede volcar %1 al disco").arg(destino));
    const int cierre = ::close(fd);
    fd = -1;
    if (cierre != 0)
        return abandonar(QStringLiteral("no se puede cerrar el temporal de %1").arg(destino));
    // A link planted at the target after the check is replaced by the
    // rename itself; nothing is written where it points.
    if (::renameat(dfd, temporalC.constData(), dfd, nombreC.constData()) != 0)
        return abandonar(QStringLiteral("no se puede reemplazar %1").arg(destino));

    // Make the rename itself durable. Some network file systems cannot sync a
    // folder (EINVAL); the content is already on disk there.
    if (::fsync(dfd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return Fallo(error, QStringLiteral("no se puede volcar la carpeta %1: %2").arg(carpeta, TextoErrno(errno)));
    return true;
}

} // namespace plataforma
