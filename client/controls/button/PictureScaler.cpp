/*
 * Resamples a picture to a requested pixel size. Scaled maps each destination pixel back onto the
 * source and either copies one pixel or mixes the four around it, with weights that Situar works
 * out for each axis. Detail only repackages the detailed pixels as an ordinary picture, ready to
 * be passed to Scaled. Both return a new picture and leave the source unchanged.
 */
#include "PictureScaler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace controles {

namespace {

int Canal(uint32_t p, int desplazamiento)
{
    return static_cast<int>((p >> desplazamiento) & 0xFF);
}

// Clamped as well as rounded, since dividing by the coverage can land slightly outside 0 to 255.
uint32_t Byte(double v)
{
    return static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
}

// Where destination pixel i of n falls among the m source pixels: the first of the two neighbours and the weight of
// the second, pixel centres matching and the ends clamped.
struct Muestra
{
    int i0;
    int i1;
    double peso;
};

Muestra Situar(int i, int n, int m)
{
    // Stretching 2 source pixels to 4, i = 0 gives -0.25, clamped to 0, and i = 1 gives 0.25, so
    // source pixel 0 counts for 0.75 and pixel 1 for 0.25. Both n and m must be at least 1.
    const double u = std::clamp((i + 0.5) * m / n - 0.5, 0.0, static_cast<double>(m - 1));
    const int i0 = static_cast<int>(std::floor(u));
    // At the last source pixel the second neighbour repeats the first, which keeps the read inside
    // the picture; its weight is 0 there.
    return {i0, std::min(i0 + 1, m - 1), u - i0};
}

} // namespace

ButtonPicture PictureScaler::Detail(const ButtonPicture &imagen)
{
    ButtonPicture d;
    if (!imagen.HasDetail())
        return d;
    d.kind = imagen.kind;
    d.alpha32 = imagen.alpha32;
    d.width = imagen.width * imagen.detailScale;
    d.height = imagen.height * imagen.detailScale;
    d.pixels = imagen.detailPixels;
    return d;
}

ButtonPicture PictureScaler::Scaled(const ButtonPicture &imagen, int ancho, int alto, Filter filtro)
{
    ButtonPicture r;
    r.kind = imagen.kind;
    r.alpha32 = imagen.alpha32;
    // The pixel count is checked because the reads below trust width and height. A refused request
    // returns the kind and alpha flag with no size or pixels set.
    if (imagen.IsEmpty() || ancho < 1 || alto < 1
        || imagen.pixels.size() < static_cast<size_t>(imagen.width) * static_cast<size_t>(imagen.height))
        return r;
    r.width = ancho;
    r.height = alto;
    if (ancho == imagen.width && alto == imagen.height) {
        r.pixels = imagen.pixels;
        return r;
    }
    r.pixels.resize(static_cast<size_t>(ancho) * static_cast<size_t>(alto));
    const int sw = imagen.width;
    const int sh = imagen.height;
    for (int y = 0; y < alto; ++y) {
        const Muestra my = Situar(y, alto, sh);
        for (int x = 0; x < ancho; ++x) {
            uint32_t &destino = r.pixels[static_cast<size_t>(y) * static_cast<size_t>(ancho) + static_cast<size_t>(x)];
            if (filtro == Filter::Nearest) {
                // The product is widened so that it cannot overflow an int. With 2 source pixels
                // over 5, x = 0 to 2 read pixel 0 and x = 3 and 4 read pixel 1.
                const int sx = std::min(static_cast<int>(static_cast<long long>(x) * sw / ancho), sw - 1);
                const int sy = std::min(static_cast<int>(static_cast<long long>(y) * sh / alto), sh - 1);
                destino = imagen.Pixel(sx, sy);
                continue;
            }
            const Muestra mx = Situar(x, ancho, sw);
            const std::array<uint32_t, 4> p = {imagen.Pixel(mx.i0, my.i0), imagen.Pixel(mx.i1, my.i0),
                imagen.Pixel(mx.i0, my.i1), imagen.Pixel(mx.i1, my.i1)};
            const std::array<double, 4> w
                = {(1 - mx.peso) * (1 - my.peso), mx.peso * (1 - my.peso), (1 - mx.peso) * my.peso, mx.peso * my.peso};
            double a = 0;
            std::array<double, 3> c {};
            for (size_t k = 0; k < 4; ++k) {
                const double alfa = Canal(p[k], 24);
                a += w[k] * alfa;
                // Halfway between an opaque pixel with a channel of 255 and a transparent one, the
                // channel sums to 127.5; divided by the coverage of 0.5 it is 255 again, so only
                // the alpha is halved.
                const double f = filtro == Filter::SmoothAlpha ? w[k] * alfa / 255.0 : w[k];
                for (size_t j = 0; j < 3; ++j)
                    c[j] += f * Canal(p[k], static_cast<int>(8 * j));
            }
            if (filtro == Filter::SmoothAlpha) {
                // Back from weighted to straight colours; a wholly transparent pixel keeps no colour.
                const double cobertura = a / 255.0;
                for (double &v : c)
                    v = cobertura > 0 ? v / cobertura : 0;
            }
            destino = (Byte(a) << 24) | (Byte(c[2]) << 16) | (Byte(c[1]) << 8) | Byte(c[0]);
        }
    }
    return r;
}

} // namespace controles
