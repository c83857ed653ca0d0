/*
 * Checks that enciphering a file and deciphering it returns the same bytes, that damaged or
 * rearranged ciphertext is refused, and that the MD5 of a file does not depend on the buffer size.
 * The tests work on real files in a temporary folder, with one cipher object per test that takes
 * its key, cost and buffer first and its source and target just before each call. The rejection
 * tests build one good ciphertext, alter a copy and hand it to a shared check, which expects a
 * given error and an untouched target. A small parser finds the record boundaries, so that
 * alterations can aim at a chosen record.
 */
#include "nuvex/base/Error.h"
#include "nuvex/datos/Cifrador.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/Resumen.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "nuvex/tests/support/ErrorDe.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using nuvex::Cifrador;
using nuvex::ErroresDatos;
using nuvex::prueba::BytesAleatorios;
using nuvex::prueba::MiB;
using nuvex::prueba::TextoRepetido;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

using nuvex::prueba::ErrorDe;

namespace {

// An eight-digit key text as its UTF-16LE bytes, the way a caller hands it in.
QByteArray ClaveDeDigitos(const char *digitos)
{
    // The array is built from a pointer into t, so t must stay alive until the bytes are copied.
    // The size counts UTF-16 units, hence the factor of two: "20240517" has 8 units and gives 16
    // bytes, with no terminator. The byte order is the host's, which is little-endian on x86-64.
    const QString t = QLatin1String(digitos);
    return QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
}

// Each test gets a new instance, so a key, mode or buffer changed by one test does not reach the
// next.
class CifradorArchivos : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(carpeta.valida());
        cifrador.setClave(ClaveDeDigitos("20240517"));
        cifrador.setProveedor(QStringLiteral("proveedor de pruebas"));
        // Every call that derives a key pays this cost, so it is kept low: 128 * 256 * 8 bytes is
        // 256 KiB of mixing memory.
        cifrador.setParametrosClave({.N = 256, .r = 8, .p = 1});
    }

    QString Ruta(const char *nombre) const { return carpeta.ruta(QLatin1String(nombre)); }

    // Only the two paths change here. Key, mode, buffer and cost stay as the test last set them,
    // which lets a test change one setting between two calls.
    void Cifrar(const QString &origen, const QString &destino)
    {
        cifrador.setArchivoOrigen(origen);
        cifrador.setArchivoDestino(destino);
        cifrador.CifrarArchivo();
    }
    void Descifrar(const QString &origen, const QString &destino)
    {
        cifrador.setArchivoOrigen(origen);
        cifrador.setArchivoDestino(destino);
        cifrador.DescifrarArchivo();
    }

    // Deciphering `cifrado` fails with one of `errores` and the target keeps its old content.
    void EsperarRechazo(const QByteArray &cifrado, const std::set<int> &errores, const std::string &caso)
    {
        // The target is written again before every attempt, so the last check sees what this case
        // did and not what an earlier one left. The error is kept first and compared afterwards,
        // so a wrong error and a spoiled target are both reported.
        EscribirArchivo(Ruta("alterado"), cifrado);
        EscribirArchivo(Ruta("destino"), "contenido anterior");
        const int e = ErrorDe([&] { Descifrar(Ruta("alterado"), Ruta("destino")); });
        EXPECT_TRUE(errores.count(e)) << caso << ": error " << e;
        EXPECT_EQ(LeerArchivo(Ruta("destino")), QByteArray("contenido anterior")) << caso;
    }

    // Declared before the cipher, so it is destroyed after it and the folder outlives the object
    // that works in it.
    salvix::test::CarpetaTemporal carpeta;
    Cifrador cifrador;
};

// --- Round trips ------------------------------------------------------------------

class IdaVueltaCifrador : public CifradorArchivos, public testing::WithParamInterface<qsizetype>
{
};

TEST_P(IdaVueltaCifrador, DevuelveElArchivoExacto)
{
    // The size is also the seed, so each size has its own content and a failure can be repeated
    // with the same bytes.
    const QByteArray contenido = BytesAleatorios(GetParam(), quint64(GetParam()));
    EscribirArchivo(Ruta("claro"), contenido);
    Cifrar(Ruta("claro"), Ruta("cifrado"));
    Descifrar(Ruta("cifrado"), Ruta("vuelta"));
    // Compared with == inside EXPECT_TRUE, so a failure does not print megabytes of content.
    EXPECT_TRUE(LeerArchivo(Ruta("vuelta")) == contenido);
}

// The sizes surround the default buffer of 4 MiB: nothing, one byte, one byte less than a piece,
// exactly one, one byte more, and three full pieces followed by one of 7 bytes.
INSTANTIATE_TEST_SUITE_P(
    Tamanos, IdaVueltaCifrador, testing::Values(0, 1, 4 * MiB - 1, 4 * MiB, 4 * MiB + 1, 3 * 4 * MiB + 7));

