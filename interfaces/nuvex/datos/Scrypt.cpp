#include "nuvex/datos/Scrypt.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/BytesSecretos.h"
#include "nuvex/datos/ErroresDatos.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__linux__)
#include <emmintrin.h>
#include <sys/mman.h>
#define NUVEX_SCRYPT_SSE2 1
#endif

namespace nuvex {

namespace {

[[noreturn]] void FalloCripto(const QString &motivo)
{
    throw Error(ErroresDatos::Cripto, QStringLiteral("No se pudo derivar la clave de cifrado: %1").arg(motivo));
}

void Pbkdf2(QByteArrayView secreto, const unsigned char *sal, std::size_t longitudSal, unsigned char *salida,
    std::size_t longitud)
{
    if (longitudSal > std::size_t(INT_MAX) || longitud > std::size_t(INT_MAX) || secreto.size() > INT_MAX)
        FalloCripto(QStringLiteral("datos demasiado largos"));
    if (PKCS5_PBKDF2_HMAC(
            secreto.data(), int(secreto.size()), sal, int(longitudSal), 1, EVP_sha256(), int(longitud), salida)
        != 1)
        FalloCripto(QStringLiteral("PBKDF2 rechazado por la biblioteca criptográfica"));
}

#ifdef NUVEX_SCRYPT_SSE2

// a ^= (b + c) <<< s on four words at once.
[[gnu::always_inline]] inline void Arx(__m128i &a, __m128i b, __m128i c, int s)
{
    const __m128i t = _mm_add_epi32(b, c);
    a = _mm_xor_si128(a, _mm_slli_epi32(t, s));
    a = _mm_xor_si128(a, _mm_srli_epi32(t, 32 - s));
}

// One half of a double round. With the words of each 64-byte block held in
// the order Salsa20's diagonals take them (word 5 * i mod 16 in place i), a
// column round is this on (x0, x1, x2, x3) and a row round is the same on
// (x0, x3, x2, x1): four vector steps, then a rotation of the lanes that
// brings the next round's words into line. Word 0 stays in place, so the
// first word of a block is still its first lane.
[[gnu::always_inline]] inline void MediaRonda(__m128i &x0, __m128i &a, __m128i &x2, __m128i &b)
{
    Arx(a, x0, b, 7);
    Arx(x2, a, x0, 9);
    Arx(b, x2, a, 13);
    Arx(x0, b, x2, 18);
    a = _mm_shuffle_epi32(a, 0x93);
    x2 = _mm_shuffle_epi32(x2, 0x4E);
    b = _mm_shuffle_epi32(b, 0x39);
}

[[gnu::always_inline]] inline void Salsa208(__m128i &x0, __m128i &x1, __m128i &x2, __m128i &x3)
{
    const __m128i y0 = x0, y1 = x1, y2 = x2, y3 = x3;
#pragma GCC unroll 4
    for (int i = 0; i < 8; i += 2) {
        MediaRonda(x0, x1, x2, x3);
        MediaRonda(x0, x3, x2, x1);
    }
    x0 = _mm_add_epi32(x0, y0);
    x1 = _mm_add_epi32(x1, y1);
    x2 = _mm_add_epi32(x2, y2);
    x3 = _mm_add_epi32(x3, y3);
}

// One 64-byte step of BlockMix: X ^= in (^ otra), X = Salsa20/8(X), out = X.
template <bool ConOtra>
[[gnu::always_inline]] inline void Paso(
    __m128i &x0, __m128i &x1, __m128i &x2, __m128i &x3, const __m128i *in, const __m128i *otra, __m128i *out)
{
    x0 = _mm_xor_si128(x0, in[0]);
    x1 = _mm_xor_si128(x1, in[1]);
    x2 = _mm_xor_si128(x2, in[2]);
    x3 = _mm_xor_si128(x3, in[3]);
    if constexpr (ConOtra) {
        x0 = _mm_xor_si128(x0, otra[0]);
        x1 = _mm_xor_si128(x1, otra[1]);
        x2 = _mm_xor_si128(x2, otra[2]);
        x3 = _mm_xor_si128(x3, otra[3]);
    }
    Salsa208(x0, x1, x2, x3);
    out[0] = x0;
    out[1] = x1;
    out[2] = x2;
    out[3] = x3;
}

// BlockMix over a block of 2r sub-blocks (8r vectors), of `in` alone or of
// `in` xor `otra` (the second loop of ROMix, which need not build the xor
// first; without it `otra` is not read). Even steps fill the first half of
// `out`, odd steps the second.
template <bool ConOtra> void Mezclar(const __m128i *in, const __m128i *otra, __m128i *out, std::size_t r)
{
    const std::size_t ultimo = 8 * r - 4;
    __m128i x0 = in[ultimo], x1 = in[ultimo + 1], x2 = in[ultimo + 2], x3 = in[ultimo + 3];
    if constexpr (ConOtra) {
        x0 = _mm_xor_si128(x0, otra[ultimo]);
        x1 = _mm_xor_si128(x1, otra[ultimo + 1]);
        x2 = _mm_xor_si128(x2, otra[ultimo + 2]);
        x3 = _mm_xor_si128(x3, otra[ultimo + 3]);
    }
    for (std::size_t i = 0; i < r; ++i) {
        Paso<ConOtra>(x0, x1, x2, x3, in + 8 * i, otra + 8 * i, out + 4 * i);
        Paso<ConOtra>(x0, x1, x2, x3, in + 8 * i + 4, otra + 8 * i + 4, out + 4 * (r + i));
    }
}

// The working memory of ROMix: V (N blocks) and two more for X and Y, on a
// mapping of its own so that it can ask for huge pages (32 MiB of small pages
// cost the derivation a third of its time in page faults). Wiped before it
// goes, as OpenSSL wipes its own.
class Memoria
{
public:
    explicit Memoria(std::size_t bytes)
    {
        constexpr std::size_t kHuge = std::size_t(2) << 20;
        m_tamano = (bytes + kHuge - 1) / kHuge * kHuge + kHuge;
        m_mapa = mmap(nullptr, m_tamano, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_mapa == MAP_FAILED) {
            m_mapa = nullptr;
            FalloCripto(QStringLiteral("no hay memoria para la derivación (%1 MiB)").arg(bytes >> 20));
        }
        m_datos = reinterpret_cast<unsigned char *>(
            (reinterpret_cast<std::uintptr_t>(m_mapa) + kHuge - 1) & ~std::uintptr_t(kHuge - 1));
        m_usados = bytes;
        // Advice only: where the system refuses it, small pages do the same work.
        madvise(m_datos, m_tamano - kHuge, MADV_HUGEPAGE);
        madvise(m_mapa, m_tamano, MADV_DONTDUMP);
    }
    ~Memoria()
    {
        OPENSSL_cleanse(m_datos, m_usados);
        munmap(m_mapa, m_tamano);
    }
    Memoria(const Memoria &) = delete;
    Memoria &operator=(const Memoria &) = delete;

