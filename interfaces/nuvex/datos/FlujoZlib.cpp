/*
 * Compresses and inflates zlib streams, either block by block through a callback or, in the
 * adaptive compressor, straight into one growing array. Procesar drives a z_stream that lives
 * across calls: input comes in parts, filled output goes to the callback at once, and the call
 * with `fin` closes the stream or checks that it has ended. ComprimirBloque and DescomprimirBloque
 * are one such call over a whole buffer. ComprimirAdaptable runs its own loop, with a second
 * stream that test-compresses the middle of a stretch to choose between the requested level and
 * level 0. Failures leave through FalloZlib as exceptions.
 */
#include "nuvex/datos/FlujoZlib.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace nuvex {

namespace {

constexpr int TamanoBloqueSalida = 256 * 1024;

[[noreturn]] void FalloZlib(const QString &que)
{
    throw Error(ErroresDatos::Compresion, que);
}

QString Motivo(const z_stream &z, int codigo)
{
    const char *m = z.msg ? z.msg : zError(codigo);
    return QString::fromLatin1(m ? m : "error desconocido");
}

} // namespace

struct FlujoZlib::Estado
{
    // Zeroed so that zlib finds null allocator hooks and uses its default ones. zlib's internal
    // state points back at this struct, so it must keep its address between calls; allocating
    // Estado on the heap ensures that.
    z_stream z {};
    bool iniciado = false;
    QByteArray bloque; // output block, kept between calls
};

FlujoZlib::FlujoZlib(Sentido sentido, int nivel)
    : m_estado(std::make_unique<Estado>())
    , m_sentido(sentido)
{
    int r;
    if (sentido == Sentido::Comprimir) {
        if (nivel < -1 || nivel > 9)
            FalloZlib(QStringLiteral("Nivel de compresión no válido: %1").arg(nivel));
        r = deflateInit(&m_estado->z, nivel);
    } else {
        r = inflateInit(&m_estado->z);
    }
    if (r != Z_OK)
        FalloZlib(QStringLiteral("No se pudo iniciar zlib: %1").arg(Motivo(m_estado->z, r)));
    m_estado->iniciado = true;
}

FlujoZlib::~FlujoZlib()
{
    if (m_estado && m_estado->iniciado) {
        if (m_sentido == Sentido::Comprimir)
            deflateEnd(&m_estado->z);
        else
            inflateEnd(&m_estado->z);
    }
}

// Output is delivered as it is produced, so `salida` may already have received blocks when a later
// part raises. After an inflated stream has ended, further empty calls do nothing.
void FlujoZlib::Procesar(QByteArrayView entrada, bool fin, const Salida &salida)
{
    z_stream &z = m_estado->z;
    QByteArray &bloque = m_estado->bloque;
    if (bloque.isEmpty())
        bloque = QByteArray(TamanoBloqueSalida, Qt::Uninitialized);
    const char *resto = entrada.data();
    qsizetype quedan = entrada.size();

    if (m_sentido == Sentido::Descomprimir && m_terminado) {
        if (quedan > 0)
            FalloZlib(QStringLiteral("Hay datos después del final del flujo comprimido"));
        return;
    }

    // zlib counts in 32-bit units; a larger buffer goes in slices.
    do {
        // The limit is 2147483647 bytes, so 3 GiB goes in as 2147483647 and then 1073741825. The
        // body also runs once for empty input: an empty call with `fin` still has to write the end
        // of a compressed stream.
        const uInt tramo = uInt(std::min<qsizetype>(quedan, std::numeric_limits<uInt>::max() / 2));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(resto));
        z.avail_in = tramo;
        const bool ultimoTramo = tramo == quedan;
        for (;;) {
            z.next_out = reinterpret_cast<Bytef *>(bloque.data());
            z.avail_out = uInt(bloque.size());
            int r;
            if (m_sentido == Sentido::Comprimir) {
                // Z_FINISH waits for the last slice, since it would end the stream with input
                // still to come. Z_BUF_ERROR is let through: it means no progress was possible, as
                // when the previous call filled the block exactly and left nothing pending.
                r = deflate(&z, fin && ultimoTramo ? Z_FINISH : Z_NO_FLUSH);
                if (r == Z_STREAM_ERROR)
                    FalloZlib(QStringLiteral("Error de zlib al comprimir: %1").arg(Motivo(z, r)));
            } else {
                r = inflate(&z, Z_NO_FLUSH);
                if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_STREAM_ERROR)
                    FalloZlib(QStringLiteral("El flujo comprimido está dañado: %1").arg(Motivo(z, r)));
            }
            const qsizetype producidos = bloque.size() - qsizetype(z.avail_out);
            // The view points into the block that the next round overwrites, so a callback that
            // keeps the bytes must copy them.
            if (producidos > 0)
                salida(QByteArrayView(bloque.constData(), producidos));

            if (m_sentido == Sentido::Comprimir) {
                if (r == Z_STREAM_END)
                    break;
                // More output pending while the block filled up; otherwise all input is taken.
                if (z.avail_out == 0)
                    continue;
                if (!(fin && ultimoTramo))
                    break;
            } else {
                if (r == Z_STREAM_END) {
                    m_terminado = true;
                    if (z.avail_in > 0 || !ultimoTramo)
                        FalloZlib(QStringLiteral("Hay datos después del final del flujo comprimido"));
                    break;
                }
                // Tested before the input, because zlib can hold back output after taking all the
                // input. Stopping on avail_in first could lose sight of the stream's end and make
                // a whole stream look incomplete.
                if (z.avail_out == 0)
                    continue;
                if (z.avail_in == 0)
                    break;
                if (r == Z_BUF_ERROR)
                    FalloZlib(QStringLiteral("El flujo comprimido está dañado"));
            }
        }
        resto += tramo;
        quedan -= tramo;
    } while (quedan > 0);

    if (m_sentido == Sentido::Descomprimir && fin && !m_terminado)
        FalloZlib(QStringLiteral("El flujo comprimido está incompleto"));
}

