/*
 * Checks a replacement allocator for the crypto library, first directly and then through a real
 * OpenSSL derivation. Blocks of at least Umbral bytes get memory of their own, which Propio
 * reports, and smaller ones do not. Blocks are filled with a position-dependent pattern and
 * compared later, so lost or shifted bytes show. Installation happens while static objects are
 * initialized, because OpenSSL accepts other memory functions only before its first allocation.
 */
#include "plataforma/MemoriaCripto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using plataforma::MemoriaCripto;

namespace {

// Installed before anything of the crypto library runs in this program.
const bool kInstalada = MemoriaCripto::Instalar();

constexpr std::size_t MiB = std::size_t {1} << 20;

// Byte i becomes semilla + 7 * i modulo 256: seed 3 gives 3, 10, 17, and byte 37 wraps from 262 to
// 6. The pattern repeats only every 256 bytes.
void Llenar(void *bloque, std::size_t bytes, unsigned char semilla)
{
    auto *p = static_cast<unsigned char *>(bloque);
    for (std::size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(semilla + i * 7);
}

bool Igual(const void *bloque, std::size_t bytes, unsigned char semilla)
{
    const auto *p = static_cast<const unsigned char *>(bloque);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (p[i] != static_cast<unsigned char>(semilla + i * 7))
            return false;
    }
    return true;
}

} // namespace

TEST(MemoriaCripto, LosBloquesGrandesTienenMemoriaPropiaYLosDemasNo)
{
    struct Caso
    {
        std::size_t bytes;
        bool propio;
    };
    // Umbral - 1 and Umbral pin the boundary: the threshold itself already counts as large. The
    // odd 3 bytes make the last size end inside a page.
    const Caso casos[]
        = {{1, false}, {MemoriaCripto::Umbral - 1, false}, {MemoriaCripto::Umbral, true}, {32 * MiB + 3, true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.bytes);
        void *bloque = MemoriaCripto::Reservar(c.bytes);
        ASSERT_NE(bloque, nullptr);
        EXPECT_EQ(MemoriaCripto::Propio(bloque), c.propio);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bloque) % 16, 0u);
        // The whole block is usable, to its last byte.
        Llenar(bloque, c.bytes, 3);
        EXPECT_TRUE(Igual(bloque, c.bytes, 3));
        MemoriaCripto::Liberar(bloque);
    }
    // Null must be accepted, as free does.
    MemoriaCripto::Liberar(nullptr);
}

TEST(MemoriaCripto, RedimensionarConservaLoQueCabeDeUnLadoYOtroDelUmbral)
{
    struct Caso
    {
        std::size_t desde;
        std::size_t hasta;
    };
    const Caso casos[] = {{100, 5000}, {5000, 100}, {MiB, 6 * MiB}, {6 * MiB, MiB}, {5 * MiB, 9 * MiB}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.desde << " -> " << c.hasta);
        void *bloque = MemoriaCripto::Reservar(c.desde);
        ASSERT_NE(bloque, nullptr);
        Llenar(bloque, c.desde, 11);
        void *nuevo = MemoriaCripto::Redimensionar(bloque, c.hasta);
        ASSERT_NE(nuevo, nullptr);
        EXPECT_EQ(MemoriaCripto::Propio(nuevo), c.hasta >= MemoriaCripto::Umbral);
        // Only the common part is defined. From 100 to 5000 the first 100 bytes are compared; from
        // 5000 to 100, the 100 that remain.
        EXPECT_TRUE(Igual(nuevo, std::min(c.desde, c.hasta), 11));
        MemoriaCripto::Liberar(nuevo);
    }
    // As realloc: no block is a new one, no size frees it.
    void *nuevo = MemoriaCripto::Redimensionar(nullptr, 64);
    ASSERT_NE(nuevo, nullptr);
    // This call releases nuevo, so it must not be released again.
    EXPECT_EQ(MemoriaCripto::Redimensionar(nuevo, 0), nullptr);
    // So near the maximum, adding a header or rounding up would wrap to a tiny size; the request
    // has to fail instead.
    EXPECT_EQ(MemoriaCripto::Reservar(SIZE_MAX - 8), nullptr);
}

// The large block given back last serves the next one that fits in it; a
// larger one gets a mapping of its own.
TEST(MemoriaCripto, ElUltimoBloqueGrandeSirveAlSiguiente)
{
    void *primero = MemoriaCripto::Reservar(32 * MiB);
    ASSERT_NE(primero, nullptr);
    MemoriaCripto::Liberar(primero);
    void *menor = MemoriaCripto::Reservar(16 * MiB);
    EXPECT_EQ(menor, primero);
    Llenar(menor, 16 * MiB, 5);
    EXPECT_TRUE(Igual(menor, 16 * MiB, 5));
    void *otro = MemoriaCripto::Reservar(8 * MiB); // the kept one is in use
    ASSERT_NE(otro, nullptr);
    EXPECT_NE(otro, menor);
    MemoriaCripto::Liberar(menor);
    MemoriaCripto::Liberar(otro);
    // 40 MiB exceeds both blocks given back, of 32 and 8 MiB, so neither can serve it. The address
    // is not compared, since a new mapping may land on an old one.
    void *mayor = MemoriaCripto::Reservar(40 * MiB);
    ASSERT_NE(mayor, nullptr);
    EXPECT_TRUE(MemoriaCripto::Propio(mayor));
    Llenar(mayor, 40 * MiB, 9);
    EXPECT_TRUE(Igual(mayor, 40 * MiB, 9));
    MemoriaCripto::Liberar(mayor);
}

// The library's own derivation, through these functions, gives the published
// result (RFC 7914, its third vector).
TEST(MemoriaCripto, ElScryptDeLaBibliotecaVaPorEstaMemoria)
{
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(kInstalada);
#endif
    unsigned char salida[64];
    // 13 and 14 are the text lengths without the final zero. The cost settings need about 128 *
    // 16384 * 8 bytes, or 16 MiB, which stays under the 64 MiB limit.
    ASSERT_EQ(EVP_PBE_scrypt("pleaseletmein", 13, reinterpret_cast<const unsigned char *>("SodiumChloride"), 14, 16384,
                  8, 1, 64 * MiB, salida, sizeof salida),
        1);
    const unsigned char esperado[] = {0x70, 0x23, 0xbd, 0xcb, 0x3a, 0xfd, 0x73, 0x48, 0x46, 0x1c, 0x06, 0xcd, 0x81,
        0xfd, 0x38, 0xeb, 0xfd, 0xa8, 0xfb, 0xba, 0x90, 0x4f, 0x8e, 0x3e, 0xa9, 0xb5, 0x43, 0xf6, 0x54, 0x5d, 0xa1,
        0xf2, 0xd5, 0x43, 0x29, 0x55, 0x61, 0x3f, 0x0f, 0xcf, 0x62, 0xd4, 0x97, 0x05, 0x24, 0x2a, 0x9a, 0xf9, 0xe6,
        0x1e, 0x85, 0xdc, 0x0d, 0x65, 0x1e, 0x40, 0xdf, 0xcf, 0x01, 0x7b, 0x45, 0x57, 0x58, 0x87};
    EXPECT_EQ(std::memcmp(salida, esperado, sizeof esperado), 0);
}
