/*
 * Checks the painted look of the button pixel by pixel, from the colour arithmetic up to whole
 * styles. Colour and canvas tests call ColorMath, SystemColours and ButtonCanvas directly on small
 * buffers. Style tests build a Pintado, change its model through setters, Estado or mouse calls,
 * run Pintar and read single pixels back with P. A state change shows in the pixels after the next
 * paint. Painting can write to the model too: without a theme engine a themed button comes out of
 * it as style 2. Hex colours hold blue in the high byte and red in the low one.
 */
#include "PaintedButton.h"

#include "client/controls/button/ButtonCanvas.h"
#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/ButtonPainter.h"
#include "client/controls/button/ColorMath.h"

#include <gtest/gtest.h>

using namespace controles;
using namespace controles::pruebas;

TEST(ButtonColours, ShiftColorAddsRoundedAmountsInDouble)
{
    // Each amount is the fraction times 255, rounded: 0.01f gives 2.55 and so 3, 0.34f gives 86.7
    // and so 87. The float nearest to 0.1 lies slightly above it, so once widened to double the
    // product is just over 25.5 and rounds to 26; 0.3f lands just over 76.5 and gives 77 in the
    // same way.
    const std::vector<std::pair<float, int>> pasos
        = {{0.01f, 3}, {0.02f, 5}, {0.03f, 8}, {0.04f, 10}, {0.05f, 13}, {0.06f, 15}, {0.07f, 18}, {0.08f, 20},
            {0.09f, 23}, {0.1f, 26}, {0.12f, 31}, {0.14f, 36}, {0.15f, 38}, {0.16f, 41}, {0.2f, 51}, {0.22f, 56},
            {0.23f, 59}, {0.25f, 64}, {0.28f, 71}, {0.3f, 77}, {0.33f, 84}, {0.34f, 87}, {0.36f, 92}, {0.4f, 102}};
    for (const auto &[f, cantidad] : pasos) {
        SCOPED_TRACE(f);
        // Odd and even channels alike: in single precision 0.1 and 0.3 would be exact ties.
        const uint32_t c = ColorMath::Rgb(120, 121, 122);
        // No channel clamps in this table: at 0.4f the highest reaches 122 + 102 = 224 and the
        // lowest falls to 120 - 102 = 18.
        EXPECT_EQ(ColorMath::ShiftColor(c, f), ColorMath::Rgb(120 + cantidad, 121 + cantidad, 122 + cantidad));
        EXPECT_EQ(ColorMath::ShiftColor(c, -f), ColorMath::Rgb(120 - cantidad, 121 - cantidad, 122 - cantidad));
    }
    // Channels clamp one by one. 250 + 26 stops at 255 while 0 + 26 is kept; on the way down 10 -
    // 26 stops at 0 and 255 - 26 gives 229.
    EXPECT_EQ(ColorMath::ShiftColor(ColorMath::Rgb(250, 0, 255), 0.1f), ColorMath::Rgb(255, 26, 255));
    EXPECT_EQ(ColorMath::ShiftColor(ColorMath::Rgb(10, 255, 0), -0.1f), ColorMath::Rgb(0, 229, 0));
    // 0.05f is 13 steps, so 0xC9 falls to 0xBC and 0xD4 to 0xC7; 0.2f is 51 steps and takes 0xAB
    // to 0x78. Both results turn up again as corner pixels in the style 6 test, hot and pressed.
    EXPECT_EQ(ColorMath::ShiftColor(0xC9D4D4, -0.05f), 0xBCC7C7u);
    EXPECT_EQ(ColorMath::ShiftColor(0xABB4B5, -0.2f), 0x788182u);
}

