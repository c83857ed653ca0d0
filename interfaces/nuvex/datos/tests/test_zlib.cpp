/*
 * Checks zlib compression at two levels: CompresorZlib works from file to file, FlujoZlib on
 * blocks and on streams fed in parts. Compressed output is inflated with InflarConZlib as well as
 * with the classes' own code, so an error shared by both directions would not go unnoticed. The
 * other tests feed damaged streams, paths that cannot be opened and a size limit one byte too
 * small, and expect a given error code. Where a target file is involved, they also check what is
 * left on disk.
 */
#include "nuvex/base/Error.h"
#include "nuvex/datos/CompresorZlib.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/FlujoZlib.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "nuvex/tests/support/ErrorDe.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <memory>

using nuvex::CompresorZlib;
using nuvex::ErroresDatos;
using nuvex::FlujoZlib;
using nuvex::prueba::BytesAleatorios;
using nuvex::prueba::InflarConZlib;
using nuvex::prueba::MiB;
using nuvex::prueba::TextoRepetido;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

using nuvex::prueba::ErrorDe;

namespace {

// One input of the round-trip test. PrintTo makes GoogleTest show the case name instead of dumping
// contents that can reach several MiB.
struct CasoZlib
{
    const char *caso;
    QByteArray contenido;
    friend void PrintTo(const CasoZlib &c, std::ostream *os) { *os << c.caso; }
};

class CompresorZlibArchivos : public testing::TestWithParam<CasoZlib>
{
protected:
    salvix::test::CarpetaTemporal carpeta;
};

TEST_P(CompresorZlibArchivos, IdaYVueltaConUnFlujoZlibEstandar)
{
    const QByteArray &contenido = GetParam().contenido;
    const QString origen = carpeta.ruta("datos");
    EscribirArchivo(origen, contenido);

    CompresorZlib zlib;
    std::vector<double> avance;
    // The lambda holds avance by reference, so avance has to live through every call on zlib that
    // may emit Progreso.
    QObject::connect(&zlib, &CompresorZlib::Progreso, [&](double p) { avance.push_back(p); });
    zlib.ComprimirArchivo(origen, origen + ".zip");
    const QByteArray comprimido = LeerArchivo(origen + ".zip");
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(InflarConZlib(comprimido, contenido.size()) == contenido);
    // An ASSERT, because front() and back() on an empty vector are undefined. The empty file goes
    // through here too, so it must also report both 0 and 100.
    ASSERT_FALSE(avance.empty());
    EXPECT_EQ(avance.front(), 0);
    EXPECT_EQ(avance.back(), 100);
    // is_sorted accepts equal neighbours and adjacent_find rules them out, so together they demand
    // a strict rise: 0, 50, 50, 100 passes the first check and fails the second.
    EXPECT_TRUE(std::is_sorted(avance.begin(), avance.end())
        && std::adjacent_find(avance.begin(), avance.end()) == avance.end())
        << "el avance sube sin repetirse";

    zlib.DescomprimirArchivo(origen + ".zip", origen + ".desc");
    EXPECT_TRUE(LeerArchivo(origen + ".desc") == contenido);
}

// The sizes sit just below, at and just above 1 MiB, where an error in handling full blocks would
// show. The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tamanos, CompresorZlibArchivos,
    testing::Values(CasoZlib {"vacio", QByteArray()}, CasoZlib {"un_byte", "x"},
        CasoZlib {"un_bloque_menos_uno", BytesAleatorios(MiB - 1, 1)}, CasoZlib {"un_bloque", BytesAleatorios(MiB, 2)},
        CasoZlib {"un_bloque_mas_uno", BytesAleatorios(MiB + 1, 3)},
        CasoZlib {"azar_5MiB", BytesAleatorios(5 * MiB, 4)}, CasoZlib {"texto_5MiB", TextoRepetido(5 * MiB)}),
    [](const testing::TestParamInfo<CasoZlib> &i) { return std::string(i.param.caso); });

TEST(CompresorZlib, ElTextoSeComprime)
{
    salvix::test::CarpetaTemporal carpeta;
    EscribirArchivo(carpeta.ruta("texto"), TextoRepetido(MiB));
    CompresorZlib().ComprimirArchivo(carpeta.ruta("texto"), carpeta.ruta("texto.zip"));
    EXPECT_LT(QFile(carpeta.ruta("texto.zip")).size(), MiB / 20);
}

