/*
 * Walks, lists and deletes trees through open folder descriptors, giving the system one name at a
 * time, so the length of the whole path does not matter. Recorrer opens the root and
 * RecorrerCarpeta recurses, holding one descriptor per level and closing each after its contents.
 * Both the walk and Borrar go on after a failure and carry it to the final answer. Legible serves
 * only the messages and never the system calls, which get the raw bytes.
 */
#include "RecorridoArbol.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace salvix::banco {

namespace {

// The length of the well-formed UTF-8 sequence at `p` (at most `n` bytes),
// or 0 when there is none.
int LongitudUtf8(const unsigned char *p, qsizetype n)
{
    const unsigned char c = p[0];
    int longitud = 0;
    char32_t valor = 0;
    // Printable ASCII stands for itself. Control characters and 0x7f match none of the lead-byte
    // patterns below and end in the 0 that makes Legible escape them.
    if (c >= 0x20 && c < 0x7f)
        return 1;
    if ((c & 0xe0) == 0xc0) {
        longitud = 2;
        valor = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        longitud = 3;
        valor = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        longitud = 4;
        valor = c & 0x07;
    } else {
        return 0;
    }
    if (longitud > n)
        return 0;
    for (int i = 1; i < longitud; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        valor = (valor << 6) | (p[i] & 0x3f);
    }
    // The least value that needs each length, indexed by the length. The bytes c0 af decode to
    // 0x2f, below the 0x80 of two bytes, so this overlong form is refused; ed a0 80 gives 0xd800,
    // a surrogate, refused as well.
    const char32_t minimo[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valor < minimo[longitud] || valor > 0x10ffff || (valor >= 0xd800 && valor <= 0xdfff))
        return 0;
    return longitud;
}

bool RecorrerCarpeta(int carpeta, const QByteArray &relativa, const RecorridoArbol::Visita &visita, QString *error)
{
    std::vector<std::string> nombres;
    bool bien = RecorridoArbol::Nombres(carpeta, &nombres);
    // Only the first failure is kept. The names read before it are still visited below.
    if (!bien && error && error->isEmpty())
        *error = QStringLiteral("no se puede leer la carpeta %1").arg(RecorridoArbol::Legible(relativa));
    for (const std::string &nombre : nombres) {
        struct stat st
        {
        };
        const QByteArray ruta = RecorridoArbol::Unir(relativa, nombre);
        if (::fstatat(carpeta, nombre.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (error && error->isEmpty())
                *error = QStringLiteral("no se puede consultar %1").arg(RecorridoArbol::Legible(ruta));
            bien = false;
            continue;
        }
        visita({carpeta, nombre.c_str(), ruta, st});
        if (!S_ISDIR(st.st_mode))
            continue;
        const int hija = RecorridoArbol::AbrirCarpeta(carpeta, nombre.c_str());
        if (hija < 0) {
            if (error && error->isEmpty())
                *error = QStringLiteral("no se puede abrir la carpeta %1").arg(RecorridoArbol::Legible(ruta));
            bien = false;
            continue;
        }
        // The call stands before `&& bien`; the other way round, an earlier failure would
        // short-circuit it and skip this subfolder.
        bien = RecorrerCarpeta(hija, ruta, visita, error) && bien;
        ::close(hija);
    }
    return bien;
}

} // namespace

bool RecorridoArbol::Recorrer(const QByteArray &raiz, const Visita &visita, QString *error)
{
    const int carpeta = AbrirCarpeta(AT_FDCWD, raiz.constData());
    if (carpeta < 0) {
        if (error)
            *error = QStringLiteral("no se puede abrir la carpeta %1").arg(Legible(raiz));
        return false;
    }
    const bool bien = RecorrerCarpeta(carpeta, QByteArray(), visita, error);
    ::close(carpeta);
    return bien;
}

bool RecorridoArbol::Nombres(int carpeta, std::vector<std::string> *nombres)
{
    nombres->clear();
    // fdopendir takes the descriptor it is given; the caller keeps its own.
    const int copia = ::dup(carpeta);
    if (copia < 0)
        return false;
    // The duplicate shares its read position with the caller's descriptor, hence the rewind below:
    // a folder already listed once would otherwise look empty.
    DIR *d = ::fdopendir(copia);
    if (!d) {
        ::close(copia);
        return false;
    }
    ::rewinddir(d);
    errno = 0;
    // readdir answers null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    while (const dirent *e = ::readdir(d)) {
        const std::string nombre = e->d_name;
        if (nombre != "." && nombre != "..")
            nombres->push_back(nombre);
        errno = 0;
    }
    // Taken before closedir, which may change errno.
    const bool bien = errno == 0;
    ::closedir(d);
    std::sort(nombres->begin(), nombres->end());
    return bien;
}

int RecorridoArbol::AbrirCarpeta(int carpeta, const char *nombre)
{
    return ::openat(carpeta, nombre, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int RecorridoArbol::AbrirArchivo(int carpeta, const char *nombre)
{
    return ::openat(carpeta, nombre, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

QByteArray RecorridoArbol::Unir(const QByteArray &relativa, const std::string &nombre)
{
    const QByteArray n = QByteArray::fromStdString(nombre);
    return relativa.isEmpty() ? n : relativa + '/' + n;
}

bool RecorridoArbol::Borrar(int carpeta, const char *nombre)
{
    const int fd = AbrirCarpeta(carpeta, nombre);
    // Not a folder that can be opened: a file, a link (removed itself, not its target) or nothing
    // at all, which counts as gone.
    if (fd < 0)
        return ::unlinkat(carpeta, nombre, 0) == 0 || errno == ENOENT;
    std::vector<std::string> nombres;
    bool bien = Nombres(fd, &nombres);
    // The folder must be empty before it can go. Here too the call precedes `&& bien`, so one
    // stubborn entry does not keep the others.
    for (const std::string &n : nombres)
        bien = Borrar(fd, n.c_str()) && bien;
    ::close(fd);
    return ::unlinkat(carpeta, nombre, AT_REMOVEDIR) == 0 && bien;
}

QString RecorridoArbol::Legible(const QByteArray &bytes)
{
    QString texto;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        const int n = LongitudUtf8(p + i, bytes.size() - i);
        if (n > 0) {
            texto += QString::fromUtf8(bytes.constData() + i, n);
            i += n;
        } else {
            // One byte is escaped and decoding resumes at the next. A backslash in the name passes
            // unchanged, so the text cannot be turned back into the bytes for certain.
            texto += QStringLiteral("\\x%1").arg(p[i], 2, 16, QLatin1Char('0'));
            ++i;
        }
    }
    return texto;
}

} // namespace salvix::banco