TEST(ButtonColours, AverageTiesGoToEvenAndTranslateColor)
{
    // The sums halve to 1.5, 2.5 and 127.5, and ties go to the even neighbour: 2, 2 and 128.
    // Rounding halves up would give 3 for green, so that channel tells the two rules apart.
    EXPECT_EQ(ColorMath::AverageColor(ColorMath::Rgb(1, 2, 0), ColorMath::Rgb(2, 3, 255)), ColorMath::Rgb(2, 2, 128));
    EXPECT_EQ(ColorMath::AverageColor(0x808080, 0xFFFFFF), 0xC0C0C0u);
    EXPECT_EQ(ColorMath::RoundHalfEven(4.5), 4);
    EXPECT_EQ(ColorMath::RoundHalfEven(-2.5), -2);
    EXPECT_EQ(ColorMath::RoundHalfEven(20.5), 20);
    EXPECT_EQ(ColorMath::RoundHalfEven(21.5), 22);

    SystemColours c;
    c.SetColour(30, 0x0A0B0C);
    // The high byte picks the treatment. With 0x00 or 0x02 the low 24 bits are the colour, with
    // 0x80 the rest is a system colour index, and the rows with 0x01, 0x40 or 0xFF give -1. Index
    // 30 still resolves, 31 does not.
    const std::vector<std::pair<int32_t, int32_t>> casos = {
        {0x123456, 0x123456},
        {0, 0},
        {static_cast<int32_t>(0x8000000F), static_cast<int32_t>(c.Colour(15))},
        {static_cast<int32_t>(0x80000012), static_cast<int32_t>(c.Colour(18))},
        {static_cast<int32_t>(0x8000001E), 0x0A0B0C},
        {static_cast<int32_t>(0x8000001F), -1},
        {0x02123456, 0x123456},
        {0x01000005, -1},
        {0x40000000, -1},
        {-1, -1},
    };
    for (const auto &[ole, rgb] : casos)
        EXPECT_EQ(c.TranslateColor(ole), rgb) << std::hex << ole;
    // Rgb keeps 24 bits of the failed translation, so -1 turns into white; a caller that must
    // notice a bad colour needs TranslateColor.
    EXPECT_EQ(c.Rgb(0x40000000), 0xFFFFFFu);
}

TEST(ButtonCanvas, GradientsTruncateAndClip)
{
    const auto r = [](int v) { return ColorMath::Rgb(v, 0, 0); };
    struct Caso
    {
        // 0 runs along x, 1 down the rows, 2 from top left to bottom right and 3 from bottom left
        // to top right.
        int direccion;
        std::vector<int> esperado; // red of the 3 x 2 block, row by row
    };
    // A pixel is the start plus the difference times its step over the last step. Across 3 columns
    // the last step is 2, giving 0, 15, 30. On the diagonals it is 3 + 2 - 2 = 3, so neighbours
    // differ by 10.
    const std::vector<Caso> casos = {
        {0, {0, 15, 30, 0, 15, 30}},
        {1, {0, 0, 0, 30, 30, 30}},
        {2, {0, 10, 20, 10, 20, 30}},
        {3, {10, 20, 30, 0, 10, 20}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.direccion);
        BufferPixeles b(3, 2, 0x777777);
        ButtonCanvas(b).DrawGradient(0, 0, 3, 2, r(0), r(30), c.direccion);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(b.Pixel(i % 3, i / 3), r(c.esperado[static_cast<size_t>(i)])) << i;
    }
    // A negative difference truncates toward zero: 10 to 0 over four columns.
    BufferPixeles n(4, 1);
    // The offsets are -10 / 3 and -20 / 3: -3.33 becomes -3 and -6.67 becomes -6, which leaves 7
    // and 4. Flooring would give 6 and 3.
    ButtonCanvas(n).DrawGradient(0, 0, 4, 1, r(10), r(0), 0);
    EXPECT_EQ(n.Pixel(0, 0), r(10));
    EXPECT_EQ(n.Pixel(1, 0), r(7));
    EXPECT_EQ(n.Pixel(2, 0), r(4));
    EXPECT_EQ(n.Pixel(3, 0), r(0));
    // One pixel wide: one colour, halves of each end.
    BufferPixeles u(1, 3);
    // 255 / 2 truncates to 127 for each end before the two are added, so white with white gives
    // 254.
    ButtonCanvas(u).DrawGradient(0, 0, 1, 3, 0xFFFFFF, 0xFFFFFF, 0);
    EXPECT_EQ(u.Pixel(0, 2), 0xFEFEFEu);
    // Past the bottom edge and left of the surface: clipped, the rest untouched.
    BufferPixeles k(4, 4, 0x111111);
    // The step comes from the full height of 10, not from the two rows that fit: 90 over 9 steps
    // is 10 per row, so row 3 has 10. The block covers columns -1 to 1, which leaves column 2
    // alone.
    ButtonCanvas(k).DrawGradient(-1, 2, 3, 10, r(0), r(90), 1);
    EXPECT_EQ(k.Pixel(0, 2), r(0));
    EXPECT_EQ(k.Pixel(1, 3), r(10));
    EXPECT_EQ(k.Pixel(2, 3), 0x111111u);
    EXPECT_EQ(k.Pixel(0, 1), 0x111111u);
    // Nothing for an empty block.
    ButtonCanvas(k).DrawGradient(0, 0, 0, 3, r(0), r(90), 1);
    EXPECT_EQ(k.Pixel(0, 0), 0x111111u);
}

