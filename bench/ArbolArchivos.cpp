/*
 * Walks two directory trees in step and lists where they differ, and also reads or sizes the
 * regular files of a single tree. Comparar opens both roots and hands their descriptors to
 * Comparador, where Carpetas pairs up the names and Entrada compares each pair, calling Carpetas
 * again for a subfolder. Findings gather in the shared result c, through Diferencia or the
 * counters, and do not stop the walk. Below the roots, entries are reached by name from an open
 * folder descriptor, so the relative path serves only the messages. Leer and Tamano go through
 * RecorridoArbol::Recorrer instead.
 */
#include "ArbolArchivos.h"

#include "RecorridoArbol.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace salvix::banco {

namespace {

// Holds the state of one comparison. Nothing resets c, so each comparison needs a new object.
class Comparador
{
public:
    ArbolArchivos::Comparacion c;

    void Diferencia(const QString &texto)
    {
        // The count goes on past the cap: 25 differences give numeroDiferencias 25 and 20 texts,
        // so equality has to be judged by the count.
        ++c.numeroDiferencias;
        if (c.diferencias.size() < ArbolArchivos::MaximoDiferencias)
            c.diferencias << texto;
    }

    // Merges the two name lists, which works only if both come in ascending byte order, as
    // std::string compares them. With a = {x, y} and b = {y, z}, x is reported missing, y goes to
    // Entrada and z is reported extra. A folder found on one side only makes one difference, as
    // its contents are not entered. The caller keeps ownership of fa and fb.
    void Carpetas(int fa, int fb, const QByteArray &relativa)
    {
        std::vector<std::string> a, b;
        if (!RecorridoArbol::Nombres(fa, &a)) {
            Diferencia(QStringLiteral("no se puede leer la carpeta original %1").arg(Nombre(relativa)));
            return;
        }
        if (!RecorridoArbol::Nombres(fb, &b)) {
            Diferencia(QStringLiteral("no se puede leer la carpeta restaurada %1").arg(Nombre(relativa)));
            return;
        }
        size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            // The size tests come first so that neither a[i] nor b[j] is read past its end once
            // one list is used up.
            if (j == b.size() || (i < a.size() && a[i] < b[j])) {
                Diferencia(QStringLiteral("falta %1").arg(Nombre(RecorridoArbol::Unir(relativa, a[i++]))));
            } else if (i == a.size() || b[j] < a[i]) {
                Diferencia(QStringLiteral("sobra %1").arg(Nombre(RecorridoArbol::Unir(relativa, b[j++]))));
            } else {
                Entrada(fa, fb, a[i], RecorridoArbol::Unir(relativa, a[i]));
                ++i;
                ++j;
            }
        }
    }

private:
    static QString Nombre(const QByteArray &relativa)
    {
        return relativa.isEmpty() ? QStringLiteral(".") : RecorridoArbol::Legible(relativa);
    }

    static QString Tipo(mode_t modo)
    {
        switch (modo & S_IFMT) {
        case S_IFDIR:
            return QStringLiteral("carpeta");
        case S_IFREG:
            return QStringLiteral("archivo");
        case S_IFLNK:
            return QStringLiteral("enlace");
        case S_IFIFO:
            return QStringLiteral("FIFO");
        case S_IFSOCK:
            return QStringLiteral("socket");
        default:
            return QStringLiteral("dispositivo");
        }
    }

    // Four octal digits, with setuid, setgid and sticky in the first: 0644 gives "0644" and 04755
    // gives "4755".
    static QString Permisos(mode_t modo) { return QStringLiteral("%1").arg(modo & 07777, 4, 8, QLatin1Char('0')); }

    // The extra byte tells a whole target from a cut one, since readlinkat truncates without an
    // error. For a 10-byte target the buffer has 11: n = 10 is accepted, while n = 11 means that
    // the link changed after its fstatat, and fails. No terminator is written, hence the cut to n.
    static bool Destino(int carpeta, const char *nombre, const struct stat &st, QByteArray *destino)
    {
        destino->resize(qsizetype(st.st_size) + 1);
        const ssize_t n = ::readlinkat(carpeta, nombre, destino->data(), size_t(destino->size()));
        if (n < 0 || n >= destino->size())
            return false;
        destino->resize(n);
        return true;
    }

