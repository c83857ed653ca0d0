/*
 * Puts restored files, links and FIFOs into a destination tree, working from open folder
 * descriptors instead of full paths, so a folder once opened stays the one written to even if its
 * path changes meanwhile. Abrir walks down from the root and creates missing folders;
 * CrearTemporal makes a file beside the target, Escribir appends to it, and Colocar sets its
 * attributes and renames it to the final name, or Descartar drops it. Until the rename, whatever
 * had that name is untouched. ColocarEspecial takes links and FIFOs along the same route in one
 * call.
 */
#include "nuvex/motor/DestinoRestauracion.h"

#include "nuvex/base/Error.h"
#include "nuvex/base/NombreDisco.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/motor/ComunTrabajos.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nuvex {

namespace {
QString Sistema(int error)
{
    return ComunTrabajos::Sistema(error);
}

QByteArray Nombre(const QString &nombre)
{
    return NombreDisco::Bytes(nombre);
}

// The mode a new file gets from the process's mask, read without changing
// the mask (umask() would change it for every thread for a moment).
mode_t ModoNuevo()
{
    // Worked out at the first call and kept, so a later change of the process's mask is not seen.
    // If the mask cannot be read, 022 stands and new files get 0644.
    static const mode_t modo = [] {
        mode_t mascara = 022;
        QFile estado(QStringLiteral("/proc/self/status"));
        if (estado.open(QIODevice::ReadOnly)) {
            for (const QByteArray &linea : estado.readAll().split('\n')) {
                if (linea.startsWith("Umask:")) {
                    bool ok = false;
                    // The kernel prints the mask in octal: "0027" read in base 8 leaves 0640 for a
                    // new file.
                    const uint valor = linea.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        mascara = mode_t(valor);
                }
            }
        }
        return mode_t(0666 & ~mascara);
    }();
    return modo;
}

// The temporary name a new entry takes beside its target.
QString NombreTemporal()
{
    // Short enough for any name: the target's name may already be long.
    return QStringLiteral(".salvix-%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// The access moment left to now, the modification moment as recorded.
void Tiempos(qint64 instanteNs, struct timespec tiempos[2])
{
    tiempos[0].tv_sec = 0;
    tiempos[0].tv_nsec = UTIME_NOW;
    qint64 segundos = instanteNs / 1000000000;
    qint64 nanos = instanteNs % 1000000000;
    // Division rounds towards zero, but the system calls refuse negative nanoseconds. For
    // -1500000000 it gives -1 s and -500000000 ns, which becomes -2 s and 500000000 ns, the same
    // moment.
    if (nanos < 0) {
        nanos += 1000000000;
        --segundos;
    }
    tiempos[1].tv_sec = time_t(segundos);
    tiempos[1].tv_nsec = long(nanos);
}
} // namespace

DestinoRestauracion::Carpeta::~Carpeta()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

DestinoRestauracion::Carpeta::Carpeta(Carpeta &&otra) noexcept
    : m_fd(otra.m_fd)
    , m_nueva(otra.m_nueva)
{
    // The source must give up the descriptor, or both destructors would close the same number,
    // which by then could belong to another open file.
    otra.m_fd = -1;
    otra.m_nueva = false;
}

DestinoRestauracion::Carpeta &DestinoRestauracion::Carpeta::operator=(Carpeta &&otra) noexcept
{
    // Without this test, assigning a folder to itself would close the descriptor it goes on
    // holding.
    if (this != &otra) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = otra.m_fd;
        m_nueva = otra.m_nueva;
        otra.m_fd = -1;
        otra.m_nueva = false;
    }
    return *this;
}

DestinoRestauracion::DestinoRestauracion(const QString &raiz)
    : m_raiz(raiz)
{
    // Opened without O_NOFOLLOW, so the root itself may be a link; the rules on links in Abrir
    // apply only to the components below it.
    const int fd = ::open(Nombre(raiz).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se puede abrir la carpeta de destino \"%1\": %2").arg(raiz, Sistema(errno)));
    m_carpetaRaiz = Carpeta(fd);
}

