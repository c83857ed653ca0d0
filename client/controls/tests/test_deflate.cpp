// The loader's own deflate decoder against zlib, and on hand-made bit streams for the cases zlib never writes.
#include "client/controls/DecodificadorDeflate.h"

#include "CreadorPNG.h"
#include "EscritorBits.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

using controles::DecodificadorDeflate;
using controles::prueba::CreadorPNG;
using controles::prueba::EscritorBits;
using Fallo = DecodificadorDeflate::Fallo;

namespace {

// The decoder works in place on a std::vector<uint8_t> while the zlib helpers use QByteArray, so
// both sides of a comparison pass through here. The range constructor converts each char modulo
// 256: a char of -1 becomes 255.
std::vector<uint8_t> Vector(const QByteArray &a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}

// A linear congruential generator that wraps modulo 2^32, so the same seed gives the same bytes in
// each run and a failure can be repeated. Each byte comes from bits 16 to 23, because the low bits
// of such a generator repeat after very short cycles.
QByteArray Aleatorio(int n, uint32_t semilla)
{
    QByteArray a(n, '\0');
    for (int i = 0; i < n; ++i) {
        semilla = semilla * 1103515245u + 12345u;
        a[i] = static_cast<char>(semilla >> 16);
    }
    return a;
}

// Builds text with many matches of varying length: each round adds the first 10 to 69 characters
// of the phrase and then the round number, which breaks the repetition. The last round usually
// overshoots, so the result is cut to exactly n bytes; n of 0 gives an empty array.
QByteArray Texto(int n)
{
    const QByteArray frase = "La copia ha finalizado correctamente. Copia de catalogo semanal, 1234 archivos; ";
    QByteArray a;
    for (int i = 0; a.size() < n; ++i)
        a += frase.left(10 + i % 60) + QByteArray::number(i);
    return a.left(n);
}

// Runs of a single byte, cycling through 0x00, 0x01 and 0xFF: one zero, then 38 bytes of 0x01,
// then 75 of 0xFF, up to 700. Many runs exceed 258 bytes, the longest match deflate can express,
// so they need several copies in a row.
QByteArray Tiradas(int n)
{
    QByteArray a;
    for (int i = 0; a.size() < n; ++i)
        a += QByteArray(1 + (i * 37) % 700, static_cast<char>("\0\x01\xff"[i % 3]));
    return a.left(n);
}

// Alternates the same 5000 bytes of text with 3000 pseudo-random bytes whose seed is the round
// number. The text comes back 8000 bytes later, within reach of a 32 KB window, while the noise
// between gives the compressor nothing to match.
QByteArray Mezcla(int n)
{
    QByteArray a;
    for (int i = 0; a.size() < n; ++i)
        a += i % 2 ? Aleatorio(3000, static_cast<uint32_t>(i)) : Texto(5000);
    return a.left(n);
}

struct Entrada
{
    const char *nombre;
    QByteArray datos;
};

// The sizes matter: zero and one byte are the smallest inputs, 70000 is more than the 65535 bytes
// one stored block can hold, and 100000 makes the 32768-byte window slide several times.
std::vector<Entrada> Entradas()
{
    return {{"vacia", QByteArray()}, {"un byte", QByteArray("x")}, {"texto", Texto(20000)},
        {"aleatoria", Aleatorio(1000, 7)}, {"aleatoria larga", Aleatorio(70000, 9)}, {"tiradas", Tiradas(70000)},
        {"mezcla mayor que la ventana", Mezcla(100000)}};
}

// zlib's own inflate, raw or wrapped.
QByteArray InflarConZlib(const QByteArray &flujo, bool crudo, qsizetype tamano)
{
    z_stream z {};
    // Negative window bits tell zlib to expect raw deflate; 15 expects the zlib header and also
    // verifies the Adler-32 at the end. Both accept streams made with a smaller window.
    EXPECT_EQ(inflateInit2(&z, crudo ? -15 : 15), Z_OK);
    // The spare byte keeps the buffer from being empty when the data are, and lets a stream that
    // yields one byte too many show up as a longer result instead of being cut to the expected
    // size.
    QByteArray salida(tamano + 1, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(flujo.constData()));
    z.avail_in = static_cast<uInt>(flujo.size());
    z.next_out = reinterpret_cast<Bytef *>(salida.data());
    z.avail_out = static_cast<uInt>(salida.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    salida.resize(static_cast<qsizetype>(z.total_out));
    inflateEnd(&z);
    return salida;
}

// A stream written in two halves with a flush (and possibly new parameters) between them.
QByteArray ComprimirEnDosPartes(const QByteArray &datos, int nivel, int vaciado, int nivel2, int estrategia2)
{
    z_stream z {};
    // Raw output, so what comes back has no header to skip and no checksum at the end.
    deflateInit2(&z, nivel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers compression in a single call; the flush and the parameter change add
    // blocks of their own, hence the doubled bound plus 1024, which also leaves ample room for
    // tiny inputs.
    QByteArray salida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(datos.size())) * 2 + 1024), '\0');
    z.next_out = reinterpret_cast<Bytef *>(salida.data());
    z.avail_out = static_cast<uInt>(salida.size());
    // The division rounds down, so with inputs of zero or one byte the flush comes before any data
    // and the second half holds everything.
    const qsizetype mitad = datos.size() / 2;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos.constData()));
    z.avail_in = static_cast<uInt>(mitad);
    deflate(&z, vaciado);
    // A negative nivel2 means the parameters stay as they are, and estrategia2 is then ignored.
    // Otherwise zlib first closes what it has taken in under the old settings, so the block type
    // can change inside one stream.
    if (nivel2 >= 0)
        deflateParams(&z, nivel2, estrategia2);
    // Only the count is renewed: deflate has already moved next_in past the first half.
    z.avail_in = static_cast<uInt>(datos.size() - mitad);
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    salida.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return salida;
}

