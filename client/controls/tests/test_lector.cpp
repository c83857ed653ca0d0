// Reading PNG files: error numbers, chunks, metadata, what one load leaves for the next, and damaged files.
#include "client/controls/LoadPNG.h"

#include "CajaFalsa.h"
#include "CreadorPNG.h"
#include "EscritorBits.h"
#include "Impresion.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/MensajesGrabados.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using controles::LoadPNG;
using controles::prueba::CajaFalsa;
using controles::prueba::CreadorPNG;
using controles::prueba::EscritorBits;
using controles::prueba::ImagenPrueba;
using controles::prueba::OpcionesPNG;

namespace {

// Builds the four bytes most significant first, the order PNG uses for lengths and for gAMA: the
// shift runs 24, 16, 8, 0 and the cast keeps the low byte each time. 45455, which is 0xB18F,
// becomes 00 00 B1 8F.
QByteArray U32(uint32_t v)
{
    QByteArray a;
    for (int d = 24; d >= 0; d -= 8)
        a.append(static_cast<char>(v >> d));
    return a;
}

// A small valid picture: 4 x 3 truecolour, whatever chunks come before IEND.
QByteArray Cuerpo(const QList<QPair<QByteArray, QByteArray>> &tras = {})
{
    const ImagenPrueba imagen = CreadorPNG::Generar(4, 3, 8, 2, 1);
    OpcionesPNG o;
    o.tras = tras;
    QByteArray png = CreadorPNG::Png(imagen, o);
    return png;
}

// Cuts the closing IEND chunk, which has no data and so takes exactly 12 bytes: 4 of length, 4 of
// type and 4 of CRC. The argument must end with that chunk, or the cut falls inside another one.
QByteArray SinFin(const QByteArray &png)
{
    return png.left(png.size() - 12);
}

// Holds one loader and one fake box for a whole test, so consecutive loads in a test also show
// what the loader carries over. The box is both the target and the background picture. It is
// declared before the loader, which was given its address, and is therefore destroyed after it.
class PngLector : public ::testing::Test
{
protected:
    PngLector()
        : caja(QSize(2, 2), 0x00FFFFFF)
    {
        png.PicBox(&caja);
        png.BackgroundPicture(&caja);
        png.SetAlpha(true);
        png.SetTrans(true);
    }

    QString Escribir(const QByteArray &bytes)
    {
        // The counter goes up before the name is built, so each call writes p1.png, p2.png and so
        // on, and a second load in a test does not find the bytes of the first at its path.
        const QString ruta = carpeta.ruta(QStringLiteral("p%1.png").arg(++m_numero));
        salvix::test::EscribirArchivo(ruta, bytes);
        return ruta;
    }

    // OpenPNG is expected to return 0 for damaged files too. The outcome has to be read afterwards
    // from ErrorNumber, UltimoError and the box.
    void Abrir(const QByteArray &bytes) { EXPECT_EQ(png.OpenPNG(Escribir(bytes)), 0); }

    // Looks at what the box has received since destinos was last emptied, not at the last load
    // alone. A test that judges one load among several has to clear destinos before it.
    bool Dibujado() const { return !caja.destinos.empty(); }

    salvix::test::CarpetaTemporal carpeta;
    CajaFalsa caja;
    LoadPNG png;

private:
    int m_numero = 0;
};

} // namespace