DestinoRestauracion::Carpeta DestinoRestauracion::Abrir(const QStringList &componentes, QString *motivo) const
{
    // Works on a duplicate, because each step of the walk closes the folder it leaves and the root
    // must stay open for later calls. With no components the result is the root, not marked as
    // new.
    Carpeta actual(::dup(m_carpetaRaiz.Fd()));
    if (!actual.Valida()) {
        *motivo = Sistema(errno);
        return {};
    }
    // The leading components that may be links: those of the deepest
    // allowed folder the path lies in.
    qsizetype conEnlaces = 0;
    // If the list holds a/b and the path is a/b/c, the first two components may be links and c may
    // not. An entry longer than the path, or differing in one component, allows nothing.
    for (const QStringList &hasta : m_enlacesHasta) {
        if (hasta.size() > conEnlaces && hasta.size() <= componentes.size()
            && std::equal(hasta.cbegin(), hasta.cend(), componentes.cbegin()))
            conEnlaces = hasta.size();
    }
    QString recorrido = m_raiz;
    for (qsizetype i = 0; i < componentes.size(); ++i) {
        const QString &componente = componentes[i];
        // This path serves only the messages; the folders are opened by name relative to the one
        // before. The test avoids a double slash when the root is "/".
        recorrido += (recorrido.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + componente;
        const QByteArray nombre = Nombre(componente);
        const int banderas = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (i < conEnlaces ? 0 : O_NOFOLLOW);
        int fd = ::openat(actual.Fd(), nombre.constData(), banderas);
        bool hecha = false;
        // EEXIST means that something else made the entry between the two calls: it is opened like
        // one that was there before, and hecha stays false. The mode 0777 is still cut down by the
        // process's mask.
        if (fd < 0 && errno == ENOENT) {
            hecha = ::mkdirat(actual.Fd(), nombre.constData(), 0777) == 0;
            if (!hecha && errno != EEXIST) {
                *motivo = QStringLiteral("no se puede crear la carpeta \"%1\": %2").arg(recorrido, Sistema(errno));
                return {};
            }
            fd = ::openat(actual.Fd(), nombre.constData(), banderas);
        }
        if (fd < 0) {
            // Saved at once, because the fstatat that looks for a link would overwrite errno.
            const int e = errno;
            struct stat st
            {
            };
            if (::fstatat(actual.Fd(), nombre.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                *motivo = QStringLiteral("\"%1\" es un enlace simbólico; no se escribe a través de él").arg(recorrido);
            else if (e == ENOTDIR || e == ELOOP)
                *motivo = QStringLiteral("\"%1\" no es una carpeta").arg(recorrido);
            else
                *motivo = QStringLiteral("no se puede abrir la carpeta \"%1\": %2").arg(recorrido, Sistema(e));
            return {};
        }
        // The assignment closes the parent, so the walk does not gather descriptors however deep
        // the path is.
        actual = Carpeta(fd);
        // Set anew at each step, so the folder returned tells whether the last component was made
        // here, whatever happened to its parents.
        actual.m_nueva = hecha;
    }
    return actual;
}

DestinoRestauracion::Estado DestinoRestauracion::Consultar(const Carpeta &carpeta, const QString &nombre)
{
    struct stat st
    {
    };
    // Only ENOENT is absence. An entry that cannot be examined answers Otro, as a folder or a
    // socket does, so a caller does not take the name for free.
    if (::fstatat(carpeta.Fd(), Nombre(nombre).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Estado::NoExiste : Estado::Otro;
    if (S_ISREG(st.st_mode))
        return Estado::Archivo;
    return S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode) ? Estado::Especial : Estado::Otro;
}

std::optional<DestinoRestauracion::Temporal> DestinoRestauracion::CrearTemporal(
    const Carpeta &carpeta, const QString &nombre, QString *motivo)
{
    // Another name is tried only when the random one is taken; any other error would come back
    // with the next name too, so it ends the loop at once.
    for (int intento = 0; intento < 16; ++intento) {
        const QString temporal = NombreTemporal();
        // O_EXCL refuses a name already in use, even by a link, so no existing file is opened by
        // mistake. Mode 0600 keeps the contents to the owner until Colocar sets the final
        // permissions.
        const int fd = ::openat(
            carpeta.Fd(), Nombre(temporal).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return Temporal {fd, temporal};
        if (errno != EEXIST) {
            *motivo = QStringLiteral("no se puede crear un archivo temporal junto a \"%1\": %2")
                          .arg(nombre, Sistema(errno));
            return std::nullopt;
        }
    }
    *motivo = QStringLiteral("no se puede crear un archivo temporal junto a \"%1\"").arg(nombre);
    return std::nullopt;
}

bool DestinoRestauracion::EsTemporal(const QByteArray &nombre)
{
    static const QByteArray prefijo = QByteArrayLiteral(".salvix-");
    static const QByteArray sufijo = QByteArrayLiteral(".tmp");
    // Must stay in step with NombreTemporal: 8 characters of prefix, 16 lowercase hexadecimal
    // digits and 4 of suffix, 28 in all. A looser test could make QuitarRestos delete a user's
    // file.
    if (nombre.size() != prefijo.size() + 16 + sufijo.size() || !nombre.startsWith(prefijo) || !nombre.endsWith(sufijo))
        return false;
    const QByteArrayView cifras = QByteArrayView(nombre).sliced(prefijo.size(), 16);
    return std::all_of(
        cifras.begin(), cifras.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes temporary entries left in the folder and returns how many went; a folder that cannot be
// read gives 0. It cannot tell a leftover from a temporary still being written, so it has to run
// before CrearTemporal is used in that folder.
int DestinoRestauracion::QuitarRestos(const Carpeta &carpeta)
{
    // A descriptor of its own: reading the folder moves the offset of the one it is read through.
    const int fd = ::openat(carpeta.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // On success the stream owns the descriptor and closedir closes it; only when fdopendir fails
    // must it be closed by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    // Names are gathered first and removed after the reading ends, so the folder does not change
    // under readdir.
    std::vector<QByteArray> restos;
    while (const struct dirent *e = ::readdir(dir)) {
        const QByteArray nombre(e->d_name);
        if (e->d_type != DT_DIR && EsTemporal(nombre))
            restos.push_back(nombre);
    }
    ::closedir(dir);
    int quitados = 0;
    for (const QByteArray &nombre : restos) {
        // Never a folder, whatever readdir said of it.
        if (::unlinkat(carpeta.Fd(), nombre.constData(), 0) == 0)
            ++quitados;
    }
    return quitados;
}

namespace {
// The file system's unit of holes: a block of zeros aligned to it is left unwritten.
constexpr qint64 kBloque = 4096;

bool SoloCeros(const char *datos, qint64 largo)
{
    // Compares the block with itself shifted by one byte: if the first byte is 0 and each byte
    // equals the next, all are 0. For 0, 0, 5 the pairs are 0-0 and 0-5, and the second one fails.
    return largo > 0 && datos[0] == 0 && std::memcmp(datos, datos + 1, size_t(largo - 1)) == 0;
}

// Whether [desde, desde + kBloque) of `datos` is a whole block of the file
// (it starts at `posicion` + desde, a block boundary) and only zeros.
bool BloqueVacio(const char *datos, qint64 largo, qint64 desde)
{
    return desde + kBloque <= largo && SoloCeros(datos + desde, kBloque);
}
} // namespace

// Writes `largo` bytes at `posicion`, leaving out whole blocks of zeros. That is right only where
// the file holds no earlier data, since a skipped block keeps what was there. If the last block is
// skipped the file stays short, and `huecos` tells the caller that its length must still be set.
bool DestinoRestauracion::EscribirEn(
    int fd, const char *datos, qint64 largo, qint64 posicion, bool *huecos, QString *motivo)
{
    qint64 i = 0;
    while (i < largo) {
        // The first block may start before `posicion`: only the part of it
        // here is written.
        const qint64 finBloque = std::min(largo, i + (kBloque - (posicion + i) % kBloque));
        // The length equals kBloque only for a whole block on a file boundary. With `posicion`
        // 1000 the first stretch is 3096 bytes, up to file offset 4096, and is written even if it
        // is all zeros; the next one can be skipped.
        if (finBloque - i == kBloque && BloqueVacio(datos, largo, i)) {
            *huecos = true;
            i = finBloque;
            continue;
        }
        // Data up to the next block of zeros, one write at most.
        qint64 j = finBloque;
        while (j < largo && j - i < ComunTrabajos::TramoEscritura && !BloqueVacio(datos, largo, j))
            j = std::min({largo, j + kBloque, i + ComunTrabajos::TramoEscritura});
        // pwrite may take fewer bytes than asked or be interrupted by a signal, so it is repeated
        // from where it stopped. It takes the offset explicitly and does not depend on the
        // descriptor's own position.
        while (i < j) {
            const ssize_t n = ::pwrite(fd, datos + i, size_t(j - i), off_t(posicion + i));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *motivo = QStringLiteral("no se puede escribir el archivo: %1")
                              .arg(n < 0 ? Sistema(errno) : QStringLiteral("no se escribió nada"));
                return false;
            }
            i += n;
        }
    }
    return true;
}

// Frees the blocks of zeros in a stretch the file already holds, where EscribirEn would have
// skipped them beforehand. `datos` must match the file's contents at `posicion`, because what is
// punched is decided from the buffer alone. The file's length does not change.
void DestinoRestauracion::Ahuecar(int fd, const char *datos, qint64 largo, qint64 posicion)
{
    qint64 inicio = -1; // of the run of zero blocks being gathered
    // Ends the current run of zero blocks at `hasta`, if there is one. Neighbouring blocks go in a
    // single call: zeros at 0 and 4096 followed by data at 8192 punch 8192 bytes once.
    const auto perforar = [&](qint64 hasta) {
        if (inicio >= 0
            && ::fallocate(
                   fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(posicion + inicio), off_t(hasta - inicio))
                != 0) {
            // No holes here: the zeros stay where they are.
        }
        inicio = -1;
    };
    // Index of the first block boundary: 3096 for `posicion` 1000, and 0 for 8192 thanks to the
    // outer remainder, which would otherwise be 4096 and pass over a block.
    qint64 i = (kBloque - posicion % kBloque) % kBloque;
    for (; i + kBloque <= largo; i += kBloque) {
        if (!SoloCeros(datos + i, kBloque))
            perforar(i);
        else if (inicio < 0)
            inicio = i;
    }
    // Closes a run that reaches the last whole block. `i` stops there, so an incomplete block at
    // the end is left alone.
    perforar(i);
}

bool DestinoRestauracion::Escribir(Temporal &temporal, const char *datos, qint64 largo, QString *motivo)
{
    if (!EscribirEn(temporal.fd, datos, largo, temporal.largo, &temporal.huecos, motivo))
        return false;
    // Moves on only after the whole piece is written or skipped, so `largo` is both the next
    // piece's offset and the final size Colocar gives the file. After a failure part of the piece
    // may already be in the file.
    temporal.largo += largo;
    return true;
}

// With `enlace` it makes a symbolic link to exactly those bytes, without looking at whether the
// target exists; without it, a FIFO. Either is finished under a temporary name before it takes the
// real one.
bool DestinoRestauracion::ColocarEspecial(const Carpeta &carpeta, const QString &nombre,
    const std::optional<QByteArray> &enlace, std::optional<unsigned> modo, std::optional<qint64> instanteNs,
    QString *motivo)
{
    QByteArray temporal;
    for (int intento = 0; intento < 16 && temporal.isEmpty(); ++intento) {
        const QByteArray candidato = Nombre(NombreTemporal());
        const int r = enlace ? ::symlinkat(enlace->constData(), carpeta.Fd(), candidato.constData())
                             : ::mkfifoat(carpeta.Fd(), candidato.constData(), 0600);
        if (r == 0)
            temporal = candidato;
        else if (errno != EEXIST)
            break;
    }
    if (temporal.isEmpty()) {
        *motivo = QStringLiteral("no se puede crear %1: %2")
                      .arg(enlace ? QStringLiteral("el enlace") : QStringLiteral("la FIFO"), Sistema(errno));
        return false;
    }
    bool bien = true;
    // The permission bits only; a link has none of its own.
    if (!enlace && ::fchmodat(carpeta.Fd(), temporal.constData(), modo ? mode_t(*modo & 0777) : ModoNuevo(), 0) != 0) {
        *motivo = QStringLiteral("no se pueden poner los permisos: %1").arg(Sistema(errno));
        bien = false;
    }
    if (bien && instanteNs) {
        struct timespec tiempos[2];
        Tiempos(*instanteNs, tiempos);
        // AT_SYMLINK_NOFOLLOW dates the link itself; without it the date would go to whatever the
        // link points to.
        if (::utimensat(carpeta.Fd(), temporal.constData(), tiempos, AT_SYMLINK_NOFOLLOW) != 0) {
            *motivo = QStringLiteral("no se puede poner la fecha: %1").arg(Sistema(errno));
            bien = false;
        }
    }
    // The rename replaces an existing file or link in one step, but fails if a folder has that
    // name; the temporary entry is then removed below.
    if (bien && ::renameat(carpeta.Fd(), temporal.constData(), carpeta.Fd(), Nombre(nombre).constData()) != 0) {
        *motivo = QStringLiteral("no se puede poner en su sitio: %1").arg(Sistema(errno));
        bien = false;
    }
    if (!bien)
        ::unlinkat(carpeta.Fd(), temporal.constData(), 0);
    return bien;
}

namespace {
// The mode and modification moment of an open file or folder, each when given.
bool Atribuir(int fd, std::optional<mode_t> modo, std::optional<qint64> instanteNs, QString *motivo)
{
    if (modo && ::fchmod(fd, *modo) != 0) {
        *motivo = QStringLiteral("no se pueden poner los permisos: %1").arg(Sistema(errno));
        return false;
    }
    if (instanteNs) {
        struct timespec tiempos[2];
        Tiempos(*instanteNs, tiempos);
        if (::futimens(fd, tiempos) != 0) {
            *motivo = QStringLiteral("no se puede poner la fecha: %1").arg(Sistema(errno));
            return false;
        }
    }
    return true;
}
} // namespace

QString DestinoRestauracion::AvisoExtendidos(const QString &fallos)
{
    return QStringLiteral("no se pudieron poner sus atributos extendidos (%1)").arg(fallos);
}

// Finishes the temporary file and gives it its final name. Whatever the result, the descriptor is
// closed and the temporary name cleared, so the Temporal cannot be written to again and a later
// Descartar finds nothing to do.
bool DestinoRestauracion::Colocar(const Carpeta &carpeta, Temporal &temporal, const QString &nombre,
    std::optional<unsigned> modo, std::optional<qint64> instanteNs, QString *motivo,
    const AtributosExtendidos::Lista *extendidos, QString *aviso)
{
    bool bien = true;
    // Skipped zeros at the end never extended the file. After 4096 bytes of data and 8192 of zeros
    // it is 4096 long, and this brings it to 12288.
    if (temporal.huecos && ::ftruncate(temporal.fd, off_t(temporal.largo)) != 0) {
        *motivo = QStringLiteral("no se puede escribir el archivo: %1").arg(Sistema(errno));
        bien = false;
    }
    // Before the mode: an access ACL sets the mode's bits, which the
    // recorded mode then gives back as they were (the group bits being the
    // ACL's mask), and a read-only mode would refuse the attributes.
    if (bien && extendidos && !extendidos->isEmpty()) {
        // Attributes that cannot be set go into `aviso` and do not stop the file from being
        // placed.
        const QString fallos = AtributosExtendidos::Aplicar(temporal.fd, *extendidos);
        if (!fallos.isEmpty() && aviso)
            *aviso = AvisoExtendidos(fallos);
    }
    // Only the permission bits: a restored file never becomes set-id.
    bien = bien && Atribuir(temporal.fd, modo ? mode_t(*modo & 0777) : ModoNuevo(), instanteNs, motivo);
    // close can report a write error that was held back until then, so it comes before the rename
    // and a failure keeps the old file. The descriptor is gone even when close fails, so it is not
    // tried again.
    if (::close(temporal.fd) != 0 && bien) {
        *motivo = QStringLiteral("no se puede escribir el archivo: %1").arg(Sistema(errno));
        bien = false;
    }
    temporal.fd = -1;
    if (bien
        && ::renameat(carpeta.Fd(), Nombre(temporal.nombre).constData(), carpeta.Fd(), Nombre(nombre).constData())
            != 0) {
        *motivo = QStringLiteral("no se puede poner el archivo en su sitio: %1").arg(Sistema(errno));
        bien = false;
    }
    if (!bien)
        ::unlinkat(carpeta.Fd(), Nombre(temporal.nombre).constData(), 0);
    temporal.nombre.clear();
    return bien;
}

bool DestinoRestauracion::AtribuirCarpeta(
    const Carpeta &carpeta, std::optional<unsigned> modo, std::optional<qint64> instanteNs, QString *motivo)
{
    // The set-group-id and sticky bits mean something on a folder (the group
    // its files take, who may remove them); set-user-id does not.
    if (modo)
        return Atribuir(carpeta.Fd(), mode_t(*modo & 03777), instanteNs, motivo);
    // With no recorded mode the folder keeps the one it has, unlike Colocar, which falls back on
    // ModoNuevo. Call this once the folder's contents are in place, since adding or renaming
    // entries moves its modification moment again.
    return Atribuir(carpeta.Fd(), std::nullopt, instanteNs, motivo);
}

// Closes and deletes an unfinished temporary file. Both fields are reset, so a second call, or one
// after Colocar, does nothing.
void DestinoRestauracion::Descartar(const Carpeta &carpeta, Temporal &temporal)
{
    if (temporal.fd >= 0)
        ::close(temporal.fd);
    temporal.fd = -1;
    if (!temporal.nombre.isEmpty())
        ::unlinkat(carpeta.Fd(), Nombre(temporal.nombre).constData(), 0);
    temporal.nombre.clear();
}

} // namespace nuvex
