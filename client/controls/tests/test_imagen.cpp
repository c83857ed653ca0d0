// Decoding and drawing PNG pictures: every colour type, depth and interlace against Qt's own reader, compositing
// over a known background, and the pipeline's own rules.
#include "client/controls/ConversorColorPNG.h"
#include "client/controls/DesfiltradoPNG.h"
#include "client/controls/LoadPNG.h"
#include "client/controls/TransparenciaPNG.h"

#include "CajaFalsa.h"
#include "CreadorPNG.h"
#include "Impresion.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

using controles::BufferPixeles;
using controles::ConversorColorPNG;
using controles::DesfiltradoPNG;
using controles::LoadPNG;
using controles::TransparenciaPNG;
using controles::prueba::CajaFalsa;
using controles::prueba::CreadorPNG;
using controles::prueba::ImagenPrueba;
using controles::prueba::OpcionesPNG;
using controles::prueba::Rgba;

namespace {

constexpr uint32_t FondoCaja = 0x00336699; // red 0x99, green 0x66, blue 0x33

// Qt's reading of the file, 8 bits per channel (16-bit samples keep their high byte).
std::vector<Rgba> LeerConQt(const QByteArray &png, QSize &tamano)
{
    const QImage leida = QImage::fromData(png, "PNG");
    tamano = leida.size();
    std::vector<Rgba> pixeles;
    if (leida.isNull())
        return pixeles;
    // RGBA64 keeps colour and alpha separate (not premultiplied) at 16 bits per channel. An 8-bit
    // sample is widened by repeating its byte, so 0xAB becomes 0xABAB and the shift by 8 gives
    // 0xAB back exactly.
    const QImage imagen = leida.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < imagen.height(); ++y) {
        const auto *fila = reinterpret_cast<const QRgba64 *>(imagen.constScanLine(y));
        for (int x = 0; x < imagen.width(); ++x)
            pixeles.push_back({static_cast<uint8_t>(fila[x].red() >> 8), static_cast<uint8_t>(fila[x].green() >> 8),
                static_cast<uint8_t>(fila[x].blue() >> 8), static_cast<uint8_t>(fila[x].alpha() >> 8)});
    }
    return pixeles;
}

// Reference blend for the expected pixels, as a colour with red in the low byte and a zero top
// byte. Each channel is (s*a + b*(255-a) + 255) / 256. With s 255, b 0 and a 128 that is 32895 /
// 256 = 128. The added 255 keeps white over white at 255 for alpha 1: 65280 / 256 = 255, where
// 65025 / 256 would truncate to 254. TransparenciaPNG::MezclarCanal is checked against the same
// values in MezclaVolteoYRelleno.
uint32_t Mezclado(const Rgba &c, uint32_t fondo)
{
    const auto canal = [&](uint8_t s, int desplazamiento) {
        const int b = static_cast<int>((fondo >> desplazamiento) & 0xFF);
        const int r = c.a == 255 ? s : c.a == 0 ? b : (s * c.a + b * (255 - c.a) + 255) / 256;
        return static_cast<uint32_t>(r) << desplazamiento;
    };
    return canal(c.r, 0) | canal(c.g, 8) | canal(c.b, 16);
}

// A loader used as the dialogs use it: the box is both the target and the background.
class Cargador
{
public:
    // The loader is fully set up here, before a file is opened. Tests that need another setting
    // change it through png before calling Abrir. With cajaDeFondo false the box is still the
    // target but gives no background, which leaves the own colour, bKGD or black.
    explicit Cargador(QSize tamanoCaja = QSize(3, 2), uint32_t fondo = FondoCaja, bool cajaDeFondo = true)
        : caja(tamanoCaja, fondo)
    {
        png.PicBox(&caja);
        png.SetToBkgrnd(false, 0, 0);
        png.BackgroundPicture(cajaDeFondo ? &caja : nullptr);
        png.SetAlpha(true);
        png.SetTrans(true);
    }

    // Each call writes a new file (imagen1.png, imagen2.png and so on) in the temporary folder.
    // ASSERT_EQ leaves just this method when it fails, not the test that called it, so tests that
    // must not go on after a failure check the loader's error state again.
    void Abrir(const QByteArray &bytes)
    {
        const QString ruta = carpeta.ruta(QStringLiteral("imagen%1.png").arg(++m_numero));
        salvix::test::EscribirArchivo(ruta, bytes);
        ASSERT_EQ(png.OpenPNG(ruta), 0);
    }

    // The order of these members matters: they are destroyed in reverse, so the loader goes first,
    // while the box whose address it was given still exists.
    salvix::test::CarpetaTemporal carpeta;
    CajaFalsa caja;
    LoadPNG png;

private:
    int m_numero = 0;
};

struct CasoImagen
{
    int tipo, profundidad;
    bool entrelazado;
    int ancho, alto;
    bool trns, bkgd;
    // Position of the case in the list. Archivo uses it as the seed for samples and palette, and
    // to pick the filter, compression level and IDAT split, so changing the order of the cases
    // changes the files they produce.
    int indice;
};

std::string Describir(const CasoImagen &c)
{
    return "tipo " + std::to_string(c.tipo) + " bits " + std::to_string(c.profundidad)
        + (c.entrelazado ? " Adam7 " : " ") + std::to_string(c.ancho) + "x" + std::to_string(c.alto)
        + (c.trns ? " tRNS" : "") + (c.bkgd ? " bKGD" : "");
}

