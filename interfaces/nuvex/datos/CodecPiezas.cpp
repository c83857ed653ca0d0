/*
 * Turns a plain piece into a sealed one and back. Codificar compresses, writes a clear header
 * (compression format, algorithm, key identifier) and enciphers with AES-GCM, or with 3DES-CBC
 * plus an HMAC. Both ways authenticate the header and the caller's context, which is not stored
 * and must be given again to decode. The decoding overloads meet in one Decodificar that goes by
 * the header, checks the tag or MAC and then decompresses. zstd contexts are lent from a pool
 * under a mutex, so concurrent calls do not share one.
 */
#include "nuvex/datos/CodecPiezas.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/AlgoritmosCripto.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/FlujoZlib.h"
#include "nuvex/datos/Resumen.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace nuvex {

namespace {

constexpr int LongitudNonceGcm = 12;
constexpr int LongitudTagGcm = 16;
constexpr int LongitudIv3Des = 8;
constexpr int LongitudMac3Des = 32;

struct LiberarCtx
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, LiberarCtx>;

[[noreturn]] void FalloCripto(const char *que)
{
    throw Error(ErroresDatos::Cripto,
        QStringLiteral("La biblioteca criptográfica rechazó la operación (%1)").arg(QLatin1String(que)));
}

[[noreturn]] void FalloFormato(const QString &que)
{
    throw Error(ErroresDatos::Formato, que);
}

// A failed tag or MAC looks the same for a wrong key and for altered bytes, so the text names
// both.
[[noreturn]] void FalloIntegridad()
{
    throw Error(ErroresDatos::Integridad,
        QStringLiteral("Los datos cifrados no superan la comprobación de integridad: la clave no es la "
                       "correcta o los datos están alterados"));
}

const unsigned char *U(const char *p)
{
    return reinterpret_cast<const unsigned char *>(p);
}
unsigned char *U(char *p)
{
    return reinterpret_cast<unsigned char *>(p);
}

Ctx NuevoCtx()
{
    Ctx c(EVP_CIPHER_CTX_new());
    if (!c)
        FalloCripto("contexto de cifrado");
    return c;
}

const EVP_CIPHER *CifradoGcm(CodecPiezas::Algoritmo a)
{
    // Anything other than Aes256Gcm gives AES-128 here and in ClaveGcm, so callers must have set
    // 3DES aside first.
    return a == CodecPiezas::Algoritmo::Aes256Gcm ? AlgoritmosCripto::Aes256Gcm() : AlgoritmosCripto::Aes128Gcm();
}

QByteArrayView ClaveGcm(const ClaveDerivada &k, CodecPiezas::Algoritmo a)
{
    return a == CodecPiezas::Algoritmo::Aes256Gcm ? k.ClaveAes256() : k.ClaveAes128();
}

// 300 gives 00 00 00 00 00 00 01 2C; the width is fixed so that both sides of the MAC feed the
// same bytes.
QByteArray LongitudBE(quint64 n)
{
    QByteArray b(8, '\0');
    for (int i = 7; i >= 0; --i) {
        b[i] = char(n & 0xFF);
        n >>= 8;
    }
    return b;
}

void ValidarCabecera(QByteArrayView c)
{
    if (c.size() < CodecPiezas::LongitudCabecera)
        FalloFormato(QStringLiteral("La pieza está incompleta: %1 bytes").arg(c.size()));
    if (quint8(c[0]) != CodecPiezas::FormatoZlib && quint8(c[0]) != CodecPiezas::FormatoZstd)
        FalloFormato(QStringLiteral("Formato de pieza no reconocido (%1)").arg(quint8(c[0])));
    // Holding this to 1..3 is what lets AlgoritmoDe and Decodificar cast the byte to Algoritmo.
    const quint8 a = quint8(c[1]);
    if (a < 1 || a > 3)
        FalloFormato(QStringLiteral("Algoritmo de pieza no reconocido (%1)").arg(a));
}

struct LiberarCompresor
{
    void operator()(ZSTD_CCtx *c) const { ZSTD_freeCCtx(c); }
};
struct LiberarDescompresor
{
    void operator()(ZSTD_DCtx *c) const { ZSTD_freeDCtx(c); }
};
using Compresor = std::unique_ptr<ZSTD_CCtx, LiberarCompresor>;
using Descompresor = std::unique_ptr<ZSTD_DCtx, LiberarDescompresor>;

[[noreturn]] void FalloCompresion(const QString &que)
{
    throw Error(ErroresDatos::Compresion, que);
}

// An idle context of the pool, or a new one; back to the pool when done.
template <typename Contexto> class Prestado
{
public:
    template <typename Fabrica>
    Prestado(std::mutex &mutex, std::vector<Contexto> &libres, Fabrica nuevo)
        : m_mutex(mutex)
        , m_libres(libres)
    {
        {
            // The lock covers the list alone. Creating a context and compressing with it happen
            // outside, so workers do not wait for each other's pieces.
            std::lock_guard<std::mutex> guarda(m_mutex);
            if (!m_libres.empty()) {
                m_contexto = std::move(m_libres.back());
                m_libres.pop_back();
            }
        }
        if (!m_contexto)
            m_contexto = nuevo();
        // A throw from a constructor skips the destructor, so a null context is never put in the
        // pool.
        if (!m_contexto)
            FalloCompresion(QStringLiteral("No hay memoria para el contexto de zstd"));
    }
    ~Prestado()
    {
        std::lock_guard<std::mutex> guarda(m_mutex);
        // Returned on exceptions too. The list grows to the largest number of contexts in use at
        // once and keeps them until Contextos goes.
        m_libres.push_back(std::move(m_contexto));
    }
    Prestado(const Prestado &) = delete;
    Prestado &operator=(const Prestado &) = delete;
    auto *get() const { return m_contexto.get(); }

private:
    std::mutex &m_mutex;
    std::vector<Contexto> &m_libres;
    Contexto m_contexto;
};

} // namespace

