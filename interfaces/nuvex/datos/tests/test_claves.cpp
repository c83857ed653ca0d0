/*
 * Checks the keys derived from a secret, a salt and a cost, and the scrypt derivation they rest
 * on. The first tests build derived-key objects and compare their identifiers and per-purpose
 * keys: equal inputs must agree, any changed input must differ, and invalid input must raise a key
 * error. The later ones call the derivation directly through one helper, against published vectors
 * and against OpenSSL's own result. Low costs keep the many derivations quick, and the default
 * cost is used where it is itself the subject.
 */
#include "nuvex/base/Error.h"
#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/Scrypt.h"

#include <gtest/gtest.h>

#include <set>

using nuvex::ClaveDerivada;
using nuvex::ErroresDatos;
using nuvex::ParametrosScrypt;
using nuvex::Scrypt;

namespace {

// Cheap parameters: the derivation is the same code at any cost.
const ParametrosScrypt Baratos {.N = 256, .r = 8, .p = 1};
// Must be at least LongitudSalMinima bytes long, or every test that uses it would fail with a key
// error.
const QByteArray Sal = "sal-de-la-cuenta-0001";

// Copies the viewed bytes, so the result stays valid after the key object that owns them is gone.
QByteArray Bytes(QByteArrayView v)
{
    return v.toByteArray();
}

TEST(ClaveDerivada, LasMismasEntradasDanLasMismasClaves)
{
    const ClaveDerivada a("clave del usuario", Sal, Baratos);
    const ClaveDerivada b("clave del usuario", Sal, Baratos);
    EXPECT_EQ(a.Id(), b.Id());
    EXPECT_EQ(Bytes(a.ClaveAes256()), Bytes(b.ClaveAes256()));
    EXPECT_EQ(Bytes(a.ClaveIdentificador()), Bytes(b.ClaveIdentificador()));
    // The identifier is text in lower-case hexadecimal, two characters for each of its bytes.
    EXPECT_EQ(a.Id().size(), 2 * ClaveDerivada::LongitudId);
    EXPECT_EQ(a.Id(), a.Id().toLower());
}

// The key identifier tells keys apart: any change of secret, salt or cost is another key.
TEST(ClaveDerivada, CualquierCambioDeEntradaEsOtraClave)
{
    // Every row after the first changes one input of the first. The other secret and the other
    // salt keep their length and differ in the last character only.
    const struct
    {
        const char *caso;
        QByteArray secreto;
        QByteArray sal;
        ParametrosScrypt parametros;
    } casos[] = {
        {"base", "clave del usuario", Sal, Baratos},
        {"otro secreto", "clave del usuarix", Sal, Baratos},
        {"otra sal", "clave del usuario", "sal-de-la-cuenta-0002", Baratos},
        {"otro N", "clave del usuario", Sal, {.N = 512, .r = 8, .p = 1}},
        {"otro r", "clave del usuario", Sal, {.N = 256, .r = 4, .p = 1}},
        {"otro p", "clave del usuario", Sal, {.N = 256, .r = 8, .p = 2}},
    };
    // insert() reports false for a value already present, so each identifier and each key is
    // compared with those of all earlier rows and not just with the first.
    std::set<QString> ids;
    std::set<QByteArray> claves;
    for (const auto &c : casos) {
        const ClaveDerivada k(c.secreto, c.sal, c.parametros);
        EXPECT_TRUE(ids.insert(k.Id()).second) << c.caso;
        EXPECT_TRUE(claves.insert(Bytes(k.ClaveAes256())).second) << c.caso;
    }
}

// No key serves two purposes, and the stored identifier is none of them.
TEST(ClaveDerivada, CadaUsoTieneSuPropiaClave)
{
    const ClaveDerivada k("clave del usuario", Sal, Baratos);
    const QByteArray usos[] = {Bytes(k.ClaveAes256()), Bytes(k.ClaveAes128()), Bytes(k.Clave3Des()),
        Bytes(k.ClaveMac3Des()), Bytes(k.ClaveIdentificador()), k.IdBinario()};
    // In the same order as the keys above; both arrays must keep six entries to match the loops.
    const qsizetype longitudes[] = {32, 16, 24, 32, 32, ClaveDerivada::LongitudId};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(usos[i].size(), longitudes[i]) << i;
        for (int j = 0; j < 6; ++j) {
            if (i != j) {
                // Keys of different length always differ as a whole, so only the common length is
                // compared: 32 against 16 bytes compares the first 16. This catches a short key
                // that is merely the start of a longer one.
                const qsizetype n = std::min(usos[i].size(), usos[j].size());
                EXPECT_NE(usos[i].left(n), usos[j].left(n)) << i << " " << j;
            }
        }
    }
}