TEST_F(CifradorArchivos, ConBufferPequenoMuchasPiezas)
{
    // With a buffer of 1000 bytes this content makes 100 data pieces.
    const QByteArray contenido = TextoRepetido(100000);
    EscribirArchivo(Ruta("claro"), contenido);
    cifrador.setTamanoBuffer(1000);
    Cifrar(Ruta("claro"), Ruta("cifrado"));
    cifrador.setTamanoBuffer(4 * MiB); // the records carry their sizes: any buffer deciphers
    Descifrar(Ruta("cifrado"), Ruta("vuelta"));
    EXPECT_EQ(LeerArchivo(Ruta("vuelta")), contenido);
}

TEST_F(CifradorArchivos, ElCifradoNoMuestraElContenidoYCambiaCadaVez)
{
    const QByteArray contenido = TextoRepetido(50000);
    EscribirArchivo(Ruta("claro"), contenido);
    // The same source, key and cost are used twice, so only what the cipher draws anew for each
    // file can make the two results differ.
    Cifrar(Ruta("claro"), Ruta("uno"));
    Cifrar(Ruta("claro"), Ruta("dos"));
    const QByteArray uno = LeerArchivo(Ruta("uno"));
    EXPECT_FALSE(uno.contains("Copia de seguridad"));
    EXPECT_NE(uno, LeerArchivo(Ruta("dos"))) << "cada archivo lleva su propia sal";
}

// The target may be the source itself: it is replaced only when complete.
TEST_F(CifradorArchivos, OrigenYDestinoElMismoArchivo)
{
    const QByteArray contenido = BytesAleatorios(5 * MiB, 9);
    EscribirArchivo(Ruta("archivo"), contenido);
    Cifrar(Ruta("archivo"), Ruta("archivo"));
    // Without this check a cipher that left the file alone in both directions would pass the
    // comparison below.
    EXPECT_NE(LeerArchivo(Ruta("archivo")), contenido);
    Descifrar(Ruta("archivo"), Ruta("archivo"));
    EXPECT_TRUE(LeerArchivo(Ruta("archivo")) == contenido);
}

// --- Wrong key, altered or rearranged files ---------------------------------------

TEST_F(CifradorArchivos, OtraClaveSeRechazaSinTocarElDestino)
{
    EscribirArchivo(Ruta("claro"), "datos privados");
    Cifrar(Ruta("claro"), Ruta("cifrado"));
    // The new key differs from the one in SetUp by its last digit only, and the file itself is
    // intact, so the key alone causes the refusal.
    cifrador.setClave(ClaveDeDigitos("20240518"));
    EsperarRechazo(LeerArchivo(Ruta("cifrado")), {ErroresDatos::OtraClave}, "otra clave");
}

// Layout: 24-byte header, then records [length 4][kind 1][piece].
struct Registro
{
    // Offset in the whole file, header included, of the first byte of the length.
    qsizetype inicio;
    qsizetype largo; // whole record
};

// Walks the records by their big-endian lengths. Length bytes 00 00 01 02 give 258, so that record
// takes 5 + 258 = 263 bytes and the next one starts right after it. The cast to quint8 keeps bytes
// from 0x80 up from turning negative where char is signed. The length is not compared with what
// remains of the file, so the input must be an intact ciphertext.
std::vector<Registro> Registros(const QByteArray &c)
{
    std::vector<Registro> r;
    for (qsizetype i = 24; i + 5 <= c.size();) {
        const qsizetype n = (qsizetype(quint8(c[i])) << 24) | (qsizetype(quint8(c[i + 1])) << 16)
            | (qsizetype(quint8(c[i + 2])) << 8) | qsizetype(quint8(c[i + 3]));
        r.push_back({i, 5 + n});
        i += 5 + n;
    }
    return r;
}