TEST(ButtonCanvas, LinesSkipTheirEndAndFramesExcludeRightAndBottom)
{
    BufferPixeles b(6, 5);
    ButtonCanvas c(b);
    c.DrawLine(1, 1, 4, 1, 0xA);
    EXPECT_EQ(b.Pixel(3, 1), 0xAu);
    EXPECT_EQ(b.Pixel(4, 1), 0u);
    c.FrameRect(0, 2, 6, 5, 0xB);
    EXPECT_EQ(b.Pixel(5, 4), 0xBu);
    EXPECT_EQ(b.Pixel(2, 3), 0u);
    // FillRect takes two corners, unlike DrawGradient, whose third and fourth numbers are a width
    // and a height. Columns -3 to 1 are asked for, and 0 and 1 remain after clipping.
    c.FillRect(-3, -3, 2, 1, 0xC);
    EXPECT_EQ(b.Pixel(1, 0), 0xCu);
    EXPECT_EQ(b.Pixel(2, 0), 0u);
}

namespace {

// A button painted the way the main window's toolbar has it, or with a few properties changed.
struct Pintado : DeBolsa
{
    // BackColor -2147483633 is 0x8000000F, system colour 15, which the tests look up as
    // ButtonFace, so background expectations follow the palette. The empty caption keeps text out
    // of the probed pixels.
    explicit Pintado(int estilo = 6, int ancho = 43, int alto = 41)
        : DeBolsa(
            Bolsa({{"ButtonStyle", estilo}, {"ColorScheme", 3}, {"BackColor", -2147483633}, {"Caption", QString()}}),
            ancho, alto)
    {
    }
};

// W and H have to equal the default size in Pintado, since probes such as W - 1 and H - 2 count
// from the right and bottom edges.
constexpr int W = 43;
constexpr int H = 41;

} // namespace