TEST(ClaveDerivada, DesdeTextoUsaElUtf8DelTexto)
{
    // The ñ takes two bytes in UTF-8, so the 10 characters become 11 bytes; a Latin-1 conversion
    // would give 10 bytes and another key.
    const auto k = ClaveDerivada::DesdeTexto(QStringLiteral("contraseña"), Sal, Baratos);
    const ClaveDerivada b(QStringLiteral("contraseña").toUtf8(), Sal, Baratos);
    EXPECT_EQ(k->Id(), b.Id());
}

TEST(ClaveDerivada, ConLosParametrosPorDefecto)
{
    const ClaveDerivada k("clave del usuario", Sal);
    // These defaults need 128 * 32768 * 8 bytes, which is 32 MiB. Changing them changes the key of
    // every caller that leaves the cost out.
    EXPECT_EQ(k.Parametros(), (ParametrosScrypt {.N = 32768, .r = 8, .p = 1}));
    EXPECT_NE(k.Id(), ClaveDerivada("clave del usuario", Sal, Baratos).Id());
}

TEST(ClaveDerivada, EntradasNoValidasSeRechazan)
{
    // Each row breaks one rule and keeps the other inputs usable. The excessive memory is 128 *
    // 2^20 * 8 bytes, or 1 GiB. An empty secret is refused here, although the plain derivation
    // below accepts one.
    const struct
    {
        const char *caso;
        QByteArray secreto;
        QByteArray sal;
        ParametrosScrypt parametros;
    } casos[] = {
        {"secreto vacío", "", Sal, Baratos},
        {"sal corta", "clave", QByteArray(ClaveDerivada::LongitudSalMinima - 1, 's'), Baratos},
        {"N no es potencia de dos", "clave", Sal, {.N = 1000, .r = 8, .p = 1}},
        {"N = 1", "clave", Sal, {.N = 1, .r = 8, .p = 1}},
        {"N demasiado grande", "clave", Sal, {.N = quint64(1) << 21, .r = 1, .p = 1}},
        {"memoria excesiva", "clave", Sal, {.N = quint64(1) << 20, .r = 8, .p = 1}},
        {"r = 0", "clave", Sal, {.N = 256, .r = 0, .p = 1}},
        {"p = 0", "clave", Sal, {.N = 256, .r = 8, .p = 0}},
        {"p excesivo", "clave", Sal, {.N = 256, .r = 8, .p = 17}},
    };
    for (const auto &c : casos) {
        try {
            ClaveDerivada k(c.secreto, c.sal, c.parametros);
            // Reached only when the constructor did not raise, so an accepted input is reported by
            // name and the remaining rows still run.
            ADD_FAILURE() << c.caso << ": se aceptó";
        } catch (const nuvex::Error &e) {
            EXPECT_EQ(e.Numero(), ErroresDatos::Clave) << c.caso;
            EXPECT_FALSE(e.Descripcion().isEmpty()) << c.caso;
        }
    }
}

// Returns n derived bytes from either implementation, so both can be compared through the same
// path. The array gets its full size first because the derivation writes straight into its memory
// and does not grow it.
QByteArray Derivada(
    QByteArrayView secreto, QByteArrayView sal, const ParametrosScrypt &parametros, qsizetype n, bool openSsl = false)
{
    QByteArray salida(n, '\0');
    auto *datos = reinterpret_cast<unsigned char *>(salida.data());
    if (openSsl)
        Scrypt::DerivarConOpenSsl(secreto, sal, parametros, datos, std::size_t(n));
    else
        Scrypt::Derivar(secreto, sal, parametros, datos, std::size_t(n));
    return salida;
}

