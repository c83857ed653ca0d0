#include "ArbolArchivos.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace salvix::banco {

namespace {
QSet<QString> Regulares(const QString &raiz)
{
    QSet<QString> archivos;
    QDirIterator it(
        raiz, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(ruta).constData(), &st) == 0 && S_ISREG(st.st_mode))
            archivos.insert(QDir(raiz).relativeFilePath(ruta));
    }
    return archivos;
}

bool MismosBytes(const QString &a, const QString &b, qint64 *bytes)
{
    const int fa = ::open(QFile::encodeName(a).constData(), O_RDONLY);
    const int fb = ::open(QFile::encodeName(b).constData(), O_RDONLY);
    bool iguales = fa >= 0 && fb >= 0;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (iguales) {
        const ssize_t na = ::read(fa, ba.data(), ba.size());
        ssize_t nb = 0;
        while (nb < na) {
            const ssize_t n = ::read(fb, bb.data() + nb, size_t(na - nb));
            if (n <= 0)
                break;
            nb += n;
        }
        if (na < 0 || nb != na || std::memcmp(ba.data(), bb.data(), size_t(na)) != 0) {
            iguales = false;
            break;
        }
        *bytes += na;
        if (na == 0) {
            char c;
            iguales = ::read(fb, &c, 1) == 0;
            break;
        }
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return iguales;
}
} // namespace

ArbolArchivos::Comparacion ArbolArchivos::Comparar(const QString &original, const QString &copia)
{
    Comparacion c;
    const QSet<QString> a = Regulares(original);
    const QSet<QString> b = Regulares(copia);
    if (a != b) {
        for (const QString &r : a) {
            if (!b.contains(r)) {
                c.diferencia = QStringLiteral("falta %1").arg(r);
                return c;
            }
        }
        for (const QString &r : b) {
            if (!a.contains(r)) {
                c.diferencia = QStringLiteral("sobra %1").arg(r);
                return c;
            }
        }
    }
    for (const QString &r : a) {
        const QString ra = QDir(original).filePath(r);
        const QString rb = QDir(copia).filePath(r);
        struct stat sa
        {
        };
        struct stat sb
        {
        };
        ::lstat(QFile::encodeName(ra).constData(), &sa);
        ::lstat(QFile::encodeName(rb).constData(), &sb);
        if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec || sa.st_mtim.tv_nsec != sb.st_mtim.tv_nsec) {
            c.diferencia = QStringLiteral("fecha distinta en %1").arg(r);
            return c;
        }
        if (!MismosBytes(ra, rb, &c.bytes)) {
            c.diferencia = QStringLiteral("contenido distinto en %1").arg(r);
            return c;
        }
        ++c.archivos;
    }
    c.iguales = true;
    return c;
}

qint64 ArbolArchivos::Leer(const QString &raiz)
{
    qint64 total = 0;
    std::vector<char> b(1 << 20);
    for (const QString &r : Regulares(raiz)) {
        const int f = ::open(QFile::encodeName(QDir(raiz).filePath(r)).constData(), O_RDONLY);
        if (f < 0)
            continue;
        for (ssize_t n; (n = ::read(f, b.data(), b.size())) > 0;)
            total += n;
        ::close(f);
    }
    return total;
}

} // namespace salvix::banco