TEST(ButtonStyle6, ToolbarLookInEveryState)
{
    Pintado normal;
    const uint32_t cara = normal.colores.Colour(SystemColours::ButtonFace);
    normal.Pintar();
    for (const auto &[x, y] : {std::pair {0, 10}, {1, 1}, {W - 1, H - 1}, {20, 20}})
        EXPECT_EQ(normal.P(x, y), cara);
    EXPECT_EQ(normal.modelo.ForeColor(), 0);
    // Each corner loses the pixel at its tip and the ones beside it along both edges: (1, 0) is
    // out, (2, 0) and (1, 1) are in. (W - 1, H - 2) checks the opposite corner along the other
    // axis.
    const ButtonRegion &r = normal.pintor.Region();
    EXPECT_EQ(r.Form(), ButtonRegion::Shape::Round4);
    EXPECT_FALSE(r.Contains(0, 0));
    EXPECT_FALSE(r.Contains(1, 0));
    EXPECT_FALSE(r.Contains(W - 1, H - 2));
    EXPECT_TRUE(r.Contains(1, 1));
    EXPECT_TRUE(r.Contains(2, 0));

    Pintado hot;
    hot.Estado(1);
    hot.Pintar();
    EXPECT_EQ(hot.P(0, 10), 0xC3CECEu);
    EXPECT_EQ(hot.P(W - 1, 10), 0xC3CECEu);
    EXPECT_EQ(hot.P(10, 0), 0xC3CECEu);
    EXPECT_EQ(hot.P(1, 1), 0xBCC7C7u);
    EXPECT_EQ(hot.P(W - 2, H - 2), 0xBCC7C7u);
    EXPECT_EQ(hot.P(10, 1), 0xFDFEFEu); // the first step truncates to nothing
    EXPECT_EQ(hot.P(10, 2), 0xFCFDFDu);
    EXPECT_EQ(hot.P(10, 19), 0xEEF4F4u);
    EXPECT_EQ(hot.P(10, 20), 0xEEF4F4u);
    // Column W - 2 is 0xE0E7EA at row 10, but at row H - 3 it has the bottom line's 0xD6E1E4:
    // where right and bottom shading meet, the bottom line wins.
    EXPECT_EQ(hot.P(W - 2, 10), 0xE0E7EAu);
    EXPECT_EQ(hot.P(W - 3, 10), 0xEAF0F0u);
    EXPECT_EQ(hot.P(10, H - 4), 0xE5EDEEu);
    EXPECT_EQ(hot.P(10, H - 3), 0xD6E1E4u);
    EXPECT_EQ(hot.P(10, H - 2), 0xC6D2D7u);
    EXPECT_EQ(hot.P(W - 2, H - 3), 0xD6E1E4u);

    Pintado pulsado;
    pulsado.Estado(2);
    pulsado.Pintar();
    EXPECT_EQ(pulsado.P(10, 10), 0xDDE4E5u);
    EXPECT_EQ(pulsado.P(10, 1), 0xCCD5D7u);
    EXPECT_EQ(pulsado.P(W - 2, 2), 0xDDE4E5u); // the line's end point is not drawn
    EXPECT_EQ(pulsado.P(10, 2), 0xD5DCDEu);
    EXPECT_EQ(pulsado.P(10, H - 3), 0xE3EAEBu);
    EXPECT_EQ(pulsado.P(10, H - 2), 0xEAEFF0u);
    EXPECT_EQ(pulsado.P(0, 10), 0x929D9Du);
    EXPECT_EQ(pulsado.P(1, 1), 0x788182u);
    // ForeColor changes in the model, not just on the surface, so code that reads the property
    // while the button is held down gets white.
    EXPECT_EQ(pulsado.modelo.ForeColor(), 0xFFFFFF);
    // A normal paint gives ForeColor back.
    pulsado.modelo.OnMouseUp(1, 0, 5, 5);
    pulsado.Pintar();
    EXPECT_EQ(pulsado.modelo.ForeColor(), 0);

    Pintado marcado;
    // SetMode has to come before SetValue, because a push button does not keep Value.
    marcado.modelo.SetMode(1);
    marcado.modelo.SetValue(true);
    marcado.Pintar();
    // Checked comes from Value while ButtonState stays 0, so the look depends on both.
    EXPECT_EQ(marcado.modelo.ButtonState(), 0);
    EXPECT_EQ(marcado.P(10, 10), 0xFEFEFEu);
    EXPECT_EQ(marcado.P(0, 10), 0xAF987Au);
    EXPECT_EQ(marcado.P(1, 1), 0x8E806Du);
    EXPECT_EQ(marcado.P(W - 2, 10), 0xFEFEFEu);

    marcado.Estado(1);
    marcado.Pintar();
    // Under the pointer the checked look gains shaded right and bottom lines: this column was
    // 0xFEFEFE a moment ago, while the frame keeps its 0xAF987A.
    EXPECT_EQ(marcado.P(W - 2, 10), 0xEDF0F2u);
    EXPECT_EQ(marcado.P(10, H - 2), 0xD8DEE4u);
    EXPECT_EQ(marcado.P(10, H - 3), 0xE8ECEFu);
    EXPECT_EQ(marcado.P(10, H - 4), 0xF8F9FAu);
    EXPECT_EQ(marcado.P(0, 10), 0xAF987Au);
    // Held down, the checked button draws pressed.
    marcado.modelo.OnMouseDown(1, 0, 5, 5);
    marcado.Pintar();
    EXPECT_EQ(marcado.P(10, 10), 0xDDE4E5u);
}