// The window is given as a positive number for the raw stream too, so one trace label serves both
// halves of a combination.
std::string Nombre(int nivel, int estrategia, int ventana)
{
    return "nivel " + std::to_string(nivel) + " estrategia " + std::to_string(estrategia) + " ventana "
        + std::to_string(ventana);
}

} // namespace

TEST(PngDeflateFrenteAZlib, TodosLosNivelesYEstrategiasDanLosMismosBytes)
{
    // One decoder serves all the combinations on purpose: tables or state left by one stream must
    // not alter the next.
    DecodificadorDeflate decodificador;
    const int estrategias[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const Entrada &entrada : Entradas())
        for (int nivel : {0, 1, 6, 9})
            for (int estrategia : estrategias)
                for (int ventana : {9, 15}) {
                    SCOPED_TRACE(std::string(entrada.nombre) + ", " + Nombre(nivel, estrategia, ventana));
                    // As the picture data arrive: a zlib stream without its two header bytes, Adler-32 kept.
                    const QByteArray zlib = CreadorPNG::Comprimir(entrada.datos, nivel, estrategia, ventana);
                    // zlib reads the whole stream, header included, while the decoder below gets
                    // it without those two bytes.
                    const QByteArray referencia = InflarConZlib(zlib, false, entrada.datos.size());
                    std::vector<uint8_t> datos = Vector(zlib.mid(2));
                    // Inflate replaces the compressed bytes in datos with the decompressed ones,
                    // so the vector is both input and result. The four checksum bytes left after
                    // the final block must not turn the result into an error.
                    EXPECT_EQ(decodificador.Inflate(datos, entrada.datos.size()), 0);
                    EXPECT_EQ(datos, Vector(referencia));

                    // And raw, with nothing after the final block.
                    const QByteArray crudo = CreadorPNG::Comprimir(entrada.datos, nivel, estrategia, -ventana);
                    std::vector<uint8_t> datosCrudos = Vector(crudo);
                    EXPECT_EQ(decodificador.Inflate(datosCrudos, entrada.datos.size()), 0);
                    EXPECT_EQ(datosCrudos, Vector(InflarConZlib(crudo, true, entrada.datos.size())));
                    // Ties the reference to the source data; without it, two decoders agreeing on
                    // the same wrong bytes would pass.
                    ASSERT_EQ(referencia, entrada.datos);
                }
}