// Builds the full cross of formats, sizes and optional chunks. The 11 combinations without an
// alpha channel give 11 * 2 * 5 * 4 = 440 cases, the 4 with alpha give 4 * 2 * 5 * 2 = 80, and the
// narrow pictures add 6, for 526 in all.
std::vector<CasoImagen> CasosImagen()
{
    struct Combinacion
    {
        int tipo, profundidad;
    };
    const Combinacion combinaciones[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
        {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    // Small sizes leave some Adam7 passes empty (1x1 has data in the first pass alone), and widths
    // such as 5, 10 and 33 do not fill whole bytes at low depths, so the last byte of a row has
    // unused bits.
    const QSize tamanos[] = {{1, 1}, {1, 9}, {10, 3}, {5, 17}, {33, 7}};
    std::vector<CasoImagen> casos;
    for (const auto &c : combinaciones)
        for (bool entrelazado : {false, true})
            for (const QSize &t : tamanos)
                for (bool trns : {false, true})
                    for (bool bkgd : {false, true}) {
                        // The PNG standard forbids tRNS in the colour types that carry an alpha
                        // channel.
                        if (trns && (c.tipo == 4 || c.tipo == 6))
                            continue;
                        casos.push_back({c.tipo, c.profundidad, entrelazado, t.width(), t.height(), trns, bkgd,
                            static_cast<int>(casos.size())});
                    }
    // Narrow, tall interlaced pictures whose data outgrow a room estimated per row.
    const CasoImagen estrechas[] = {{0, 1, true, 5, 200, false, false, 0}, {0, 1, true, 100, 157, false, false, 0},
        {0, 2, true, 3, 197, false, false, 0}, {0, 4, true, 10, 265, true, false, 0},
        {3, 1, true, 8, 129, true, false, 0}, {3, 2, true, 3, 300, false, false, 0}};
    // The index is assigned here, replacing the 0 in the table, so these cases go on with the
    // numbering. As an example of their size, 5x200 at 1 bit takes 200 * 2 = 400 bytes without
    // interlace, counting the filter bytes, but its seven passes have 375 rows of 2 bytes, which
    // is 750.
    for (CasoImagen c : estrechas) {
        c.indice = static_cast<int>(casos.size());
        casos.push_back(c);
    }
    return casos;
}

struct ArchivoCaso
{
    QByteArray png;
    // The colour that bKGD asks for, and the pixels the PNG standard makes of the samples.
    uint32_t colorBkgd = 0;
    std::vector<Rgba> estandar;
};

// Turns a case into PNG bytes together with the two references the test needs: the bKGD colour as
// a box pixel, and the pixels worked out from the samples. The same case gives the same options
// each time, since they come from its index alone.
ArchivoCaso Archivo(const CasoImagen &c)
{
    uint32_t colorBkgd = 0;
    // Palette sizes are 2, 4, 6 and 200 for depths 1, 2, 4 and 8. At 4 and 8 bits the palette is
    // therefore shorter than the depth allows, which PNG permits.
    const int entradas = c.tipo == 3 ? std::min(1 << c.profundidad, c.profundidad == 8 ? 200 : 6) : 0;
    const ImagenPrueba imagen
        = CreadorPNG::Generar(c.ancho, c.alto, c.profundidad, c.tipo, static_cast<uint32_t>(c.indice), entradas);
    OpcionesPNG o;
    o.entrelazado = c.entrelazado;
    // The filter, level and IDAT settings cycle with periods 5, 4 and 3. These share no factor, so
    // 60 consecutive cases go through all 60 combinations of the three.
    o.filtroInicial = c.indice % 5;
    const int niveles[] = {0, 1, 6, 9};
    o.nivel = niveles[c.indice % 4];
    const int trozos[] = {0, 1, 7};
    o.trozoIdat = trozos[c.indice % 3];
    // Two bytes, high byte first, as PNG stores the samples of tRNS and bKGD at every depth:
    // 0x1234 becomes 12 34.
    const auto u16
        = [](int v) { return QByteArray(1, static_cast<char>(v >> 8)) + QByteArray(1, static_cast<char>(v)); };
    if (c.tipo == 3)
        o.plte = CreadorPNG::Paleta(entradas, static_cast<uint32_t>(c.indice));
    // For a palette the chunk holds alphas 0, 77 and 200 for the first entries, cut to 2 when the
    // palette has just 2; entries past its end are opaque. The explicit length is needed because
    // the first byte is zero. For grey and truecolour the key is copied from the picture's first
    // pixel, so at least one pixel matches it.
    if (c.trns) {
        if (c.tipo == 3)
            o.trns = QByteArray("\x00\x4d\xc8", 3).left(entradas);
        else if (c.tipo == 0)
            o.trns = u16(imagen.Muestra(0, 0, 0));
        else
            o.trns = u16(imagen.Muestra(0, 0, 0)) + u16(imagen.Muestra(0, 0, 1)) + u16(imagen.Muestra(0, 0, 2));
    }
    colorBkgd = 0;
    if (c.bkgd) {
        const int maximo = (1 << c.profundidad) - 1;
        if (c.tipo == 3) {
            // The background is palette entry 1, whose red, green and blue are bytes 3 to 5 of
            // PLTE.
            o.bkgd = QByteArray(1, '\x01');
            const auto p = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(o.plte[3 + i])); };
            colorBkgd = entradas > 1 ? p(0) | (p(1) << 8) | (p(2) << 16) : 0;
        } else if (c.tipo == 0 || c.tipo == 4) {
            // Two thirds of the range, scaled to 8 bits. Depths 2, 4, 8 and 16 give samples 2, 10,
            // 170 and 43690, which all scale to 170. At depth 1 the integer division gives 0, so
            // the background is black.
            const int v = maximo * 2 / 3;
            o.bkgd = u16(v);
            const uint32_t l = static_cast<uint32_t>(std::lround(v * 255.0 / maximo));
            colorBkgd = l * 0x010101u;
        } else {
            // Three different channel values, so that swapped channels show. At 8 bits they are
            // 51, 255 and 127, and the 16-bit samples scale to the same, giving the colour
            // 0x007FFF33.
            const int r = maximo / 5, g = maximo, b = maximo / 2;
            o.bkgd = u16(r) + u16(g) + u16(b);
            const auto e = [&](int v) { return static_cast<uint32_t>(std::lround(v * 255.0 / maximo)); };
            colorBkgd = e(r) | (e(g) << 8) | (e(b) << 16);
        }
    }
    return {CreadorPNG::Png(imagen, o), colorBkgd, CreadorPNG::Esperado(imagen, o.plte, o.trns)};
}

} // namespace