// Idle zstd contexts, with one mutex for both lists. The codec reaches them through a pointer, so
// its const methods can lend them.
struct CodecPiezas::Contextos
{
    std::mutex mutex;
    std::vector<Compresor> compresores;
    std::vector<Descompresor> descompresores;
};

CodecPiezas::Algoritmo CodecPiezas::AlgoritmoDesdeTexto(const QString &texto)
{
    // Case and outer spaces do not matter: " aes256 " is accepted. The error quotes the text as it
    // was given.
    const QString t = texto.trimmed().toUpper();
    if (t == QLatin1String("AES256"))
        return Algoritmo::Aes256Gcm;
    if (t == QLatin1String("AES128"))
        return Algoritmo::Aes128Gcm;
    if (t == QLatin1String("3DES"))
        return Algoritmo::TripleDes;
    throw Error(ErroresDatos::Algoritmo, QStringLiteral("Algoritmo de cifrado no admitido: \"%1\"").arg(texto));
}

QString CodecPiezas::TextoAlgoritmo(Algoritmo algoritmo)
{
    switch (algoritmo) {
    case Algoritmo::Aes256Gcm:
        return QStringLiteral("AES256");
    case Algoritmo::Aes128Gcm:
        return QStringLiteral("AES128");
    case Algoritmo::TripleDes:
        return QStringLiteral("3DES");
    }
    return {};
}

qsizetype CodecPiezas::TamanoMaximoCodificado()
{
    // The larger of the two compressors' bounds for the largest piece, then
    // the worst of the two layouts: a full padding block plus IV and HMAC for
    // 3DES.
    const qsizetype cota = std::max(
        qsizetype(compressBound(uLong(TamanoMaximoPieza))), qsizetype(ZSTD_compressBound(TamanoMaximoPieza)));
    // 3DES adds 8 + 8 + 32 = 48 bytes to the header and the compressed data, AES-GCM 12 + 16 = 28,
    // so the first covers both.
    return cota + LongitudCabecera + LongitudIv3Des + 8 + LongitudMac3Des;
}

CodecPiezas::Algoritmo CodecPiezas::AlgoritmoDe(QByteArrayView codificada)
{
    ValidarCabecera(codificada);
    return Algoritmo(quint8(codificada[1]));
}

QString CodecPiezas::IdClaveDe(QByteArrayView codificada)
{
    // Works without a key. The identifier is read from the clear header, which nothing has
    // authenticated at this point.
    ValidarCabecera(codificada);
    return Resumen::Hex(codificada.sliced(2, ClaveDerivada::LongitudId).toByteArray());
}