QByteArray FlujoZlib::ComprimirBloque(QByteArrayView datos, int nivel)
{
    FlujoZlib f(Sentido::Comprimir, nivel);
    QByteArray salida;
    salida.reserve(qsizetype(compressBound(uLong(datos.size()))));
    f.Procesar(datos, true, [&](QByteArrayView b) { salida.append(b); });
    return salida;
}

namespace {

// The stretch that gets one decision, and the sample that decides it.
constexpr qsizetype TramoAdaptable = 128 * 1024;
constexpr qsizetype MuestraAdaptable = 8 * 1024;

// Ties a deflate stream to a scope. Copying is ruled out because zlib's state belongs to one
// z_stream address, which is also why the optional sampling stream is built in place.
class Deflate
{
public:
    Deflate(int nivel, int bitsVentana)
    {
        if (deflateInit2(&z, nivel, Z_DEFLATED, bitsVentana, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            FalloZlib(QStringLiteral("No se pudo iniciar zlib"));
    }
    ~Deflate() { deflateEnd(&z); }
    Deflate(const Deflate &) = delete;
    Deflate &operator=(const Deflate &) = delete;
    z_stream z {};
};

// Whether the sample's stream's level makes the sample noticeably smaller.
bool Reduce(Deflate &muestra, const char *datos, qsizetype largo, QByteArray &espacio)
{
    // Resetting keeps the level and the allocated memory but clears the history and total_out, so
    // each sample is judged by itself without the cost of a new stream.
    deflateReset(&muestra.z);
    muestra.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos));
    muestra.z.avail_in = uInt(largo);
    muestra.z.next_out = reinterpret_cast<Bytef *>(espacio.data());
    muestra.z.avail_out = uInt(espacio.size());
    const int r = deflate(&muestra.z, Z_FINISH);
    // For a sample of 8192 bytes the limit is 7946.24: 7946 compressed bytes count as a reduction,
    // 7947 do not. A sample that did not finish counts as not reducible.
    return r == Z_STREAM_END && double(muestra.z.total_out) < 0.97 * double(largo);
}

} // namespace