    // Compares two regular files' bytes; counts them when equal.
    bool MismosBytes(int fa, int fb)
    {
        std::vector<char> &ba = m_a, &bb = m_b;
        qint64 total = 0;
        for (;;) {
            const ssize_t na = ::read(fa, ba.data(), ba.size());
            if (na < 0)
                return false;
            ssize_t nb = 0;
            // A read may give less than asked, so b is read until it matches what a gave: against
            // 1048576 bytes, b may give 600000 and then 448576. If b ends before that it is
            // shorter, so n == 0 means different too.
            while (nb < na) {
                const ssize_t n = ::read(fb, bb.data() + nb, size_t(na - nb));
                if (n <= 0)
                    return false;
                nb += n;
            }
            if (std::memcmp(ba.data(), bb.data(), size_t(na)) != 0)
                return false;
            total += na;
            // a has ended, and one more read proves that b ends here as well; the sizes in
            // Archivos come from an earlier stat and would miss a file that grew since. Bytes are
            // added only here, so a differing file contributes none.
            if (na == 0) {
                char resto;
                if (::read(fb, &resto, 1) != 0)
                    return false;
                c.bytes += total;
                return true;
            }
        }
    }

    void Archivos(
        int fa, int fb, const std::string &nombre, const QString &texto, const struct stat &sa, const struct stat &sb)
    {
        // Different sizes settle the matter without reading, and the date is then not looked at. A
        // different date alone does not return: the contents are still compared, and the file
        // counts in c.archivos if they match.
        if (sa.st_size != sb.st_size) {
            Diferencia(QStringLiteral("tamaño distinto en %1: %2 bytes en el original, %3 en la copia")
                           .arg(texto)
                           .arg(sa.st_size)
                           .arg(sb.st_size));
            return;
        }
        if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec || sa.st_mtim.tv_nsec != sb.st_mtim.tv_nsec)
            Diferencia(QStringLiteral("fecha distinta en %1").arg(texto));
        const int a = RecorridoArbol::AbrirArchivo(fa, nombre.c_str());
        const int b = RecorridoArbol::AbrirArchivo(fb, nombre.c_str());
        if (a < 0 || b < 0)
            Diferencia(QStringLiteral("no se puede leer %1 en el %2")
                           .arg(texto, a < 0 ? QStringLiteral("original") : QStringLiteral("restaurado")));
        else if (!MismosBytes(a, b))
            Diferencia(QStringLiteral("contenido distinto en %1").arg(texto));
        else
            ++c.archivos;
        if (a >= 0)
            ::close(a);
        if (b >= 0)
            ::close(b);
    }

    // Compares a name present on both sides, kind first, because the later branches test the kind
    // of sa alone and rely on sb sharing it. Different permissions are reported without returning,
    // so an entry can give several differences and still be counted.
    void Entrada(int fa, int fb, const std::string &nombre, const QByteArray &relativa)
    {
        const QString texto = Nombre(relativa);
        struct stat sa
        {
        };
        struct stat sb
        {
        };
        // AT_SYMLINK_NOFOLLOW describes the link itself. Without it a link to a folder would be
        // taken for a folder, and the walk could leave the tree or go round in a loop.
        if (::fstatat(fa, nombre.c_str(), &sa, AT_SYMLINK_NOFOLLOW) != 0
            || ::fstatat(fb, nombre.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0) {
            Diferencia(QStringLiteral("no se puede consultar %1").arg(texto));
            return;
        }
        if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) {
            Diferencia(QStringLiteral("tipo distinto en %1: %2 en el original, %3 en la copia")
                           .arg(texto, Tipo(sa.st_mode), Tipo(sb.st_mode)));
            return;
        }
        // A link's own permission bits mean nothing on this system.
        if (!S_ISLNK(sa.st_mode) && (sa.st_mode & 07777) != (sb.st_mode & 07777)) {
            Diferencia(QStringLiteral("permisos distintos en %1: %2 en el original, %3 en la copia")
                           .arg(texto, Permisos(sa.st_mode), Permisos(sb.st_mode)));
        }
        if (S_ISREG(sa.st_mode)) {
            Archivos(fa, fb, nombre, texto, sa, sb);
        } else if (S_ISLNK(sa.st_mode)) {
            QByteArray da, db;
            if (!Destino(fa, nombre.c_str(), sa, &da) || !Destino(fb, nombre.c_str(), sb, &db))
                Diferencia(QStringLiteral("no se puede leer el enlace %1").arg(texto));
            else if (da != db)
                Diferencia(QStringLiteral("destino distinto en %1: «%2» en el original, «%3» en la copia")
                               .arg(texto, RecorridoArbol::Legible(da), RecorridoArbol::Legible(db)));
            else
                ++c.enlaces;
        } else if (S_ISDIR(sa.st_mode)) {
            // Both descriptors stay open while Carpetas works below them, so a branch n folders
            // deep holds 2n of them besides the two roots.
            const int a = RecorridoArbol::AbrirCarpeta(fa, nombre.c_str());
            const int b = RecorridoArbol::AbrirCarpeta(fb, nombre.c_str());
            if (a < 0 || b < 0) {
                Diferencia(QStringLiteral("no se puede abrir la carpeta %1 en el %2")
                               .arg(texto, a < 0 ? QStringLiteral("original") : QStringLiteral("restaurado")));
            } else {
                ++c.carpetas;
                Carpetas(a, b, relativa);
            }
            if (a >= 0)
                ::close(a);
            if (b >= 0)
                ::close(b);
        } else {
            // st_rdev has a meaning only for character and block devices; FIFOs and sockets count
            // once their kind agrees.
            if ((S_ISCHR(sa.st_mode) || S_ISBLK(sa.st_mode)) && sa.st_rdev != sb.st_rdev)
                Diferencia(QStringLiteral("dispositivo distinto en %1").arg(texto));
            else
                ++c.otros;
        }
    }

    // Allocated once per comparison and not per file. The recursion can share them because
    // MismosBytes is done with them before another pair is opened. Reads of b are bounded by what
    // a gave, so m_b must not be smaller than m_a.
    std::vector<char> m_a = std::vector<char>(1 << 20), m_b = std::vector<char>(1 << 20);
};

} // namespace

