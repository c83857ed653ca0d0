/*
 * Composites a picture onto the canvas surface, one device pixel at a time. Draw picks the alpha
 * path or the masked path, after resampling the picture to its device size when the scale is not
 * 1. Both paths end in Blend, which settles the colour from the silhouette, the greyscale or the
 * effect and mixes it with the background by opacity. The results depend on the model and on the
 * state given at construction; nothing is kept between calls.
 */
#include "PictureRenderer.h"

#include "ButtonModel.h"
#include "ColorMath.h"
#include "PictureScaler.h"

namespace controles {

namespace {

// Calls f(col, fila, px, py) for every pixel of the picture that lands on the surface.
template <typename F> void CadaPixel(const BufferPixeles &superficie, const ButtonPicture &imagen, int x, int y, F f)
{
    for (int fila = 0; fila < imagen.height; ++fila) {
        for (int col = 0; col < imagen.width; ++col) {
            const int px = x + col;
            const int py = y + fila;
            // Clipping here lets a picture hang over an edge of the surface, at negative positions
            // too, without its callers checking.
            if (px >= 0 && py >= 0 && px < superficie.Ancho() && py < superficie.Alto())
                f(col, fila, px, py);
        }
    }
}

} // namespace

// A 32-bit DIB header in the model makes a bitmap an alpha one even when its own flag is off.
// Icons are refused although they carry alpha, because DrawMasked applies it for them.
bool PictureRenderer::IsAlphaBitmap(const ButtonPicture &imagen) const
{
    if (imagen.kind != ButtonPicture::Kind::Bitmap)
        return false;
    return imagen.alpha32 || (m_modelo.HasDibHeader() && m_modelo.DibHeader().biBitCount == 32);
}

// State 1 is tested before Enabled, so the hover opacity wins even on a disabled button. When
// disabled, mode 1 takes three quarters of the normal opacity (200 gives 150) and other modes use
// a fixed 52 out of 255.
int PictureRenderer::Opacity() const
{
    if (m_estado == 1)
        return m_modelo.PictureOpacityOnOver();
    if (m_modelo.Enabled())
        return m_modelo.PictureOpacity();
    if (m_modelo.DisabledPictureMode() == 1)
        return ColorMath::RoundHalfEven(m_modelo.PictureOpacity() * 0.75);
    return 52;
}

int PictureRenderer::Effect() const
{
    if (m_estado == 1)
        return m_modelo.PictureEffectOnOver();
    if (m_estado == 2)
        return m_modelo.PictureEffectOnDown();
    return 0;
}

bool PictureRenderer::Greyscale() const
{
    return !m_modelo.Enabled() && m_modelo.DisabledPictureMode() == 1;
}

// The red term is rounded alone before the others are added: pure red 255 gives 76.5, which
// becomes 76.
int PictureRenderer::Grey(int r, int g, int b)
{
    // Evaluated left to right in double, halves to even, as the tables of expected greys are computed.
    return ColorMath::RoundHalfEven(ColorMath::RoundHalfEven(r * 0.3) + g * 0.59 + b * 0.11);
}

// v is used directly as a table index, so it must be a channel value from 0 to 255.
int PictureRenderer::MapChannel(int v) const
{
    switch (Effect()) {
    case 1:
        return m_modelo.LightenTable()[static_cast<size_t>(v)];
    case 2:
        return m_modelo.DarkenTable()[static_cast<size_t>(v)];
    default:
        return v;
    }
}

// The silhouette wins over greyscale, and greyscale over the effect, so a shadow keeps its one
// colour in every state. Opacity 255 skips the mix, because dividing by 256 would darken even a
// full source: 255 * 255 / 256 is 254.
uint32_t PictureRenderer::Blend(uint32_t s, uint32_t d, int o, int32_t silueta) const
{
    const auto mezcla = [&](uint32_t c) {
        // With o = 128, a source channel of 200 over a background of 100 gives (25600 + 12700) /
        // 256 = 149.
        const auto canal = [&](int cs, int cd) { return (o * cs + (255 - o) * cd) / 256; };
        return ColorMath::Rgb(canal(ColorMath::Red(c), ColorMath::Red(d)),
            canal(ColorMath::Green(c), ColorMath::Green(d)), canal(ColorMath::Blue(c), ColorMath::Blue(d)));
    };
    // Compared before the top byte is masked off: -1 would otherwise become 0xFFFFFF and be taken
    // for a white silhouette.
    if (silueta != NoSilhouette) {
        const auto c = static_cast<uint32_t>(silueta) & 0xFFFFFF;
        return o == 255 ? c : mezcla(c);
    }
    if (Greyscale()) {
        const int g = Grey(ColorMath::Red(s), ColorMath::Green(s), ColorMath::Blue(s));
        const uint32_t gris = ColorMath::Rgb(g, g, g);
        return o == 255 ? gris : mezcla(gris);
    }
    if (o == 255 && Effect() == 0)
        return s;
    const uint32_t mapeado = ColorMath::Rgb(
        MapChannel(ColorMath::Red(s)), MapChannel(ColorMath::Green(s)), MapChannel(ColorMath::Blue(s)));
    return o == 255 ? mapeado : mezcla(mapeado);
}

void PictureRenderer::Draw(ButtonCanvas &lienzo, const ButtonPicture &imagen, int x, int y, int32_t silueta) const
{
    if (imagen.IsEmpty())
        return;
    const bool alfa = IsAlphaBitmap(imagen);
    // An icon is keyed on a fixed grey, which TranslateColor returns unchanged because its top
    // byte is zero; a bitmap is keyed on the model's mask colour.
    const uint32_t mascara = imagen.kind == ButtonPicture::Kind::Icon
        ? static_cast<uint32_t>(m_modelo.Colours().TranslateColor(0xC0C0C0))
        : static_cast<uint32_t>(m_modelo.MaskColor());
    const bool dib = alfa && DibReplacesPixels();
    // At scale 1 logical and device pixels coincide, so the picture is drawn as it is, with
    // neither resampling nor its detail.
    if (lienzo.Scale() == 1.0) {
        if (alfa)
            DrawAlpha(lienzo.Surface(), dib ? WithDibPixels(imagen) : imagen, x, y, silueta);
        else
            DrawMasked(lienzo.Surface(), imagen, x, y, mascara, silueta);
        return;
    }
    // The device pixels the picture's logical rectangle covers, filled from its detail unless BytesToDIB pixels
    // replace its own; a mask colour in use keeps the nearest pixel, anything else is resampled smoothly.
    const int dx = lienzo.Device(x);
    const int dy = lienzo.Device(y);
    // The size is the difference of two converted edges, so the picture ends exactly where Device
    // puts its right and bottom edges, however that rounds.
    const int ancho = lienzo.Device(x + imagen.width) - dx;
    const int alto = lienzo.Device(y + imagen.height) - dy;
    const ButtonPicture fuente
        = dib ? WithDibPixels(imagen) : (imagen.HasDetail() ? PictureScaler::Detail(imagen) : imagen);
    PictureScaler::Filter filtro = PictureScaler::Filter::Smooth;
    if (alfa || imagen.kind == ButtonPicture::Kind::Icon)
        filtro = PictureScaler::Filter::SmoothAlpha;
    else if (m_modelo.UseMaskColor())
        filtro = PictureScaler::Filter::Nearest;
    const ButtonPicture muestra = PictureScaler::Scaled(fuente, ancho, alto, filtro);
    if (alfa)
        DrawAlpha(lienzo.Surface(), muestra, dx, dy, silueta);
    else
        DrawMasked(lienzo.Surface(), muestra, dx, dy, mascara, silueta);
}

void PictureRenderer::DrawMasked(
    BufferPixeles &superficie, const ButtonPicture &imagen, int x, int y, uint32_t mascara, int32_t silueta) const
{
    const int o = Opacity();
    CadaPixel(superficie, imagen, x, y, [&](int col, int fila, int px, int py) {
        const uint32_t p = imagen.Pixel(col, fila);
        uint32_t s = p & 0xFFFFFF;
        if (imagen.kind == ButtonPicture::Kind::Icon) {
            // An icon is first drawn over the mask colour, with its own alpha.
            const int a = static_cast<int>(p >> 24);
            // With alpha 0 this gives (cm * 255 + 127) / 255 = cm, exactly the mask colour, so the
            // test below can drop the transparent pixels of an icon when the mask colour is in
            // use.
            const auto canal = [&](int cs, int cm) { return (cs * a + cm * (255 - a) + 127) / 255; };
            s = ColorMath::Rgb(canal(ColorMath::Red(s), ColorMath::Red(mascara)),
                canal(ColorMath::Green(s), ColorMath::Green(mascara)),
                canal(ColorMath::Blue(s), ColorMath::Blue(mascara)));
        }
        // The comparison uses the colour before Blend, so lightening, darkening or greyscale
        // cannot change which pixels are transparent. Opacity 0 has to leave here, since Blend
        // would still turn a background of 200 into 255 * 200 / 256 = 199.
        if ((m_modelo.UseMaskColor() && s == mascara) || o == 0)
            return;
        superficie.FijarPixel(px, py, Blend(s, superficie.Pixel(px, py), o, silueta) & 0xFFFFFF);
    });
}

bool PictureRenderer::DibReplacesPixels() const
{
    // The size is read as signed, so zero or a value with the top bit set leaves the picture's own
    // pixels in use.
    return m_modelo.HasDibHeader() && static_cast<int32_t>(m_modelo.DibHeader().biSizeImage) > 0;
}

// In a picture 4 wide and 3 high, the top-left pixel reads word (3 - 1 - 0) * 4 + 0 = 8 and the
// bottom-left one reads word 0. Past the end of the given words the picture's own pixel is
// returned.
uint32_t PictureRenderer::AlphaSource(const ButtonPicture &imagen, int col, int fila) const
{
    const auto &dib = m_modelo.DibPixels();
    if (DibReplacesPixels()) {
        // The given words are bottom-up rows of blue, green, red, alpha; only as many as were given replace the
        // picture's own.
        const size_t indice = static_cast<size_t>(imagen.height - 1 - fila) * static_cast<size_t>(imagen.width)
            + static_cast<size_t>(col);
        if (indice < dib.size()) {
            // The word holds red in bits 16 to 23 and blue in the lowest byte, so the two change
            // places on the way to the picture's layout; alpha stays in the top byte.
            const uint32_t w = dib[indice];
            return (w & 0xFF000000)
                | ColorMath::Rgb(
                    static_cast<int>((w >> 16) & 0xFF), static_cast<int>((w >> 8) & 0xFF), static_cast<int>(w & 0xFF));
        }
    }
    return imagen.Pixel(col, fila);
}

ButtonPicture PictureRenderer::WithDibPixels(const ButtonPicture &imagen) const
{
    ButtonPicture r = imagen;
    // The detail still shows the picture's own image, so the copy must not carry it along with the
    // replaced pixels.
    r.detailScale = 0;
    r.detailPixels.clear();
    for (int fila = 0; fila < imagen.height; ++fila)
        for (int col = 0; col < imagen.width; ++col)
            r.pixels[static_cast<size_t>(fila) * static_cast<size_t>(imagen.width) + static_cast<size_t>(col)]
                = AlphaSource(imagen, col, fila);
    return r;
}

void PictureRenderer::DrawAlpha(
    BufferPixeles &superficie, const ButtonPicture &imagen, int x, int y, int32_t silueta) const
{
    const int opacidad = Opacity();
    CadaPixel(superficie, imagen, x, y, [&](int col, int fila, int px, int py) {
        const uint32_t p = imagen.Pixel(col, fila);
        // Pixel alpha and state opacity multiply: alpha 128 at opacity 52 gives 6656 / 255 = 26. A
        // result of 0 leaves the background untouched.
        const int o = static_cast<int>(p >> 24) * opacidad / 255;
        if (o >= 1)
            superficie.FijarPixel(px, py, Blend(p & 0xFFFFFF, superficie.Pixel(px, py), o, silueta) & 0xFFFFFF);
    });
}

// The layers go from back to front, so each covers part of the one before and the picture ends on
// top. Both silhouettes still follow the picture's mask or alpha and the state's opacity; their
// shades come from the average of mid grey and the button's back colour.
void PictureRenderer::DrawShadow(ButtonCanvas &lienzo, const ButtonPicture &imagen, int x, int y) const
{
    const SystemColours &c = m_modelo.Colours();
    const uint32_t medio = ColorMath::AverageColor(c.Rgb(0x808080), c.Rgb(m_modelo.BackColor()));
    Draw(lienzo, imagen, x + 2, y + 2, static_cast<int32_t>(ColorMath::ShiftColor(medio, 0.05f)));
    Draw(lienzo, imagen, x + 1, y + 1, static_cast<int32_t>(ColorMath::ShiftColor(medio, -0.1f)));
    Draw(lienzo, imagen, x, y, NoSilhouette);
}

} // namespace controles