TEST(PngImagenFrenteAQt, CadaTipoProfundidadYEntrelazadoSaleComoLoLeeQt)
{
    for (const CasoImagen &caso : CasosImagen()) {
        SCOPED_TRACE(Describir(caso));
        const ArchivoCaso archivo = Archivo(caso);

        QSize tamanoQt;
        const std::vector<Rgba> qt = LeerConQt(archivo.png, tamanoQt);
        // This also stops the test when Qt cannot read the file, because the size is then empty;
        // the loops below rely on one pixel per position.
        ASSERT_EQ(tamanoQt, QSize(caso.ancho, caso.alto));
        // Qt 6.4 reads a 16-bit truecolour picture with tRNS as if its pixels had four samples (alpha 0 and the
        // colours shifted): there the reference is the standard's reading of the samples. Everywhere else Qt
        // must agree with the samples, which also checks the test's own PNG writer.
        const bool qtFalla = caso.tipo == 2 && caso.profundidad == 16 && caso.trns;
        // Under alpha 0 the colour means nothing (Qt gives transparent black).
        const auto visible = [](Rgba c) { return c.a == 0 ? Rgba {0, 0, 0, 0} : c; };
        // Qt's reading and the reference computed from the samples must agree before either is
        // used to judge the loader, so a mistake in the test's writer is not taken for a loader
        // error.
        for (size_t i = 0; i < qt.size() && !qtFalla; ++i)
            ASSERT_EQ(visible(qt[i]), visible(archivo.estandar[i])) << "pixel " << i;
        const std::vector<Rgba> &referencia = qtFalla ? archivo.estandar : qt;

        // With a bKGD chunk the picture goes over that colour alone; without, over the box's own pixels.
        Cargador c(QSize(3, 2), FondoCaja, !caso.bkgd);
        c.Abrir(archivo.png);
        ASSERT_EQ(c.png.ErrorNumber(), 0);
        ASSERT_FALSE(c.png.UltimoError().Hay()) << c.png.UltimoError().Descripcion.toStdString();
        // The two flags describe different things: HaveAlpha follows the colour type, while
        // HaveTransparence follows the presence of tRNS, even if no pixel ends up transparent.
        EXPECT_EQ(c.png.HaveAlpha(), caso.tipo == 4 || caso.tipo == 6);
        EXPECT_EQ(c.png.HaveTransparence(), caso.trns);
        // With SetToBkgrnd off the box takes the size of the picture, whatever its starting size
        // of 3x2.
        ASSERT_EQ(c.caja.TamanoExterior(), QSize(caso.ancho, caso.alto));
        const BufferPixeles mostrada = c.caja.Imagen();
        const uint32_t fondo = caso.bkgd ? archivo.colorBkgd : FondoCaja;
        for (int y = 0; y < caso.alto; ++y)
            for (int x = 0; x < caso.ancho; ++x) {
                const Rgba &p = referencia[static_cast<size_t>(y * caso.ancho + x)];
                ASSERT_EQ(mostrada.Pixel(x, y), Mezclado(p, fondo)) << "x " << x << " y " << y << " " << p;
            }
    }
}

// The two pictures the dialogs show, as the programs ship them (copied unchanged into the program folder's img/),
// decoded by the loader over a background, equal Qt's reading of them blended over the same background.
TEST(PngImagenFrenteAQt, LasImagenesQueSeEntreganSalenComoLasLeeQt)
{
    for (const char *nombre : {"password.png", "salvix.png"}) {
        SCOPED_TRACE(nombre);
        const QByteArray png = salvix::test::LeerArchivo(
            salvix::test::CarpetaFuentes() + QStringLiteral("/client/img/") + QString::fromLatin1(nombre));
        ASSERT_FALSE(png.isEmpty());
        QSize tamanoQt;
        const std::vector<Rgba> qt = LeerConQt(png, tamanoQt);
        ASSERT_FALSE(tamanoQt.isEmpty());
        Cargador c(QSize(3, 2), FondoCaja, false);
        // No background box is given, so the own colour is what the pictures are blended over. It
        // equals the box's colour, and Mezclado below must use the same value.
        c.png.SetOwnBkgndColor(true, static_cast<int32_t>(FondoCaja));
        c.Abrir(png);
        ASSERT_EQ(c.png.ErrorNumber(), 0);
        ASSERT_FALSE(c.png.UltimoError().Hay()) << c.png.UltimoError().Descripcion.toStdString();
        ASSERT_EQ(QSize(c.png.Width(), c.png.Height()), tamanoQt);
        const BufferPixeles mostrada = c.caja.Imagen();
        int distintos = 0;
        for (int y = 0; y < tamanoQt.height(); ++y)
            for (int x = 0; x < tamanoQt.width(); ++x) {
                const Rgba &p = qt[static_cast<size_t>(y * tamanoQt.width() + x)];
                // The counter goes up for each wrong pixel because the comparison comes first, but
                // only the first five are printed. The total is checked after the loops, so a
                // picture that is wrong everywhere does not flood the output.
                if (mostrada.Pixel(x, y) != Mezclado(p, FondoCaja) && ++distintos <= 5)
                    ADD_FAILURE() << "x " << x << " y " << y << " " << p;
            }
        EXPECT_EQ(distintos, 0);
    }
}

namespace {

// Colour type 6 at 8 bits with a fixed seed, so repeated calls with the same size give the same
// file.
QByteArray Rgba8(int ancho, int alto, bool entrelazado = false)
{
    ImagenPrueba imagen = CreadorPNG::Generar(ancho, alto, 8, 6, 42);
    OpcionesPNG o;
    o.entrelazado = entrelazado;
    return CreadorPNG::Png(imagen, o);
}

} // namespace