TEST_F(CifradorArchivos, UnBitCambiadoEnCualquierParteSeRechaza)
{
    EscribirArchivo(Ruta("claro"), BytesAleatorios(150000, 4));
    cifrador.setTamanoBuffer(65536);
    Cifrar(Ruta("claro"), Ruta("cifrado"));
    const QByteArray cifrado = LeerArchivo(Ruta("cifrado"));
    const auto regs = Registros(cifrado);
    // 150000 bytes in pieces of 65536 give 65536, 65536 and 18928. The cases below index these
    // records, so a different count has to stop the test here.
    ASSERT_EQ(regs.size(), 4u); // three data pieces and the end mark

    // A changed cost may be refused as a bad header or may lead to a different key, so any of
    // these errors is a valid refusal.
    const std::set<int> cualquiera = {ErroresDatos::Formato, ErroresDatos::Integridad, ErroresDatos::OtraClave};
    const struct
    {
        const char *donde;
        qsizetype posicion;
        // The refusals accepted for this byte. A damaged length or kind may be noticed either
        // while splitting the records or while authenticating them, so those cases accept two
        // errors.
        std::set<int> errores;
    } casos[] = {
        {"marca", 0, {ErroresDatos::Formato}},
        {"formato", 4, {ErroresDatos::Formato}},
        {"coste N", 5, cualquiera},
        {"coste r", 6, cualquiera},
        {"sal", 10, {ErroresDatos::OtraClave}},
        {"longitud de un registro", regs[1].inicio + 2, {ErroresDatos::Formato, ErroresDatos::Integridad}},
        {"tipo de un registro", regs[1].inicio + 4, {ErroresDatos::Formato, ErroresDatos::Integridad}},
        {"datos de la primera pieza", regs[0].inicio + 5 + 40, {ErroresDatos::Integridad}},
        {"identificador de clave de una pieza", regs[2].inicio + 5 + 3, {ErroresDatos::Integridad}},
        {"marca final", cifrado.size() - 1, {ErroresDatos::Integridad}},
    };
    for (const auto &c : casos) {
        QByteArray alterado = cifrado;
        // Flipping a bit changes the byte whatever its value. In the third byte of a length it
        // moves the length by 256.
        alterado[c.posicion] = char(alterado[c.posicion] ^ 0x01);
        EsperarRechazo(alterado, c.errores, c.donde);
    }
}

TEST_F(CifradorArchivos, PiezasQuitadasMovidasOCortadasSeRechazan)
{
    EscribirArchivo(Ruta("claro"), BytesAleatorios(150000, 4));
    // Gives three data pieces of exactly 50000 bytes. Being equal in size, they can be swapped,
    // dropped or repeated and the file still splits into well-formed records.
    cifrador.setTamanoBuffer(50000);
    Cifrar(Ruta("claro"), Ruta("cifrado"));
    const QByteArray c = LeerArchivo(Ruta("cifrado"));
    const auto r = Registros(c);
    ASSERT_EQ(r.size(), 4u);
    const auto reg = [&](int i) { return c.mid(r[i].inicio, r[i].largo); };
    const QByteArray cabecera = c.left(24);

    // Files that end too early, continue after the end mark or never were ciphertext are format
    // errors. Files made of whole, genuine records in the wrong order or number must fail on
    // integrity, since each record is well formed by itself.
    const struct
    {
        const char *caso;
        QByteArray archivo;
        std::set<int> errores;
    } casos[] = {
        {"sin marca final", c.left(r[3].inicio), {ErroresDatos::Formato}},
        {"cortado a media pieza", c.left(r[1].inicio + 100), {ErroresDatos::Formato}},
        {"cortado en la cabecera", c.left(10), {ErroresDatos::Formato}},
        {"solo la cabecera", cabecera, {ErroresDatos::Formato}},
        {"vacío", QByteArray(), {ErroresDatos::Formato}},
        {"datos tras el final", c + "x", {ErroresDatos::Formato}},
        {"dos piezas intercambiadas", cabecera + reg(1) + reg(0) + reg(2) + reg(3), {ErroresDatos::Integridad}},
        {"una pieza quitada", cabecera + reg(0) + reg(2) + reg(3), {ErroresDatos::Integridad}},
        {"una pieza repetida", cabecera + reg(0) + reg(0) + reg(1) + reg(2) + reg(3), {ErroresDatos::Integridad}},
        {"final adelantado", cabecera + reg(0) + reg(3), {ErroresDatos::Integridad}},
        {"no es un archivo cifrado", "texto cualquiera que no es un archivo cifrado", {ErroresDatos::Formato}},
    };
    for (const auto &k : casos)
        EsperarRechazo(k.archivo, k.errores, k.caso);
}

// The header is read before it is authenticated: a cost it names that would
// take gigabytes is refused before any derivation.
TEST_F(CifradorArchivos, CostesHostilesEnLaCabeceraSeRechazan)
{
    EscribirArchivo(Ruta("claro"), "x");
    Cifrar(Ruta("claro"), Ruta("cifrado"));
    const QByteArray c = LeerArchivo(Ruta("cifrado"));
    // Offsets 5 to 7 are header bytes; each gets zero and a large value. The casts are there
    // because 200 and 255 do not fit a signed char.
    const struct
    {
        int posicion;
        char valor;
    } casos[] = {{5, 40}, {5, 0}, {6, 0}, {6, char(200)}, {7, 0}, {7, char(255)}};
    for (const auto &k : casos) {
        QByteArray alterado = c;
        alterado[k.posicion] = k.valor;
        // Only a format error will do. If the changed cost were used for a derivation, the refusal
        // would be about the key or the content instead.
        EsperarRechazo(alterado, {ErroresDatos::Formato}, std::to_string(k.posicion));
    }
}