CodecPiezas::CodecPiezas(std::shared_ptr<const ClaveDerivada> clave, Algoritmo algoritmo, int nivelCompresion)
    : m_clave(std::move(clave))
    , m_algoritmo(algoritmo)
    , m_nivel(nivelCompresion)
    , m_contextos(std::make_shared<Contextos>())
{
    // Tests the member, because the parameter has been moved from by now.
    if (!m_clave)
        throw Error(ErroresDatos::Clave, QStringLiteral("No se ha indicado la clave de cifrado"));
    const auto a = quint8(algoritmo);
    // An enum can carry a number cast from elsewhere, so the range is checked although the type is
    // Algoritmo.
    if (a < 1 || a > 3)
        throw Error(ErroresDatos::Algoritmo, QStringLiteral("Algoritmo de cifrado no admitido (%1)").arg(a));
    if ((nivelCompresion < -1 || nivelCompresion > 9) && nivelCompresion != CompresionAdaptable
        && nivelCompresion != CompresionZstd)
        throw Error(ErroresDatos::Compresion, QStringLiteral("Nivel de compresión no válido: %1").arg(nivelCompresion));
}

QString CodecPiezas::Identificador(QByteArrayView plano) const
{
    // Computed over the plain bytes, so the same content under the same key gets the same
    // identifier whatever the algorithm, compression or nonce.
    return Resumen::Hex(Resumen::HmacSha256(m_clave->ClaveIdentificador(), {plano}));
}

QByteArray CodecPiezas::Codificar(QByteArrayView plano, QByteArrayView contexto) const
{
    // The int casts in the EVP calls below rely on this bound too.
    if (plano.size() > TamanoMaximoPieza)
        throw Error(ErroresDatos::Tamano,
            QStringLiteral("La pieza tiene %1 bytes; el máximo es %2").arg(plano.size()).arg(TamanoMaximoPieza));
    // Compression has to come first, since enciphered bytes no longer shrink.
    const QByteArray comprimido = Comprimir(plano);

    QByteArray salida;
    // Sized for the larger 3DES layout, so neither branch makes the buffer grow again.
    salida.reserve(comprimido.size() + LongitudCabecera + LongitudIv3Des + 8 + LongitudMac3Des);
    // Records the compressor, not the level: the zlib levels and the adaptable mode share one
    // format. Descomprimir chooses by this byte, so a piece can be read by a codec set to another
    // level.
    salida.append(char(m_nivel == CompresionZstd ? FormatoZstd : FormatoZlib));
    salida.append(char(m_algoritmo));
    salida.append(m_clave->IdBinario());

    // The ciphertext goes straight into the output buffer: a worker holds the
    // plain piece, its compressed form and the result, and nothing more.
    Ctx ctx = NuevoCtx();
    int largo = 0;
    int total = 0;
    if (m_algoritmo == Algoritmo::TripleDes) {
        char iv[LongitudIv3Des];
        if (RAND_bytes(U(iv), LongitudIv3Des) != 1)
            FalloCripto("azar");
        salida.append(iv, LongitudIv3Des);
        const qsizetype inicio = salida.size();
        // CBC padding adds 1 to 8 bytes: 13 become 16, and 16 become 24. The extra block makes
        // room for it, and the resize after the final call cuts to the real length.
        salida.resize(inicio + comprimido.size() + 8);
        if (EVP_EncryptInit_ex(
                ctx.get(), AlgoritmosCripto::TripleDesCbc(), nullptr, U(m_clave->Clave3Des().data()), U(iv))
                != 1
            || EVP_EncryptUpdate(
                   ctx.get(), U(salida.data()) + inicio, &largo, U(comprimido.constData()), int(comprimido.size()))
                != 1)
            FalloCripto("3DES");
        total = largo;
        if (EVP_EncryptFinal_ex(ctx.get(), U(salida.data()) + inicio + total, &largo) != 1)
            FalloCripto("3DES");
        total += largo;
        salida.resize(inicio + total);
        const QByteArrayView vista(salida);
        // The MAC covers header, IV, ciphertext, ciphertext length and context. The length fixes
        // where the ciphertext ends and the context begins; without it, bytes could pass from one
        // to the other under the same MAC.
        const QByteArray mac = Resumen::HmacSha256(m_clave->ClaveMac3Des(),
            {vista.first(LongitudCabecera), vista.sliced(LongitudCabecera, LongitudIv3Des), vista.sliced(inicio),
                LongitudBE(quint64(total)), contexto});
        salida.append(mac);
    } else {
        // Drawn anew for each piece: GCM loses its protection if a nonce repeats under one key.
        char nonce[LongitudNonceGcm];
        if (RAND_bytes(U(nonce), LongitudNonceGcm) != 1)
            FalloCripto("azar");
        // Done in two steps because the nonce length can be set only once the cipher is chosen,
        // and must be set before the nonce is given.
        if (EVP_EncryptInit_ex(ctx.get(), CifradoGcm(m_algoritmo), nullptr, nullptr, nullptr) != 1
            || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, LongitudNonceGcm, nullptr) != 1
            || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, U(ClaveGcm(*m_clave, m_algoritmo).data()), U(nonce))
                != 1)
            FalloCripto("AES-GCM");
        // A null output marks data that is authenticated but not enciphered. It must go in before
        // the plain bytes, and salida holds just the header here because the nonce is appended
        // afterwards.
        if (EVP_EncryptUpdate(ctx.get(), nullptr, &largo, U(salida.constData()), LongitudCabecera) != 1
            || (!contexto.isEmpty()
                && EVP_EncryptUpdate(ctx.get(), nullptr, &largo, U(contexto.data()), int(contexto.size())) != 1))
            FalloCripto("AES-GCM");
        salida.append(nonce, LongitudNonceGcm);
        const qsizetype inicio = salida.size();
        salida.resize(inicio + comprimido.size() + LongitudTagGcm);
        if (EVP_EncryptUpdate(
                ctx.get(), U(salida.data()) + inicio, &largo, U(comprimido.constData()), int(comprimido.size()))
            != 1)
            FalloCripto("AES-GCM");
        total = largo;
        // Adds no bytes in GCM, but it completes the tag, so the tag can be read only after this
        // call.
        if (EVP_EncryptFinal_ex(ctx.get(), U(salida.data()) + inicio + total, &largo) != 1)
            FalloCripto("AES-GCM");
        total += largo;
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, LongitudTagGcm, salida.data() + inicio + total) != 1)
            FalloCripto("AES-GCM");
        salida.resize(inicio + total + LongitudTagGcm);
    }
    return salida;
}