TEST(ButtonStyles, OneDistinctiveProbePerStyle)
{
    struct Caso
    {
        const char *nombre;
        int estilo;
        std::function<void(Pintado &)> preparar;
        int x, y;
        // Takes the button because the expected colour may come from its palette, which exists
        // only once the row runs.
        std::function<uint32_t(const Pintado &)> esperado;
    };
    const auto fijo = [](uint32_t c) { return [c](const Pintado &) { return c; }; };
    // Colours as offsets from the face: back(-0.2f) is 51 darker per channel, back(-0.4f) is 102
    // darker, and back(0.0f) says the pixel still shows the background.
    const auto back = [](float f) {
        return [f](const Pintado &p) { return ColorMath::ShiftColor(p.colores.Colour(SystemColours::ButtonFace), f); };
    };
    // Styles 6 and 13 have no row here; they have tests of their own. Where the edges differ, as
    // in style 12 pressed, each side gets its own row.
    const std::vector<Caso> casos = {
        {"2 hot scheme 1: dark green frame", 2,
            [](Pintado &p) {
                // Pintado reads scheme 3 from its bag, so a row for another scheme has to set it
                // before the paint.
                p.modelo.SetColorScheme(1);
                p.Estado(1);
            },
            0, 10, fijo(0x066237)},
        {"2 hot scheme 1: warm bottom line", 2,
            [](Pintado &p) {
                p.modelo.SetColorScheme(1);
                p.Estado(1);
            },
            10, H - 2, fijo(0x0097E5)},
        {"2 normal: navy frame", 2, [](Pintado &) {}, 0, 10, fijo(0x743C00)},
        {"3 normal: corners", 3, [](Pintado &) {}, 1, 1, fijo(0xBE965F)},
        {"3 pressed: first top line", 3, [](Pintado &p) { p.Estado(2); }, 10, 1, fijo(0xB39C71)},
        {"4 hot scheme 0: frame", 4,
            [](Pintado &p) {
                p.modelo.SetColorScheme(0);
                p.Estado(1);
            },
            0, 10, fijo(0xC56A31)},
        {"5 hot: frame", 5, [](Pintado &p) { p.Estado(1); }, 0, 10, fijo(0x800000)},
        {"7 hot: inner white frame", 7, [](Pintado &p) { p.Estado(1); }, 1, 10, fijo(0xFFFFFF)},
        {"8 pressed: top band", 8, [](Pintado &p) { p.Estado(2); }, 10, 1, fijo(0x58C0FF)},
        {"9 pressed: bottom line", 9, [](Pintado &p) { p.Estado(2); }, 10, H - 1, back(-0.4f)},
        {"10 disabled: fill row keeps back", 10, [](Pintado &p) { p.modelo.SetEnabled(false); }, 10, 5, back(0.0f)},
        {"10 disabled: lighter frame", 10, [](Pintado &p) { p.modelo.SetEnabled(false); }, 0, 10, back(-0.2f)},
        {"12 pressed: white right edge", 12, [](Pintado &p) { p.Estado(2); }, W - 1, 10, fijo(0xFFFFFF)},
        {"12 pressed: white bottom edge", 12, [](Pintado &p) { p.Estado(2); }, 10, H - 1, fijo(0xFFFFFF)},
        {"12 pressed: grey left edge", 12, [](Pintado &p) { p.Estado(2); }, 0, 10,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::GrayText); }},
        {"12 pressed: grey top edge", 12, [](Pintado &p) { p.Estado(2); }, 10, 0,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::GrayText); }},
        {"0 default look: black outer frame", 0,
            [](Pintado &p) { p.modelo.OnAmbientChanged("DisplayAsDefault", true); }, W - 1, 10, fijo(0x000000)},
        {"0 normal: raised light top", 0, [](Pintado &) {}, 10, 0,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::Light); }},
        {"0 disabled: no fill, face stays", 0, [](Pintado &p) { p.modelo.SetEnabled(false); }, 10, 10,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::ButtonFace); }},
        {"1 normal: raised inner, highlight top", 1, [](Pintado &) {}, 10, 0,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::ButtonHighlight); }},
        {"1 normal: raised inner, shadow right", 1, [](Pintado &) {}, W - 1, 10,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::ButtonShadow); }},
        {"1 normal: one ring only", 1, [](Pintado &) {}, 1, 10, back(0.0f)},
        {"1 hot: raised inner too", 1, [](Pintado &p) { p.Estado(1); }, 0, 10,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::ButtonHighlight); }},
        {"1 pressed: white right edge", 1, [](Pintado &p) { p.Estado(2); }, W - 1, 10, fijo(0xFFFFFF)},
        {"1 pressed: grey left edge", 1, [](Pintado &p) { p.Estado(2); }, 0, 10,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::GrayText); }},
        {"1 disabled: raised inner kept", 1, [](Pintado &p) { p.modelo.SetEnabled(false); }, W - 1, 10,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::ButtonShadow); }},
        {"1 checked: sunken, dark inner ring", 1,
            [](Pintado &p) {
                // The same pixel is plain face in the "one ring only" row; the checked look adds a
                // second ring that reaches it.
                p.modelo.SetMode(1);
                p.modelo.SetValue(true);
            },
            1, 10, [](const Pintado &p) { return p.colores.Colour(SystemColours::DarkShadow); }},
        {"11 pressed: sunken shadow top", 11, [](Pintado &p) { p.Estado(2); }, 10, 0,
            [](const Pintado &p) { return p.colores.Colour(SystemColours::ButtonShadow); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new button for each row, since whatever preparar sets stays in the model.
        Pintado p(c.estilo);
        c.preparar(p);
        p.Pintar();
        EXPECT_EQ(p.P(c.x, c.y), c.esperado(p)) << std::hex << p.P(c.x, c.y);
    }

    // Style 9: hot looks exactly like normal.
    Pintado nueveNormal(9), nueveHot(9);
    nueveHot.Estado(1);
    EXPECT_EQ(nueveNormal.Pintar(), nueveHot.Pintar());
}

