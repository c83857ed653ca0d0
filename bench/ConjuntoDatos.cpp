/*
 * Prepares the folder of files that a benchmark works on, generated from a seed or copied from an
 * existing folder, and reuses it when it already matches. Preparar compares the description of the
 * wanted set with the text in a mark file beside the folder. When they differ it removes the mark,
 * erases the folder, fills it again and writes the mark last, so an interrupted preparation leaves
 * no mark and is started over next time.
 */
#include "ConjuntoDatos.h"

#include "MedidaProceso.h"
#include "RecorridoArbol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace salvix::banco {

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
// File 12345 therefore goes to 012/f012345.dat.
constexpr qint64 ArchivosPorCarpeta = 1000;
// The generated files' modification moments: from 2024-01-01, apart by a
// minute and with nanoseconds, so that a restore that rounds them shows.
constexpr time_t FechaBase = 1704067200;

// Reads errno, so it has to be called before another system call can change it.
QString Sistema(const QString &que)
{
    return QStringLiteral("%1: %2").arg(que, QString::fromLocal8Bit(std::strerror(errno)));
}

// Fills `bloque` either with random bytes or with varied text, which
// compresses about as ordinary documents do; the generator picks which.
void Rellenar(std::mt19937_64 &azar, std::vector<char> &bloque)
{
    // Drawn once per block, so a file of several blocks can mix both kinds.
    if (azar() & 1) {
        for (size_t j = 0; j < bloque.size(); j += 8) {
            const quint64 v = azar();
            std::memcpy(bloque.data() + j, &v, std::min<size_t>(8, bloque.size() - j));
        }
        return;
    }
    // The remainders below keep the longest line at 70 characters, so it is never truncated and
    // `n` is its real length.
    char linea[96];
    for (size_t j = 0; j < bloque.size();) {
        const quint64 v = azar();
        const int n = std::snprintf(linea, sizeof linea,
            "Registro %llu de movimientos de la cuenta %04llu, importe %llu,%02llu EUR.\n",
            static_cast<unsigned long long>(v % 100000), static_cast<unsigned long long>((v >> 17) % 10000),
            static_cast<unsigned long long>((v >> 30) % 5000), static_cast<unsigned long long>((v >> 45) % 100));
        // The last line is cut where the block ends.
        const size_t parte = std::min(size_t(n), bloque.size() - j);
        std::memcpy(bloque.data() + j, linea, parte);
        j += parte;
    }
}

// Creates the file and fails if it already exists. The contents are written in blocks of at most 1
// MiB, which keeps memory small even for a file of 2 GiB; a size of 0 leaves it empty.
bool EscribirArchivo(const QByteArray &ruta, qint64 tamano, qint64 numero, std::mt19937_64 &azar, QString *error)
{
    const int f = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (f < 0) {
        *error = Sistema(QStringLiteral("no se puede crear %1").arg(QFile::decodeName(ruta)));
        return false;
    }
    std::vector<char> bloque;
    bool bien = true;
    for (qint64 hecho = 0; bien && hecho < tamano;) {
        bloque.resize(size_t(std::min(MiB, tamano - hecho)));
        Rellenar(azar, bloque);
        bien = ::write(f, bloque.data(), bloque.size()) == ssize_t(bloque.size());
        hecho += qint64(bloque.size());
    }
    // Fixed, whatever the umask and the clock.
    const timespec fechas[2] = {{FechaBase, 0}, {FechaBase + numero * 60, long((numero * 7919) % 1000000000)}};
    // The dates are set after the last write, which would otherwise move them. File 2, for
    // example, is dated 120 seconds and 15838 nanoseconds after FechaBase.
    bien = bien && ::fchmod(f, 0644) == 0 && ::futimens(f, fechas) == 0;
    if (!bien)
        *error = Sistema(QStringLiteral("no se puede escribir %1").arg(QFile::decodeName(ruta)));
    // close stands first so that the descriptor is released even when the writing failed.
    return ::close(f) == 0 && bien;
}

// One generator supplies sizes and contents in file order, so the same specification gives the
// same tree. An extra draw anywhere changes every file after it.
bool GenerarArchivos(const ConjuntoDatos::Especificacion &e, const QString &carpeta, QString *error)
{
    std::mt19937_64 azar(e.semilla);
    const QByteArray raiz = QFile::encodeName(carpeta);
    // The chmod sets the exact mode, since mkdir's is reduced by the umask.
    if (::mkdir(raiz.constData(), 0755) != 0 || ::chmod(raiz.constData(), 0755) != 0) {
        *error = Sistema(QStringLiteral("no se puede crear %1").arg(carpeta));
        return false;
    }
    for (qint64 i = 0; i < e.archivos; ++i) {
        QByteArray ruta = raiz;
        if (e.archivos > 1) {
            ruta += '/' + QByteArray::number(i / ArchivosPorCarpeta).rightJustified(3, '0');
            // The first file of each thousand creates their folder.
            if (i % ArchivosPorCarpeta == 0
                && (::mkdir(ruta.constData(), 0755) != 0 || ::chmod(ruta.constData(), 0755) != 0)) {
                *error = Sistema(QStringLiteral("no se puede crear %1").arg(QFile::decodeName(ruta)));
                return false;
            }
            ruta += "/f" + QByteArray::number(i).rightJustified(6, '0') + ".dat";
        } else {
            ruta += "/archivo.bin";
        }
        const qint64 margen = e.maximo - e.minimo;
        // Both ends are included: from 1 KiB to 16 KiB the remainder is by 15361, giving 1024 to
        // 16384. With equal limits nothing is drawn.
        const qint64 tamano = e.minimo + (margen > 0 ? qint64(azar() % quint64(margen + 1)) : 0);
        if (!EscribirArchivo(ruta, tamano, i, azar, error))
            return false;
    }
    return true;
}

