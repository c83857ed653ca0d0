// The button on a screen with more device pixels than logical ones: edges on whole device pixels, gradients and
// pictures at the device resolution, and every rectangle of the look in logical pixels as at scale 1.
#include "PaintedButton.h"

#include "client/controls/button/ButtonCanvas.h"
#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/ButtonPainter.h"
#include "client/controls/button/ColorMath.h"
#include "client/controls/button/PictureRenderer.h"

#include <gtest/gtest.h>

#include <set>

using namespace controles;
using namespace controles::pruebas;

namespace {

constexpr uint32_t Fondo = 0x1E140A; // red 10, green 20, blue 30

uint32_t Rojo(int v)
{
    return ColorMath::Rgb(v, 0, 0);
}

// Whether `dos` is `uno` with every pixel doubled each way.
bool EsElDoble(const BufferPixeles &uno, const BufferPixeles &dos)
{
    if (dos.Ancho() != 2 * uno.Ancho() || dos.Alto() != 2 * uno.Alto())
        return false;
    for (int y = 0; y < dos.Alto(); ++y)
        for (int x = 0; x < dos.Ancho(); ++x)
            if (dos.Pixel(x, y) != uno.Pixel(x / 2, y / 2))
                return false;
    return true;
}

ButtonPicture Imagen(int ancho, int alto, std::vector<uint32_t> pixeles, bool alfa)
{
    ButtonPicture p;
    p.kind = ButtonPicture::Kind::Bitmap;
    p.width = ancho;
    p.height = alto;
    p.alpha32 = alfa;
    p.pixels = std::move(pixeles);
    return p;
}

// A default button's picture drawn at (1, 1) over Fondo, on a 4 x 4 canvas at the given scale.
struct Lienzo
{
    explicit Lienzo(double escala)
        : superficie(ButtonCanvas::DeviceLength(4, escala), ButtonCanvas::DeviceLength(4, escala), Fondo)
        , lienzo(superficie, 4, 4, escala)
    {
        modelo.ReadProperties(PropertyBag {});
        modelo.OnResize(4, 4);
    }
    const BufferPixeles &Dibujar(const ButtonPicture &p, int x = 1, int y = 1)
    {
        PictureRenderer(modelo, 0).Draw(lienzo, p, x, y, PictureRenderer::NoSilhouette);
        return superficie;
    }
    SystemColours colores;
    RecordingHost host;
    ButtonModel modelo {host, colores};
    BufferPixeles superficie;
    ButtonCanvas lienzo;
};

} // namespace