QByteArray CodecPiezas::Decodificar(QByteArrayView codificada, QByteArrayView contexto) const
{
    // With no writable buffer, the input stays untouched and the plain bytes go into a new one.
    return Decodificar(codificada, nullptr, contexto);
}

QByteArray CodecPiezas::Decodificar(QByteArray &&codificada, QByteArrayView contexto) const
{
    QByteArray escribible = std::move(codificada);
    // data() copies a buffer that is shared, so other holders' bytes stay as they were.
    char *propio = escribible.data();
    // The view is made after data() has detached the buffer, so it and propio point at the same
    // bytes, as the in-place path needs.
    return Decodificar(escribible, propio, contexto);
}

// Does the work for the public overloads. propio is either null or the writable start of the very
// bytes codificada views; in that case AES-GCM overwrites the ciphertext with the plain bytes.
QByteArray CodecPiezas::Decodificar(QByteArrayView codificada, char *propio, QByteArrayView contexto) const
{
    ValidarCabecera(codificada);
    if (codificada.size() > TamanoMaximoCodificado())
        throw Error(ErroresDatos::Tamano,
            QStringLiteral("La pieza cifrada tiene %1 bytes; el máximo es %2")
                .arg(codificada.size())
                .arg(TamanoMaximoCodificado()));
    // Taken from the piece and not from m_algoritmo, so a codec set to one algorithm also reads
    // pieces written with the others.
    const auto algoritmo = Algoritmo(quint8(codificada[1]));
    const QByteArrayView cabecera = codificada.first(LongitudCabecera);
    // Compared before any deciphering, so a piece of another key is reported as that and not as
    // damaged data.
    if (cabecera.sliced(2) != QByteArrayView(m_clave->IdBinario()))
        throw Error(ErroresDatos::OtraClave,
            QStringLiteral("Los datos se cifraron con otra clave (identificador de clave %1)")
                .arg(IdClaveDe(codificada)));

    Ctx ctx = NuevoCtx();
    int largo = 0;
    QByteArray comprimido; // when the plain bytes do not go where the ciphertext lies
    QByteArrayView descifrado;
    if (algoritmo == Algoritmo::TripleDes) {
        const qsizetype cuerpo = codificada.size() - LongitudCabecera - LongitudIv3Des - LongitudMac3Des;
        // Padding makes even the shortest ciphertext one whole block. A piece too short for IV and
        // MAC gives a negative length, which the first test catches before the slices below.
        if (cuerpo < 8 || cuerpo % 8 != 0)
            FalloFormato(QStringLiteral("La pieza está incompleta o dañada: %1 bytes").arg(codificada.size()));
        const QByteArrayView iv = codificada.sliced(LongitudCabecera, LongitudIv3Des);
        const QByteArrayView cifrado = codificada.sliced(LongitudCabecera + LongitudIv3Des, cuerpo);
        const QByteArrayView mac = codificada.last(LongitudMac3Des);
        // The parts and their order must match those in Codificar.
        const QByteArray esperado = Resumen::HmacSha256(
            m_clave->ClaveMac3Des(), {cabecera, iv, cifrado, LongitudBE(quint64(cuerpo)), contexto});
        // Encrypt-then-MAC: nothing is deciphered before the MAC holds.
        if (CRYPTO_memcmp(esperado.constData(), mac.data(), LongitudMac3Des) != 0)
            FalloIntegridad();
        if (EVP_DecryptInit_ex(
                ctx.get(), AlgoritmosCripto::TripleDesCbc(), nullptr, U(m_clave->Clave3Des().data()), U(iv.data()))
            != 1)
            FalloCripto("3DES");
        // OpenSSL asks for a block more than the input when deciphering with padding. The final
        // call then removes it: 24 bytes of ciphertext leave 16 to 23.
        comprimido.resize(cuerpo + 8);
        int total = 0;
        if (EVP_DecryptUpdate(ctx.get(), U(comprimido.data()), &largo, U(cifrado.data()), int(cifrado.size())) != 1)
            FalloIntegridad();
        total = largo;
        if (EVP_DecryptFinal_ex(ctx.get(), U(comprimido.data()) + total, &largo) != 1)
            FalloIntegridad();
        total += largo;
        comprimido.resize(total);
        // Only a view, so comprimido must stay as it is until Descomprimir has finished.
        descifrado = comprimido;
    } else {
        const qsizetype cuerpo = codificada.size() - LongitudCabecera - LongitudNonceGcm - LongitudTagGcm;
        // Unlike 3DES there is no padding, so any length from 0 up is accepted here.
        if (cuerpo < 0)
            FalloFormato(QStringLiteral("La pieza está incompleta: %1 bytes").arg(codificada.size()));
        const QByteArrayView nonce = codificada.sliced(LongitudCabecera, LongitudNonceGcm);
        const QByteArrayView cifrado = codificada.sliced(LongitudCabecera + LongitudNonceGcm, cuerpo);
        // A copy, because the control call that sets the tag takes a writable pointer.
        QByteArray tag = codificada.last(LongitudTagGcm).toByteArray();
        if (EVP_DecryptInit_ex(ctx.get(), CifradoGcm(algoritmo), nullptr, nullptr, nullptr) != 1
            || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, LongitudNonceGcm, nullptr) != 1
            || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, U(ClaveGcm(*m_clave, algoritmo).data()), U(nonce.data()))
                != 1)
            FalloCripto("AES-GCM");
        // Header first and context second, as when enciphering; the other order would give a
        // different tag.
        if (EVP_DecryptUpdate(ctx.get(), nullptr, &largo, U(cabecera.data()), int(cabecera.size())) != 1
            || (!contexto.isEmpty()
                && EVP_DecryptUpdate(ctx.get(), nullptr, &largo, U(contexto.data()), int(contexto.size())) != 1))
            FalloCripto("AES-GCM");
        // GCM deciphers byte for byte, so the plain bytes fit where the
        // ciphertext lies (OpenSSL allows exactly that overlap).
        char *hacia = nullptr;
        if (propio) {
            // The ciphertext's own offset in the piece, header plus nonce, so output and input
            // start at the same byte. A partial overlap would not be allowed.
            hacia = propio + (cifrado.data() - codificada.data());
        } else {
            comprimido.resize(cuerpo);
            hacia = comprimido.data();
        }
        int total = 0;
        if (cuerpo > 0) {
            if (EVP_DecryptUpdate(ctx.get(), U(hacia), &largo, U(cifrado.data()), int(cuerpo)) != 1)
                FalloIntegridad();
            total = largo;
        }
        // The expected tag has to be set before the final call, which compares it.
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, LongitudTagGcm, tag.data()) != 1)
            FalloCripto("AES-GCM");
        // The tag is checked here; until then the deciphered bytes are not trusted.
        if (EVP_DecryptFinal_ex(ctx.get(), U(hacia) + total, &largo) != 1)
            FalloIntegridad();
        total += largo;
        descifrado = QByteArrayView(hacia, total);
    }
    try {
        // Reached only once the tag or the MAC has held, so the decompressors do not see
        // unauthenticated bytes.
        return Descomprimir(quint8(codificada[0]), descifrado);
    } catch (const Error &e) {
        // A compression error at this point becomes one of format, with the original description
        // kept in the text.
        FalloFormato(QStringLiteral("La pieza descifrada no es válida: %1").arg(e.Descripcion()));
    }
}