bool Copiar(const QString &origen, const QString &carpeta, QString *error)
{
    if (!QDir(origen).exists()) {
        *error = QStringLiteral("la carpeta de origen no existe: %1").arg(origen);
        return false;
    }
    // The "/." after the source makes cp place its contents directly in this folder, not in a
    // subfolder named after the source.
    if (!QDir().mkpath(carpeta)) {
        *error = QStringLiteral("no se puede crear %1").arg(carpeta);
        return false;
    }
    // Links copied as links, hard links kept, permissions and dates kept.
    const MedidaProceso::Resultado r = MedidaProceso::Ejecutar(QStringLiteral("cp"),
        {QStringLiteral("-R"), QStringLiteral("-P"), QStringLiteral("--preserve=mode,timestamps,links"),
            QStringLiteral("--"), QDir(origen).absolutePath() + QStringLiteral("/."), carpeta},
        QProcessEnvironment::systemEnvironment());
    if (!r.lanzado || r.codigo != 0) {
        *error = QStringLiteral("no se pudo copiar %1: %2").arg(origen, r.salida.trimmed());
        return false;
    }
    return true;
}

} // namespace

// This text is what decides reuse, so it must hold every parameter that shapes the data. A copy is
// known by its path alone: later changes in the source folder, like changes to the generating
// code, do not cause a new preparation.
QString ConjuntoDatos::Especificacion::Descripcion() const
{
    if (!origen.isEmpty())
        return QStringLiteral("%1 copia de %2").arg(nombre, QDir(origen).absolutePath());
    return QStringLiteral("%1 archivos=%2 minimo=%3 maximo=%4 semilla=%5")
        .arg(nombre)
        .arg(archivos)
        .arg(minimo)
        .arg(maximo)
        .arg(semilla);
}

ConjuntoDatos::Especificacion ConjuntoDatos::Pequenos()
{
    return {QStringLiteral("pequenos"), 100000, 1 * KiB, 16 * KiB, 20240502, {}};
}

ConjuntoDatos::Especificacion ConjuntoDatos::Grande()
{
    // MiB is a 64-bit constant, so this product, 2^31, does not overflow an int.
    return {QStringLiteral("grande"), 1, 2048 * MiB, 2048 * MiB, 20240501, {}};
}

ConjuntoDatos::Especificacion ConjuntoDatos::Copia(const QString &origen)
{
    // The zeros are not used: a non-empty origin selects the copy.
    return {QStringLiteral("usr"), 0, 0, 0, 0, origen};
}

ConjuntoDatos::ConjuntoDatos(Especificacion especificacion, const QString &datos)
    : m_especificacion(std::move(especificacion))
    , m_datos(datos)
{
}

QString ConjuntoDatos::Carpeta() const
{
    return QDir(m_datos).absoluteFilePath(m_especificacion.nombre);
}

// The mark sits beside the folder, as in pequenos.listo, so it is not part of the data.
QString ConjuntoDatos::Marca() const
{
    return Carpeta() + QStringLiteral(".listo");
}

bool ConjuntoDatos::Preparar(bool *reutilizado, QString *error)
{
    *reutilizado = false;
    QFile marca(Marca());
    // trimmed() drops the newline that Confirmar adds.
    if (QDir(Carpeta()).exists() && marca.open(QIODevice::ReadOnly)
        && QString::fromUtf8(marca.readAll()).trimmed() == m_especificacion.Descripcion()) {
        *reutilizado = true;
        return true;
    }
    marca.close();
    if (!Invalidar() || !QDir().mkpath(m_datos)) {
        *error = QStringLiteral("no se puede preparar la carpeta de datos %1").arg(m_datos);
        return false;
    }
    // Generar refuses a folder that exists, so the old one has to be gone by then.
    if (!RecorridoArbol::Borrar(AT_FDCWD, QFile::encodeName(Carpeta()).constData())) {
        *error = QStringLiteral("no se puede vaciar %1").arg(Carpeta());
        return false;
    }
    if (!Generar(m_especificacion, Carpeta(), error))
        return false;
    if (!Confirmar()) {
        *error = QStringLiteral("no se puede escribir %1").arg(Marca());
        return false;
    }
    return true;
}

// Having no mark to remove also counts as success.
bool ConjuntoDatos::Invalidar() const
{
    return !QFile::exists(Marca()) || QFile::remove(Marca());
}

// QSaveFile puts the mark in place at commit, so a half-written one is never read as valid.
bool ConjuntoDatos::Confirmar() const
{
    QSaveFile marca(Marca());
    return marca.open(QIODevice::WriteOnly) && marca.write(m_especificacion.Descripcion().toUtf8() + '\n') > 0
        && marca.commit();
}

bool ConjuntoDatos::Generar(const Especificacion &especificacion, const QString &carpeta, QString *error)
{
    if (QFileInfo::exists(carpeta)) {
        *error = QStringLiteral("la carpeta ya existe: %1").arg(carpeta);
        return false;
    }
    return especificacion.origen.isEmpty() ? GenerarArchivos(especificacion, carpeta, error)
                                           : Copiar(especificacion.origen, carpeta, error);
}

} // namespace salvix::banco