TEST(ButtonDevicePixels, EdgesCoverWholeDevicePixelsAndGradientsStepPerDevicePixel)
{
    // Fills, frames, lines and corner pixels at scale 2 are their scale-1 pixels doubled: no edge is softened.
    const auto trazos = [](ButtonCanvas &c) {
        c.FillRect(-2, -2, 20, 20, 0x101010);
        c.FillRect(3, 2, 9, 7, 0x202020);
        c.FrameRect(1, 1, 12, 10, 0x303030);
        c.DrawLine(2, 8, 11, 8, 0x404040);
        c.DrawLine(0, 0, 5, 5, 0x505050);
        c.DrawCornerPixels(0x606060);
        c.SetPixel(13, 0, 0x707070);
        c.SetPixel(14, 0, 0x808080);
        c.SetPixel(-1, 3, 0x808080);
    };
    BufferPixeles uno(14, 11);
    ButtonCanvas c1(uno);
    trazos(c1);
    BufferPixeles dos(ButtonCanvas::DeviceLength(14, 2), ButtonCanvas::DeviceLength(11, 2));
    ButtonCanvas c2(dos, 14, 11, 2);
    trazos(c2);
    EXPECT_EQ(c2.Width(), 14);
    EXPECT_EQ(c2.Height(), 11);
    EXPECT_TRUE(EsElDoble(uno, dos));
    EXPECT_EQ(c2.GetPixel(13, 0), 0x707070u);
    EXPECT_EQ(c2.GetPixel(14, 0), 0u);

    // A gradient has one entry per device pixel: 3 x 2 logical pixels are 6 x 4 device ones.
    struct Caso
    {
        int direccion;
        std::vector<int> fila0; // red along device row 0
        std::vector<int> columna0; // red down device column 0
    };
    const std::vector<Caso> casos = {
        {0, {0, 12, 24, 36, 48, 60}, {0, 0, 0, 0}},
        {1, {0, 0, 0, 0, 0, 0}, {0, 20, 40, 60}},
        {2, {0, 7, 15, 22, 30, 37}, {0, 7, 15, 22}},
        {3, {22, 30, 37, 45, 52, 60}, {22, 15, 7, 0}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.direccion);
        BufferPixeles b(6, 4, 0x777777);
        ButtonCanvas(b, 3, 2, 2).DrawGradient(0, 0, 3, 2, Rojo(0), Rojo(60), c.direccion);
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(b.Pixel(x, 0), Rojo(c.fila0[static_cast<size_t>(x)])) << x;
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(b.Pixel(0, y), Rojo(c.columna0[static_cast<size_t>(y)])) << y;
    }
    // Past the bottom edge: clipped in device pixels, the palette of the whole block kept.
    BufferPixeles k(4, 4, 0x111111);
    ButtonCanvas(k, 2, 2, 2).DrawGradient(0, 1, 2, 10, Rojo(0), Rojo(95), 1);
    EXPECT_EQ(k.Pixel(0, 1), 0x111111u);
    EXPECT_EQ(k.Pixel(3, 2), Rojo(0));
    EXPECT_EQ(k.Pixel(3, 3), Rojo(5));

    // At a ratio that is no whole number the logical pixels still tile the device ones, one or two pixels wide.
    BufferPixeles f(ButtonCanvas::DeviceLength(4, 1.5), 1, 0x777777);
    ButtonCanvas c15(f, 4, 1, 1.5);
    for (int x = 0; x < 4; ++x)
        c15.SetPixel(x, 0, Rojo(x + 1));
    EXPECT_EQ(f.Ancho(), 6);
    for (int x = 0; x < f.Ancho(); ++x)
        EXPECT_NE(f.Pixel(x, 0), 0x777777u) << x;
}

// Every look, in every state, with a caption and a picture: the same rectangles, region and text boxes at scale 2
// as at scale 1, on a surface of twice the pixels each way.
TEST(ButtonDevicePixels, EveryLookKeepsItsLogicalGeometry)
{
    // 0 normal, 1 hot, 2 pressed, 3 disabled, 4 checked toggle.
    const auto preparar = [](DeBolsa &b, int estado) {
        if (estado == 3)
            b.modelo.SetEnabled(false);
        if (estado == 4) {
            b.modelo.SetMode(1);
            b.modelo.SetValue(true);
        }
        b.Estado(estado == 1 || estado == 2 ? estado : 0);
    };
    for (int estilo = 0; estilo <= 13; ++estilo) {
        for (int estado = 0; estado <= 4; ++estado) {
            SCOPED_TRACE(testing::Message() << "style " << estilo << " state " << estado);
            const PropertyBag bolsa = Bolsa({{"ButtonStyle", estilo}, {"Caption", QStringLiteral("Aceptar")},
                {"PictureNormal", QVariant::fromValue(Cuadrado(16, 0x00FF00))}, {"DropDownSymbol", 6}});
            DeBolsa uno(bolsa, 90, 30);
            DeBolsa dos(bolsa, 90, 30, 2);
            preparar(uno, estado);
            preparar(dos, estado);
            uno.Pintar();
            dos.Pintar();
            EXPECT_EQ(dos.superficie.Ancho(), 180);
            EXPECT_EQ(dos.superficie.Alto(), 60);
            EXPECT_EQ(dos.pintor.CaptionRect(), uno.pintor.CaptionRect());
            EXPECT_EQ(dos.pintor.PictureRect(), uno.pintor.PictureRect());
            EXPECT_EQ(dos.pintor.DropDownRect(), uno.pintor.DropDownRect());
            EXPECT_EQ(dos.pintor.Region(), uno.pintor.Region());
            ASSERT_EQ(dos.texto.dibujos.size(), uno.texto.dibujos.size());
            for (size_t i = 0; i < uno.texto.dibujos.size(); ++i) {
                EXPECT_EQ(dos.texto.dibujos[i].rect, uno.texto.dibujos[i].rect);
                EXPECT_EQ(dos.texto.dibujos[i].color, uno.texto.dibujos[i].color);
            }
            // The looks built of fills, frames and lines only come out as their scale-1 pixels doubled.
            if (estilo <= 1 || estilo == 4 || estilo == 11 || estilo == 12) {
                EXPECT_TRUE(EsElDoble(uno.superficie, dos.superficie));
            }
        }
    }
}