TEST(ButtonStyles, Style8CheckedUnderThePointerKeepsItsContentVisible)
{
    Pintado p(8);
    p.modelo.SetMode(1);
    p.modelo.SetValue(true);
    p.modelo.SetCaption(QStringLiteral("Hola"));
    p.modelo.SetForeColor(0x0000FF);
    p.Estado(1);
    p.Pintar();
    EXPECT_EQ(p.P(2, 1), 0x58C0FFu);
    // Ends the test here if nothing was drawn, because back() on an empty list is undefined.
    ASSERT_FALSE(p.texto.dibujos.empty());
    const GdiRect &r = p.texto.dibujos.back().rect;
    // Middle of the text rectangle, one row below its top. Finding ForeColor there means the fill
    // of the checked look does not cover the text.
    EXPECT_EQ(p.P((r.left + r.right) / 2, r.top + 1), 0x0000FFu);
}

TEST(ButtonStyles, CheckedTogglesDrawPressedOrTheirOwnLook)
{
    for (int estilo = 0; estilo <= 13; ++estilo) {
        SCOPED_TRACE(estilo);
        Pintado pulsado(estilo);
        pulsado.Estado(2);
        pulsado.Pintar();
        Pintado marcado(estilo);
        marcado.modelo.SetMode(1);
        marcado.modelo.SetValue(true);
        // The ButtonStyle Let recolours: give both the same scheme and colours.
        pulsado.Pintar();
        marcado.Pintar();
        // Style 13 gets no engine from Pintar() and falls back to style 2, so it belongs in the
        // list together with 2.
        const bool comoPulsado
            = estilo == 2 || estilo == 3 || estilo == 7 || estilo == 9 || estilo == 10 || estilo == 13;
        // Compares whole surfaces in both directions: the listed styles must match the pressed
        // picture to the pixel and the others must differ from it.
        EXPECT_EQ(marcado.superficie == pulsado.superficie, comoPulsado);
        EXPECT_EQ(marcado.modelo.ButtonState(), 0);
    }
}