// With SetAlpha on, the picture is blended while loading and ends as a 24-bit bitmap. With it off,
// the samples stay in a 32-bit bitmap and are drawn without blending.
TEST(PngImagenSalida, ConAlfaSinSetAlphaEsUnMapaDe32BitsDeAbajoArriba)
{
    for (bool setAlpha : {false, true}) {
        SCOPED_TRACE(setAlpha ? "SetAlpha" : "sin SetAlpha");
        Cargador c;
        c.png.SetAlpha(setAlpha);
        const QByteArray archivo = Rgba8(5, 4);
        c.Abrir(archivo);
        EXPECT_TRUE(c.png.HaveAlpha());
        const int bits = setAlpha ? 24 : 32;
        // A positive biHeight means that rows are stored bottom row first, the usual order of a
        // Windows bitmap. The description of a depth that is not in use keeps a width of 0, which
        // is how the test tells which bitmap was made.
        EXPECT_EQ(c.png.Bitmap().Descripcion(bits).bmiHeader.biHeight, 4);
        EXPECT_EQ(c.png.Bitmap().Descripcion(bits).bmiHeader.biWidth, 5);
        EXPECT_EQ(c.png.Bitmap().Descripcion(setAlpha ? 32 : 24).bmiHeader.biWidth, 0);
        QSize t;
        const auto qt = LeerConQt(archivo, t);
        const BufferPixeles mostrada = c.caja.Imagen();
        for (int i = 0; i < 20; ++i) {
            Rgba p = qt[static_cast<size_t>(i)];
            if (!setAlpha)
                p.a = 255; // the alpha byte of a 32-bit bitmap is ignored
            EXPECT_EQ(mostrada.Pixel(i % 5, i / 5), Mezclado(p, FondoCaja));
        }
    }
}