// Covers the outcomes told through ErrorNumber: 1 when the signature does not match, 3 when the
// file ends before its closing chunk is complete, 4 when IEND comes with no image data collected.
// UltimoError must stay empty for all of them, and a picture may appear just with number 0.
TEST_F(PngLector, NumerosDeError)
{
    const QByteArray valido = Cuerpo();
    const QByteArray sinFin = SinFin(valido);
    // Signature and header, 8 + 25 = 33 bytes, to which the cases below add chunks written by
    // hand.
    const QByteArray inicio = CreadorPNG::Firma() + CreadorPNG::Cabecera(4, 3, 8, 2, 0);
    struct Caso
    {
        std::string nombre;
        QByteArray bytes;
        int error;
    };
    // Two cuts differ by one byte: without the four CRC bytes of IEND the result is 3, and with a
    // single one of them the file is accepted. The declared lengths are picked for their
    // arithmetic: 0xFFFFFFFF and 0x80000000 are negative as signed 32-bit numbers, while
    // 0x7FFFFFF0 is positive but passes 2^31 - 1 once the 33 bytes before the chunk are added.
    // Each has to end as a plain 3.
    std::vector<Caso> casos = {
        {"archivo vacio", QByteArray(), 1},
        {"solo la firma", CreadorPNG::Firma(), 3},
        {"fragmento cortado", valido.left(valido.size() / 2), 3},
        {"sin IEND", sinFin, 3},
        {"iend en minusculas y fin del archivo", sinFin + CreadorPNG::Fragmento("iend", {}), 3},
        {"IEND sin CRC", valido.left(valido.size() - 4), 3},
        {"IEND con un byte de CRC", valido.left(valido.size() - 3), 0},
        {"datos que acaban en el ultimo byte del archivo", inicio + U32(20) + "IDAT" + QByteArray(20, '\0'), 3},
        {"IEND sin IDAT", inicio + CreadorPNG::Fin(), 4},
        {"solo IDAT vacios", inicio + CreadorPNG::Fragmento("IDAT", {}) + CreadorPNG::Fin(), 4},
        {"longitud 0xFFFFFFFF", inicio + U32(0xFFFFFFFFu) + "tEXt" + QByteArray(64, 'a'), 3},
        {"longitud 0x80000000", inicio + U32(0x80000000u) + "IDAT" + QByteArray(64, 'a'), 3},
        {"longitud 0x7FFFFFF0", inicio + U32(0x7FFFFFF0u) + "IDAT" + QByteArray(64, 'a'), 3},
        {"valido", valido, 0},
    };
    // Flips one bit in each of the eight signature bytes in turn. For byte 1 this turns 'P' (0x50)
    // into 'p' (0x70), so a comparison that ignored letter case, or left out a byte, would be
    // noticed.
    for (int i = 0; i < 8; ++i) {
        QByteArray cambiado = valido;
        cambiado[i] = static_cast<char>(cambiado[i] ^ 0x20);
        casos.push_back({"firma con el byte " + std::to_string(i) + " cambiado", cambiado, 1});
    }
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        caja.destinos.clear();
        Abrir(caso.bytes);
        EXPECT_EQ(png.ErrorNumber(), caso.error);
        EXPECT_FALSE(png.UltimoError().Hay()) << png.UltimoError().Descripcion.toStdString();
        EXPECT_EQ(Dibujado(), caso.error == 0);
    }
}

// A missing file gives the same number as an empty one. The check on the disk matters because
// opening in a mode that can write would create the file and still report 1.
TEST_F(PngLector, ArchivoQueNoExisteNoSeCrea)
{
    const QString ruta = carpeta.ruta("no-existe.png");
    EXPECT_EQ(png.OpenPNG(ruta), 0);
    EXPECT_EQ(png.ErrorNumber(), 1);
    EXPECT_FALSE(QFile::exists(ruta));
    EXPECT_FALSE(Dibujado());
}

TEST_F(PngLector, ArchivoQueNoSePuedeLeerEsUnErrorDeAcceso)
{
    // A directory with a picture's name exists but cannot be read as a file. It is told through
    // UltimoError with 75, and ErrorNumber stays 0, unlike the missing file.
    QDir().mkpath(carpeta.ruta("carpeta.png"));
    EXPECT_EQ(png.OpenPNG(carpeta.ruta("carpeta.png")), 0);
    EXPECT_EQ(png.ErrorNumber(), 0);
    EXPECT_EQ(png.UltimoError().Numero, 75);
    EXPECT_FALSE(Dibujado());
}

