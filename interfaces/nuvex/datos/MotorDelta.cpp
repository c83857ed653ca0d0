#include "nuvex/datos/MotorDelta.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/AperturaLectura.h"
#include "nuvex/datos/ArchivosDatos.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/EtapaParalela.h"
#include "nuvex/datos/FirmaTroceada.h"
#include "nuvex/datos/ResumenContenido.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <librsync.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace nuvex {

namespace {

constexpr std::size_t TamanoBuffer = 256 * 1024;

[[noreturn]] void FalloDelta(const QString &texto)
{
    throw Error(ErroresDatos::Delta, texto);
}

QString Motivo(rs_result r)
{
    return QString::fromLatin1(rs_strerror(r));
}

struct LiberarJob
{
    void operator()(rs_job_t *j) const { rs_job_free(j); }
};
using Job = std::unique_ptr<rs_job_t, LiberarJob>;

struct LiberarFirma
{
    void operator()(rs_signature_t *s) const { rs_free_sumset(s); }
};

// A short write is written on: the system tells why only at the write that
// takes nothing (a disk that fills up takes part of one first), and a device
// that stopped without a word had the reason "Unknown error".
void Escribir(QIODevice *salida, const char *datos, qint64 n)
{
    for (qint64 hechos = 0; hechos < n;) {
        const qint64 escritos = salida->write(datos + hechos, n - hechos);
        if (escritos <= 0) {
            const auto *archivo = qobject_cast<const QFileDevice *>(salida);
            const QString motivo = archivo && archivo->error() == QFileDevice::ResourceError
                ? QStringLiteral("no queda espacio en el disco")
                : salida->errorString();
            throw Error(
                ErroresDatos::Archivo, QStringLiteral("No se pueden escribir los datos del delta: %1").arg(motivo));
        }
        hechos += escritos;
    }
}

// Runs a librsync job to its end over `entrada`, writing what it produces to
// `salida` (none for loading a signature). librsync may leave input
// unconsumed; it is kept and offered again with the next read.
void Conducir(rs_job_t *job, QIODevice &entrada, QIODevice *salida, const MotorDelta::Avance &avance, const char *que)
{
    std::vector<char> in(TamanoBuffer), out(TamanoBuffer);
    rs_buffers_t b {};
    std::size_t pendientes = 0;
    bool eof = false;
    const qint64 total = entrada.size();
    for (;;) {
        if (pendientes > 0 && b.next_in != in.data())
            std::memmove(in.data(), b.next_in, pendientes);
        if (!eof && pendientes < in.size()) {
            const qint64 n = entrada.read(in.data() + pendientes, qint64(in.size() - pendientes));
            if (n < 0)
                throw Error(ErroresDatos::Archivo,
                    QStringLiteral("No se pueden leer los datos del delta: %1").arg(entrada.errorString()));
            if (n == 0)
                eof = true;
            pendientes += std::size_t(n);
        }
        b.next_in = in.data();
        b.avail_in = pendientes;
        b.eof_in = eof ? 1 : 0;
        b.next_out = out.data();
        b.avail_out = out.size();
        const rs_result r = rs_job_iter(job, &b);
        const std::size_t producidos = out.size() - b.avail_out;
        const std::size_t consumidos = pendientes - b.avail_in;
        if (salida)
            Escribir(salida, out.data(), qint64(producidos));
        else if (producidos > 0)
            FalloDelta(QStringLiteral("Resultado inesperado al %1").arg(QLatin1String(que)));
        pendientes = b.avail_in;
        if (avance)
            avance(entrada.pos() - qint64(pendientes), total);
        if (r == RS_DONE)
            return;
        if (r != RS_BLOCKED)
            FalloDelta(QStringLiteral("Error al %1: %2").arg(QLatin1String(que), Motivo(r)));
        // Blocked with the whole input seen and nothing moved: the stream ended early.
        if (eof && consumidos == 0 && producidos == 0)
            FalloDelta(QStringLiteral("Error al %1: los datos están incompletos").arg(QLatin1String(que)));
    }
}

struct Base
{
    QIODevice *dispositivo;
    qint64 tamano;
};

// Hands the patch the bytes it copies from the base, refusing any range
// outside it (a damaged delta must not read past the base).
rs_result CopiarDeBase(void *opaco, rs_long_t pos, std::size_t *len, void **buf)
{
    auto *base = static_cast<Base *>(opaco);
    if (pos < 0 || pos > base->tamano || qint64(*len) > base->tamano - pos)
        return RS_CORRUPT;
    if (!base->dispositivo->seek(pos))
        return RS_IO_ERROR;
    const qint64 n = base->dispositivo->read(static_cast<char *>(*buf), qint64(*len));
    if (n != qint64(*len))
        return RS_IO_ERROR;
    return RS_DONE;
}

constexpr qint64 kSeccion = ResumenContenido::Seccion;
// How far ahead of a section being read the next ones are asked of the disk.
constexpr qint64 kSeccionesAnticipadas = 16;
constexpr int kCabeceraFirma = 12;
// librsync's delta commands: a copy from the base with an 8-byte position
// and an 8-byte length, and the end of the delta.
constexpr char kCopiaN8N8 = char(0x54);
constexpr char kFinDelta = char(0x00);

// A copy of `largo` bytes from `desde` in the base, in its widest form.
QByteArray OrdenCopia(qint64 desde, qint64 largo)
{
    QByteArray orden(17, Qt::Uninitialized);
    orden[0] = kCopiaN8N8;
    qToBigEndian(quint64(desde), orden.data() + 1);
    qToBigEndian(quint64(largo), orden.data() + 9);
    return orden;
}

void EscribirCopia(QIODevice &delta, qint64 desde, qint64 largo)
{
    const QByteArray orden = OrdenCopia(desde, largo);
    Escribir(&delta, orden.constData(), orden.size());
}

QByteArray MagiaDelta()
{
    QByteArray magia(4, Qt::Uninitialized);
    qToBigEndian(quint32(RS_DELTA_MAGIC), magia.data());
    return magia;
}

using FirmaCargada = std::unique_ptr<rs_signature_t, LiberarFirma>;

FirmaCargada CargarFirma(QIODevice &firma)
{
    rs_signature_t *cruda = nullptr;
    Job carga(rs_loadsig_begin(&cruda));
    if (!carga)
        FalloDelta(QStringLiteral("Error al leer la firma"));
    // The signature structure exists from the start of the load; free it on
    // every path.
    FirmaCargada guarda(cruda);
    Conducir(carga.get(), firma, nullptr, {}, "leer la firma");
    carga.reset();
    if (!guarda)
        FalloDelta(QStringLiteral("Error al leer la firma: está vacía"));
    const rs_result r = rs_build_hash_table(guarda.get());
    if (r != RS_DONE)
        FalloDelta(QStringLiteral("Error al leer la firma: %1").arg(Motivo(r)));
    return guarda;
}

qint64 LeerBE(const char *p, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | quint8(p[i]);
    return qint64(v);
}

// The commands of the delta of one section against `firma`, without the
// format's magic and end (they go in the middle of a larger delta), with
// `desplazamiento` added to the base position of every copy.
QByteArray OrdenesDeSeccion(rs_signature_t *firma, const QByteArray &datos, qint64 desplazamiento)
{
    Job job(rs_delta_begin(firma));
    if (!job)
        FalloDelta(QStringLiteral("Error al calcular el delta"));
    QBuffer entrada;
    entrada.setData(datos);
    entrada.open(QIODevice::ReadOnly);
    QByteArray ordenes;
    QBuffer salida(&ordenes);
    salida.open(QIODevice::WriteOnly);
    Conducir(job.get(), entrada, &salida, {}, "calcular el delta");
    salida.close();
    if (ordenes.size() < 5 || !ordenes.startsWith(MagiaDelta()) || ordenes.back() != kFinDelta)
        FalloDelta(QStringLiteral("Error al calcular el delta: resultado inesperado"));
    if (desplazamiento == 0)
        return ordenes.mid(4, ordenes.size() - 5);
    // librsync's commands: literals of 1 to 64 bytes (the length is the
    // command), literals with a length of 1, 2, 4 or 8 bytes, and copies with
    // a position and a length of 1, 2, 4 or 8 bytes each.
    QByteArray movidas;
    movidas.reserve(ordenes.size());
    const char *p = ordenes.constData();
    const qsizetype fin = ordenes.size() - 1;
    auto faltan = [&](qsizetype i, qint64 n) {
        if (n < 0 || i + n > fin)
            FalloDelta(QStringLiteral("Error al calcular el delta: resultado inesperado"));
    };
    for (qsizetype i = 4; i < fin;) {
        const quint8 orden = quint8(p[i]);
        if (orden >= 0x01 && orden <= 0x40) {
            faltan(i + 1, orden);
            movidas.append(p + i, 1 + orden);
            i += 1 + orden;
        } else if (orden >= 0x41 && orden <= 0x44) {
            const int ancho = 1 << (orden - 0x41);
            faltan(i + 1, ancho);
            const qint64 largo = LeerBE(p + i + 1, ancho);
            faltan(i + 1 + ancho, largo);
            movidas.append(p + i, 1 + ancho + largo);
            i += 1 + ancho + largo;
        } else if (orden >= 0x45 && orden <= 0x54) {
            const int anchoPosicion = 1 << ((orden - 0x45) / 4);
            const int anchoLargo = 1 << ((orden - 0x45) % 4);
            faltan(i + 1, anchoPosicion + anchoLargo);
            const qint64 desde = LeerBE(p + i + 1, anchoPosicion);
            const qint64 largo = LeerBE(p + i + 1 + anchoPosicion, anchoLargo);
            movidas.append(OrdenCopia(desde + desplazamiento, largo));
            i += 1 + anchoPosicion + anchoLargo;
        } else {
            FalloDelta(QStringLiteral("Error al calcular el delta: resultado inesperado"));
        }
    }
    return movidas;
}

// A section that has no base to be searched against, as one literal.
QByteArray OrdenLiteral(const QByteArray &datos)
{
    QByteArray orden(5, Qt::Uninitialized);
    orden[0] = char(0x43); // a literal with a 4-byte length
    qToBigEndian(quint32(datos.size()), orden.data() + 1);
    return orden + datos;
}

// Reads up to `largo` bytes at `desde` into `datos` (whose room is reused);
// fewer only at the end of the file.
QByteArray LeerSeccion(int fd, qint64 desde, qint64 largo, const QString &ruta, QByteArray datos)
{
    datos.resize(largo);
    qint64 llenos = 0;
    while (llenos < largo) {
        const ssize_t n = ::pread(fd, datos.data() + llenos, size_t(largo - llenos), off_t(desde + llenos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(ErroresDatos::Archivo,
                QStringLiteral("No se puede leer el archivo \"%1\": %2")
                    .arg(ruta, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0)
            break;
        llenos += n;
    }
    datos.truncate(llenos);
    return datos;
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads `nuevo` section by section on `hilos` workers, each digesting its
// section and signing it with `firmar` (when given); the sections come back
// in order. One that `igual` finds to be its base's own section is a copy of
// it (consecutive ones merged); the others are the commands `ordenes` makes.
void Secciones(const QString &nuevo, QIODevice &delta, MotorDelta::Leido *leido, int hilos,
    const MotorDelta::Avance &avance, const std::function<QByteArray(const QByteArray &datos)> &firmar,
    const std::function<bool(qint64 indice, const QByteArray &resumen, const QByteArray &firma, qint64 largo)> &igual,
    const std::function<QByteArray(qint64 indice, const QByteArray &datos)> &ordenes)
{
    const AperturaLectura::Resultado apertura = AperturaLectura::Abrir(nuevo);
    if (apertura.estado != AperturaLectura::Estado::Abierto)
        throw Error(
            apertura.estado == AperturaLectura::Estado::NoRegular ? ErroresDatos::NoRegular : ErroresDatos::Archivo,
            apertura.motivo);
    const Descriptor archivo {apertura.fd};
    const qint64 tamano = apertura.tamano;

    struct Hecha
    {
        QByteArray resumen;
        QByteArray firma;
    };
    std::mutex mutex;
    std::map<qint64, Hecha> hechas;
    // The sections' buffers go round: a fresh one per section cost the first
    // touch of each of its pages, which for a large file took more than
    // reading and digesting it. No more than the stage holds at once are made.
    std::vector<QByteArray> libres;
    const auto devolver = [&](QByteArray &&datos) {
        std::lock_guard<std::mutex> bloqueo(mutex);
        libres.push_back(std::move(datos));
    };
    EtapaParalela<> etapa(
        [&](qint64 indice, QByteArray) {
            QByteArray buffer;
            {
                std::lock_guard<std::mutex> bloqueo(mutex);
                if (!libres.empty()) {
                    buffer = std::move(libres.back());
                    libres.pop_back();
                }
            }
            // The disk is asked for a section a good way ahead, into the
            // system's cache rather than ours: a slow read at the head of the
            // stage then no longer leaves the disk idle behind it. Advice
            // only; where it is refused, the reads below do the same work.
            ::posix_fadvise(archivo.fd, (indice + kSeccionesAnticipadas) * kSeccion, kSeccion, POSIX_FADV_WILLNEED);
            EtapaParalela<>::Resultado r;
            r.datos = LeerSeccion(archivo.fd, indice * kSeccion, kSeccion, nuevo, std::move(buffer));
            Hecha h {ResumenContenido::ResumenSeccion(r.datos), firmar ? firmar(r.datos) : QByteArray()};
            std::lock_guard<std::mutex> bloqueo(mutex);
            hechas[indice] = std::move(h);
            return r;
        },
        hilos);

    const qint64 secciones = (tamano + kSeccion - 1) / kSeccion;
    qint64 siguiente = 0;
    ResumenContenido resumen;
    qint64 leidos = 0;
    qint64 copiaDesde = 0;
    qint64 copiaLargo = 0;
    bool corta = false; // a section came short: the file ends there
    const QByteArray magia = MagiaDelta();
    Escribir(&delta, magia.constData(), magia.size());
    etapa.Procesar([&](QByteArray &) { return !corta && siguiente < secciones && (++siguiente, true); },
        [&](EtapaParalela<>::Resultado &&r) {
            Hecha h;
            {
                std::lock_guard<std::mutex> bloqueo(mutex);
                h = std::move(hechas[r.indice]);
                hechas.erase(r.indice);
            }
            if (corta || r.datos.isEmpty()) {
                corta = true;
                devolver(std::move(r.datos));
                return;
            }
            const qint64 desde = r.indice * kSeccion;
            const qint64 largo = r.datos.size();
            if (igual(r.indice, h.resumen, h.firma, largo)) {
                if (copiaLargo > 0 && copiaDesde + copiaLargo != desde) {
                    EscribirCopia(delta, copiaDesde, copiaLargo);
                    copiaLargo = 0;
                }
                if (copiaLargo == 0)
                    copiaDesde = desde;
                copiaLargo += largo;
            } else {
                if (copiaLargo > 0)
                    EscribirCopia(delta, copiaDesde, copiaLargo);
                copiaLargo = 0;
                const QByteArray hechas = ordenes(r.indice, r.datos);
                Escribir(&delta, hechas.constData(), hechas.size());
            }
            resumen.AgregarSeccion(h.resumen);
            leidos += largo;
            // A short section is the file's last one, whatever its size said.
            corta = largo < kSeccion;
            devolver(std::move(r.datos));
            if (avance)
                avance(leidos, tamano);
        });
    if (copiaLargo > 0)
        EscribirCopia(delta, copiaDesde, copiaLargo);
    Escribir(&delta, &kFinDelta, 1);
    leido->bytes = leidos;
    leido->hash = resumen.Final();
}

} // namespace

void MotorDelta::Firma(QIODevice &base, QIODevice &firma, const Avance &avance)
{
    rs_magic_number magia = RS_RK_BLAKE2_SIG_MAGIC;
    std::size_t bloque = 0;
    std::size_t fuerte = 0;
    const rs_result r = rs_sig_args(base.size(), &magia, &bloque, &fuerte);
    if (r != RS_DONE)
        FalloDelta(QStringLiteral("Error al calcular la firma: %1").arg(Motivo(r)));
    Job job(rs_sig_begin(bloque, fuerte, magia));
    if (!job)
        FalloDelta(QStringLiteral("Error al calcular la firma"));
    Conducir(job.get(), base, &firma, avance, "calcular la firma");
}

void MotorDelta::Delta(QIODevice &firma, QIODevice &nuevo, QIODevice &delta, const Avance &avance)
{
    const FirmaCargada guarda = CargarFirma(firma);
    Job job(rs_delta_begin(guarda.get()));
    if (!job)
        FalloDelta(QStringLiteral("Error al calcular el delta"));
    Conducir(job.get(), nuevo, &delta, avance, "calcular el delta");
}

void MotorDelta::Parche(QIODevice &base, QIODevice &delta, QIODevice &resultado, const Avance &avance)
{
    Base b {&base, base.size()};
    Job job(rs_patch_begin(&CopiarDeBase, &b));
    if (!job)
        FalloDelta(QStringLiteral("Error al aplicar el delta"));
    Conducir(job.get(), delta, &resultado, avance, "aplicar el delta");
}

bool MotorDelta::DeltaPorSecciones(
    QIODevice &firma, const QString &nuevo, QIODevice &delta, Leido *leido, int hilos, const Avance &avance)
{
    const QByteArray cabecera = firma.peek(kCabeceraFirma);
    if (cabecera.size() < kCabeceraFirma || qFromBigEndian<quint32>(cabecera.constData()) != RS_RK_BLAKE2_SIG_MAGIC)
        return false;
    FirmaTroceada::Parametros parametros;
    parametros.bloque = qFromBigEndian<quint32>(cabecera.constData() + 4);
    parametros.fuerte = qFromBigEndian<quint32>(cabecera.constData() + 8);
    if (parametros.bloque == 0 || kSeccion % qint64(parametros.bloque) != 0 || parametros.fuerte == 0
        || parametros.fuerte > RS_MAX_STRONG_SUM_LENGTH)
        return false;

    // The whole signature is loaded first, as Delta does: a damaged one is
    // refused before anything is written.
    const FirmaCargada cargada = CargarFirma(firma);
    const qint64 porBloque = qint64(4 + parametros.fuerte);
    const qint64 bloquesPorSeccion = kSeccion / qint64(parametros.bloque);
    Secciones(
        nuevo, delta, leido, hilos, avance,
        [&](const QByteArray &datos) { return FirmaTroceada::Seccion(datos, parametros, false); },
        [&](qint64 indice, const QByteArray &, const QByteArray &propia, qint64 largo) {
            const qint64 bloques = (largo + qint64(parametros.bloque) - 1) / qint64(parametros.bloque);
            QByteArray base;
            if (firma.seek(kCabeceraFirma + indice * bloquesPorSeccion * porBloque))
                base = firma.read(bloques * porBloque);
            return base == propia;
        },
        [&](qint64, const QByteArray &datos) { return OrdenesDeSeccion(cargada.get(), datos, 0); });
    return true;
}

void MotorDelta::DeltaPorResumenes(const QList<QByteArray> &resumenesBase, const BaseSeccion &base,
    const QString &nuevo, QIODevice &delta, Leido *leido, int hilos, const Avance &avance)
{
    Secciones(
        nuevo, delta, leido, hilos, avance, {},
        [&](qint64 indice, const QByteArray &resumen, const QByteArray &, qint64) {
            return indice < resumenesBase.size() && resumenesBase.at(indice) == resumen;
        },
        [&](qint64 indice, const QByteArray &datos) {
            if (indice >= resumenesBase.size())
                return OrdenLiteral(datos);
            // Searched against its own base section only, whose copies are
            // then placed at that section's start in the whole base.
            QByteArray anterior = base(indice);
            QBuffer entrada(&anterior);
            entrada.open(QIODevice::ReadOnly);
            QByteArray firma;
            QBuffer salida(&firma);
            salida.open(QIODevice::WriteOnly);
            Firma(entrada, salida);
            salida.close();
            QBuffer lectura(&firma);
            lectura.open(QIODevice::ReadOnly);
            const FirmaCargada cargada = CargarFirma(lectura);
            return OrdenesDeSeccion(cargada.get(), datos, indice * kSeccion);
        });
}

void MotorDelta::Firma(const QString &base, const QString &firma, const Avance &avance)
{
    QFile entrada(base);
    ArchivosDatos::AbrirLectura(entrada);
    QSaveFile salida(firma);
    ArchivosDatos::AbrirEscritura(salida);
    Firma(entrada, salida, avance);
    ArchivosDatos::Confirmar(salida);
}

void MotorDelta::Delta(const QString &firma, const QString &nuevo, const QString &delta, const Avance &avance)
{
    QFile f(firma);
    ArchivosDatos::AbrirLectura(f);
    QFile n(nuevo);
    ArchivosDatos::AbrirLectura(n);
    QSaveFile salida(delta);
    ArchivosDatos::AbrirEscritura(salida);
    Delta(f, n, salida, avance);
    ArchivosDatos::Confirmar(salida);
}

void MotorDelta::Parche(const QString &base, const QString &delta, const QString &resultado, const Avance &avance)
{
    QFile b(base);
    ArchivosDatos::AbrirLectura(b);
    QFile d(delta);
    ArchivosDatos::AbrirLectura(d);
    QSaveFile salida(resultado);
    ArchivosDatos::AbrirEscritura(salida);
    Parche(b, d, salida, avance);
    ArchivosDatos::Confirmar(salida);
}

} // namespace nuvex
