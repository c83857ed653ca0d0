#pragma once

#include "client/controls/BufferPixeles.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace controles {

// Truecolour and grey-with-alpha pictures straight into the loader's pixel buffer: each pixel comes out as the
// whole-array stages would make it (the high byte of 16-bit samples, the colour key, the blend over the background,
// the bitmap's colour), without the whole-picture copies in between, which cost more than the decoding itself on a
// large picture.
class ConversorColorPNG
{
public:
    // Opaco: the colour as it stands, alpha ignored. Clave (truecolour only): a pixel whose samples all equal the
    // key shows the background. Mezcla (with alpha only): the colour blended over the background by its alpha.
    enum class Modo { Opaco, Clave, Mezcla };

    // The background of Clave and Mezcla, taken a band of rows at a time and only for a band where some pixel shows
    // it, so that a large picture never needs a second picture's worth of memory for its background.
    struct Fondo
    {
        // The background of `filas` rows from row `desde`: a picture as wide as the converted one and `filas` high
        // (red in the low byte, the top byte ignored). A band it does not give, or gives at another size, is black.
        using Franja = std::function<std::optional<BufferPixeles>(int desde, int filas)>;
        Franja franja;
        // Without a band source, the colour of every pixel's background.
        uint32_t color = 0;
    };
    // The pixels of one band of rows: enough to keep the band and its background near the processor, and few
    // bands for a large picture.
    static constexpr int64_t PixelesFranja = int64_t {1} << 16;

    // True for the colour types this conversion takes: 2 (truecolour), 4 (grey, alpha) and 6 (truecolour, alpha).
    static bool Admite(int tipoColor);
    // Bytes of the samples of ancho x alto pixels, and the words of room that ConvertirEnSitio needs for them.
    static int64_t BytesMuestras(int ancho, int alto, int tipoColor, int profundidad);
    static int64_t PalabrasEnSitio(int ancho, int alto, int tipoColor, int profundidad);

    // `memoria` holds from its first byte ancho x alto pixels top row first, no padding, samples of `profundidad`
    // (8 or 16) bits, big-endian; afterwards its first ancho x alto words are the pixels' colours, made where the
    // samples were. A key of 16-bit samples compares whole; for 8-bit samples it holds the values the samples are
    // compared with, and a key of fewer than three samples matches nothing. False, and nothing changed, when the
    // room is smaller than PalabrasEnSitio or the type, depth, mode or size is not one this conversion takes.
    [[nodiscard]] static bool ConvertirEnSitio(BufferPixeles::Almacen &memoria, int ancho, int alto, int tipoColor,
        int profundidad, Modo modo, const Fondo &fondo, std::span<const uint16_t> clave = {});
};

} // namespace controles