namespace {
// Level 6 keeps documents (source code, say) about an eighth smaller than
// level 1 does, for three to four times the work; on data that do not shrink
// (compressed or enciphered files) it is five to ten times slower than level
// 1 and gains nothing, and on some that do it gains little. A small piece (a
// whole small file) that level 1 shows to shrink is compressed at level 6 as
// well, and the smaller frame kept. A large one (4 MiB of a large file, where
// compression is most of a backup's work) is compressed at level 6 only
// where that level stores its first 64 KiB clearly smaller than level 1.
constexpr int kNivelZstd = 6;
constexpr int kNivelZstdRapido = 1;
// Must not fall below kMuestra, since Comprimir takes that many bytes from any piece of this size
// or more.
constexpr qsizetype kPiezaPequena = 1024 * 1024;
constexpr qsizetype kMuestra = 64 * 1024;

// One frame of `plano` at `nivel` into `salida` (sized for it); its length.
std::size_t ComprimirZstd(ZSTD_CCtx *contexto, int nivel, QByteArrayView plano, QByteArray &salida)
{
    // Every parameter set on each use: a context from the pool keeps none of
    // its last piece's.
    ZSTD_CCtx_reset(contexto, ZSTD_reset_session_and_parameters);
    // The content size has to be written in the frame because Descomprimir refuses one without it.
    // zstd's own checksum is off, as the tag or MAC already covers the bytes.
    if (ZSTD_isError(ZSTD_CCtx_setParameter(contexto, ZSTD_c_compressionLevel, nivel))
        || ZSTD_isError(ZSTD_CCtx_setParameter(contexto, ZSTD_c_contentSizeFlag, 1))
        || ZSTD_isError(ZSTD_CCtx_setParameter(contexto, ZSTD_c_checksumFlag, 0)))
        FalloCompresion(QStringLiteral("zstd no acepta los parámetros de compresión"));
    const std::size_t largo
        = ZSTD_compress2(contexto, salida.data(), std::size_t(salida.size()), plano.data(), std::size_t(plano.size()));
    // zstd returns its errors through the same number as the length, so this test comes before any
    // use of it.
    if (ZSTD_isError(largo))
        FalloCompresion(QStringLiteral("Error de zstd al comprimir: %1").arg(QLatin1String(ZSTD_getErrorName(largo))));
    return largo;
}
} // namespace

