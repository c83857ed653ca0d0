#include "nuvex/datos/MotorDelta.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ArchivosDatos.h"
#include "nuvex/datos/ErroresDatos.h"

#include <QFile>
#include <QSaveFile>

#include <librsync.h>

#include <cstring>
#include <memory>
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

void Escribir(QIODevice *salida, const char *datos, qint64 n)
{
    if (n > 0 && salida->write(datos, n) != n)
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se pueden escribir los datos del delta: %1").arg(salida->errorString()));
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
    rs_signature_t *cruda = nullptr;
    Job carga(rs_loadsig_begin(&cruda));
    if (!carga)
        FalloDelta(QStringLiteral("Error al leer la firma"));
    // The signature structure exists from the start of the load; free it on
    // every path.
    const std::unique_ptr<rs_signature_t, LiberarFirma> guarda(cruda);
    Conducir(carga.get(), firma, nullptr, {}, "leer la firma");
    carga.reset();
    if (!guarda)
        FalloDelta(QStringLiteral("Error al leer la firma: está vacía"));
    const rs_result r = rs_build_hash_table(guarda.get());
    if (r != RS_DONE)
        FalloDelta(QStringLiteral("Error al leer la firma: %1").arg(Motivo(r)));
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