namespace {

// Fake engine that counts the availability questions, notes the states it is given and fills the
// surface with one green, so a pixel tells whether the engine or the style code painted.
class TemaFalso : public IThemeEngine
{
public:
    explicit TemaFalso(bool disponible)
        : m_disponible(disponible)
    {
    }
    bool Available() const override
    {
        ++preguntas;
        return m_disponible;
    }
    void PaintPushButton(ButtonCanvas &c, int estado) override
    {
        estados.push_back(estado);
        c.FillRect(0, 0, c.Width(), c.Height(), 0x00AA00);
    }
    bool m_disponible;
    mutable int preguntas = 0;
    std::vector<int> estados;
};

} // namespace

TEST(ButtonStyles, ThemedFallsBackToStyle2ForGood)
{
    Pintado sinTema(6);
    sinTema.modelo.InitProperties(QStringLiteral("vxbutton1"));
    sinTema.modelo.OnResize(W, H);
    sinTema.Pintar();
    // The paint moves the model itself to style 2, with a new scheme and back colour, and the
    // pixel is the navy frame of the style 2 row. The bag is written afterwards, so 2 is also what
    // gets saved.
    EXPECT_EQ(sinTema.modelo.ButtonStyle(), 2);
    EXPECT_EQ(sinTema.modelo.ColorScheme(), 0);
    EXPECT_EQ(sinTema.modelo.BackColor(), 0xE7EBEC);
    EXPECT_EQ(sinTema.P(0, 10), 0x743C00u);
    PropertyBag bolsa;
    sinTema.modelo.WriteProperties(bolsa);
    EXPECT_EQ(bolsa.ReadProperty(QStringLiteral("ButtonStyle"), {}), QVariant(2));

    Pintado conTema(6);
    conTema.modelo.InitProperties(QStringLiteral("vxbutton1"));
    TemaFalso tema(true);
    conTema.Estado(1);
    conTema.Pintar(&tema);
    conTema.modelo.SetEnabled(false);
    conTema.Pintar(&tema);
    EXPECT_EQ(conTema.modelo.ButtonStyle(), 13);
    // Hot is 1 in the model but reaches the engine as 2, and disabled reaches it as 4, the same
    // numbers as PBS_HOT and PBS_DISABLED in Win32.
    EXPECT_EQ(tema.estados, (std::vector<int> {2, 4}));
    // Two paints, one question: the first answer is kept and the second paint does not ask again.
    EXPECT_EQ(tema.preguntas, 1);
    EXPECT_EQ(conTema.P(1, 1), 0x00AA00u);
}