// Checks which bitmap depth each PNG format ends in, by finding the single description with a
// width, and then its palette and the pixels drawn. These pictures need no blending, and their
// bitmaps are top row first, hence the negative height.
TEST(PngImagenSalida, ProfundidadesYPaletasDelMapa)
{
    // Windows bitmaps have no standard 2-bit depth, so 2-bit pictures widen to 8 bits. Interlaced
    // 4-bit grey also ends in 8 bits. Grey levels spread over the full range: a 2-bit sample is
    // multiplied by 85 and a 4-bit one by 17, so sample 2 gives 170 or 34.
    struct Caso
    {
        const char *nombre;
        int tipo, profundidad;
        bool entrelazado;
        // The bitmap depth drawn, and the grey levels expected at the start of its palette (none: the PLTE).
        int bits;
        std::vector<uint8_t> niveles;
    } casos[] = {
        {"gris de 1 bit, 10 de ancho", 0, 1, false, 1, {0, 255}},
        {"gris de 2 bits se ensancha a un byte", 0, 2, false, 8, {0, 85, 170, 255}},
        {"gris de 2 bits entrelazado", 0, 2, true, 8, {0, 85, 170, 255}},
        {"gris de 4 bits", 0, 4, false, 4, {0, 17, 34}},
        {"gris de 4 bits entrelazado da un mapa de 8 bits", 0, 4, true, 8, {0, 17, 34}},
        {"gris de 8 bits entrelazado", 0, 8, true, 8, {0, 1, 2}},
        {"gris de 16 bits usa los niveles de 8", 0, 16, false, 8, {0, 1, 2}},
        {"paleta de 8 bits", 3, 8, false, 8, {}},
        {"paleta de 8 bits entrelazada", 3, 8, true, 8, {}},
        {"paleta de 4 bits", 3, 4, false, 4, {}},
        {"paleta de 1 bit", 3, 1, false, 1, {}},
        {"paleta de 2 bits", 3, 2, false, 8, {}},
        {"color verdadero de 16 bits", 2, 16, false, 24, {}},
        {"color verdadero de 8 bits", 2, 8, false, 24, {}},
        {"color verdadero de 8 bits entrelazado", 2, 8, true, 24, {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const int entradas = caso.tipo == 3 ? 1 << caso.profundidad : 0;
        const ImagenPrueba imagen = CreadorPNG::Generar(10, 3, caso.profundidad, caso.tipo, 3, entradas);
        OpcionesPNG o;
        o.entrelazado = caso.entrelazado;
        if (caso.tipo == 3)
            o.plte = CreadorPNG::Paleta(entradas, 9);
        Cargador c;
        c.Abrir(CreadorPNG::Png(imagen, o));
        ASSERT_FALSE(c.png.UltimoError().Hay());
        const auto &d = c.png.Bitmap().Descripcion(caso.bits);
        EXPECT_EQ(d.bmiHeader.biWidth, 10);
        EXPECT_EQ(d.bmiHeader.biHeight, -3);
        for (int otros : {1, 4, 8, 24, 32})
            if (otros != caso.bits) {
                EXPECT_EQ(c.png.Bitmap().Descripcion(otros).bmiHeader.biWidth, 0) << otros << " bits";
            }
        for (size_t i = 0; i < caso.niveles.size(); ++i)
            EXPECT_EQ(d.bmiColors[i], (controles::CuadroRGB {caso.niveles[i], caso.niveles[i], caso.niveles[i], 0}));
        if (caso.tipo == 3)
            for (int i = 0; i < entradas; ++i) {
                // PLTE stores red, green, blue, while the bitmap's palette entry is read by field
                // name, so comparing red with byte 0 and blue with byte 2 of the entry catches a
                // swap of the two.
                const auto &e = d.bmiColors[static_cast<size_t>(i)];
                EXPECT_EQ(e.rgbRed, static_cast<uint8_t>(o.plte[3 * i]));
                EXPECT_EQ(e.rgbBlue, static_cast<uint8_t>(o.plte[3 * i + 2]));
            }
        const auto esperado = CreadorPNG::Esperado(imagen, o.plte, {});
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(c.caja.Imagen().Pixel(i % 10, i / 10), esperado[static_cast<size_t>(i)].Color()) << i;
    }
}

// All four entries have alpha 0, so with transparency on the whole picture would vanish. With
// SetTrans off it must still report that it has tRNS, but keep its 8-bit indexed bitmap and show
// the plain palette colours.
TEST(PngImagenSalida, PaletaConTRNSSinSetTransSeDibujaIndexada)
{
    const ImagenPrueba imagen = CreadorPNG::Generar(10, 4, 8, 3, 5, 4);
    OpcionesPNG o;
    o.plte = CreadorPNG::Paleta(4, 2);
    o.trns = QByteArray("\x00\x00\x00\x00", 4);
    Cargador c;
    c.png.SetTrans(false);
    c.Abrir(CreadorPNG::Png(imagen, o));
    EXPECT_TRUE(c.png.HaveTransparence());
    EXPECT_EQ(c.png.Bitmap().Descripcion(8).bmiHeader.biWidth, 10);
    const auto esperado = CreadorPNG::Esperado(imagen, o.plte, {});
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(c.caja.Imagen().Pixel(i % 10, i / 10), esperado[static_cast<size_t>(i)].Color());
}

// The same samples are written with filter number 0 and with 7, which PNG does not define. Loading
// must raise no error and show identical pictures; DeshacerFiltro is checked for the same rule in
// the Filtros test.
TEST(PngImagenSalida, FiltroDesconocidoSeTomaComoNinguno)
{
    const ImagenPrueba imagen = CreadorPNG::Generar(6, 5, 8, 2, 8);
    OpcionesPNG ninguno;
    ninguno.filtroFijo = 0;
    OpcionesPNG siete;
    siete.filtroFijo = 7;
    Cargador a, b;
    a.Abrir(CreadorPNG::Png(imagen, ninguno));
    b.Abrir(CreadorPNG::Png(imagen, siete));
    ASSERT_FALSE(b.png.UltimoError().Hay());
    EXPECT_EQ(a.caja.Imagen(), b.caja.Imagen());
}

TEST(PngImagenSalida, IndicesFueraDeLaPaletaSonNegros)
{
    // Indices 0 to 5 over a palette of 2 entries, with and without tRNS.
    ImagenPrueba imagen {6, 1, 8, 3, {0, 1, 2, 3, 4, 5}};
    for (bool trns : {false, true}) {
        SCOPED_TRACE(trns ? "con tRNS" : "sin tRNS");
        OpcionesPNG o;
        o.plte = QByteArray("\x10\x20\x30\x40\x50\x60", 6);
        if (trns)
            o.trns = QByteArray("\xff\xff", 2);
        Cargador c;
        c.Abrir(CreadorPNG::Png(imagen, o));
        // Missing entries must be opaque black rather than background. With tRNS present this is a
        // real difference, since the box's colour is not 0 and would show through if an index past
        // the palette counted as transparent.
        ASSERT_FALSE(c.png.UltimoError().Hay());
        // Entry 1 is 40 50 60 in PLTE order, which as a box pixel with red in the low byte reads
        // 0x00605040.
        EXPECT_EQ(c.caja.Imagen().Pixel(1, 0), 0x00605040u);
        for (int x = 2; x < 6; ++x)
            EXPECT_EQ(c.caja.Imagen().Pixel(x, 0), 0u) << x;
    }
}

// Each case lists, row by row from the top, the pixels that match the key and so must show the
// background; all others must keep their own colour.
TEST(PngImagenTransparencia, ClavesDeGrisYDeColor)
{
    // Key 20 at 4 bits checks that the key is not cut to the sample's depth: 20 & 15 is 4, and the
    // last pixel has level 4, yet it must stay opaque. In the 16-bit cases the near misses differ
    // in the low byte alone. At width 5 a 24-bit row is 15 bytes plus 1 of padding, so a
    // comparison that ignored the padding would drift from the second row on.
    struct Caso
    {
        const char *nombre;
        ImagenPrueba imagen;
        QByteArray trns;
        // Pixels that must show the background.
        std::vector<int> transparentes;
    } casos[] = {
        {"gris de 4 bits con clave 15: solo el blanco", {4, 1, 4, 0, {0, 15, 7, 15}}, QByteArray("\x00\x0f", 2),
            {1, 3}},
        {"gris de 4 bits con clave 20: ninguno", {4, 1, 4, 0, {0, 15, 7, 4}}, QByteArray("\x00\x14", 2), {}},
        {"gris de 16 bits: la clave compara las dos mitades", {3, 1, 16, 0, {0x1234, 0x1235, 0x1234}},
            QByteArray("\x12\x34", 2), {0, 2}},
        {"color de 16 bits: la clave compara las dos mitades", {2, 1, 16, 2, {1, 2, 3, 1, 2, 4}},
            QByteArray("\x00\x01\x00\x02\x00\x03", 6), {0}},
        // Up to 8 bits the key is the low byte of each two-byte sample.
        {"gris de 8 bits con clave 01 80: el nivel 128", {3, 1, 8, 0, {128, 1, 128}}, QByteArray("\x01\x80", 2),
            {0, 2}},
        {"gris de 4 bits con clave ff 0f: el blanco", {3, 1, 4, 0, {15, 3, 15}}, QByteArray("\xff\x0f", 2), {0, 2}},
        {"gris de 1 bit con clave 80 01: el blanco", {3, 1, 1, 0, {1, 0, 1}}, QByteArray("\x80\x01", 2), {0, 2}},
        {"color de 8 bits con claves 01 09, ff 08, 80 07", {3, 1, 8, 2, {9, 8, 7, 1, 8, 7, 9, 8, 7}},
            QByteArray("\x01\x09\xff\x08\x80\x07", 6), {0, 2}},
        {"color de 8 bits, tRNS corto: ninguno", {2, 1, 8, 2, {1, 2, 3, 1, 2, 3}}, QByteArray("\x00\x01", 2), {}},
        {"color de 8 bits, ancho 5, en cada fila",
            {5, 3, 8, 2,
                {9, 9, 9, 1, 2, 3, 9, 9, 9, 4, 4, 4, 5, 5, 5, 1, 1, 1, 9, 9, 9, 9, 9, 9, 0, 0, 0, 9, 9, 9, 3, 3, 3, 3,
                    3, 3, 3, 3, 3, 3, 3, 3, 9, 9, 9}},
            QByteArray("\x00\x09\x00\x09\x00\x09", 6), {0, 2, 6, 7, 9, 14}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        OpcionesPNG o;
        o.trns = caso.trns;
        Cargador c(QSize(3, 2), 0x00ABCDEF);
        c.Abrir(CreadorPNG::Png(caso.imagen, o));
        ASSERT_FALSE(c.png.UltimoError().Hay()) << c.png.UltimoError().Descripcion.toStdString();
        // Keyed truecolour is blended, as bitmap rows bottom row first.
        if (caso.imagen.tipo == 2) {
            EXPECT_EQ(c.png.Bitmap().Descripcion(24).bmiHeader.biHeight, caso.imagen.alto);
        }
        // Computed without tRNS, so every entry is the pixel's own colour and the transparent list
        // alone decides where the background is expected.
        const auto opacos = CreadorPNG::Esperado(caso.imagen, {}, {});
        for (int i = 0; i < caso.imagen.ancho * caso.imagen.alto; ++i) {
            const bool transparente
                = std::find(caso.transparentes.begin(), caso.transparentes.end(), i) != caso.transparentes.end();
            EXPECT_EQ(c.caja.Imagen().Pixel(i % caso.imagen.ancho, i / caso.imagen.ancho),
                transparente ? 0x00ABCDEFu : opacos[static_cast<size_t>(i)].Color())
                << "pixel " << i;
        }
    }
}

// Order of precedence when there is no background box: a nonzero own colour, then bKGD, then
// black. An own colour of 0 is treated as not set even though the flag passed is true, so black
// cannot be chosen over bKGD this way.
TEST(PngImagenTransparencia, FondoSinCajaDeFondo)
{
    struct Caso
    {
        const char *nombre;
        int32_t propio;
        bool bkgd;
        uint32_t fondo;
    } casos[] = {
        {"color propio", 0x00112233, true, 0x00112233},
        {"color propio 0 no cuenta: bKGD", 0, true, 0x00808080},
        {"sin nada: negro", 0, false, 0},
    };
    // A fully transparent grey-alpha picture shows its background only.
    const ImagenPrueba imagen {2, 2, 8, 4, {10, 0, 20, 0, 30, 0, 40, 0}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        OpcionesPNG o;
        if (caso.bkgd)
            o.bkgd = QByteArray("\x00\x80", 2);
        Cargador c(QSize(3, 2), FondoCaja, false);
        c.png.SetOwnBkgndColor(true, caso.propio);
        c.Abrir(CreadorPNG::Png(imagen, o));
        EXPECT_EQ(c.caja.Imagen().Pixel(1, 1), caso.fondo);
        // No box may be asked for its pixels here, not even the target box.
        EXPECT_TRUE(c.caja.tamanosCaptura.empty());
    }
}

// The box must be larger than the picture when its pixels are taken, and ends at the picture's
// size afterwards. At 15 twips per pixel, 100 twips is 6.7, rounded to 7, so a 5x4 picture asks
// for 12x11. Each side is compared on its own and a longer side is not shrunk before the capture.
TEST(PngImagenTransparencia, LaCajaDeFondoCreceAntesDeTomarSusPixeles)
{
    struct Caso
    {
        QSize inicial, enCaptura;
    } casos[] = {
        {QSize(3, 2), QSize(12, 11)}, // image + 100 twips, about 7 pixels
        {QSize(3, 40), QSize(12, 40)}, // only the side that is short
        {QSize(50, 40), QSize(50, 40)}, // large enough: unchanged
    };
    for (const Caso &caso : casos) {
        Cargador c(caso.inicial);
        c.Abrir(Rgba8(5, 4));
        ASSERT_EQ(c.caja.tamanosCaptura.size(), 1u);
        EXPECT_EQ(c.caja.tamanosCaptura[0], caso.enCaptura);
        EXPECT_EQ(c.caja.TamanoExterior(), QSize(5, 4));
    }
}

TEST(PngImagenTransparencia, SinPixelesDeLaCajaSeMezclaSobreNegro)
{
    Cargador c;
    // Makes the box fail to deliver its pixels. The load must still draw the picture, blended over
    // 0 instead of the box's colour.
    c.caja.capturaPosible = false;
    const QByteArray archivo = Rgba8(4, 3);
    c.Abrir(archivo);
    QSize t;
    const auto qt = LeerConQt(archivo, t);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(c.caja.Imagen().Pixel(i % 4, i / 4), Mezclado(qt[static_cast<size_t>(i)], 0));
}

TEST(PngImagenTransparencia, ElDesplazamientoTomaElFondoYDibujaEnElMismoSitio)
{
    // A box with a picture of its own: a left half and a right half of different colours.
    CajaFalsa caja(QSize(12, 6), 0x000000FF);
    // Red on the left and blue from column 6 on. The picture will cover columns 4 to 7, across the
    // border, so a background taken from a wrong column would move the border and show.
    BufferPixeles propio(12, 6, 0x000000FF);
    for (int y = 0; y < 6; ++y)
        for (int x = 6; x < 12; ++x)
            propio.FijarPixel(x, y, 0x00FF0000);
    caja.PintarMapa(propio, QRect(0, 0, 12, 6));
    caja.ConservarDibujo();

    // Fully transparent: the picture shows exactly the background under it.
    const ImagenPrueba imagen {4, 2, 8, 6, std::vector<uint16_t>(32, 0)};
    salvix::test::CarpetaTemporal carpeta;
    salvix::test::EscribirArchivo(carpeta.ruta("t.png"), CreadorPNG::Png(imagen, {}));
    LoadPNG png;
    png.PicBox(&caja);
    png.BackgroundPicture(&caja);
    // With the flag on, the picture is drawn at (4, 3) and the box keeps its own size of 12x6,
    // instead of taking the picture's size as in the other tests.
    png.SetToBkgrnd(true, 4, 3);
    png.SetAlpha(true);
    png.OpenPNG(carpeta.ruta("t.png"));
    ASSERT_FALSE(png.UltimoError().Hay());
    EXPECT_EQ(caja.TamanoExterior(), QSize(12, 6));
    ASSERT_EQ(caja.destinos.back(), QRect(4, 3, 4, 2));
    // The whole box is compared, so this also checks that nothing outside the 4x2 target was
    // touched.
    EXPECT_EQ(caja.Imagen(), propio);
}

TEST(PngImagenTransparencia, UnaImagenDeVariasFranjasTomaElFondoDeCadaUnaEnSuSitio)
{
    // A picture of three bands of rows whose middle band shows no background, drawn at an offset over a box whose
    // own picture differs at every pixel: a band's background taken from other rows, or a band converted after
    // the samples of its neighbour were overwritten, shows as wrong pixels.
    constexpr int ancho = 300;
    // The height follows the converter's own band size: two full bands plus 64 rows. If
    // PixelesFranja changes, the picture changes with it and the middle band still matches the
    // rows made opaque below.
    const int filasFranja = static_cast<int>(ConversorColorPNG::PixelesFranja / ancho);
    const int alto = 2 * filasFranja + 64;
    const QByteArray clave("\x00\x05\x00\x06\x00\x07", 6);
    struct Caso
    {
        const char *nombre;
        int tipo;
    } casos[] = {{"colour and alpha", 6}, {"grey and alpha, converted from the last pixel", 4},
        {"colour key, converted from the last pixel", 2}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ImagenPrueba imagen = CreadorPNG::Generar(ancho, alto, 8, caso.tipo, 3);
        const int canales = imagen.Canales();
        for (int y = 0; y < alto; ++y)
            for (int x = 0; x < ancho; ++x) {
                uint16_t *m = imagen.muestras.data() + (static_cast<size_t>(y) * ancho + x) * canales;
                // Rows of the second band. They get alpha 255, or no pixel equal to the key, so
                // this band needs no background while its neighbours do.
                const bool enMedio = y >= filasFranja && y < 2 * filasFranja;
                if (caso.tipo != 2) {
                    if (enMedio)
                        m[canales - 1] = 255;
                } else {
                    const bool conClave = !enMedio && (x + y) % 7 == 0;
                    // Pixels outside the key pattern get a red of at least 6, so none can match
                    // the key's red of 5 by chance. The key itself falls on diagonals, where x + y
                    // is a multiple of 7.
                    m[0] = conClave ? 5 : std::max<uint16_t>(m[0], 6);
                    m[1] = conClave ? 6 : m[1];
                    m[2] = conClave ? 7 : m[2];
                }
            }
        OpcionesPNG o;
        if (caso.tipo == 2)
            o.trns = clave;

        CajaFalsa caja(QSize(ancho + 20, alto + 20), FondoCaja);
        BufferPixeles propio(ancho + 20, alto + 20);
        // Gives each pixel of the box its own colour: the low bytes of x and y in red and green,
        // and their higher bits together in blue. The x part is at most 1, as the box is 320 wide,
        // so it fits under the y part shifted by 2. Pixel (300, 260) has red 44, green 4 and blue
        // 5.
        for (int y = 0; y < propio.Alto(); ++y)
            for (int x = 0; x < propio.Ancho(); ++x)
                propio.FijarPixel(x, y,
                    static_cast<uint32_t>(x & 0xFF) | static_cast<uint32_t>(y & 0xFF) << 8
                        | static_cast<uint32_t>((x >> 8) | (y >> 8) << 2) << 16);
        caja.PintarMapa(propio, QRect(0, 0, propio.Ancho(), propio.Alto()));
        caja.ConservarDibujo();

        salvix::test::CarpetaTemporal carpeta;
        salvix::test::EscribirArchivo(carpeta.ruta("f.png"), CreadorPNG::Png(imagen, o));
        LoadPNG png;
        png.PicBox(&caja);
        png.BackgroundPicture(&caja);
        // The offset fits in the 20 spare pixels of the box on each side, so no part of the
        // picture is clipped.
        png.SetToBkgrnd(true, 7, 11);
        png.SetAlpha(true);
        png.SetTrans(true);
        png.OpenPNG(carpeta.ruta("f.png"));
        ASSERT_FALSE(png.UltimoError().Hay()) << png.UltimoError().Descripcion.toStdString();
        // The opaque band asks for no background.
        EXPECT_EQ(caja.tamanosCaptura.size(), 2u);

        const auto esperado = CreadorPNG::Esperado(imagen, {}, o.trns);
        const BufferPixeles mostrada = caja.Imagen();
        for (int y = 0; y < alto; ++y)
            for (int x = 0; x < ancho; ++x)
                ASSERT_EQ(mostrada.Pixel(x + 7, y + 11),
                    Mezclado(esperado[static_cast<size_t>(y) * ancho + x], propio.Pixel(x + 7, y + 11)))
                    << "x " << x << " y " << y;
    }
}

TEST(PngImagenEtapas, Filtros)
{
    // Paeth ties resolve to left, then above.
    EXPECT_EQ(DesfiltradoPNG::Paeth(9, 9, 9), 9);
    // With left 10, above 20 and corner 10 the estimate is 10 + 20 - 10 = 20, so above is nearest.
    // In the next line a corner of 20 gives 10, which is left.
    EXPECT_EQ(DesfiltradoPNG::Paeth(10, 20, 10), 20);
    EXPECT_EQ(DesfiltradoPNG::Paeth(10, 20, 20), 10);
    // Each filter on the first scanline, whose row above is zeros: 2 bytes per pixel.
    struct Caso
    {
        // The first 2 bytes have no pixel to their left and stay as they are. Sub gives 30 + 10 =
        // 40 and 40 + 20 = 60, and Average adds half the left byte: 30 + 5 = 35 and 40 + 10 = 50.
        // Over zeros, Up changes nothing and Paeth predicts the left byte, so it equals Sub. The
        // unknown filter 7 leaves the row alone.
        int filtro;
        std::vector<uint8_t> restaurada;
    } casos[] = {
        {0, {10, 20, 30, 40}},
        {1, {10, 20, 40, 60}},
        {2, {10, 20, 30, 40}},
        {3, {10, 20, 35, 50}},
        {4, {10, 20, 40, 60}},
        {7, {10, 20, 30, 40}},
    };
    for (const Caso &caso : casos) {
        std::vector<uint8_t> fila = {10, 20, 30, 40};
        const std::vector<uint8_t> ceros(4, 0);
        DesfiltradoPNG::DeshacerFiltro(caso.filtro, fila.data(), ceros.data(), 4, 2);
        EXPECT_EQ(fila, caso.restaurada) << "filtro " << caso.filtro;
    }
}

// Passes are numbered from 0 here. For width 10 the first pass takes columns 0 and 8, so 2 pixels,
// and the second just column 4. A pass can have rows but no pixels, like the second one at width
// 1, or pixels but no rows, like the third one at height 3.
TEST(PngImagenEtapas, PasadasDeAdam7)
{
    struct Caso
    {
        int ancho, alto;
        std::vector<int64_t> pixelesFila, filas;
    } casos[] = {
        {1, 1, {1, 0, 1, 0, 1, 0, 1}, {1, 1, 0, 1, 0, 1, 0}},
        {1, 9, {1, 0, 1, 0, 1, 0, 1}, {2, 2, 1, 3, 2, 5, 4}},
        {10, 3, {2, 1, 3, 2, 5, 5, 10}, {1, 1, 0, 1, 1, 2, 1}},
    };
    for (const Caso &caso : casos)
        for (int p = 0; p < 7; ++p) {
            EXPECT_EQ(DesfiltradoPNG::PassPixels(p, caso.ancho), caso.pixelesFila[static_cast<size_t>(p)]) << p;
            EXPECT_EQ(DesfiltradoPNG::PassRows(p, caso.alto), caso.filas[static_cast<size_t>(p)]) << p;
        }
    // Only the first pass has data in a 1x1 picture.
    EXPECT_EQ(DesfiltradoPNG::TamanoDecodificado(8, 1, 1, true), 2);
}

// Rows are bitmap rows, padded to a multiple of 4 bytes, and the highest bits of a byte hold the
// leftmost pixel. Ten pixels take 4 bytes at 1 bit, 8 at 4 bits and 12 at 8 bits. Indices 7 and 9
// lie past the palette of 4 entries and must give black, and entries past the 2 alphas are opaque.
TEST(PngImagenEtapas, IndicesATransparencia)
{
    const std::vector<uint8_t> paleta = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<uint8_t> alfas = {0, 100};
    struct Caso
    {
        int bits;
        std::vector<uint8_t> filas;
        std::vector<int> indices;
    } casos[] = {
        {1, {0b10110000, 0b01000000, 0, 0}, {1, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {4, {0x12, 0x30, 0x01, 0x23, 0x09, 0, 0, 0}, {1, 2, 3, 0, 0, 1, 2, 3, 0, 9}},
        {8, {3, 2, 1, 0, 3, 2, 1, 0, 7, 1, 0, 0}, {3, 2, 1, 0, 3, 2, 1, 0, 7, 1}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::to_string(caso.bits) + " bits");
        const auto bgra = TransparenciaPNG::IndexedToBGRA(10, 1, caso.bits, caso.filas, paleta, alfas);
        ASSERT_TRUE(bgra);
        for (int k = 0; k < 10; ++k) {
            const int i = caso.indices[static_cast<size_t>(k)];
            const uint8_t *p = bgra->data() + 4 * k;
            if (i < 4) {
                EXPECT_EQ(p[0], paleta[static_cast<size_t>(3 * i + 2)]) << k;
                EXPECT_EQ(p[2], paleta[static_cast<size_t>(3 * i)]) << k;
            } else {
                EXPECT_EQ(p[0] | p[1] | p[2], 0) << k;
            }
            EXPECT_EQ(p[3], i < 2 ? alfas[static_cast<size_t>(i)] : 255) << k;
        }
    }
    // Two rows of 10 pixels at 8 bits need 2 * 12 = 24 bytes. One byte less must give no result
    // instead of a partial picture.
    EXPECT_FALSE(TransparenciaPNG::IndexedToBGRA(10, 2, 8, std::vector<uint8_t>(23), paleta, alfas));
}

TEST(PngImagenEtapas, MezclaVolteoYRelleno)
{
    struct Mezcla
    {
        uint8_t s, b, a, r;
    } mezclas[] = {{255, 0, 128, 128}, {255, 255, 1, 255}, {10, 200, 0, 200}, {10, 200, 255, 10}, {0, 255, 254, 1}};
    for (const Mezcla &m : mezclas)
        EXPECT_EQ(TransparenciaPNG::MezclarCanal(m.s, m.b, m.a), m.r) << int(m.s) << " " << int(m.b) << " " << int(m.a);

    // Rows of 3 bytes, and 2 bytes that make no whole row.
    const std::vector<uint8_t> filas = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The three whole rows come out in reverse order. The output keeps the input's length, with
    // the leftover 2 bytes as zeros rather than copies of 10 and 11.
    EXPECT_EQ(TransparenciaPNG::FlipRows(filas, 3), (std::vector<uint8_t> {7, 8, 9, 4, 5, 6, 1, 2, 3, 0, 0}));

    // Width 5 at 24 bits: 15 bytes of pixels and 1 of padding per row.
    std::vector<uint8_t> gris(32, 7);
    TransparenciaPNG::FillBackground(gris, 0x00404040, 16);
    EXPECT_EQ(gris, std::vector<uint8_t>(32, 0x40));
    std::vector<uint8_t> color(32, 7);
    TransparenciaPNG::FillBackground(color, 0x00030201, 16);
    // With different channels the pixels are written blue, green, red, so 0x00030201 gives 3, 2, 1
    // repeated. The sequence starts again at each row of 16 bytes, and the padding byte 15 keeps
    // its old value of 7.
    for (int i = 0; i < 32; ++i) {
        const int p = i % 16;
        EXPECT_EQ(color[static_cast<size_t>(i)], p == 15 ? 7 : 3 - p % 3) << i;
    }
}
