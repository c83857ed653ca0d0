#include "PaintedButton.h"

#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/ButtonPainter.h"
#include "client/controls/button/ColorMath.h"
#include "client/controls/button/PictureRenderer.h"

#include <gtest/gtest.h>

using namespace controles;
using namespace controles::pruebas;

namespace {

constexpr uint32_t Fondo = 0x1E140A; // red 10, green 20, blue 30

ButtonPicture Uno(uint32_t color, ButtonPicture::Kind tipo = ButtonPicture::Kind::Bitmap, bool alfa = false)
{
    ButtonPicture p;
    p.kind = tipo;
    p.width = p.height = 1;
    p.alpha32 = alfa;
    p.pixels = {color};
    return p;
}

struct Lienzo
{
    Lienzo()
    {
        modelo.ReadProperties(PropertyBag {});
        modelo.OnResize(4, 4);
    }
    uint32_t Dibujar(const ButtonPicture &p, int estado = 0, int32_t silueta = PictureRenderer::NoSilhouette)
    {
        BufferPixeles b(4, 4, Fondo);
        ButtonCanvas c(b);
        PictureRenderer(modelo, estado).Draw(c, p, 1, 1, silueta);
        return b.Pixel(1, 1);
    }
    SystemColours colores;
    RecordingHost host;
    ButtonModel modelo {host, colores};
};

} // namespace

TEST(ButtonPictures, LightenAndDarkenTables)
{
    Lienzo l;
    const auto &claro = l.modelo.LightenTable();
    const auto &oscuro = l.modelo.DarkenTable();
    EXPECT_EQ(claro[128], 147);
    EXPECT_EQ(claro[221], 253);
    EXPECT_EQ(claro[222], 255);
    EXPECT_EQ(claro[255], 255);
    EXPECT_EQ(oscuro[255], 217);
    EXPECT_EQ(oscuro[128], 108);
    EXPECT_EQ(oscuro[0], 0);
}

TEST(ButtonPictures, MaskedBlendDividesBy256)
{
    const uint32_t fuente = ColorMath::Rgb(200, 100, 50);
    struct Caso
    {
        bool activo;
        int opacidad;
        uint32_t esperado;
    };
    const std::vector<Caso> casos = {
        {true, 0, Fondo},
        {true, 52, ColorMath::Rgb(48, 36, 33)},
        {true, 128, ColorMath::Rgb(104, 59, 39)},
        {true, 191, ColorMath::Rgb(151, 79, 44)},
        {true, 255, fuente},
        // Disabled greyscale: opacity round(O x 0.75), grey 124 of (200, 100, 50).
        {false, 255, ColorMath::Rgb(95, 97, 100)},
        {false, 0, Fondo},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.opacidad);
        Lienzo l;
        l.modelo.SetPictureOpacity(c.opacidad);
        l.modelo.SetDisabledPictureMode(1);
        l.modelo.SetEnabled(c.activo);
        EXPECT_EQ(l.Dibujar(Uno(fuente)), c.esperado);
    }
    // Disabled, faded: (52 S + 203 D) \ 256.
    Lienzo apagado;
    apagado.modelo.SetEnabled(false);
    EXPECT_EQ(apagado.Dibujar(Uno(fuente)), ColorMath::Rgb(48, 36, 33));
    // Silhouette with full opacity is its colour; the mask colour stays background unless UseMaskColor is off.
    Lienzo l;
    EXPECT_EQ(l.Dibujar(Uno(fuente), 0, 0x00FF00), 0x00FF00u);
    EXPECT_EQ(l.Dibujar(Uno(0xE0E0E0)), Fondo);
    EXPECT_EQ(l.Dibujar(Uno(0xE0E0E0), 0, 0x00FF00), Fondo);
    l.modelo.SetUseMaskColor(false);
    EXPECT_EQ(l.Dibujar(Uno(0xE0E0E0)), 0xE0E0E0u);
    // Hot lightens with the read default effect, pressed darkens.
    EXPECT_EQ(l.Dibujar(Uno(ColorMath::Rgb(200, 100, 50)), 1), ColorMath::Rgb(229, 114, 57));
    EXPECT_EQ(l.Dibujar(Uno(ColorMath::Rgb(255, 128, 0)), 2), ColorMath::Rgb(217, 108, 0));
    EXPECT_EQ(PictureRenderer::Grey(5, 50, 0), 32);
    EXPECT_EQ(PictureRenderer::Grey(15, 0, 0), 4);
}