    __m128i *Vectores() { return reinterpret_cast<__m128i *>(m_datos); }

private:
    void *m_mapa = nullptr;
    std::size_t m_tamano = 0;
    unsigned char *m_datos = nullptr;
    std::size_t m_usados = 0;
};

// ROMix of one 128r-byte block of B, in place.
void RoMix(unsigned char *b, std::size_t r, std::uint64_t n, __m128i *v, __m128i *x, __m128i *y)
{
    const std::size_t vectores = 8 * r;
    for (std::size_t k = 0; k < 2 * r; ++k) {
        std::uint32_t w[16];
        for (std::size_t i = 0; i < 16; ++i)
            std::memcpy(&w[i], b + 64 * k + 4 * ((5 * i) % 16), 4);
        std::memcpy(v + 4 * k, w, sizeof w);
        OPENSSL_cleanse(w, sizeof w);
    }
    // V[i + 1] = BlockMix(V[i]), each written where it stays.
    for (std::uint64_t i = 0; i + 1 < n; ++i)
        Mezclar<false>(v + i * vectores, v + i * vectores, v + (i + 1) * vectores, r);
    Mezclar<false>(v + (n - 1) * vectores, v + (n - 1) * vectores, x, r);
    const auto mascara = std::uint32_t(n - 1);
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto j = std::uint32_t(_mm_cvtsi128_si32(x[vectores - 4])) & mascara;
        Mezclar<true>(x, v + std::size_t(j) * vectores, y, r);
        std::swap(x, y);
    }
    for (std::size_t k = 0; k < 2 * r; ++k) {
        std::uint32_t w[16];
        std::memcpy(w, x + 4 * k, sizeof w);
        for (std::size_t i = 0; i < 16; ++i)
            std::memcpy(b + 64 * k + 4 * ((5 * i) % 16), &w[i], 4);
        OPENSSL_cleanse(w, sizeof w);
    }
}

#endif

} // namespace

void Scrypt::Derivar(QByteArrayView secreto, QByteArrayView sal, const ParametrosScrypt &parametros,
    unsigned char *salida, std::size_t longitud)
{
    parametros.Validar();
#ifdef NUVEX_SCRYPT_SSE2
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the words are read in the machine's order");
    const std::size_t r = parametros.r;
    const std::size_t bloque = 128 * r;
    BytesSecretos b(bloque * parametros.p);
    Pbkdf2(secreto, reinterpret_cast<const unsigned char *>(sal.data()), std::size_t(sal.size()), b.data(), b.size());
    {
        Memoria memoria(bloque * (std::size_t(parametros.N) + 2));
        __m128i *v = memoria.Vectores();
        __m128i *x = v + std::size_t(parametros.N) * 8 * r;
        for (std::uint32_t i = 0; i < parametros.p; ++i)
            RoMix(b.data() + i * bloque, r, parametros.N, v, x, x + 8 * r);
    }
    Pbkdf2(secreto, b.data(), b.size(), salida, longitud);
#else
    DerivarConOpenSsl(secreto, sal, parametros, salida, longitud);
#endif
}

void Scrypt::DerivarConOpenSsl(QByteArrayView secreto, QByteArrayView sal, const ParametrosScrypt &parametros,
    unsigned char *salida, std::size_t longitud)
{
    parametros.Validar();
    if (EVP_PBE_scrypt(secreto.data(), std::size_t(secreto.size()), reinterpret_cast<const unsigned char *>(sal.data()),
            std::size_t(sal.size()), parametros.N, parametros.r, parametros.p, parametros.Memoria(), salida, longitud)
        != 1)
        FalloCripto(QStringLiteral("scrypt rechazado por la biblioteca criptográfica"));
}

} // namespace nuvex
