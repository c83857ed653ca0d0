/*
 * Checks a codec that compresses, enciphers and authenticates pieces of up to 4 MiB, and undoes
 * all of it when decoding. The tests build codecs from a key derived with a fixed salt, encode
 * known data, then decode it intact, damaged, cut, or under another key or context. Expected
 * failures go through a helper that turns a thrown error into its number, which is compared with
 * the errors allowed for that case. The algorithm list and the table of damaged bytes are
 * constants used by both the parameterized suites and the plain loops. No test leaves mutable
 * state behind, so they can run in any order.
 */
#include "nuvex/base/Error.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "nuvex/tests/support/ErrorDe.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <zstd.h>

#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <thread>
#include <vector>

using nuvex::ClaveDerivada;
using nuvex::CodecPiezas;
using nuvex::ErroresDatos;
using nuvex::ParametrosScrypt;
using nuvex::prueba::BytesAleatorios;
using nuvex::prueba::MiB;
using nuvex::prueba::TextoRepetido;
using Algoritmo = CodecPiezas::Algoritmo;

using nuvex::prueba::ErrorDe;

namespace nuvex {
// A parameter of the cases prints as the algorithm's name, not its byte; it
// lives beside the enum, where the test library looks for it.
static void PrintTo(CodecPiezas::Algoritmo a, std::ostream *os)
{
    *os << CodecPiezas::TextoAlgoritmo(a).toStdString();
}
} // namespace nuvex