TEST(ButtonPictures, AlphaAndIcons)
{
    Lienzo l;
    const uint32_t color = ColorMath::Rgb(200, 100, 50);
    EXPECT_EQ(l.Dibujar(Uno(color, ButtonPicture::Kind::Bitmap, true)), Fondo); // alpha 0
    EXPECT_EQ(l.Dibujar(Uno(0xFF000000 | color, ButtonPicture::Kind::Bitmap, true)), color);
    EXPECT_EQ(l.Dibujar(Uno(0xFF000000 | color, ButtonPicture::Kind::Bitmap, true), 1), ColorMath::Rgb(229, 114, 57));
    // Alpha 128 at opacity 128 gives 64.
    l.modelo.SetPictureOpacity(128);
    EXPECT_EQ(l.Dibujar(Uno(0x80000000 | color, ButtonPicture::Kind::Bitmap, true)),
        ColorMath::Rgb((64 * 200 + 191 * 10) / 256, (64 * 100 + 191 * 20) / 256, (64 * 50 + 191 * 30) / 256));
    // A silhouette keeps the alpha shape.
    l.modelo.SetPictureOpacity(255);
    EXPECT_EQ(l.Dibujar(Uno(color, ButtonPicture::Kind::Bitmap, true), 0, 0x00FF00), Fondo);
    EXPECT_EQ(l.Dibujar(Uno(0xFF000000 | color, ButtonPicture::Kind::Bitmap, true), 0, 0x00FF00), 0x00FF00u);
    // An icon's transparent pixels are the mask colour 0xC0C0C0: hidden, or grey squares without UseMaskColor.
    EXPECT_EQ(l.Dibujar(Uno(0, ButtonPicture::Kind::Icon)), Fondo);
    l.modelo.SetUseMaskColor(false);
    EXPECT_EQ(l.Dibujar(Uno(0, ButtonPicture::Kind::Icon)), 0xC0C0C0u);
}

TEST(ButtonPictures, BytesToDibReplacesOnlyThePixelsGiven)
{
    Lienzo l;
    ButtonPicture p;
    p.kind = ButtonPicture::Kind::Bitmap;
    p.width = 2;
    p.height = 2;
    p.pixels.assign(4, 0xFF0000FF); // opaque red
    // A 32-bit header and one pixel word (blue, green, red, alpha = opaque green): the bottom-left pixel.
    std::vector<uint8_t> bytes(44, 0);
    bytes[0] = 40;
    bytes[14] = 32;
    bytes[20] = 16; // claims four words
    bytes[40] = 0x00;
    bytes[41] = 0xFF;
    bytes[42] = 0x00;
    bytes[43] = 0xFF;
    l.modelo.LetBytesToDIB(bytes);
    BufferPixeles b(4, 4, Fondo);
    ButtonCanvas c(b);
    PictureRenderer(l.modelo, 0).Draw(c, p, 0, 0, PictureRenderer::NoSilhouette);
    EXPECT_EQ(b.Pixel(0, 1), 0x00FF00u);
    EXPECT_EQ(b.Pixel(1, 1), 0x0000FFu);
    EXPECT_EQ(b.Pixel(0, 0), 0x0000FFu);
}

