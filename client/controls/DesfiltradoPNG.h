#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace controles {

// Sizes of PNG scanlines and the undoing of the scanline filters and of Adam7 interlacing. Sizes are computed in 64
// bits; every row is copied only when the data holds it whole.
class DesfiltradoPNG
{
public:
    static constexpr int Pasadas = 7;

    // Samples per pixel of a colour type: 0 -> 1, 2 -> 3, 3 -> 1, 4 -> 2, 6 -> 4; any other type -> 0.
    static int Canales(int tipoColor);
    // Bits per pixel for a sample depth and a colour type.
    static int BitsPerPixel(int profundidad, int tipoColor);
    // Bytes of one scanline of `ancho` pixels, the filter-type byte included.
    static int64_t RowBytes(int bitsPixel, int64_t ancho);
    // Pixels in a row of Adam7 pass `pasada` (0 to 6) of a picture `ancho` wide, and the bytes of its packed row.
    static int64_t PassPixels(int pasada, int64_t ancho);
    static int64_t PassRowBytes(int pasada, int bitsPixel, int64_t ancho);
    // Rows of Adam7 pass `pasada` of a picture `alto` high.
    static int64_t PassRows(int pasada, int64_t alto);
    // Exact size of the decompressed image data: every scanline with its filter byte, and for Adam7 every pass that
    // has pixels and rows.
    static int64_t TamanoDecodificado(int bitsPixel, int64_t ancho, int64_t alto, bool entrelazado);

    // The scanlines of a non-interlaced picture, filters undone: `alto` packed rows, top-down, no padding.
    static std::optional<std::vector<uint8_t>> Unfilter(
        const std::vector<uint8_t> &datos, int bitsPixel, int ancho, int alto);
    // The same in the data's own room, which then holds the rows and nothing else; false, and the data untouched,
    // when they do not hold every scanline.
    static bool UnfilterEnSitio(std::vector<uint8_t> &datos, int bitsPixel, int ancho, int alto);
    // The same in room the caller holds: the rows end up at its start, and what lies past them is not defined.
    static bool UnfilterEnSitio(std::span<uint8_t> datos, int bitsPixel, int ancho, int alto);
    // The seven passes of an interlaced picture, filters undone and pixels put in place: `ancho` x `alto` pixels of
    // one byte each when the pixels have fewer than 8 bits (the sample's value), else bitsPixel / 8 bytes each.
    static std::optional<std::vector<uint8_t>> Deinterlace(
        const std::vector<uint8_t> &datos, int bitsPixel, int ancho, int alto);

    // The Paeth predictor: the one of left, above, upper-left closest to left + above - upper-left, ties in that
    // order.
    static uint8_t Paeth(int izquierda, int arriba, int arribaIzquierda);
    // Undoes filter `tipo` (values above 4 mean none) on `fila` of `n` bytes, given the restored row above.
    static void DeshacerFiltro(int tipo, uint8_t *fila, const uint8_t *anterior, int64_t n, int bytesPixel);
    // The same from the filtered bytes at `origen` into `destino`, which is `origen` or lies before it in the same
    // buffer.
    static void DeshacerFiltroDesde(
        int tipo, uint8_t *destino, const uint8_t *origen, const uint8_t *anterior, int64_t n, int bytesPixel);
};

} // namespace controles
