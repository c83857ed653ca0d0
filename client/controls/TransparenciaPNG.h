#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace controles {

// The transparency stage of the picture loader on whole pixel arrays: tRNS pictures to blue, green, red, alpha
// pixels (4 bytes each, rows of exactly 4 x width bytes), row flipping and blending over a background of 24-bit
// bitmap rows. Functions that read rows answer nothing when the rows are shorter than the size says.
class TransparenciaPNG
{
public:
    // Index rows of 1, 4 or 8 bits (padded to the bitmap stride) through the palette's red, green, blue triples; the
    // alpha of index i is alfas[i] when the table reaches that far, else 255, and 0 where `transparentes` (one
    // byte per pixel, when given) is non-zero. An index beyond the palette is black.
    static std::optional<std::vector<uint8_t>> IndexedToBGRA(int ancho, int alto, int bits,
        const std::vector<uint8_t> &filas, const std::vector<uint8_t> &paleta, const std::vector<uint8_t> &alfas,
        const std::vector<uint8_t> *transparentes = nullptr);
    // Blue, green, red pixels (3 x width bytes per row, no padding) with alpha 0 where `transparentes` (one byte per
    // pixel) is non-zero, else 255.
    static std::optional<std::vector<uint8_t>> KeyColourToBGRA(
        const std::vector<uint8_t> &bgr, int ancho, int alto, const std::vector<uint8_t> &transparentes);
    // One byte per pixel, 1 where all samples of the pixel equal the key: `muestras` are the picture's own samples
    // (`canales` per pixel, 8 or 16 bits, big-endian, no padding), so 16-bit keys compare whole.
    static std::vector<uint8_t> MascaraClave(const std::vector<uint8_t> &muestras, int64_t pixeles, int profundidad,
        int canales, std::span<const uint16_t> clave);
    // The rows of `pixeles` (whole rows of `longitudFila` bytes) in reverse order; bytes that make no whole row
    // stay 0.
    static std::vector<uint8_t> FlipRows(const std::vector<uint8_t> &pixeles, int64_t longitudFila);
    // Fills 24-bit rows of `stride` bytes with `color` (red in the low byte): every byte when red, green and blue
    // are equal, else every whole pixel, leaving the row padding alone.
    static void FillBackground(std::vector<uint8_t> &bytes, uint32_t color, int64_t stride);
    // Blends blue, green, red, alpha pixels over 24-bit background rows of the same size and row order, giving
    // 24-bit rows of the padded length.
    static std::optional<std::vector<uint8_t>> Mezclar(
        const std::vector<uint8_t> &origen, const std::vector<uint8_t> &fondo, int ancho, int alto);
    // One channel: the source at alpha 255, the background at 0, else (s x a + b x (255 - a) + 255) div 256.
    static uint8_t MezclarCanal(uint8_t origen, uint8_t fondo, uint8_t alfa)
    {
        if (alfa == 255)
            return origen;
        if (alfa == 0)
            return fondo;
        return static_cast<uint8_t>((origen * alfa + fondo * (255 - alfa) + 255) / 256);
    }
};

} // namespace controles