// The toolbar's hot look at scale 2: the frame, the corner marks and the bottom lines two device pixels wide and
// exact, the top gradient stepping per device row.
TEST(ButtonDevicePixels, ToolbarHotLookHasSharpEdgesAndAFinerGradient)
{
    const PropertyBag bolsa
        = Bolsa({{"ButtonStyle", 6}, {"ColorScheme", 3}, {"BackColor", -2147483633}, {"Caption", QString()}});
    DeBolsa uno(bolsa, 43, 41);
    DeBolsa dos(bolsa, 43, 41, 2);
    uno.Estado(1);
    dos.Estado(1);
    uno.Pintar();
    dos.Pintar();
    for (int x : {0, 1, 84, 85})
        EXPECT_EQ(dos.P(x, 20), 0xC3CECEu) << x;
    for (int y : {0, 1})
        EXPECT_EQ(dos.P(20, y), 0xC3CECEu) << y;
    EXPECT_EQ(dos.P(2, 20), dos.P(20, 20));
    EXPECT_NE(dos.P(2, 20), 0xC3CECEu);
    for (int d : {2, 3})
        EXPECT_EQ(dos.P(d, d), 0xBCC7C7u);
    // Logical rows H - 4 to H - 2 are device rows 74 to 79.
    const std::vector<std::pair<int, uint32_t>> lineas
        = {{74, 0xE5EDEE}, {75, 0xE5EDEE}, {76, 0xD6E1E4}, {77, 0xD6E1E4}, {78, 0xC6D2D7}, {79, 0xC6D2D7}};
    for (const auto &[y, color] : lineas)
        EXPECT_EQ(dos.P(20, y), color) << y;
    // The top half's gradient, 0xFDFEFE to 0xEEF4F4 inside the frame: never lighter going down, and stepping on
    // device rows, not in pairs of them as an enlarged scale-1 picture would.
    std::set<uint32_t> pasosUno;
    std::set<uint32_t> pasosDos;
    for (int y = 1; y < 20; ++y)
        pasosUno.insert(uno.P(10, y));
    int pasosEnMedio = 0;
    for (int y = 2; y < 40; ++y) {
        pasosDos.insert(dos.P(20, y));
        EXPECT_LE(ColorMath::Red(dos.P(20, y + 1)), ColorMath::Red(dos.P(20, y))) << y;
        if (y % 2 == 0 && dos.P(20, y) != dos.P(20, y + 1))
            ++pasosEnMedio;
    }
    EXPECT_GE(pasosDos.size(), pasosUno.size());
    EXPECT_GE(pasosEnMedio, 4);
    EXPECT_FALSE(EsElDoble(uno.superficie, dos.superficie));
}