// --- Settings and calls that cannot work --------------------------------------------

TEST_F(CifradorArchivos, PropiedadesYLlamadasNoValidas)
{
    EscribirArchivo(Ruta("claro"), "datos");
    EXPECT_EQ(cifrador.Modo(), Cifrador::ModoAes256);
    EXPECT_EQ(cifrador.Proveedor(), QStringLiteral("proveedor de pruebas"));
    EXPECT_EQ(cifrador.TamanoBuffer(), 4 * MiB);
    EXPECT_EQ(cifrador.Clave(), ClaveDeDigitos("20240517"));

    // The setter takes an unknown mode without complaint; the refusal comes with the call that
    // uses it, before a target exists.
    cifrador.setModo(3);
    EXPECT_EQ(cifrador.Modo(), 3);
    EXPECT_EQ(ErrorDe([&] { Cifrar(Ruta("claro"), Ruta("cifrado")); }), ErroresDatos::Algoritmo);
    EXPECT_FALSE(QFile::exists(Ruta("cifrado")));
    // Put back so that the file errors below are not hidden by the algorithm error.
    cifrador.setModo(Cifrador::ModoAes256);

    EXPECT_EQ(ErrorDe([&] { Cifrar(Ruta("no-existe"), Ruta("cifrado")); }), ErroresDatos::Archivo);
    EXPECT_EQ(ErrorDe([&] { Descifrar(Ruta("no-existe"), Ruta("vuelta")); }), ErroresDatos::Archivo);
    EXPECT_EQ(ErrorDe([&] { Cifrar(Ruta("claro"), QString()); }), ErroresDatos::Archivo);
    EXPECT_EQ(ErrorDe([&] { Cifrar(Ruta("claro"), Ruta("carpeta-que-no-existe/cifrado")); }), ErroresDatos::Archivo);
    // Here the setter itself raises, and the value set before stays. The accepted sizes end at 4
    // MiB, and a buffer of 1 is used in the MD5 test.
    EXPECT_EQ(ErrorDe([&] { cifrador.setTamanoBuffer(0); }), ErroresDatos::Archivo);
    EXPECT_EQ(ErrorDe([&] { cifrador.setTamanoBuffer(4 * MiB + 1); }), ErroresDatos::Archivo);
    EXPECT_EQ(cifrador.TamanoBuffer(), 4 * MiB);

    // An empty key is stored and refused only when enciphering.
    cifrador.setClave({});
    EXPECT_EQ(ErrorDe([&] { Cifrar(Ruta("claro"), Ruta("cifrado")); }), ErroresDatos::Clave);
    EXPECT_FALSE(QFile::exists(Ruta("cifrado")));
}

// --- MD5 of a file --------------------------------------------------------------------

TEST_F(CifradorArchivos, Md5DeArchivos)
{
    // Longer than two full buffers and no multiple of either size: 4 MiB reads end with one of 2
    // MiB + 3 bytes, and 1000-byte reads with one of 763.
    const QByteArray grande = BytesAleatorios(10 * MiB + 3, 21);
    const struct
    {
        const char *caso;
        QByteArray contenido;
        qint64 buffer;
        QString md5;
    } casos[] = {
        {"abc", "abc", 4 * MiB, QStringLiteral("900150983cd24fb0d6963f7d28e17f72")},
        {"vacío", "", 4 * MiB, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")},
        {"abc con buffer de 1", "abc", 1, QStringLiteral("900150983cd24fb0d6963f7d28e17f72")},
        {"grande", grande, 4 * MiB, nuvex::Resumen::Hex(nuvex::Resumen::Md5(grande))},
        {"grande con buffer pequeño", grande, 1000, nuvex::Resumen::Hex(nuvex::Resumen::Md5(grande))},
    };
    for (const auto &c : casos) {
        EscribirArchivo(Ruta("archivo"), c.contenido);
        cifrador.setArchivoOrigen(Ruta("archivo"));
        cifrador.setTamanoBuffer(c.buffer);
        EXPECT_EQ(cifrador.MD5Archivo(), c.md5) << c.caso;
    }
    cifrador.setArchivoOrigen(Ruta("no-existe"));
    EXPECT_EQ(ErrorDe([&] { cifrador.MD5Archivo(); }), ErroresDatos::Archivo);
}

} // namespace