TEST(PngDeflateFrenteAZlib, VaciadosYCambiosDeParametrosEnMedio)
{
    // The flushes leave different joints in the stream: a sync or full flush adds an empty stored
    // block and aligns to a byte, a full one also forgets the earlier data, a partial one adds an
    // empty fixed block, and Z_BLOCK ends the block without aligning. The rows without a flush
    // rely on the parameter change to end the block.
    struct Caso
    {
        const char *nombre;
        // A nivel2 of -1 keeps the first parameters for the second half.
        int nivel, vaciado, nivel2, estrategia2;
    } casos[] = {
        {"vaciado sincronizado", 6, Z_SYNC_FLUSH, -1, 0},
        {"vaciado completo", 9, Z_FULL_FLUSH, -1, 0},
        {"vaciado parcial", 6, Z_PARTIAL_FLUSH, -1, 0},
        {"fin de bloque", 1, Z_BLOCK, -1, 0},
        {"de almacenado a comprimido", 0, Z_NO_FLUSH, 9, Z_DEFAULT_STRATEGY},
        {"de comprimido a almacenado", 6, Z_NO_FLUSH, 0, Z_DEFAULT_STRATEGY},
        {"a bloques fijos", 6, Z_SYNC_FLUSH, 6, Z_FIXED},
        {"a solo Huffman", 9, Z_FULL_FLUSH, 9, Z_HUFFMAN_ONLY},
    };
    DecodificadorDeflate decodificador;
    for (const Caso &caso : casos)
        for (const Entrada &entrada : Entradas()) {
            SCOPED_TRACE(std::string(caso.nombre) + ", " + entrada.nombre);
            const QByteArray flujo
                = ComprimirEnDosPartes(entrada.datos, caso.nivel, caso.vaciado, caso.nivel2, caso.estrategia2);
            std::vector<uint8_t> datos = Vector(flujo);
            EXPECT_EQ(decodificador.Inflate(datos, entrada.datos.size()), 0);
            EXPECT_EQ(datos, Vector(InflarConZlib(flujo, true, entrada.datos.size())));
        }
}

namespace {

struct CasoBits
{
    const char *nombre;
    // Writes the stream into an empty bit writer; bits that don't fill the last byte are left to
    // the writer.
    std::function<void(EscritorBits &)> escribir;
    // The size passed to Inflate, which is a hint for the room and not a demand: several cases end
    // with 0 although they yield more or fewer bytes.
    int64_t esperado;
    // In these cases 0 is a normal end, -2 a stored block whose two length fields disagree but
    // whose bytes were still copied, and -1 a failure. The -2 comes with Fallo::Ninguno, so the
    // result and fallo have to be checked separately.
    int resultado;
    Fallo fallo;
    // The bytes handed back; for failures that leave the array as it was, the stream itself.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t> &flujo)> salida;
};

// Takes ints so that numbers and character literals can be mixed in one list without narrowing
// errors; each keeps its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> valores)
{
    std::vector<uint8_t> v;
    for (int x : valores)
        v.push_back(static_cast<uint8_t>(x));
    return v;
}

// The lambda holds its own copy of v, because the temporary passed in is gone by the time the case
// runs.
auto Igual(std::vector<uint8_t> v)
{
    return [v](const std::vector<uint8_t> &) { return v; };
}

// For failures after which the caller must find the compressed stream in the array, not a partly
// decoded result.
auto SinCambios()
{
    return [](const std::vector<uint8_t> &flujo) { return flujo; };
}

// A code-length code with 4-bit codes for lengths 0 to 15, which writes any length as one symbol.
std::vector<int> CodigoLongitudesPlano()
{
    // Sixteen codes of 4 bits fill the code space exactly (16 x 1/16 = 1), so the code is
    // complete. The repeat symbols 16 to 18 keep length 0, which means they have no code.
    std::vector<int> cl(19, 0);
    for (int s = 0; s < 16; ++s)
        cl[static_cast<size_t>(s)] = 4;
    return cl;
}

// The cast to uint8_t comes first because a char above 127 may be negative, which would not be a
// literal symbol.
void Literales(EscritorBits &e, const std::string &texto)
{
    for (char c : texto)
        e.LiteralFijo(static_cast<uint8_t>(c));
}

} // namespace