TEST(ButtonDevicePixels, PicturesDrawFromTheirDetailOrResampledFromTheirOwnPixels)
{
    // A 2 x 1 alpha bitmap with a 4 x 2 detail: scale 1 draws its own pixels, scale 2 the detail exactly.
    ButtonPicture conDetalle = Imagen(2, 1, {0xFF0000C8, 0xFF00C800}, true);
    conDetalle.detailScale = 2;
    conDetalle.detailPixels
        = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006, 0xFF000007, 0xFF000008};
    Lienzo a1(1);
    a1.Dibujar(conDetalle);
    EXPECT_EQ(a1.superficie.Pixel(1, 1), 0x0000C8u);
    EXPECT_EQ(a1.superficie.Pixel(2, 1), 0x00C800u);
    Lienzo a2(2);
    a2.Dibujar(conDetalle);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a2.superficie.Pixel(2 + i % 4, 2 + i / 4), static_cast<uint32_t>(i + 1)) << i;
    EXPECT_EQ(a2.superficie.Pixel(6, 2), Fondo);
    // A detail that does not match the picture's size is not used: the picture's own pixels, enlarged.
    ButtonPicture malo = conDetalle;
    malo.detailPixels.pop_back();
    Lienzo a3(2);
    a3.Dibujar(malo);
    EXPECT_EQ(a3.superficie.Pixel(2, 2), 0x0000C8u);

    // A masked bitmap keeps the nearest pixel: the mask colour stays transparent, the rest doubled, no fringe.
    Lienzo m(2);
    const auto mascara = static_cast<uint32_t>(m.modelo.MaskColor());
    m.Dibujar(Imagen(3, 1, {ColorMath::Rgb(200, 0, 0), mascara, ColorMath::Rgb(200, 0, 0)}, false));
    for (int y = 2; y < 4; ++y) {
        for (int x : {2, 3, 6, 7})
            EXPECT_EQ(m.superficie.Pixel(x, y), ColorMath::Rgb(200, 0, 0)) << x;
        for (int x : {4, 5})
            EXPECT_EQ(m.superficie.Pixel(x, y), Fondo) << x;
    }

    // An alpha bitmap without detail is enlarged smoothly, its transparent pixels lending no colour to the edge:
    // opaque red beside transparent green.
    Lienzo s(2);
    s.Dibujar(Imagen(2, 1, {0xFF0000FF, 0x0000FF00}, true));
    EXPECT_EQ(s.superficie.Pixel(2, 2), 0x0000FFu);
    EXPECT_EQ(s.superficie.Pixel(5, 2), Fondo);
    for (int x : {3, 4}) {
        const uint32_t p = s.superficie.Pixel(x, 2);
        EXPECT_GT(ColorMath::Red(p), ColorMath::Red(Fondo)) << x;
        EXPECT_LT(ColorMath::Red(p), 255) << x;
        EXPECT_LE(ColorMath::Green(p), ColorMath::Green(Fondo)) << x;
    }
    EXPECT_GT(ColorMath::Red(s.superficie.Pixel(3, 2)), ColorMath::Red(s.superficie.Pixel(4, 2)));

    // BytesToDIB pixels stand in for the picture's own at scale 2 too, and its detail is then not drawn.
    Lienzo d(2);
    std::vector<uint8_t> bytes(44, 0);
    bytes[0] = 40;
    bytes[14] = 32;
    bytes[20] = 4;
    bytes[41] = 0xFF; // the first pixel word: opaque green
    bytes[43] = 0xFF;
    d.modelo.LetBytesToDIB(bytes);
    d.Dibujar(conDetalle);
    EXPECT_EQ(d.superficie.Pixel(2, 2), 0x00FF00u);
    EXPECT_EQ(d.superficie.Pixel(5, 3), 0x00C800u);

    // The shadow's silhouettes move by logical pixels: (+2, +2) is four device pixels.
    Lienzo sombra(2);
    ButtonPicture punto = Imagen(1, 1, {ColorMath::Rgb(200, 0, 0)}, false);
    PictureRenderer(sombra.modelo, 0).DrawShadow(sombra.lienzo, punto, 0, 0);
    const uint32_t medio = ColorMath::AverageColor(0x808080, sombra.colores.Colour(SystemColours::ButtonFace));
    EXPECT_EQ(sombra.superficie.Pixel(0, 0), ColorMath::Rgb(200, 0, 0));
    EXPECT_EQ(sombra.superficie.Pixel(3, 3), ColorMath::ShiftColor(medio, -0.1f));
    EXPECT_EQ(sombra.superficie.Pixel(5, 5), ColorMath::ShiftColor(medio, 0.05f));
    EXPECT_EQ(sombra.superficie.Pixel(6, 6), Fondo);
}
