#include "ArbolArchivos.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace salvix::banco {

namespace {

// One entry of a tree, links not followed.
struct Entrada
{
    char tipo = '?'; // d f l p s c b
    unsigned modo = 0;
    qint64 instanteNs = 0;
    QByteArray destino; // of a link
};

char Tipo(mode_t modo)
{
    return S_ISDIR(modo) ? 'd'
        : S_ISREG(modo)  ? 'f'
        : S_ISLNK(modo)  ? 'l'
        : S_ISFIFO(modo) ? 'p'
        : S_ISSOCK(modo) ? 's'
        : S_ISCHR(modo)  ? 'c'
                         : 'b';
}

void Recorrer(const QByteArray &raiz, const QByteArray &relativa, QMap<QByteArray, Entrada> *arbol)
{
    DIR *dir = ::opendir((relativa.isEmpty() ? raiz : raiz + '/' + relativa).constData());
    if (!dir)
        return;
    std::vector<QByteArray> carpetas;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray nombre(d->d_name);
        if (nombre == "." || nombre == "..")
            continue;
        const QByteArray ruta = relativa.isEmpty() ? nombre : relativa + '/' + nombre;
        struct stat st
        {
        };
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        Entrada e;
        e.tipo = Tipo(st.st_mode);
        e.modo = e.tipo == 'l' ? 0 : unsigned(st.st_mode & 07777);
        e.instanteNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (e.tipo == 'l') {
            QByteArray destino(PATH_MAX, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(::dirfd(dir), d->d_name, destino.data(), size_t(destino.size()));
            destino.truncate(n < 0 ? 0 : n);
            e.destino = destino;
        }
        arbol->insert(ruta, e);
        if (e.tipo == 'd')
            carpetas.push_back(ruta);
    }
    ::closedir(dir);
    for (const QByteArray &c : carpetas)
        Recorrer(raiz, c, arbol);
}

QMap<QByteArray, Entrada> Arbol(const QString &raiz)
{
    QMap<QByteArray, Entrada> arbol;
    Recorrer(QFile::encodeName(raiz), QByteArray(), &arbol);
    return arbol;
}

// A path for the report, its odd bytes as \xHH.
QString Legible(const QByteArray &ruta)
{
    QString texto;
    for (const char c : ruta) {
        const uchar u = uchar(c);
        texto += u >= 0x20 && u < 0x7F ? QString(QLatin1Char(c))
                                       : QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return texto;
}

bool MismosBytes(const QByteArray &a, const QByteArray &b, qint64 *bytes)
{
    const int fa = ::open(a.constData(), O_RDONLY | O_NOFOLLOW);
    const int fb = ::open(b.constData(), O_RDONLY | O_NOFOLLOW);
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

// The regular files below `raiz`, as paths on disk.
std::vector<QByteArray> Regulares(const QString &raiz)
{
    std::vector<QByteArray> rutas;
    const QByteArray base = QFile::encodeName(raiz);
    const QMap<QByteArray, Entrada> arbol = Arbol(raiz);
    for (auto it = arbol.cbegin(); it != arbol.cend(); ++it) {
        if (it->tipo == 'f')
            rutas.push_back(base + '/' + it.key());
    }
    return rutas;
}

} // namespace

ArbolArchivos::Comparacion ArbolArchivos::Comparar(const QString &original, const QString &copia)
{
    Comparacion c;
    const QMap<QByteArray, Entrada> a = Arbol(original);
    const QMap<QByteArray, Entrada> b = Arbol(copia);
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!b.contains(it.key())) {
            c.diferencia = QStringLiteral("falta %1").arg(Legible(it.key()));
            return c;
        }
    }
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        if (!a.contains(it.key())) {
            c.diferencia = QStringLiteral("sobra %1").arg(Legible(it.key()));
            return c;
        }
    }
    const QByteArray baseA = QFile::encodeName(original);
    const QByteArray baseB = QFile::encodeName(copia);
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const Entrada &ea = *it;
        const Entrada &eb = b[it.key()];
        const QString r = Legible(it.key());
        if (ea.tipo != eb.tipo) {
            c.diferencia = QStringLiteral("tipo distinto en %1 (%2, %3)")
                               .arg(r)
                               .arg(QLatin1Char(ea.tipo))
                               .arg(QLatin1Char(eb.tipo));
            return c;
        }
        if (ea.modo != eb.modo) {
            c.diferencia
                = QStringLiteral("permisos distintos en %1 (%2, %3)").arg(r).arg(ea.modo, 0, 8).arg(eb.modo, 0, 8);
            return c;
        }
        if (ea.tipo == 'l' && ea.destino != eb.destino) {
            c.diferencia = QStringLiteral("enlace distinto en %1").arg(r);
            return c;
        }
        if (ea.tipo == 'f') {
            if (ea.instanteNs != eb.instanteNs) {
                c.diferencia = QStringLiteral("fecha distinta en %1").arg(r);
                return c;
            }
            if (!MismosBytes(baseA + '/' + it.key(), baseB + '/' + it.key(), &c.bytes)) {
                c.diferencia = QStringLiteral("contenido distinto en %1").arg(r);
                return c;
            }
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
    for (const QByteArray &r : Regulares(raiz)) {
        const int f = ::open(r.constData(), O_RDONLY);
        if (f < 0)
            continue;
        for (ssize_t n; (n = ::read(f, b.data(), b.size())) > 0;)
            total += n;
        ::close(f);
    }
    return total;
}

} // namespace salvix::banco