QByteArray CodecPiezas::Comprimir(QByteArrayView plano) const
{
    if (m_nivel == CompresionAdaptable)
        return FlujoZlib::ComprimirAdaptable(plano, 1);
    if (m_nivel != CompresionZstd)
        return FlujoZlib::ComprimirBloque(plano, m_nivel);
    const Prestado<Compresor> contexto(
        m_contextos->mutex, m_contextos->compresores, [] { return Compresor(ZSTD_createCCtx()); });
    // Room for the worst case of the whole piece, which also covers the shorter sample.
    const auto cota = qsizetype(ZSTD_compressBound(std::size_t(plano.size())));
    QByteArray salida(cota, Qt::Uninitialized);
    if (plano.size() >= kPiezaPequena) {
        const QByteArrayView muestra = plano.first(kMuestra);
        // Both samples are written over the same buffer: just their lengths matter, and the full
        // compression overwrites them.
        const std::size_t rapida = ComprimirZstd(contexto.get(), kNivelZstdRapido, muestra, salida);
        const std::size_t lenta = ComprimirZstd(contexto.get(), kNivelZstd, muestra, salida);
        // Level 6 must save more than a twentieth: if level 1 leaves 40000 bytes of the sample,
        // level 6 has to leave fewer than 38000.
        const int nivel = lenta * 20 < rapida * 19 ? kNivelZstd : kNivelZstdRapido;
        salida.resize(qsizetype(ComprimirZstd(contexto.get(), nivel, plano, salida)));
        return salida;
    }
    salida.resize(qsizetype(ComprimirZstd(contexto.get(), kNivelZstdRapido, plano, salida)));
    // Saving a sixteenth or less ends it here: a piece of 16000 bytes that comes out at 15000 or
    // more stays at level 1. An empty piece also returns here, as its frame is longer than it is.
    if (salida.size() * 16 >= plano.size() * 15)
        return salida;
    // A second buffer, because the level 1 frame is still needed if level 6 does no better; on a
    // tie it is the one kept.
    QByteArray mejor(cota, Qt::Uninitialized);
    mejor.resize(qsizetype(ComprimirZstd(contexto.get(), kNivelZstd, plano, mejor)));
    return mejor.size() < salida.size() ? mejor : salida;
}