TEST(CompresorZlib, FlujosDanadosSeRechazanSinDejarArchivo)
{
    salvix::test::CarpetaTemporal carpeta;
    // Random bytes hardly shrink, so the middle of the stream lies well inside the compressed
    // data, away from the header and the checksum.
    const QByteArray contenido = BytesAleatorios(300000, 8);
    EscribirArchivo(carpeta.ruta("datos"), contenido);
    CompresorZlib().ComprimirArchivo(carpeta.ruta("datos"), carpeta.ruta("datos.zip"));
    const QByteArray bueno = LeerArchivo(carpeta.ruta("datos.zip"));
    QByteArray cambiado = bueno;
    cambiado[bueno.size() / 2] = char(cambiado[bueno.size() / 2] ^ 0x10);
    QByteArray suma = bueno;
    suma[suma.size() - 1] = char(suma[suma.size() - 1] ^ 0x01); // the Adler-32 at the end

    // Each entry breaks the stream in another way. A changed byte can still inflate to the right
    // length, so the checksum has to be verified, and input left over after the end counts as
    // damage too.
    const struct
    {
        const char *caso;
        QByteArray datos;
    } casos[] = {
        {"byte cambiado", cambiado},
        {"suma de control", suma},
        {"cortado", bueno.left(bueno.size() / 2)},
        {"sin los últimos bytes", bueno.left(bueno.size() - 1)},
        {"datos tras el final", bueno + "basura"},
        {"no es zlib", "texto que no está comprimido"},
        {"vacío", QByteArray()},
    };
    for (const auto &c : casos) {
        EscribirArchivo(carpeta.ruta("malo.zip"), c.datos);
        // The target already holds a file. It must keep its old contents after the failure, so
        // output may not reach that path before the whole stream has been accepted.
        EscribirArchivo(carpeta.ruta("malo.desc"), "anterior");
        CompresorZlib zlib;
        EXPECT_EQ(ErrorDe([&] { zlib.DescomprimirArchivo(carpeta.ruta("malo.zip"), carpeta.ruta("malo.desc")); }),
            ErroresDatos::Compresion)
            << c.caso;
        EXPECT_EQ(LeerArchivo(carpeta.ruta("malo.desc")), QByteArray("anterior")) << c.caso;
    }
}

TEST(CompresorZlib, ArchivosQueNoSePuedenAbrir)
{
    salvix::test::CarpetaTemporal carpeta;
    EscribirArchivo(carpeta.ruta("datos"), "x");
    CompresorZlib zlib;
    EXPECT_EQ(ErrorDe([&] { zlib.ComprimirArchivo(carpeta.ruta("no-existe"), carpeta.ruta("a.zip")); }),
        ErroresDatos::Archivo);
    EXPECT_EQ(ErrorDe([&] { zlib.ComprimirArchivo(carpeta.ruta("datos"), carpeta.ruta("no/existe.zip")); }),
        ErroresDatos::Archivo);
    EXPECT_EQ(ErrorDe([&] { zlib.DescomprimirArchivo(carpeta.ruta("no-existe"), carpeta.ruta("a")); }),
        ErroresDatos::Archivo);
    // A source that cannot be opened must not leave an empty target behind.
    EXPECT_FALSE(QFile::exists(carpeta.ruta("a.zip")));
}

// The piece codec inflates with a ceiling: a small stream that would grow
// past it is refused instead of filling memory.
TEST(FlujoZlib, ElBloqueNoPasaDelMaximo)
{
    const QByteArray ceros(4 * MiB, '\0');
    const QByteArray comprimido = FlujoZlib::ComprimirBloque(ceros);
    // Deflate shrinks zeros by about 1000 to 1, so 4 MiB end up in a few thousand bytes.
    EXPECT_LT(comprimido.size(), 10000);
    // The limit is inclusive: output of exactly the maximum passes, and one byte less of room is
    // refused.
    EXPECT_EQ(FlujoZlib::DescomprimirBloque(comprimido, 4 * MiB), ceros);
    EXPECT_EQ(ErrorDe([&] { FlujoZlib::DescomprimirBloque(comprimido, 4 * MiB - 1); }), ErroresDatos::Compresion);
}

TEST(FlujoZlib, PorPartesDeCualquierTamano)
{
    const QByteArray datos = TextoRepetido(200000) + BytesAleatorios(100000, 6);
    // Parts of one byte split every header, code and checksum, while the larger ones mix full
    // parts with a shorter last one.
    for (qsizetype parte : {qsizetype(1), qsizetype(777), qsizetype(65536)}) {
        FlujoZlib comprimir(FlujoZlib::Sentido::Comprimir, 9);
        QByteArray comprimido;
        for (qsizetype i = 0; i < datos.size(); i += parte) {
            const qsizetype n = std::min(parte, datos.size() - i);
            // The second argument marks the last part and must be true only there. With 2000 bytes
            // in parts of 777, i is 0, 777 and 1554, n is 777, 777 and 446, and only 1554 + 446
            // reaches the size.
            comprimir.Procesar(QByteArrayView(datos).sliced(i, n), i + n == datos.size(),
                [&](QByteArrayView b) { comprimido.append(b); });
        }
        EXPECT_TRUE(InflarConZlib(comprimido, datos.size()) == datos) << parte;

        FlujoZlib inflar(FlujoZlib::Sentido::Descomprimir);
        QByteArray vuelta;
        for (qsizetype i = 0; i < comprimido.size(); i += parte) {
            const qsizetype n = std::min(parte, comprimido.size() - i);
            inflar.Procesar(QByteArrayView(comprimido).sliced(i, n), i + n == comprimido.size(),
                [&](QByteArrayView b) { vuelta.append(b); });
        }
        // Equal bytes alone would not show that the stream's end was reached, so that is checked
        // separately.
        EXPECT_TRUE(inflar.Terminado());
        EXPECT_TRUE(vuelta == datos) << parte;
    }
}

} // namespace