TEST(ButtonPictures, ShadowSilhouettesComeFirstAndThePictureOnTop)
{
    Lienzo l;
    l.modelo.OnResize(8, 8);
    ButtonPicture p;
    p.kind = ButtonPicture::Kind::Bitmap;
    p.width = p.height = 2;
    p.pixels.assign(4, ColorMath::Rgb(200, 0, 0));
    BufferPixeles b(8, 8, Fondo);
    ButtonCanvas c(b);
    PictureRenderer(l.modelo, 0).DrawShadow(c, p, 2, 2);
    const uint32_t medio = ColorMath::AverageColor(0x808080, l.colores.Colour(SystemColours::ButtonFace));
    EXPECT_EQ(b.Pixel(5, 5), ColorMath::ShiftColor(medio, 0.05f)); // only the far silhouette
    EXPECT_EQ(b.Pixel(4, 4), ColorMath::ShiftColor(medio, -0.1f)); // the near one over it
    EXPECT_EQ(b.Pixel(3, 3), ColorMath::Rgb(200, 0, 0)); // the picture over both
    EXPECT_EQ(b.Pixel(6, 6), Fondo);
}

namespace {

// 100 x 40, "Texto" (30 x 13 with the fixed metrics), a 16 x 16 picture.
struct Colocacion : DeBolsa
{
    Colocacion()
        : DeBolsa(Bolsa({{"ButtonStyle", 4}, {"Caption", QStringLiteral("Texto")},
                      {"PictureNormal", QVariant::fromValue(Cuadrado(16, 0x00FF00))}}),
            100, 40)
    {
    }
};

} // namespace

TEST(ButtonContent, CaptionAndPicturePlacement)
{
    struct Caso
    {
        int captionAlign;
        int pictureAlign;
        bool desplegable;
        GdiRect caption;
        GdiRect imagen;
    };
    // 100 x 40, "Texto" measures 30 x 13, the picture is 16 x 16.
    const std::vector<Caso> casos = {
        {1, 1, false, {43, 13, 73, 26}, {23, 12, 39, 28}},
        {0, 0, false, {20, 13, 52, 26}, {3, 12, 19, 28}},
        {0, 1, false, {20, 13, 52, 26}, {0, 12, 16, 28}},
        {2, 3, false, {46, 13, 80, 26}, {84, 12, 100, 28}},
        {2, 2, false, {46, 13, 80, 26}, {82, 12, 98, 28}},
        {1, 2, true, {23, 13, 53, 26}, {65, 12, 81, 28}},
        {1, 5, false, {35, 21, 65, 34}, {42, 4, 58, 20}},
        {1, 6, false, {35, 21, 65, 34}, {42, 3, 58, 19}},
        {1, 7, false, {35, 5, 65, 18}, {42, 20, 58, 36}},
        {1, 8, false, {35, 5, 65, 18}, {42, 20, 58, 36}},
        {1, 4, false, {27, 13, 57, 26}, {42, 12, 58, 28}},
        {1, 4, true, {19, 13, 49, 26}, {34, 12, 50, 28}},
        {2, 4, true, {50, 13, 80, 26}, {34, 12, 50, 28}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.captionAlign << " x " << c.pictureAlign << " dd " << c.desplegable);
        Colocacion p;
        p.modelo.SetCaptionAlign(c.captionAlign);
        p.modelo.SetPictureAlign(c.pictureAlign);
        p.modelo.SetDropDownSymbol(c.desplegable ? 6 : 0);
        p.Pintar();
        EXPECT_EQ(p.pintor.CaptionRect(), c.caption);
        EXPECT_EQ(p.pintor.PictureRect(), c.imagen);
        // The bottom row of the picture: the caption, drawn after it, may cover the rest.
        EXPECT_EQ(p.superficie.Pixel(c.imagen.left + 1, c.imagen.bottom - 1), 0x00FF00u);
    }
}