namespace {

// scrypt needs about 128 * N * r bytes, here 256 KiB, which keeps a derivation quick. That matters
// because keys are derived afresh throughout the tests.
const ParametrosScrypt Baratos {.N = 256, .r = 8, .p = 1};
// The salt must stay the same for all keys: tests that call Clave() twice count on getting the
// same key, and a different secret is then the only thing that changes it.
const QByteArray Sal = "sal-de-la-cuenta-0001";

// Derives the key on each call instead of caching it, so two calls give separate objects with
// equal keys.
std::shared_ptr<const ClaveDerivada> Clave(const QByteArray &secreto = "clave del usuario")
{
    return std::make_shared<const ClaveDerivada>(secreto, Sal, Baratos);
}

// The suites and loops below take their algorithms from here, so one missing from this list goes
// without round-trip, damage and truncation checks.
const Algoritmo Algoritmos[] = {Algoritmo::Aes256Gcm, Algoritmo::Aes128Gcm, Algoritmo::TripleDes};

// IdaVuelta puts this text into test names unfiltered, where googletest accepts only letters,
// digits and underscores.
std::string Nombre(Algoritmo a)
{
    return CodecPiezas::TextoAlgoritmo(a).toStdString();
}

// The error number a call raises, or 0 when it returned.
// --- Round trips at the sizes that matter -----------------------------------

struct CasoIdaVuelta
{
    Algoritmo algoritmo;
    qsizetype tamano;
    bool comprimible;
    // Rows that leave the level out get -1, and their pieces are expected to carry the zlib format
    // byte.
    int nivel = -1;
    friend void PrintTo(const CasoIdaVuelta &c, std::ostream *os)
    {
        *os << Nombre(c.algoritmo) << " " << c.tamano << (c.comprimible ? " texto" : " azar")
            << (c.nivel == CodecPiezas::CompresionZstd ? " zstd" : "");
    }
};

class IdaVuelta : public testing::TestWithParam<CasoIdaVuelta>
{
};

TEST_P(IdaVuelta, DevuelveLosMismosBytes)
{
    // The names bind by position, so their order must follow the fields of CasoIdaVuelta.
    const auto [algoritmo, tamano, comprimible, nivel] = GetParam();
    const CodecPiezas codec(Clave(), algoritmo, nivel);
    // The size doubles as the seed, so a failing case meets the same bytes on the next run.
    const QByteArray plano = comprimible ? TextoRepetido(tamano) : BytesAleatorios(tamano, quint64(tamano));

    // The same plain text is encoded twice under one key. Equal results would mean a repeated
    // nonce, which breaks the protection GCM gives.
    const QByteArray a = codec.Codificar(plano);
    const QByteArray b = codec.Codificar(plano);
    EXPECT_NE(a, b) << "cada pieza lleva su propio nonce";
    // Random data at 4 MiB is the tightest case for this bound, since compression gains nothing
    // there and the header, nonce and tag still add to the size.
    EXPECT_LE(a.size(), CodecPiezas::TamanoMaximoCodificado());
    EXPECT_EQ(CodecPiezas::AlgoritmoDe(a), algoritmo);
    EXPECT_EQ(CodecPiezas::IdClaveDe(a), codec.Clave()->Id());
    EXPECT_EQ(quint8(a[0]), nivel == CodecPiezas::CompresionZstd ? CodecPiezas::FormatoZstd : CodecPiezas::FormatoZlib);
    // In tiny pieces the header, nonce and tag outweigh what compression saves. For 4 MiB of text
    // the encoded piece must stay under 419430 bytes.
    if (comprimible && tamano >= 1024) {
        EXPECT_LT(a.size(), tamano / 10);
    }
    EXPECT_EQ(codec.Decodificar(a), plano);
    EXPECT_EQ(codec.Decodificar(b), plano);

    // Deciphered in its own buffer: the same bytes, and a holder of the same
    // piece keeps its bytes as they were.
    const QByteArray intacta(a.constData(), a.size());
    // This copy only shares the buffer of a, so deciphering in place has to detach first. The
    // bytes in intacta were copied from a pointer and length, so they would reveal a write through
    // the shared buffer.
    QByteArray compartida = a;
    EXPECT_EQ(codec.Decodificar(std::move(compartida)), plano);
    EXPECT_EQ(a, intacta);
    // Here the temporary is the sole owner of its buffer, the case in which deciphering can
    // overwrite it without a copy.
    EXPECT_EQ(codec.Decodificar(QByteArray(b.constData(), b.size())), plano);
}

// Gives nine cases per algorithm, 27 in all, around the edges of the size range: empty, one byte,
// one below the limit and the limit itself. No two rows may agree in algorithm, size, kind of data
// and format, because the test names are built from these.
std::vector<CasoIdaVuelta> CasosIdaVuelta()
{
    std::vector<CasoIdaVuelta> casos;
    for (Algoritmo a : Algoritmos) {
        for (qsizetype t : {qsizetype(0), qsizetype(1), 4 * MiB - 1, 4 * MiB})
            casos.push_back({a, t, false});
        casos.push_back({a, 4 * MiB, true});
        for (qsizetype t : {qsizetype(0), qsizetype(1), 4 * MiB})
            casos.push_back({a, t, false, CodecPiezas::CompresionZstd});
        casos.push_back({a, 4 * MiB, true, CodecPiezas::CompresionZstd});
    }
    return casos;
}

INSTANTIATE_TEST_SUITE_P(
    Piezas, IdaVuelta, testing::ValuesIn(CasosIdaVuelta()), [](const testing::TestParamInfo<CasoIdaVuelta> &i) {
        // 4 MiB of text with zstd, for example, ends in "_4194304_texto_zstd".
        return Nombre(i.param.algoritmo) + "_" + std::to_string(i.param.tamano)
            + (i.param.comprimible ? "_texto" : "_azar")
            + (i.param.nivel == CodecPiezas::CompresionZstd ? "_zstd" : "");
    });

TEST(CodecPiezas, UnaPiezaDeMasDe4MiBSeRechaza)
{
    for (Algoritmo a : Algoritmos) {
        const CodecPiezas codec(Clave(), a);
        // A run of one letter would compress to almost nothing, so this error has to come from the
        // plain size and not from the size of the result.
        EXPECT_EQ(ErrorDe([&] { codec.Codificar(QByteArray(4 * MiB + 1, 'x')); }), ErroresDatos::Tamano) << Nombre(a);
    }
}

// Old versions may have been enciphered with another algorithm: the header decides.
TEST(CodecPiezas, DescifraElAlgoritmoQueDiceLaCabecera)
{
    // One key for writer and reader, so that the algorithm is the only difference between them in
    // the nine pairs tried.
    const auto clave = Clave();
    const QByteArray plano = BytesAleatorios(5000, 7);
    for (Algoritmo cifro : Algoritmos) {
        const QByteArray pieza = CodecPiezas(clave, cifro).Codificar(plano);
        for (Algoritmo lee : Algoritmos)
            EXPECT_EQ(CodecPiezas(clave, lee).Decodificar(pieza), plano) << Nombre(cifro) << " " << Nombre(lee);
    }
}

// --- Altered pieces, wrong keys: a clear error, never bytes ------------------

struct CasoAlteracion
{
    const char *donde;
    // Offset of the altered byte from the start (>= 0) or from the end (< 0).
    qsizetype posicion;
    // More than one error is accepted where the outcome depends on the algorithm: a changed
    // algorithm byte may name none at all, or name another one that then fails authentication.
    std::set<int> errores;
    friend void PrintTo(const CasoAlteracion &c, std::ostream *os) { *os << c.donde; }
};

class Alteracion : public testing::TestWithParam<std::tuple<Algoritmo, CasoAlteracion>>
{
};

TEST_P(Alteracion, SeRechazaConUnErrorClaro)
{
    const auto &[algoritmo, caso] = GetParam();
    const CodecPiezas codec(Clave(), algoritmo);
    // Random bytes do not shrink, so the piece stays longer than 100000 bytes and offset 50000
    // falls inside the enciphered data.
    const QByteArray plano = BytesAleatorios(100000, 3);
    QByteArray pieza = codec.Codificar(plano);
    // A negative position counts back from the end: -1 is the last byte, -16 the sixteenth from
    // last.
    const qsizetype i = caso.posicion >= 0 ? caso.posicion : pieza.size() + caso.posicion;
    // Flipping one bit always changes the byte, whereas writing a fixed value could leave it as it
    // was.
    pieza[i] = char(pieza[i] ^ 0x01);
    const int error = ErrorDe([&] { codec.Decodificar(pieza); });
    EXPECT_TRUE(caso.errores.count(error)) << caso.donde << ": error " << error;
    // The same damage again, now through a temporary with its own buffer, so that deciphering in
    // place is held to the same errors.
    const int enSuSitio = ErrorDe([&] { codec.Decodificar(QByteArray(pieza.constData(), pieza.size())); });
    EXPECT_TRUE(caso.errores.count(enSuSitio)) << caso.donde << " (en su sitio): error " << enSuSitio;
}

// The format is byte 0, the algorithm byte 1 and the key identifier starts at 2; the nonce or IV
// follows the header. A changed key identifier must give OtraClave and not Integridad, so it has
// to be compared before authentication can fail.
const CasoAlteracion Alteraciones[] = {
    {"formato", 0, {ErroresDatos::Formato}},
    {"algoritmo", 1, {ErroresDatos::Formato, ErroresDatos::Integridad}},
    {"identificador de clave", 2, {ErroresDatos::OtraClave}},
    {"nonce o IV", CodecPiezas::LongitudCabecera, {ErroresDatos::Integridad}},
    {"primer byte cifrado", CodecPiezas::LongitudCabecera + 12, {ErroresDatos::Integridad}},
    {"mitad de los datos", 50000, {ErroresDatos::Integridad}},
    {"último byte", -1, {ErroresDatos::Integridad}},
    {"primer byte de la etiqueta", -16, {ErroresDatos::Integridad}},
};

INSTANTIATE_TEST_SUITE_P(Piezas, Alteracion,
    testing::Combine(testing::ValuesIn(Algoritmos), testing::ValuesIn(Alteraciones)),
    [](const testing::TestParamInfo<Alteracion::ParamType> &i) {
        // The descriptions hold spaces and accented letters, so whatever is not alphanumeric
        // becomes an underscore. The cast is needed because isalnum is undefined for negative char
        // values, which UTF-8 bytes can be.
        std::string n = Nombre(std::get<0>(i.param)) + "_" + std::get<1>(i.param).donde;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// The pieces stored before zstd came in keep decoding, whichever level the
// codec that reads them compresses with, and the new ones as well.
TEST(CodecPiezas, LasPiezasDeZlibYDeZstdSeLeenConCualquierNivel)
{
    const auto clave = Clave();
    // Compressible text followed by random bytes, so the compressors meet both kinds of data
    // within one piece.
    const QByteArray plano = TextoRepetido(300000) + BytesAleatorios(5000, 9);
    // Each of the five settings reads what each of them wrote, 25 pairs per algorithm. Adaptable
    // and zstd are special values passed in place of a level.
    const int niveles[] = {-1, 1, 9, CodecPiezas::CompresionAdaptable, CodecPiezas::CompresionZstd};
    for (Algoritmo a : Algoritmos) {
        for (const int escribe : niveles) {
            const QByteArray pieza = CodecPiezas(clave, a, escribe).Codificar(plano, "contexto");
            for (const int lee : niveles)
                EXPECT_EQ(CodecPiezas(clave, a, lee).Decodificar(pieza, "contexto"), plano)
                    << Nombre(a) << " " << escribe << " " << lee;
        }
    }
}

namespace {
// Text with the redundancy of real documents: words drawn from a small
// vocabulary, which zstd's higher levels store clearly smaller than level 1.
QByteArray Palabras(qsizetype n, quint64 semilla)
{
    static const char *const vocabulario[] = {"copia", "de", "seguridad", "los", "documentos", "oficina", "contrato",
        "factura", "cliente", "proveedor", "importe", "fecha", "entrega", "pedido", "total", "\n"};
    // The standard fixes the output of this generator, and a plain remainder avoids distributions,
    // whose results vary between libraries. A seed therefore gives the same text everywhere.
    std::mt19937_64 azar(semilla);
    QByteArray b;
    // The loop can overshoot: from n - 1 bytes, the longest word and its space add 11, ending at n
    // + 10. The 16 spare bytes cover that without reallocating.
    b.reserve(n + 16);
    while (b.size() < n)
        b.append(vocabulario[azar() % std::size(vocabulario)]).append(' ');
    // Cuts to exactly n bytes, even in the middle of a word.
    b.truncate(n);
    return b;
}

qsizetype NivelRapido(const QByteArray &plano)
{
    // ZSTD_compressBound is the worst-case size for this input, so compression cannot run out of
    // room even on random data.
    QByteArray salida(qsizetype(ZSTD_compressBound(std::size_t(plano.size()))), Qt::Uninitialized);
    return qsizetype(
        ZSTD_compress(salida.data(), std::size_t(salida.size()), plano.constData(), std::size_t(plano.size()), 1));
}
} // namespace

// A document, small or large, is stored clearly smaller than zstd's fast
// level would store it; data that do not shrink (a compressed or enciphered
// file, or a large one that begins like one) no larger than the fast level
// stores them. All of them come back whole.
TEST(CodecPiezas, ZstdEncogeMasLosDocumentosPequenosYNuncaPeorQueSuNivelRapido)
{
    const struct
    {
        const char *nombre;
        QByteArray plano;
        // True asks for a clear gain over level 1; false only asks for no loss against it.
        bool mejor;
    } casos[] = {
        {"texto pequeño", Palabras(12000, 1), true},
        {"texto de casi 1 MiB", Palabras(MiB - 1, 2), true},
        {"texto de 3 MiB", Palabras(3 * MiB, 3), true},
        {"azar pequeño", BytesAleatorios(12000, 4), false},
        {"azar de 4 MiB", BytesAleatorios(4 * MiB, 5), false},
        {"azar y luego texto", BytesAleatorios(64 * 1024, 6) + Palabras(MiB, 7), false},
    };
    // What a GCM piece adds to the compressed data: header, 12-byte nonce and 16-byte tag. The sum
    // holds only for GCM, which is why the codec below uses Aes256Gcm.
    constexpr qsizetype cifrado = CodecPiezas::LongitudCabecera + 12 + 16;
    const CodecPiezas codec(Clave(), Algoritmo::Aes256Gcm, CodecPiezas::CompresionZstd);
    for (const auto &caso : casos) {
        const QByteArray pieza = codec.Codificar(caso.plano);
        EXPECT_EQ(codec.Decodificar(pieza), caso.plano) << caso.nombre;
        const qsizetype comprimido = pieza.size() - cifrado;
        // The margin is five percent: if level 1 gives 4000 bytes, the piece must compress to
        // fewer than 3800. The other cases may tie with level 1.
        if (caso.mejor)
            EXPECT_LT(comprimido, NivelRapido(caso.plano) * 95 / 100) << caso.nombre;
        else
            EXPECT_LE(comprimido, NivelRapido(caso.plano)) << caso.nombre;
    }
}

// A damaged zstd piece fails like a zlib one: a clear error, never bytes.
TEST(CodecPiezas, UnaPiezaZstdDanadaSeRechaza)
{
    const QByteArray plano = BytesAleatorios(100000, 3);
    for (Algoritmo a : Algoritmos) {
        const CodecPiezas codec(Clave(), a, CodecPiezas::CompresionZstd);
        // Encoded once per algorithm. Each case damages its own copy, which detaches on the first
        // write and leaves this one whole.
        const QByteArray buena = codec.Codificar(plano);
        for (const CasoAlteracion &caso : Alteraciones) {
            QByteArray pieza = buena;
            const qsizetype i = caso.posicion >= 0 ? caso.posicion : pieza.size() + caso.posicion;
            pieza[i] = char(pieza[i] ^ 0x01);
            const int error = ErrorDe([&] { codec.Decodificar(pieza); });
            EXPECT_TRUE(caso.errores.count(error)) << Nombre(a) << " " << caso.donde << ": error " << error;
        }
        // One cut falls four bytes after the header, the other drops just the last byte. Either
        // error will do, since a short piece may fail on its length or on authentication.
        for (qsizetype largo : {qsizetype(CodecPiezas::LongitudCabecera + 4), buena.size() - 1}) {
            const int e = ErrorDe([&] { codec.Decodificar(buena.left(largo)); });
            EXPECT_TRUE(e == ErroresDatos::Formato || e == ErroresDatos::Integridad) << Nombre(a) << ": " << e;
        }
    }
}

// One codec serves every worker: its zstd contexts are taken and given back
// by several threads at once.
TEST(CodecPiezas, UnCodecZstdSirveAVariosHilosALaVez)
{
    const CodecPiezas codec(Clave(), Algoritmo::Aes256Gcm, CodecPiezas::CompresionZstd);
    std::vector<std::thread> hilos;
    // One counter per thread, sized beforehand, so the threads write to separate elements and need
    // no lock.
    std::vector<int> fallos(4, 0);
    for (int h = 0; h < 4; ++h) {
        // h is captured by value because the loop goes on changing it. The rest goes by reference
        // and must outlive the threads, which the joins below ensure.
        hilos.emplace_back([&, h] {
            for (int i = 0; i < 50; ++i) {
                // Lengths grow from 1100 to 49953 bytes and no seed repeats between threads, so
                // data from another thread's context would show up as a mismatch.
                const QByteArray plano = TextoRepetido(1000 + 997 * i) + BytesAleatorios(100, quint64(h * 100 + i));
                if (codec.Decodificar(codec.Codificar(plano)) != plano)
                    ++fallos[std::size_t(h)];
            }
        });
    }
    // Joining comes before the counters are read, and also before the vector goes away, since
    // destroying a joinable thread ends the process.
    for (std::thread &t : hilos)
        t.join();
    EXPECT_EQ(fallos, std::vector<int>(4, 0));
}

TEST(CodecPiezas, PiezasCortadasSeRechazan)
{
    for (Algoritmo a : Algoritmos) {
        const CodecPiezas codec(Clave(), a);
        const QByteArray pieza = codec.Codificar("contenido de la pieza");
        // The cuts leave nothing, the format byte alone, a header with nothing after it, four
        // bytes beyond the header, and all but the last byte.
        for (qsizetype largo : {qsizetype(0), qsizetype(1), qsizetype(CodecPiezas::LongitudCabecera),
                 qsizetype(CodecPiezas::LongitudCabecera + 4), pieza.size() - 1}) {
            const int e = ErrorDe([&] { codec.Decodificar(pieza.left(largo)); });
            EXPECT_TRUE(e == ErroresDatos::Formato || e == ErroresDatos::Integridad)
                << Nombre(a) << " " << largo << ": " << e;
        }
        // Trailing bytes must be refused too, not ignored.
        const int e = ErrorDe([&] { codec.Decodificar(pieza + "x"); });
        EXPECT_TRUE(e == ErroresDatos::Formato || e == ErroresDatos::Integridad) << Nombre(a) << ": " << e;
    }
}

TEST(CodecPiezas, OtraClaveSeNombraYNoSeDescifra)
{
    for (Algoritmo a : Algoritmos) {
        const CodecPiezas nuestro(Clave(), a);
        // Same salt, different secret, so the two codecs have different key identifiers.
        const CodecPiezas ajeno(Clave("otra clave"), a);
        const QByteArray pieza = nuestro.Codificar("datos");
        try {
            ajeno.Decodificar(pieza);
            ADD_FAILURE() << Nombre(a) << ": se descifró con otra clave";
        } catch (const nuvex::Error &e) {
            EXPECT_EQ(e.Numero(), ErroresDatos::OtraClave) << Nombre(a);
            // The message has to name the key that enciphered the piece, not the one held by the
            // codec that tried to read it.
            EXPECT_TRUE(e.Descripcion().contains(nuestro.Clave()->Id())) << Nombre(a);
        }
        // Forging the header to name the other key does not help: the header is authenticated.
        QByteArray falsa = pieza;
        // The identifier sits after the format and algorithm bytes. With it replaced, the key
        // comparison passes and only authentication is left to refuse the piece.
        falsa.replace(2, ClaveDerivada::LongitudId, ajeno.Clave()->IdBinario());
        EXPECT_EQ(ErrorDe([&] { ajeno.Decodificar(falsa); }), ErroresDatos::Integridad) << Nombre(a);
    }
}

TEST(CodecPiezas, ElContextoDebeCoincidir)
{
    for (Algoritmo a : Algoritmos) {
        const CodecPiezas codec(Clave(), a);
        const QByteArray pieza = codec.Codificar("datos", "archivo 1, pieza 0");
        EXPECT_EQ(codec.Decodificar(pieza, "archivo 1, pieza 0"), QByteArray("datos")) << Nombre(a);
        // A wrong context is reported just like altered data. Leaving it out, as in the next
        // check, also counts as a mismatch.
        EXPECT_EQ(ErrorDe([&] { codec.Decodificar(pieza, "archivo 1, pieza 1"); }), ErroresDatos::Integridad)
            << Nombre(a);
        EXPECT_EQ(ErrorDe([&] { codec.Decodificar(pieza); }), ErroresDatos::Integridad) << Nombre(a);
    }
}

// --- Piece identifiers --------------------------------------------------------

TEST(CodecPiezas, IdentificadoresIgualesBajoUnaClaveDistintosBajoOtra)
{
    const QByteArray pieza = BytesAleatorios(4 * MiB, 11);
    const QByteArray otra = BytesAleatorios(4 * MiB, 12);
    const CodecPiezas a(Clave(), Algoritmo::Aes256Gcm);
    // Shows that the identifier depends on the key and the content but not on the cipher, so
    // changing algorithm keeps identifiers valid.
    const CodecPiezas mismaClave(Clave(), Algoritmo::TripleDes); // derived again, other algorithm
    const CodecPiezas otraClave(Clave("otra clave"), Algoritmo::Aes256Gcm);

    const QString id = a.Identificador(pieza);
    // 64 lowercase hexadecimal digits, which stand for 32 bytes.
    EXPECT_EQ(id.size(), 64);
    EXPECT_EQ(id, id.toLower());
    EXPECT_EQ(a.Identificador(QByteArray(pieza)), id);
    EXPECT_EQ(mismaClave.Identificador(pieza), id);
    EXPECT_NE(otraClave.Identificador(pieza), id);
    EXPECT_NE(a.Identificador(otra), id);
    // Not a plain digest: the identifier reveals nothing without the key.
    EXPECT_NE(id.toLatin1(), QCryptographicHash::hash(pieza, QCryptographicHash::Sha256).toHex());
}

TEST(CodecPiezas, LaPiezaDebeTenerElIdentificadorPedido)
{
    const CodecPiezas codec(Clave(), Algoritmo::Aes256Gcm);
    const QByteArray uno = codec.Codificar("pieza uno");
    const QByteArray dos = codec.Codificar("pieza dos");
    EXPECT_EQ(codec.DecodificarVerificada(uno, codec.Identificador("pieza uno")), QByteArray("pieza uno"));
    // The requested identifier is matched without regard to case, though Identificador itself
    // returns lowercase.
    EXPECT_EQ(codec.DecodificarVerificada(uno, codec.Identificador("pieza uno").toUpper()), QByteArray("pieza uno"));
    // A valid piece handed back under another piece's identifier.
    EXPECT_EQ(
        ErrorDe([&] { codec.DecodificarVerificada(dos, codec.Identificador("pieza uno")); }), ErroresDatos::Integridad);
    // Repeats the check with a temporary, then does the same with the right identifier, so the
    // overwriting path must verify as well.
    EXPECT_EQ(ErrorDe([&] { codec.DecodificarVerificada(QByteArray(dos), codec.Identificador("pieza uno")); }),
        ErroresDatos::Integridad);
    EXPECT_EQ(codec.DecodificarVerificada(QByteArray(uno), codec.Identificador("pieza uno")), QByteArray("pieza uno"));
}

TEST(CodecPiezas, TextosDeAlgoritmo)
{
    const struct
    {
        const char *texto;
        // The numbers pin the enum's values: renumbering an algorithm fails here even if its text
        // still works.
        int algoritmo; // 0: refused
    } casos[] = {
        {"AES256", 1},
        {"AES128", 2},
        {"3DES", 3},
        {" aes256 ", 1},
        {"3des", 3},
        {"", 0},
        {"8", 0},
        {"DES", 0},
        {"AES", 0},
        {"AES-256", 0},
    };
    for (const auto &c : casos) {
        if (c.algoritmo) {
            const Algoritmo a = CodecPiezas::AlgoritmoDesdeTexto(QLatin1String(c.texto));
            EXPECT_EQ(int(a), c.algoritmo) << c.texto;
            // Turning the value into text and back must give the same algorithm, including for
            // entries written in lowercase or with spaces around them.
            EXPECT_EQ(CodecPiezas::AlgoritmoDesdeTexto(CodecPiezas::TextoAlgoritmo(a)), a);
        } else {
            EXPECT_EQ(
                ErrorDe([&] { CodecPiezas::AlgoritmoDesdeTexto(QLatin1String(c.texto)); }), ErroresDatos::Algoritmo)
                << c.texto;
        }
    }
}

} // namespace