QByteArray CodecPiezas::Descomprimir(quint8 formato, QByteArrayView comprimido) const
{
    if (formato == FormatoZlib)
        return FlujoZlib::DescomprimirBloque(comprimido, TamanoMaximoPieza);
    // A frame names its plain size; one that does not, or names more than a
    // piece holds, is not ours.
    const unsigned long long tamano = ZSTD_getFrameContentSize(comprimido.data(), std::size_t(comprimido.size()));
    if (tamano == ZSTD_CONTENTSIZE_ERROR || tamano == ZSTD_CONTENTSIZE_UNKNOWN)
        FalloCompresion(QStringLiteral("El bloque de zstd no es válido"));
    // This size comes from the frame and decides the allocation below, so it is bounded first.
    if (tamano > static_cast<unsigned long long>(TamanoMaximoPieza))
        FalloCompresion(QStringLiteral("El bloque de zstd pasa de %1 bytes").arg(TamanoMaximoPieza));
    const Prestado<Descompresor> contexto(
        m_contextos->mutex, m_contextos->descompresores, [] { return Descompresor(ZSTD_createDCtx()); });
    QByteArray salida(qsizetype(tamano), Qt::Uninitialized);
    const std::size_t largo = ZSTD_decompressDCtx(
        contexto.get(), salida.data(), std::size_t(salida.size()), comprimido.data(), std::size_t(comprimido.size()));
    // A shorter result would leave uninitialised bytes at the end of salida, so the length must be
    // exactly the one announced.
    if (ZSTD_isError(largo) || largo != std::size_t(tamano))
        FalloCompresion(QStringLiteral("El bloque de zstd está dañado"));
    return salida;
}

QByteArray CodecPiezas::DecodificarVerificada(
    QByteArrayView codificada, const QString &identificador, QByteArrayView contexto) const
{
    QByteArray plano = Decodificar(codificada, contexto);
    // Decodificar shows that the piece was sealed with this key and context; this shows that it is
    // the piece asked for, and not another valid one in its place.
    Verificar(plano, identificador);
    return plano;
}

QByteArray CodecPiezas::DecodificarVerificada(
    QByteArray &&codificada, const QString &identificador, QByteArrayView contexto) const
{
    // Without std::move the named parameter would select the overload that takes a view, and the
    // plain bytes would need a second buffer.
    QByteArray plano = Decodificar(std::move(codificada), contexto);
    Verificar(plano, identificador);
    return plano;
}

void CodecPiezas::Verificar(const QByteArray &plano, const QString &identificador) const
{
    // Lower case, as Resumen::Hex writes it, so an identifier given in capitals still matches.
    const QByteArray esperado = identificador.toLatin1().toLower();
    const QByteArray real = Identificador(plano).toLatin1();
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    if (esperado.size() != real.size()
        || CRYPTO_memcmp(esperado.constData(), real.constData(), std::size_t(real.size())) != 0)
        throw Error(ErroresDatos::Integridad,
            QStringLiteral("Los datos recibidos no corresponden a la pieza %1").arg(identificador));
}

} // namespace nuvex