// The vectors of RFC 7914 that fit in the memory allowed.
TEST(Scrypt, DaLosVectoresDeLaNorma)
{
    // Each expected value is 128 hexadecimal digits for 64 bytes of output, two SHA-256 blocks.
    // The second row also shows that p = 16 is accepted, while 17 is refused above.
    const struct
    {
        QByteArray secreto;
        QByteArray sal;
        ParametrosScrypt parametros;
        const char *esperado;
    } casos[] = {
        {"", "", {.N = 16, .r = 1, .p = 1},
            "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
            "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906"},
        {"password", "NaCl", {.N = 1024, .r = 8, .p = 16},
            "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
            "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"},
        {"pleaseletmein", "SodiumChloride", {.N = 16384, .r = 8, .p = 1},
            "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
            "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Derivada(c.secreto, c.sal, c.parametros, 64).toHex(), QByteArray(c.esperado)) << c.secreto.data();
}

// Every key already made must come out again: the same bytes as OpenSSL's
// scrypt over the shapes the mixing treats apart (odd and largest r, several
// lanes, the smallest N, secrets with zero bytes, output of several digest
// blocks or of one byte) and the costs in use.
TEST(Scrypt, EsLaDerivacionDeOpenSsl)
{
    // The explicit length keeps the zero bytes; without it the array would end at the first one,
    // after 5 bytes. The 16 bytes are the 15 written here and the literal's closing zero.
    const QByteArray conCeros("clave\0con\0ceros", 16);
    // The lengths cross the 32-byte digest block: 100 is three blocks and 4 bytes, 65 is two
    // blocks and 1 byte, and 1 is part of a single block.
    const struct
    {
        QByteArray secreto;
        QByteArray sal;
        ParametrosScrypt parametros;
        qsizetype longitud;
    } casos[] = {
        {"clave del usuario", Sal, {.N = 2, .r = 1, .p = 1}, 32},
        {"clave del usuario", Sal, {.N = 1024, .r = 3, .p = 2}, 32},
        {"clave del usuario", Sal, {.N = 256, .r = 32, .p = 1}, 32},
        {"clave del usuario", Sal, {.N = 64, .r = 1, .p = 16}, 100},
        {conCeros, QByteArray(200, 's'), {.N = 4096, .r = 5, .p = 3}, 1},
        {"x", "", {.N = 128, .r = 2, .p = 1}, 65},
        {"clave del usuario", Sal, ParametrosScrypt {}, 32},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Derivada(c.secreto, c.sal, c.parametros, c.longitud),
            Derivada(c.secreto, c.sal, c.parametros, c.longitud, true))
            << c.parametros.N << " " << c.parametros.r << " " << c.parametros.p << " " << c.longitud;
}

TEST(Scrypt, ParametrosFueraDeRangoSeRechazanAntesDeReservarNada)
{
    // One N that is no power of two, one cost of 128 * 2^20 * 32 bytes, which is 4 GiB, and one r
    // of zero.
    for (const ParametrosScrypt &p : {ParametrosScrypt {.N = 3, .r = 8, .p = 1},
             ParametrosScrypt {.N = quint64(1) << 20, .r = 32, .p = 1}, ParametrosScrypt {.N = 256, .r = 0, .p = 1}}) {
        try {
            Derivada("clave", Sal, p, 32);
            ADD_FAILURE() << p.N << " " << p.r << ": se aceptó";
        } catch (const nuvex::Error &e) {
            // The error number tells the refusals apart: memory that could not be had would raise
            // Cripto, so Clave shows that the range check spoke first.
            EXPECT_EQ(e.Numero(), ErroresDatos::Clave) << p.N << " " << p.r;
        }
    }
}

} // namespace