TEST(ButtonContent, PictureEdgeCases)
{
    // An empty caption centres the picture whatever PictureAlign says.
    Colocacion vacio;
    vacio.modelo.SetCaption(QString());
    vacio.modelo.SetPictureAlign(0);
    vacio.Pintar();
    EXPECT_EQ(vacio.pintor.PictureRect(), (GdiRect {42, 12, 58, 28}));

    // PictureAlign 9 keeps where the previous paint put it.
    Colocacion nueve;
    nueve.Pintar();
    nueve.modelo.SetPictureAlign(9);
    nueve.modelo.SetCaptionAlign(0);
    nueve.Pintar();
    EXPECT_EQ(nueve.pintor.PictureRect(), (GdiRect {23, 12, 39, 28}));

    // Only PictureHot (read from a bag): drawn at (0, 0) while hot, nothing when normal.
    DeBolsa soloHot(Bolsa({{"ButtonStyle", 4}, {"PictureHot", QVariant::fromValue(Cuadrado(4, 0x0000FF))}}), 30, 30);
    soloHot.Pintar();
    EXPECT_NE(soloHot.superficie.Pixel(1, 1), 0x0000FFu);
    soloHot.modelo.OnMouseMove(true);
    soloHot.Pintar();
    EXPECT_EQ(soloHot.superficie.Pixel(1, 1), 0x0000FFu);
    EXPECT_EQ(soloHot.superficie.Pixel(3, 3), 0x0000FFu);
}

TEST(ButtonContent, PressedStyle6MovesPictureByOneAndGlyphByTwo)
{
    const auto pintar = [](bool pulsado, int &xImagen, uint32_t &glifo, GdiRect &desplegable) {
        DeBolsa b(Bolsa({{"ButtonStyle", 6}, {"Caption", QString()}, {"DropDownSymbol", 6}, {"PictureEffectOnDown", 0},
                      {"PictureNormal", QVariant::fromValue(Cuadrado(8, 0x00FF00))}}),
            60, 30);
        if (pulsado)
            b.modelo.OnMouseDown(1, 0, 5, 5);
        b.Pintar();
        xImagen = -1;
        for (int x = 0; x < 60 && xImagen < 0; ++x)
            if (b.superficie.Pixel(x, 15) == 0x00FF00u)
                xImagen = x;
        desplegable = b.pintor.DropDownRect();
        // The down triangle's widest row is row 5 of its cell, from column 2.
        const int d = pulsado ? 2 : 0;
        glifo = b.superficie.Pixel(desplegable.left + 2 + d, desplegable.top + 5 + d);
    };
    int normal = 0, pulsado = 0;
    uint32_t glifoNormal = 0, glifoPulsado = 0;
    GdiRect r;
    pintar(false, normal, glifoNormal, r);
    EXPECT_EQ(r, (GdiRect {45, 8, 60, 23}));
    EXPECT_EQ(normal, (60 - 8) / 2 - 8);
    EXPECT_EQ(glifoNormal, 0x000000u);
    pintar(true, pulsado, glifoPulsado, r);
    EXPECT_EQ(pulsado, normal + 1);
    EXPECT_EQ(glifoPulsado, 0xFFFFFFu); // style 6 draws white while pressed
}

TEST(ButtonContent, SeparatorOnlyWhenTheCaptionLeavesRoom)
{
    const auto separador = [](const QString &caption) {
        // A picture on the left pushes the caption right by its width.
        DeBolsa b(Bolsa({{"ButtonStyle", 4}, {"Caption", caption}, {"DropDownSeparator", true}, {"CaptionAlign", 0},
                      {"PictureNormal", QVariant::fromValue(Cuadrado(16, 0x00FF00))}}),
            80, 30);
        b.Pintar();
        return b.superficie.Pixel(80 - 16, 3);
    };
    const uint32_t cara = SystemColours().Colour(SystemColours::ButtonFace);
    EXPECT_EQ(separador(QStringLiteral("Ab")), ColorMath::ShiftColor(cara, -0.1f));
    // One line of ten characters moved right by the picture: the caption ends at 82 > W - 8, no lines.
    EXPECT_EQ(separador(QStringLiteral("Abcdefghij")), cara);
}
