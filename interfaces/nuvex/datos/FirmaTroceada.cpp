/*
 * Computes librsync signatures in memory, one independent job per section. ParaTamano must be
 * called once with the whole file's size and its result passed to every Seccion call, since joined
 * sections need the same block and hash lengths.
 */
#include "nuvex/datos/FirmaTroceada.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"

#include <librsync.h>

#include <memory>

namespace nuvex {

namespace {
constexpr int kLongitudCabecera = 12;

struct LiberarJob
{
    void operator()(rs_job_t *j) const { rs_job_free(j); }
};

[[noreturn]] void Fallo(rs_result r)
{
    throw Error(
        ErroresDatos::Delta, QStringLiteral("Error al calcular la firma: %1").arg(QString::fromLatin1(rs_strerror(r))));
}
} // namespace

FirmaTroceada::Parametros FirmaTroceada::ParaTamano(qint64 tamano)
{
    std::size_t bloque = 2048;
    // For 100 MiB, 8192 squared is still below the size and 16384 squared is not, so the block is
    // 16384 bytes.
    while (bloque < 65536 && qint64(bloque) * qint64(bloque) < tamano)
        bloque *= 2;
    rs_magic_number magia = RS_RK_BLAKE2_SIG_MAGIC;
    std::size_t b = bloque;
    std::size_t fuerte = std::size_t(-1);
    // Replaces the -1 in `fuerte` with a hash length chosen for this size. The block length goes
    // in as a copy, so the one returned is the one chosen above.
    const rs_result r = rs_sig_args(tamano, &magia, &b, &fuerte);
    if (r != RS_DONE)
        Fallo(r);
    return {bloque, fuerte};
}

QByteArray FirmaTroceada::Seccion(QByteArrayView datos, const Parametros &parametros, bool cabecera)
{
    std::unique_ptr<rs_job_t, LiberarJob> job(
        rs_sig_begin(parametros.bloque, parametros.fuerte, RS_RK_BLAKE2_SIG_MAGIC));
    if (!job)
        Fallo(RS_PARAM_ERROR);
    // Rounds up, as a short last block is signed too: 5000 bytes in blocks of 2048 make 3. Each
    // takes a 4-byte rolling checksum plus its hash.
    const qsizetype bloques = (datos.size() + qsizetype(parametros.bloque) - 1) / qsizetype(parametros.bloque);
    QByteArray salida(kLongitudCabecera + bloques * qsizetype(4 + parametros.fuerte) + 64, Qt::Uninitialized);
    rs_buffers_t b {};
    b.next_in = const_cast<char *>(datos.data());
    b.avail_in = std::size_t(datos.size());
    b.eof_in = 1;
    b.next_out = salida.data();
    b.avail_out = std::size_t(salida.size());
    for (;;) {
        const std::size_t entrada = b.avail_in;
        const std::size_t hueco = b.avail_out;
        const rs_result r = rs_job_iter(job.get(), &b);
        if (r == RS_DONE)
            break;
        if (r != RS_BLOCKED)
            Fallo(r);
        // Blocked with no room left, or with nothing moved: the estimate of
        // the output was wrong; never spin.
        if (b.avail_out == 0 || (b.avail_in == entrada && b.avail_out == hueco))
            Fallo(RS_INTERNAL_ERROR);
    }
    salida.truncate(salida.size() - qsizetype(b.avail_out));
    // The job writes the header every time; later sections drop it so that they can be appended
    // directly.
    if (!cabecera)
        salida.remove(0, kLongitudCabecera);
    return salida;
}

} // namespace nuvex