QByteArray FlujoZlib::ComprimirAdaptable(QByteArrayView datos, int nivel)
{
    if (nivel < 1 || nivel > 9)
        FalloZlib(QStringLiteral("Nivel de compresión no válido: %1").arg(nivel));
    const qsizetype total = datos.size();
    const qsizetype tramos = total / TramoAdaptable + 1;
    // The extra room is for the block boundaries that level changes add. For 1 MiB there are 8 + 1
    // = 9 counted stretches, giving 9 * 16 + 64 = 208 bytes above the bound.
    QByteArray salida(qsizetype(compressBound(uLong(total))) + tramos * 16 + 64, Qt::Uninitialized);
    // A window no larger than the data, and the sampling stream only for
    // data long enough to be sampled: a small file's piece then costs one
    // small stream instead of two large ones, which with many small files
    // was most of the compression's time. Any window inflates with the
    // default one.
    int bits = 9;
    // With 5000 bytes the loop passes 512, 1024, 2048 and 4096 and stops at 8192, so bits is 13.
    // Data above 16 KiB gets the largest window, 15.
    while (bits < 15 && (qsizetype(1) << bits) < total)
        ++bits;
    Deflate flujo(nivel, bits);
    std::optional<Deflate> muestra;
    QByteArray espacio;
    z_stream &z = flujo.z;
    int actual = nivel;
    qsizetype escritos = 0;
    // Runs one zlib call until it is done, growing the output when it fills
    // up (the first size is the bound, so that hardly ever happens).
    enum class Hasta { Parametros, Entrada, Final };
    auto Avanzar = [&](auto &&llamada, Hasta hasta) {
        for (int vuelta = 0;; ++vuelta) {
            // Taken afresh each round from `escritos`, since growing the array may move it and
            // leave the old next_out dangling.
            z.next_out = reinterpret_cast<Bytef *>(salida.data() + escritos);
            z.avail_out = uInt(std::min<qsizetype>(salida.size() - escritos, std::numeric_limits<uInt>::max() / 2));
            const int r = llamada();
            escritos = reinterpret_cast<char *>(z.next_out) - salida.data();
            if (r == Z_STREAM_ERROR || vuelta > 64)
                FalloZlib(QStringLiteral("Error de zlib al comprimir: %1").arg(Motivo(z, r)));
            // Each goal has its own test. A parameter change is done at Z_OK, and one that lacked
            // room is repeated after growing. Plain input is done when it is all taken and output
            // room remains, because a full buffer may hide pending bytes. The final call must
            // reach Z_STREAM_END.
            const bool hecho = hasta == Hasta::Parametros ? r == Z_OK
                : hasta == Hasta::Entrada                 ? z.avail_in == 0 && z.avail_out > 0
                                                          : r == Z_STREAM_END;
            if (hecho)
                return;
            salida.resize(salida.size() + salida.size() / 4 + 1024);
        }
    };
    qsizetype desde = 0;
    do {
        const qsizetype largo = std::min(TramoAdaptable, total - desde);
        const char *tramo = datos.constData() + desde;
        int nivelTramo = nivel;
        if (largo >= 2 * MuestraAdaptable) {
            // The sample comes from the middle: in a full stretch of 131072 bytes it starts at
            // 61440 and ends before 69632. A stretch under 16384 bytes is not sampled and keeps
            // the requested level.
            const qsizetype inicio = (largo - MuestraAdaptable) / 2;
            if (!muestra) {
                muestra.emplace(nivel, 13);
                espacio.resize(qsizetype(compressBound(uLong(MuestraAdaptable))));
            }
            nivelTramo = Reduce(*muestra, tramo + inicio, MuestraAdaptable, espacio) ? nivel : 0;
        }
        // Changing the level makes zlib first compress what it still holds at the old one, so this
        // must precede the new stretch's input. `actual` avoids that flush when neighbouring
        // stretches agree.
        if (nivelTramo != actual) {
            z.next_in = nullptr;
            z.avail_in = 0;
            Avanzar([&] { return deflateParams(&z, nivelTramo, Z_DEFAULT_STRATEGY); }, Hasta::Parametros);
            actual = nivelTramo;
        }
        // Also true at once for empty data, where the single round writes a valid empty stream.
        const bool ultimo = desde + largo == total;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(tramo));
        z.avail_in = uInt(largo);
        Avanzar([&] { return deflate(&z, ultimo ? Z_FINISH : Z_NO_FLUSH); }, ultimo ? Hasta::Final : Hasta::Entrada);
        desde += largo;
    } while (desde < total);
    salida.resize(escritos);
    return salida;
}

QByteArray FlujoZlib::DescomprimirBloque(QByteArrayView comprimido, qsizetype maximo)
{
    FlujoZlib f(Sentido::Descomprimir);
    QByteArray salida;
    // One allocation of the largest size allowed (a piece's, for the engine)
    // instead of a chain of growing copies.
    salida.reserve(std::min<qsizetype>(maximo, qsizetype(16) * 1024 * 1024));
    f.Procesar(comprimido, true, [&](QByteArrayView b) {
        // Checked before appending, so the result never exceeds `maximo`: with a limit of 100 and
        // 60 bytes held, a block of 41 raises and one of 40 is accepted.
        if (salida.size() + b.size() > maximo)
            FalloZlib(QStringLiteral("Los datos descomprimidos superan el tamaño máximo de %1 bytes").arg(maximo));
        salida.append(b);
    });
    return salida;
}

} // namespace nuvex