TEST(PngDeflateBloques, CasosEscritosAMano)
{
    // More than the 32768 bytes a distance can reach back, for the case that must fail on the
    // symbol itself and not for lack of earlier data.
    const std::vector<uint8_t> cuarentaMil(40000, 0x5A);
    const std::vector<CasoBits> casos = {
        {"bloque fijo con solo el fin de bloque",
            [](EscritorBits &e) {
                // Symbol 256 ends the block, so the stream is 3 header bits and 7 code bits and
                // yields nothing.
                e.Bloque(true, 1);
                e.LiteralFijo(256);
            },
            0, 0, Fallo::Ninguno, Igual({})},
        {"almacenado con LEN 5 y NLEN de 4: copia 5 y sigue",
            [](EscritorBits &e) {
                // The complement of 5 is 0xFFFA but ~4 gives 0xFFFB. LEN alone decides how much is
                // copied, and decoding goes on to the 'A' of the next block; the mismatch survives
                // only in the -2.
                e.Almacenado(false, 5, static_cast<uint16_t>(~4), Bytes({1, 2, 3, 4, 5}));
                e.Bloque(true, 1);
                e.LiteralFijo('A');
                e.LiteralFijo(256);
            },
            6, -2, Fallo::Ninguno, Igual(Bytes({1, 2, 3, 4, 5, 'A'}))},
        {"almacenado tras un bloque fijo: empieza en el byte entero siguiente",
            [](EscritorBits &e) {
                // The fixed block takes 3 + 8 + 7 = 18 bits and the stored header 3 more, so LEN
                // starts at bit 24 after three bits of padding.
                e.Bloque(false, 1);
                e.LiteralFijo('x');
                e.LiteralFijo(256);
                e.Almacenado(true, 3, static_cast<uint16_t>(~3), Bytes({7, 8, 9}));
            },
            4, 0, Fallo::Ninguno, Igual(Bytes({'x', 7, 8, 9}))},
        {"almacenado final vacio que acaba justo con la entrada",
            [](EscritorBits &e) { e.Almacenado(true, 0, 0xFFFF, {}); }, 0, 0, Fallo::Ninguno, Igual({})},
        {"almacenado final que pide mas bytes de los que hay",
            [](EscritorBits &e) {
                // The expected size of 60 leaves room for the 2 + 50 bytes, so it is the input
                // that runs short. The bytes of the earlier block are handed back, and none of the
                // three that were there.
                e.Bloque(false, 1);
                Literales(e, "ab");
                e.LiteralFijo(256);
                e.Almacenado(true, 50, static_cast<uint16_t>(~50), Bytes({1, 2, 3}));
            },
            60, -1, Fallo::BloqueNoValido, Igual(Bytes({'a', 'b'}))},
        {"tipo de bloque 3",
            [](EscritorBits &e) {
                // Type 3 is reserved by the format. As with the short stored block, what earlier
                // blocks produced is kept.
                e.Bloque(false, 1);
                e.LiteralFijo('q');
                e.LiteralFijo(256);
                e.Bloque(true, 3);
            },
            5, -1, Fallo::BloqueNoValido, Igual(Bytes({'q'}))},
        {"bytes tras el bloque final",
            [](EscritorBits &e) {
                e.Bloque(true, 1);
                e.LiteralFijo('z');
                e.LiteralFijo(256);
                e.AlinearByte();
                for (int b : {0xDE, 0xAD, 0xBE, 0xEF})
                    e.Byte(static_cast<uint8_t>(b));
            },
            1, 0, Fallo::Ninguno, Igual(Bytes({'z'}))},
        {"copia solapada repite los ultimos bytes",
            [](EscritorBits &e) {
                // The copy is longer than its distance, so it has to go byte by byte and read what
                // it has just written: "ab" grows to eight bytes. A block move of six bytes would
                // read beyond the two that exist.
                e.Bloque(true, 1);
                Literales(e, "ab");
                e.LiteralFijo(260); // length 6
                e.DistanciaFija(1); // distance 2
                e.LiteralFijo(256);
            },
            8, 0, Fallo::Ninguno, Igual(Bytes({'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}))},
        {"copia que pasa del espacio acaba con el espacio lleno",
            [](EscritorBits &e) {
                // With 10 expected the room ends at 110 bytes. The first copy alone would reach
                // 259, so it is cut at the limit, and that counts as a normal end.
                e.Bloque(true, 1);
                e.LiteralFijo('a');
                for (int i = 0; i < 3; ++i) {
                    e.LiteralFijo(285); // length 258
                    e.DistanciaFija(0); // distance 1
                }
                e.LiteralFijo(256);
            },
            10, 0, Fallo::Ninguno, Igual(std::vector<uint8_t>(110, 'a'))},
        {"literal sin espacio",
            [](EscritorBits &e) {
                // Unlike a copy, a literal that finds no room is a failure, and the array keeps
                // the compressed stream.
                e.Bloque(true, 1);
                Literales(e, std::string(150, 'k'));
                e.LiteralFijo(256);
            },
            0, -1, Fallo::SinEspacio, SinCambios()},
        {"distancia antes del primer byte",
            [](EscritorBits &e) {
                e.Bloque(true, 1);
                e.LiteralFijo('a');
                e.LiteralFijo(257);
                e.DistanciaFija(1); // distance 2, one byte written
                e.LiteralFijo(256);
            },
            10, -1, Fallo::DistanciaNoValida, SinCambios()},
        {"simbolo de distancia 30, aunque haya 32769 bytes detras",
            [&](EscritorBits &e) {
                // Symbol 30 has a 5-bit fixed code but no distance assigned. Continuing the
                // table's pattern would give 32769 plus 14 extra bits, which the 40000 stored
                // bytes could satisfy, so the symbol has to be refused by its number.
                e.Almacenado(false, 40000, static_cast<uint16_t>(~40000), cuarentaMil);
                e.Bloque(true, 1);
                e.LiteralFijo(257);
                e.DistanciaFija(30);
                e.Bits(0, 14);
                e.LiteralFijo(256);
            },
            40003, -1, Fallo::SimboloNoValido, SinCambios()},
        {"simbolo de distancia 31",
            [](EscritorBits &e) {
                e.Bloque(true, 1);
                e.LiteralFijo('a');
                e.LiteralFijo(257);
                e.DistanciaFija(31);
                e.Bits(0, 14);
                e.LiteralFijo(256);
            },
            10, -1, Fallo::SimboloNoValido, SinCambios()},
        {"simbolo de longitud 286",
            [](EscritorBits &e) {
                // The fixed code has codes for 286 and 287, but no length belongs to them. A
                // distance follows, so a decoder that took 286 for a length would carry on instead
                // of stopping.
                e.Bloque(true, 1);
                e.LiteralFijo('a');
                e.LiteralFijo(286);
                e.DistanciaFija(0);
                e.LiteralFijo(256);
            },
            10, -1, Fallo::SimboloNoValido, SinCambios()},
        {"simbolo de longitud 287",
            [](EscritorBits &e) {
                e.Bloque(true, 1);
                e.LiteralFijo(287);
                e.DistanciaFija(0);
            },
            10, -1, Fallo::SimboloNoValido, SinCambios()},
        {"flujo que acaba dentro de un bloque",
            [](EscritorBits &e) {
                // No end-of-block symbol follows. The three literals already decoded are not
                // handed back.
                e.Bloque(true, 1);
                Literales(e, "abc");
            },
            10, -1, Fallo::DatosTruncados, SinCambios()},
        {"un bloque dinamico cuyo codigo de ceros es 286 acaba en error, no da vueltas",
            [](EscritorBits &e) {
                // Lengths 2, 2 and 1 make a complete code (1/4 + 1/4 + 1/2), in which the shortest
                // one, for 286, is a single 0 bit. Zero bits therefore decode as 286 again and
                // again, and the first one has to end the run.
                std::vector<int> literales(287, 0);
                literales[65] = 2;
                literales[256] = 2;
                literales[286] = 1;
                e.CabeceraDinamica(literales, {1, 1}, CodigoLongitudesPlano());
                e.Bits(0, 16);
            },
            10, -1, Fallo::SimboloNoValido, SinCambios()},
        {"codigo de distancias con un solo codigo de longitud 1",
            [](EscritorBits &e) {
                // The literal code is complete with two 1-bit codes, so it is the distance code,
                // only half full, that stops the decoder. It does so while building the tables,
                // though the block would copy nothing.
                std::vector<int> literales(257, 0);
                literales['a'] = 1;
                literales[256] = 1;
                e.CabeceraDinamica(literales, {1}, CodigoLongitudesPlano());
                e.Codigo(0, 1);
                e.Codigo(1, 1);
            },
            10, -1, Fallo::CreacionArbol, SinCambios()},
        {"codigo de literales sobresuscrito",
            [](EscritorBits &e) {
                // Three 1-bit codes need 3/2 of the code space. The distance code is complete, so
                // the failure can only come from the literals.
                std::vector<int> literales(257, 0);
                literales['a'] = 1;
                literales['b'] = 1;
                literales[256] = 1;
                e.CabeceraDinamica(literales, {1, 1}, CodigoLongitudesPlano());
            },
            10, -1, Fallo::CreacionArbol, SinCambios()},
        {"primer simbolo de longitudes 16",
            [](EscritorBits &e) {
                // Fifteen 4-bit and two 5-bit codes fill the space exactly (15/16 + 2/32), so the
                // code for the lengths is accepted. What fails is symbol 16, which repeats the
                // previous length when there is none yet.
                std::vector<int> cl(19, 0);
                for (int s = 0; s < 15; ++s)
                    cl[static_cast<size_t>(s)] = 4;
                cl[16] = cl[17] = 5;
                const auto codigos = e.CabeceraDinamicaParcial(257, 1, cl);
                e.Codigo(codigos[16].first, codigos[16].second);
                e.Bits(0, 2);
            },
            10, -1, Fallo::CreacionArbol, SinCambios()},
        {"repeticion que pasa del total de longitudes",
            [](EscritorBits &e) {
                // Again a complete code: fourteen 4-bit codes, two of 5 bits and one more of 4.
                // Symbol 18 with extra bits 127 means 11 + 127 = 138 zeros; two of them make 276
                // where only 257 + 1 = 258 lengths are declared.
                std::vector<int> cl(19, 0);
                for (int s = 0; s < 14; ++s)
                    cl[static_cast<size_t>(s)] = 4;
                cl[16] = cl[17] = 5;
                cl[18] = 4;
                const auto codigos = e.CabeceraDinamicaParcial(257, 1, cl);
                for (int i = 0; i < 2; ++i) {
                    e.Codigo(codigos[18].first, codigos[18].second);
                    e.Bits(127, 7);
                }
            },
            10, -1, Fallo::CreacionArbol, SinCambios()},
    };

    for (const CasoBits &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EscritorBits e;
        caso.escribir(e);
        // Kept apart from datos, which Inflate overwrites; the cases that expect no change compare
        // against it, and the second call below reads it again.
        const std::vector<uint8_t> flujo = e.Bytes();
        std::vector<uint8_t> datos = flujo;
        DecodificadorDeflate decodificador;
        EXPECT_EQ(decodificador.Inflate(datos, caso.esperado), caso.resultado);
        EXPECT_EQ(decodificador.UltimoFallo(), caso.fallo);
        EXPECT_EQ(datos, caso.salida(flujo));

        // Into room of the caller's the same bytes come out, and none where the data array is left as it was.
        std::vector<uint8_t> room(
            static_cast<size_t>(DecodificadorDeflate::Capacidad(static_cast<int64_t>(flujo.size()), caso.esperado)),
            0xEE);
        int64_t escritos = 0;
        EXPECT_EQ(decodificador.Inflate(flujo, room, escritos, caso.esperado), caso.resultado);
        EXPECT_EQ(decodificador.UltimoFallo(), caso.fallo);
        // A negative count says that no bytes were handed over. That may happen only in cases
        // whose array stays as it was, so the expected output must be the stream itself.
        if (escritos < 0) {
            EXPECT_EQ(caso.salida(flujo), flujo);
        } else {
            EXPECT_EQ(std::vector<uint8_t>(room.begin(), room.begin() + escritos), caso.salida(flujo));
        }
    }
}

TEST(PngDeflateBloques, UnAlmacenadoEmpiezaEnElByteEnteroTrasElBloqueAnterior)
{
    // A code with lengths 1 (end of block) to 15 makes the decoder look 15 bits ahead, so whole bytes of the stored
    // block's header are already loaded when the block before it ends; every number of literals puts that end at
    // another bit.
    std::vector<int> literales(257, 0);
    // End of block takes 1 bit, 'a' 2 bits, 'b' 3 and so on up to 15.
    literales[256] = 1;
    for (int l = 2; l <= 15; ++l)
        literales[static_cast<size_t>('a' + l - 2)] = l;
    // A second 15-bit code closes the space: 1/2 + 1/4 + ... + 1/32768 + 1/32768 = 1. Without it
    // the code would be incomplete.
    literales['a' + 14] = 15;
    // The header carries only lengths, so the body has to use the canonical codes a decoder
    // derives from them.
    const auto codigos = EscritorBits::Canonicos(literales);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        EscritorBits e;
        // The last argument marks the block as not final, since the stored block after it ends the
        // stream.
        e.CabeceraDinamica(literales, {1, 1}, CodigoLongitudesPlano(), false);
        // Each 'a' takes 2 bits, so k moves the end of the block along; with k = 0 it ends right
        // after its header.
        for (int i = 0; i < k; ++i)
            e.Codigo(codigos['a'].first, codigos['a'].second);
        e.Codigo(codigos[256].first, codigos[256].second);
        e.Almacenado(true, 3, static_cast<uint16_t>(~3), Bytes({7, 8, 9}));
        std::vector<uint8_t> datos = e.Bytes();
        DecodificadorDeflate decodificador;
        EXPECT_EQ(decodificador.Inflate(datos, k + 3), 0);
        std::vector<uint8_t> esperado(static_cast<size_t>(k), 'a');
        esperado.insert(esperado.end(), {7, 8, 9});
        EXPECT_EQ(datos, esperado);
    }
}

TEST(PngDeflateBloques, LasTablasFijasSeHacenUnaVezPorDecodificador)
{
    DecodificadorDeflate decodificador;
    // Text of this size at level 9 comes out in dynamic blocks, so this stream gives the decoder
    // no reason to build the fixed tables.
    std::vector<uint8_t> dinamico = Vector(CreadorPNG::Comprimir(Texto(5000), 9, Z_DEFAULT_STRATEGY, -15));
    ASSERT_EQ(decodificador.Inflate(dinamico, 5000), 0);
    EXPECT_FALSE(decodificador.TieneTablasFijas());
    // The second pass decodes with tables that already exist, which shows that the first left them
    // usable. The input is made afresh because Inflate replaces it.
    for (int vez = 0; vez < 2; ++vez) {
        std::vector<uint8_t> fijo = Vector(CreadorPNG::Comprimir("abcabcabc", 6, Z_FIXED, -15));
        ASSERT_EQ(decodificador.Inflate(fijo, 9), 0);
        EXPECT_EQ(fijo, Vector("abcabcabc"));
        EXPECT_TRUE(decodificador.TieneTablasFijas());
    }
}

TEST(PngDeflateBloques, UnTamanoEsperadoEnormeNoReservaMemoriaImposible)
{
    // The room comes from a picture header: a small stream must not be able to claim terabytes.
    DecodificadorDeflate decodificador;
    std::vector<uint8_t> datos = Vector(CreadorPNG::Comprimir("poco", 6, Z_DEFAULT_STRATEGY, -15));
    // 2^42 bytes are 4 TiB, and the shift needs int64_t because it does not fit in an int. The
    // call still ends with 0 after four bytes, so the room has to be limited by something other
    // than the expected size.
    EXPECT_EQ(decodificador.Inflate(datos, int64_t {1} << 42), 0);
    EXPECT_EQ(datos, Vector("poco"));
}

TEST(PngDeflateTerminacion, CadaPrefijoDeUnFlujoAcabaSinInventarDatos)
{
    for (const QByteArray &original : {Texto(3000), Aleatorio(400, 3), Tiradas(5000)})
        for (int nivel : {0, 1, 9}) {
            const QByteArray flujo = CreadorPNG::Comprimir(original, nivel, Z_DEFAULT_STRATEGY, -15);
            // Starts with the empty prefix and stops one byte short of the whole stream, so each
            // prefix lacks something.
            for (qsizetype corte = 0; corte < flujo.size(); ++corte) {
                SCOPED_TRACE("nivel " + std::to_string(nivel) + " corte " + std::to_string(corte));
                std::vector<uint8_t> datos = Vector(flujo.left(corte));
                // A new decoder for each prefix, so that a failure reported here cannot be left
                // over from the previous one.
                DecodificadorDeflate decodificador;
                const int r = decodificador.Inflate(datos, original.size());
                // A stream cut short never passes for a whole one.
                EXPECT_TRUE(r != 0 || decodificador.UltimoFallo() != Fallo::Ninguno);
            }
        }
}

TEST(PngDeflateTerminacion, CadaBitCambiadoAcabaDentroDelEspacio)
{
    for (const QByteArray &original : {Texto(600), Tiradas(900)})
        for (int estrategia : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_RLE}) {
            const QByteArray flujo = CreadorPNG::Comprimir(original, 9, estrategia, -15);
            for (qsizetype bit = 0; bit < flujo.size() * 8; ++bit) {
                std::vector<uint8_t> datos = Vector(flujo);
                // Deflate packs bits from the lowest of each byte, so this walks through the
                // stream in the order the decoder reads it: bit 10 is bit 2 of byte 1.
                datos[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(1u << (bit % 8));
                DecodificadorDeflate decodificador;
                // The result is ignored because a changed bit may still leave a valid stream, for
                // instance with another literal; only termination and size are checked.
                decodificador.Inflate(datos, original.size());
                // Two outcomes are possible: decoded bytes, limited by the expected size plus a
                // small margin, or the array left as it was, with the length of the stream. The
                // larger of the two is the limit.
                ASSERT_LE(static_cast<qsizetype>(datos.size()), std::max(original.size() + 101, flujo.size()))
                    << "bit " << bit;
            }
        }
}