// A root that cannot be opened becomes a difference, so the answer is iguales = false and not an
// empty match. When both fail, only the original is named.
ArbolArchivos::Comparacion ArbolArchivos::Comparar(const QString &original, const QString &copia)
{
    Comparador comparador;
    const int a = RecorridoArbol::AbrirCarpeta(AT_FDCWD, QFile::encodeName(original).constData());
    const int b = RecorridoArbol::AbrirCarpeta(AT_FDCWD, QFile::encodeName(copia).constData());
    if (a < 0)
        comparador.Diferencia(QStringLiteral("no se puede abrir la carpeta original %1").arg(original));
    else if (b < 0)
        comparador.Diferencia(QStringLiteral("no se puede abrir la carpeta restaurada %1").arg(copia));
    else
        comparador.Carpetas(a, b, QByteArray());
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    comparador.c.iguales = comparador.c.numeroDiferencias == 0;
    return comparador.c;
}

qint64 ArbolArchivos::Leer(const QString &raiz)
{
    qint64 total = 0;
    // One buffer serves the files in turn; the data is dropped and just its length is added.
    std::vector<char> b(1 << 20);
    bool bien = RecorridoArbol::Recorrer(
        QFile::encodeName(raiz),
        [&](const RecorridoArbol::Entrada &e) {
            if (!S_ISREG(e.st.st_mode))
                return;
            const int f = RecorridoArbol::AbrirArchivo(e.carpeta, e.nombre);
            if (f < 0) {
                bien = false;
                return;
            }
            ssize_t n;
            while ((n = ::read(f, b.data(), b.size())) > 0)
                total += n;
            bien = bien && n == 0;
            ::close(f);
        },
        nullptr);
    return bien ? total : -1;
}

qint64 ArbolArchivos::Tamano(const QString &raiz)
{
    qint64 total = 0;
    const bool bien = RecorridoArbol::Recorrer(
        QFile::encodeName(raiz),
        [&](const RecorridoArbol::Entrada &e) {
            // st_size is the file's length, so a sparse file counts in full whatever blocks it
            // occupies; folders and links add nothing.
            if (S_ISREG(e.st.st_mode))
                total += e.st.st_size;
        },
        nullptr);
    return bien ? total : -1;
}

} // namespace salvix::banco