// Only a regular file is read: a FIFO or a device at the picture's path is refused before anything waits on it.
TEST_F(PngLector, SoloSeLeeUnArchivoNormal)
{
    const QString tuberia = carpeta.ruta("tuberia.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tuberia).constData(), 0600), 0);
    // A loader that waits on the FIFO is handed a valid picture by this writer, so that the test fails rather than
    // hangs.
    std::atomic<bool> fin {false};
    const QByteArray valido = Cuerpo();
    // From here to the join the checks are EXPECT: an ASSERT would return from the test with the
    // thread still joinable, and the destructor of std::thread would then call std::terminate.
    std::thread escritor([&] {
        while (!fin) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody has it open
            // for reading, instead of waiting. That lets the loop come back to look at fin and
            // makes a successful open the sign that a reader has appeared.
            const int fd = ::open(QFile::encodeName(tuberia).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                [[maybe_unused]] const auto escritos
                    = ::write(fd, valido.constData(), static_cast<size_t>(valido.size()));
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // /dev/null reads as an empty file, so a loader that simply read it would report error number
    // 1. Number 75 in UltimoError shows that the kind of file was what decided.
    for (const QString &ruta : {tuberia, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(ruta.toStdString());
        EXPECT_EQ(png.OpenPNG(ruta), 0);
        EXPECT_EQ(png.UltimoError().Numero, 75);
        EXPECT_FALSE(Dibujado());
    }
    // Has to come before the join. When no reader ever opened the FIFO, this flag is the one way
    // out of the writer's loop.
    fin = true;
    escritor.join();
}

// The work a file can cause follows its size: a small file whose picture would fill many megabytes is refused
// before it is decoded, while a dialog-sized picture of the same kind is drawn.
// A flat-colour picture of the size a dialog shows passes under the floor whatever its file's size; beyond that
// floor a small file that would decode to far more than it holds is refused.
TEST_F(PngLector, LoQueCuestaUnArchivoSigueASuTamano)
{
    // Makes a whole file from zero bytes. Each line takes ancho * bytesPixel bytes plus one for
    // its filter type, and level 9 packs the long runs of zeros very tightly.
    const auto plano = [](int ancho, int alto, int tipo, int bytesPixel) {
        return CreadorPNG::Firma() + CreadorPNG::Cabecera(ancho, alto, 8, tipo, 0)
            + CreadorPNG::Fragmento("IDAT",
                CreadorPNG::Comprimir(QByteArray(qsizetype {alto} * (qsizetype {ancho} * bytesPixel + 1), '\0'), 9))
            + CreadorPNG::Fin();
    };
    // The edge lies at 4 MiB of pixels: 1024 x 1024 x 4 is 4,194,304 bytes and is drawn, while one
    // more column makes 1025 x 1024 x 4 = 4,198,400 and is refused. 2048 x 512 x 3 is 3,145,728
    // and passes, so the product counts and not the length of a side.
    const struct
    {
        int ancho, alto, tipo, bytesPixel;
        bool dibuja;
    } casos[] = {
        {1024, 1024, 6, 4, true}, // RGBA at the floor: its filter bytes are no picture
        {1000, 1000, 0, 1, true},
        {2048, 512, 2, 3, true},
        {1025, 1024, 6, 4, false},
        {4096, 4096, 0, 1, false},
        {4096, 4096, 6, 4, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.ancho << "x" << c.alto << " type " << c.tipo);
        const QByteArray archivo = plano(c.ancho, c.alto, c.tipo, c.bytesPixel);
        // A precondition of the cases: the rule weighs the picture against the size of its file,
        // so the file must be small. Even the largest case, with 4096 x 16385 = 67,112,960 raw
        // bytes, has to pack into less than 64 KiB.
        ASSERT_LT(archivo.size(), 64 * 1024);
        caja.destinos.clear();
        Abrir(archivo);
        if (c.dibuja) {
            EXPECT_FALSE(png.UltimoError().Hay()) << png.UltimoError().Descripcion.toStdString();
        } else {
            EXPECT_EQ(png.UltimoError().Numero, 6);
        }
        EXPECT_EQ(Dibujado(), c.dibuja);
    }
}

// Loads the picture once with the default layout as the reference, then cuts the image stream into
// several IDAT chunks in different ways. The pixels must come out the same each time, which they
// can do only if the pieces are joined in file order and what lies between them is skipped.
TEST_F(PngLector, LosIDATSeUnenEnSuOrdenConOtrosFragmentosEntreMedias)
{
    const ImagenPrueba imagen = CreadorPNG::Generar(9, 7, 8, 2, 4);
    Abrir(CreadorPNG::Png(imagen, {}));
    const auto entera = caja.Imagen();

    struct Caso
    {
        const char *nombre;
        int trozo;
        QList<QPair<QByteArray, QByteArray>> entre;
    } casos[] = {
        {"tres trozos con tEXt y un tipo desconocido", 0, {{"tEXt", "a\0b"}, {"abCd", "xyz"}}},
        {"un IDAT vacio entre cada dos", 5, {{"IDAT", {}}}},
        {"un byte por IDAT", 1, {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        OpcionesPNG o;
        const QByteArray zlib = CreadorPNG::Comprimir(CreadorPNG::Lineas(imagen, o));
        // A trozo of 0 asks for thirds. The + 1 rounds up so that no fourth chunk is left over: a
        // stream of 100 bytes gives 34, and so pieces of 34, 34 and 32.
        o.trozoIdat = caso.trozo > 0 ? caso.trozo : static_cast<int>(zlib.size() / 3 + 1);
        o.entreIdat = caso.entre;
        Abrir(CreadorPNG::PngConDatos(imagen, o, zlib));
        ASSERT_FALSE(png.UltimoError().Hay());
        EXPECT_EQ(caja.Imagen(), entera);
    }
}

TEST_F(PngLector, TextosFechaYGamma)
{
    // Explicit lengths keep the NUL bytes inside the data. Each tEXt comes out as Latin-1 with a
    // NUL added behind it, so two chunks give a, b, c, d with a NUL after each. In tIME the year
    // is two bytes, 07 D9 = 7 * 256 + 217 = 2009, and it is read as signed: 9C 40 is 40000, which
    // becomes 40000 - 65536 = -25536. gAMA is divided by 100000, and three bytes of it count as no
    // gAMA.
    struct Caso
    {
        const char *nombre;
        QList<QPair<QByteArray, QByteArray>> fragmentos;
        QString texto, fecha;
        double gama;
    } casos[] = {
        {"dos tEXt", {{"tEXt", QByteArray("a\0b", 3)}, {"tEXt", QByteArray("c\0d", 3)}},
            QString::fromLatin1("a\0b\0c\0d\0", 8), QString(), 0.0},
        {"tEXt con un byte por encima de 127", {{"tEXt", QByteArray("T\0\xf1", 3)}},
            QStringLiteral("T") + QChar(0) + QChar(0xF1) + QChar(0), QString(), 0.0},
        {"tIME del 5 de julio de 2009", {{"tIME", QByteArray("\x07\xd9\x07\x05\x0e\x03\x09", 7)}}, QString(),
            QStringLiteral("05.07.2009 14:03:09"), 0.0},
        {"tIME de un anio mayor que 32767", {{"tIME", QByteArray("\x9c\x40\x0c\x1f\x00\x00\x00", 7)}}, QString(),
            QStringLiteral("31.12.-25536 00:00:00"), 0.0},
        {"gAMA 45455", {{"gAMA", U32(45455)}}, QString(), QString(), 0.45455},
        {"gAMA corto no cuenta", {{"gAMA", QByteArray("\x00\x00\xb1", 3)}}, QString(), QString(), 0.0},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Abrir(Cuerpo(caso.fragmentos));
        ASSERT_EQ(png.ErrorNumber(), 0);
        ASSERT_FALSE(png.UltimoError().Hay());
        EXPECT_EQ(png.Text(), caso.texto);
        EXPECT_EQ(png.ModiTime(), caso.fecha);
        EXPECT_DOUBLE_EQ(png.gama(), caso.gama);
        EXPECT_TRUE(Dibujado());
    }
}

// A zTXt holds the keyword, a NUL, one byte for the compression method and then a zlib stream.
// zText drops the method byte: the keyword, a NUL, the unpacked text and a closing NUL remain,
// with the chunks one after another in file order.
TEST_F(PngLector, TextoComprimido)
{
    const QByteArray espacios(100000, ' ');
    Abrir(Cuerpo({{"zTXt", QByteArray("Nota\0\0", 6) + CreadorPNG::Comprimir("hola")},
        {"zTXt", QByteArray("Blancos\0\0", 9) + CreadorPNG::Comprimir(espacios, 9)}}));
    ASSERT_FALSE(png.UltimoError().Hay());
    // A text compressed far better than 12:1 comes out whole, and does not cost the picture.
    EXPECT_EQ(png.zText(),
        QStringLiteral("Nota") + QChar(0) + QStringLiteral("hola") + QChar(0) + QStringLiteral("Blancos") + QChar(0)
            + QString::fromLatin1(espacios) + QChar(0));
    EXPECT_TRUE(Dibujado());
}

TEST_F(PngLector, FondoDelBKGD)
{
    // Colours are expected as red + 256 * green + 65536 * blue. The 16-bit case (65535, 0, 32768)
    // scales to 255, 0 and 128, hence 128 * 65536 + 255 = 8388863. Values out of range are not all
    // treated alike: a grey of 128 at 4 bits, where 15 is the maximum, gives 0, but a red sample
    // of 256 in an 8-bit truecolour picture is held at 255.
    struct Caso
    {
        const char *nombre;
        int tipo, profundidad;
        QByteArray bkgd;
        int32_t color;
        QByteArray plte;
    } casos[] = {
        {"gris de 8 bits, 128", 0, 8, QByteArray("\x00\x80", 2), 8421504, {}},
        {"gris de 4 bits, 128 pasa del maximo", 0, 4, QByteArray("\x00\x80", 2), 0, {}},
        {"gris de 16 bits, 65535", 0, 16, QByteArray("\xff\xff", 2), 16777215, {}},
        {"gris y alfa de 2 bytes", 4, 8, QByteArray("\x00\x10", 2), 0x101010, {}},
        {"color de 16 bits (65535, 0, 32768)", 2, 16, QByteArray("\xff\xff\x00\x00\x80\x00", 6), 8388863, {}},
        {"color de 8 bits con muestras de mas de 255", 6, 8, QByteArray("\x01\x00\x00\x05\x00\x06", 6), 0x0605FF, {}},
        {"paleta, indice 1", 3, 8, QByteArray(1, '\x01'), 0x302010, QByteArray("\x01\x02\x03\x10\x20\x30", 6)},
        {"paleta, indice 5 de 3 entradas", 3, 8, QByteArray(1, '\x05'), 0, QByteArray(9, '\x44')},
        {"tamano que no corresponde al tipo", 2, 8, QByteArray("\x00\x80", 2), 0, {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const int entradas = caso.plte.size() / 3;
        const ImagenPrueba imagen = CreadorPNG::Generar(3, 2, caso.profundidad, caso.tipo, 2, entradas);
        OpcionesPNG o;
        o.plte = caso.plte;
        o.bkgd = caso.bkgd;
        Abrir(CreadorPNG::Png(imagen, o));
        EXPECT_EQ(png.BkgdColor(), caso.color);
        // Reports that the chunk was there, even when its index, value or size was of no use and
        // the colour stayed 0.
        EXPECT_TRUE(png.HasBKGDChunk());
    }
}

TEST_F(PngLector, BKGDAntesDelIHDRNoUsaUnaCabeceraAnterior)
{
    // The first file sets up 8-bit grey; the second has its bKGD before its IHDR.
    const ImagenPrueba gris = CreadorPNG::Generar(3, 2, 8, 0, 2);
    Abrir(CreadorPNG::Png(gris, {}));
    QByteArray png2 = CreadorPNG::Png(gris, {});
    // Position 8 is just behind the signature, so the bKGD is met before any header of its own
    // file. Read with the 8-bit grey header of the previous load, its value of 128 would give
    // 8421504 instead of 0.
    png2.insert(8, CreadorPNG::Fragmento("bKGD", QByteArray("\x00\x80", 2)));
    Abrir(png2);
    EXPECT_TRUE(png.HasBKGDChunk());
    EXPECT_EQ(png.BkgdColor(), 0);
    EXPECT_EQ(png.ErrorNumber(), 0);
}

TEST_F(PngLector, NadaDeUnArchivoQuedaParaElSiguiente)
{
    // A first load that leaves texts, a palette, a background colour, a header and alpha behind.
    OpcionesPNG conTodo;
    conTodo.plte = CreadorPNG::Paleta(4, 1);
    conTodo.bkgd = QByteArray(1, '\x02');
    conTodo.trns = QByteArray("\x10", 1);
    conTodo.tras = {
        {"tEXt", QByteArray("a\0b", 3)}, {"tIME", QByteArray("\x07\xd9\x07\x05\x0e\x03\x09", 7)}, {"gAMA", U32(45455)}};
    const ImagenPrueba paleta = CreadorPNG::Generar(4, 4, 8, 3, 1, 4);

    // The failing files are chosen for what they lack: the one without IHDR and the one without
    // PLTE could be drawn if the header or the palette of the first file were still in place.
    struct Caso
    {
        const char *nombre;
        QByteArray segundo;
        bool dibujado;
    } casos[] = {
        {"otro archivo sin metadatos", Cuerpo(), true},
        {"un archivo sin IHDR",
            CreadorPNG::Firma() + CreadorPNG::Fragmento("IDAT", CreadorPNG::Comprimir("x")) + CreadorPNG::Fin(), false},
        {"un archivo de paleta sin PLTE", CreadorPNG::Png(paleta, {}), false},
        {"un archivo roto", QByteArray("no es un png"), false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A new loader for each case, so that the only thing it can remember is the first file,
        // and not the second file of the case before.
        LoadPNG cargador;
        CajaFalsa caja2(QSize(2, 2), 0);
        cargador.PicBox(&caja2);
        cargador.SetTrans(true);
        salvix::test::EscribirArchivo(carpeta.ruta("1.png"), CreadorPNG::Png(paleta, conTodo));
        cargador.OpenPNG(carpeta.ruta("1.png"));
        ASSERT_FALSE(cargador.UltimoError().Hay());
        const QByteArray p = CreadorPNG::Paleta(4, 1);
        // Background index 2 is the third palette entry, which starts at byte 2 * 3 = 6. Along
        // with the text below, this proves that the first load did leave something behind; without
        // that, the empty values checked after the second load would show nothing.
        ASSERT_EQ(cargador.BkgdColor(),
            static_cast<uint8_t>(p[6]) + 256 * static_cast<uint8_t>(p[7]) + 65536 * static_cast<uint8_t>(p[8]));
        ASSERT_EQ(cargador.Text(), QString::fromLatin1("a\0b\0", 4));
        caja2.destinos.clear();

        salvix::test::EscribirArchivo(carpeta.ruta("2.png"), caso.segundo);
        cargador.OpenPNG(carpeta.ruta("2.png"));
        EXPECT_EQ(!caja2.destinos.empty(), caso.dibujado);
        EXPECT_EQ(cargador.Text(), QString());
        EXPECT_EQ(cargador.ModiTime(), QString());
        EXPECT_EQ(cargador.gama(), 0.0);
        EXPECT_FALSE(cargador.HasBKGDChunk());
        EXPECT_EQ(cargador.BkgdColor(), 0);
        EXPECT_FALSE(cargador.HaveTransparence());
        EXPECT_FALSE(cargador.HaveAlpha());
        if (!caso.dibujado) {
            // The undrawn cases may fail through either channel, so both are accepted here.
            EXPECT_TRUE(cargador.UltimoError().Hay() || cargador.ErrorNumber() != 0);
        }
    }
}

TEST_F(PngLector, ElFondoDeUnArchivoAnteriorNoTineElSiguiente)
{
    // Without a background box, a picture without bKGD goes over black, whatever the last file said.
    png.BackgroundPicture(nullptr);
    // Two grey-and-alpha pixels, 200 and 100, both with alpha 0. Nothing of the greys may show, so
    // the pixel read below is purely the background: white from a bKGD of 255 first, then 0 from
    // the file that has none.
    const ImagenPrueba transparente {2, 1, 8, 4, {200, 0, 100, 0}};
    OpcionesPNG conFondo;
    conFondo.bkgd = QByteArray("\x00\xff", 2);
    Abrir(CreadorPNG::Png(transparente, conFondo));
    EXPECT_EQ(caja.Imagen().Pixel(0, 0), 0x00FFFFFFu);
    Abrir(CreadorPNG::Png(transparente, {}));
    EXPECT_EQ(caja.Imagen().Pixel(0, 0), 0u);
}

// The error number of the refused file must go back to 0 and the text must be that of the second
// file alone.
TEST_F(PngLector, UnaCargaTrasOtraFallidaEmpiezaDeCero)
{
    Abrir(QByteArray("basura"));
    EXPECT_EQ(png.ErrorNumber(), 1);
    Abrir(Cuerpo({{"tEXt", QByteArray("c\0d", 3)}}));
    EXPECT_EQ(png.ErrorNumber(), 0);
    EXPECT_EQ(png.Text(), QString::fromLatin1("c\0d\0", 4));
    EXPECT_TRUE(Dibujado());
}

TEST_F(PngLector, CabecerasQueNoSeDibujan)
{
    // Number 5 answers fields or combinations that the header may not have, 6 a picture that is
    // too big. The sizes are 64 bits wide so that 0xFFFFFFF0 can be written as it is; read as a
    // signed 32-bit height it is -16. The last case needs just 2,500 bytes of pixels and is still
    // refused, for the length of its side.
    struct Caso
    {
        const char *nombre;
        int64_t ancho, alto;
        int profundidad, tipo, compresion, filtro, entrelazado;
        int numero;
    } casos[] = {
        {"gris de 3 bits", 4, 4, 3, 0, 0, 0, 0, 5},
        {"paleta de 16 bits", 4, 4, 16, 3, 0, 0, 0, 5},
        {"color de 4 bits", 4, 4, 4, 2, 0, 0, 0, 5},
        {"tipo de color 5", 4, 4, 8, 5, 0, 0, 0, 5},
        {"compresion 1", 4, 4, 8, 2, 1, 0, 0, 5},
        {"filtro 1", 4, 4, 8, 2, 0, 1, 0, 5},
        {"entrelazado 2", 4, 4, 8, 2, 0, 0, 2, 5},
        {"ancho 0", 0, 4, 8, 2, 0, 0, 0, 5},
        {"alto negativo", 4, 0xFFFFFFF0, 8, 2, 0, 0, 0, 5},
        {"ancho de 2^31 - 1", 0x7FFFFFFF, 1, 8, 6, 0, 0, 0, 6},
        {"demasiados pixeles", 5000, 5000, 16, 6, 0, 0, 0, 6},
        {"lado demasiado largo", 20000, 1, 1, 0, 0, 0, 0, 6},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        caja.destinos.clear();
        // A well-formed stream with more than a 4 x 4 truecolour picture needs, 4 * (12 + 1) = 52
        // bytes, so in the small cases the refusal comes from the header and not from missing
        // data.
        const QByteArray datos = CreadorPNG::Comprimir(QByteArray(64, '\0'));
        // Cabecera takes the interlace field before compression and filter, while the table lists
        // it last. Swapping them would leave some cases passing for the wrong field.
        Abrir(CreadorPNG::Firma()
            + CreadorPNG::Cabecera(
                caso.ancho, caso.alto, caso.profundidad, caso.tipo, caso.entrelazado, caso.compresion, caso.filtro)
            + CreadorPNG::Fragmento("IDAT", datos) + CreadorPNG::Fin());
        EXPECT_EQ(png.ErrorNumber(), 0);
        EXPECT_EQ(png.UltimoError().Numero, caso.numero);
        EXPECT_FALSE(Dibujado());
        // The header is reported as read.
        EXPECT_EQ(png.Width(), static_cast<int32_t>(caso.ancho));
        EXPECT_EQ(png.Bitdepht(), caso.profundidad);
    }
}

// Damage inside a chunk whose framing is intact. It is told through UltimoError while ErrorNumber
// stays 0, the reverse of the framing errors. The cases built with Cuerpo carry a good picture, so
// a bad tIME or zTXt alone is enough to stop the drawing.
TEST_F(PngLector, FragmentosMalFormados)
{
    const ImagenPrueba imagen = CreadorPNG::Generar(4, 3, 8, 2, 1);
    const QByteArray idat = CreadorPNG::Fragmento("IDAT", CreadorPNG::Comprimir(CreadorPNG::Lineas(imagen, {})));
    const QByteArray ihdr = CreadorPNG::Cabecera(4, 3, 8, 2, 0);
    // mid(8, 12) skips the length and type of the header chunk and takes 12 of its 13 data bytes,
    // leaving out the interlace field. The picture has 3 lines of 1 + 4 * 3 = 13 bytes, so the
    // first 20 of its 39 bytes end inside the second line.
    struct Caso
    {
        const char *nombre;
        QByteArray archivo;
    } casos[] = {
        {"IHDR de 12 bytes",
            CreadorPNG::Firma() + CreadorPNG::Fragmento("IHDR", ihdr.mid(8, 12)) + idat + CreadorPNG::Fin()},
        {"tIME de 6 bytes", Cuerpo({{"tIME", QByteArray(6, '\x01')}})},
        {"zTXt sin nada tras la cabecera", Cuerpo({{"zTXt", QByteArray("clave\0\0\x78\x9c", 9)}})},
        {"zTXt sin NUL", Cuerpo({{"zTXt", QByteArray("clave")}})},
        {"zTXt cortado",
            Cuerpo({{"zTXt", QByteArray("clave\0\0", 7) + CreadorPNG::Comprimir(QByteArray(500, 'q')).left(6)}})},
        {"datos de imagen mas cortos que la imagen",
            CreadorPNG::Firma() + ihdr
                + CreadorPNG::Fragmento("IDAT", CreadorPNG::Comprimir(CreadorPNG::Lineas(imagen, {}).left(20)))
                + CreadorPNG::Fin()},
        {"flujo de la imagen cortado",
            CreadorPNG::Firma() + ihdr
                + CreadorPNG::Fragmento("IDAT", CreadorPNG::Comprimir(CreadorPNG::Lineas(imagen, {})).left(12))
                + CreadorPNG::Fin()},
        {"un byte de datos de imagen",
            CreadorPNG::Firma() + ihdr + CreadorPNG::Fragmento("IDAT", "x") + CreadorPNG::Fin()},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        caja.destinos.clear();
        Abrir(caso.archivo);
        EXPECT_EQ(png.ErrorNumber(), 0);
        EXPECT_TRUE(png.UltimoError().Hay());
        EXPECT_FALSE(Dibujado());
    }
}

TEST_F(PngLector, UnaTablaDeCodigosMalaAvisaUnaVezYNoDibuja)
{
    const ImagenPrueba imagen = CreadorPNG::Generar(4, 3, 8, 0, 1);
    // A dynamic block whose code-length code is incomplete: a single code of length 1.
    EscritorBits e;
    // Final block, type 2 for dynamic codes. The three zero fields that follow ask for the minimum
    // of each table: 257 literal codes, 1 distance code and 4 code-length codes. Of those four
    // just the first has a length, and a single code of one bit leaves half of the code space
    // unused.
    e.Bloque(true, 2);
    e.Bits(0, 5);
    e.Bits(0, 5);
    e.Bits(0, 4);
    for (int longitud : {1, 0, 0, 0})
        e.Bits(static_cast<uint32_t>(longitud), 3);
    // Padding, so that the stream does not simply run out right after the faulty table.
    e.Bits(0, 16);
    QByteArray flujo("\x78\x9c", 2);
    for (uint8_t b : e.Bytes())
        flujo.append(static_cast<char>(b));
    const auto mensajes = std::make_shared<salvix::test::MensajesGrabados>();
    plataforma::Mensajes::Establecer(mensajes);
    Abrir(CreadorPNG::PngConDatos(imagen, {}, flujo));
    // Comparing the whole list also proves that the message was shown once and nothing else with
    // it.
    EXPECT_EQ(mensajes->Textos(), QStringList {QStringLiteral("Error in tree creation (Static)")});
    // Also with no picture box at all.
    mensajes->mostrados.clear();
    LoadPNG sinCaja;
    EXPECT_EQ(sinCaja.OpenPNG(Escribir(CreadorPNG::PngConDatos(imagen, {}, flujo))), 0);
    EXPECT_EQ(mensajes->Textos(), QStringList {QStringLiteral("Error in tree creation (Static)")});
    // Asks the loader of the fixture, whose state is still that of the first load; sinCaja has its
    // own.
    EXPECT_TRUE(png.UltimoError().Hay());
    EXPECT_FALSE(Dibujado());
}

// The samples are the base for the damage test that follows, so each must first load cleanly. The
// common date shows that the metadata is read whatever the picture format.
TEST_F(PngLector, LosArchivosDeMuestraSeAbrenTodos)
{
    for (const auto &[nombre, bytes] : CreadorPNG::Muestrario()) {
        SCOPED_TRACE(nombre.toStdString());
        caja.destinos.clear();
        Abrir(bytes);
        EXPECT_EQ(png.ErrorNumber(), 0);
        EXPECT_FALSE(png.UltimoError().Hay()) << png.UltimoError().Descripcion.toStdString();
        EXPECT_TRUE(Dibujado());
        EXPECT_EQ(png.ModiTime(), QStringLiteral("05.07.2009 14:03:09"));
    }
}

TEST_F(PngLector, ArchivosDanadosAcabanConUnResultadoDefinido)
{
    // Deterministic damage over the sample files: bytes changed, cut at every length step, lengths rewritten.
    uint32_t estado = 99;
    const auto azar = [&estado](uint32_t n) {
        // The product wraps modulo 2^32, which is defined for unsigned numbers. The low bits of
        // such a generator repeat after few steps, so they are shifted out before the remainder is
        // taken. n must not be 0.
        estado = estado * 1664525u + 1013904223u;
        return (estado >> 8) % n;
    };
    for (const auto &[nombre, bytes] : CreadorPNG::Muestrario()) {
        for (int vez = 0; vez < 120; ++vez) {
            QByteArray d = bytes;
            // The 120 rounds give 40 of each kind of damage. Changed bytes number one to four:
            // round 0 changes 1, round 3 changes 4, round 6 changes 3.
            switch (vez % 3) {
            case 0:
                for (int k = 0; k < 1 + vez % 4; ++k)
                    d[static_cast<qsizetype>(azar(static_cast<uint32_t>(d.size())))] = static_cast<char>(azar(256));
                break;
            case 1:
                d.truncate(static_cast<qsizetype>(azar(static_cast<uint32_t>(d.size()))));
                break;
            default: {
                // Starts at 8 or later, so the signature survives and the reader gets as far as
                // the chunks. The place is any byte and not just a length field. Near the end the
                // four new bytes replace fewer old ones, and the file can grow by up to three.
                const qsizetype p = 8 + static_cast<qsizetype>(azar(static_cast<uint32_t>(d.size() - 8)));
                // Half of the draws give a value from 0xFFFFFFF0 to 0xFFFFFFFF, which is -16 to -1
                // when read as signed; the others give a small length from 0 to 999 that is likely
                // to point to the wrong place.
                d.replace(p, 4, U32(azar(2) ? 0xFFFFFFFFu - azar(16) : azar(1000)));
                break;
            }
            }
            caja.destinos.clear();
            Abrir(d);
            // Either an outcome that draws nothing, or a picture of the header's size.
            const bool fallido = png.ErrorNumber() != 0 || png.UltimoError().Hay();
            // Exactly one of the two must hold: a failure that still drew, and a success that drew
            // nothing, are both wrong.
            ASSERT_NE(fallido, Dibujado()) << nombre.toStdString() << " vez " << vez;
            if (!fallido) {
                ASSERT_EQ(caja.TamanoExterior(), QSize(png.Width(), png.Height()));
            }
        }
    }
}
