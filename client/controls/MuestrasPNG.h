#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace controles {

// Sample conversions of the decode pipeline, on whole pixel arrays.
class MuestrasPNG
{
public:
    // Bytes of a packed row of `ancho` pixels of `bits` bits.
    static int64_t LongitudEmpaquetada(int bits, int64_t ancho);
    // Bytes of the same row padded to a multiple of 4, as bitmap rows are.
    static int64_t Stride(int bits, int64_t ancho);

    // Copies `alto` packed rows into rows of the padded length for the same bits; nothing when the rows are short.
    static std::optional<std::vector<uint8_t>> PadRows(
        const std::vector<uint8_t> &filas, int bits, int ancho, int alto);
    // Keeps the first, most significant byte of every 16-bit sample.
    static std::vector<uint8_t> Reduce16(const std::vector<uint8_t> &muestras);
    // Packed rows of 2-bit samples to one byte per sample (its value, 0 to 3), in rows padded for 8 bits.
    static std::optional<std::vector<uint8_t>> Expand2(const std::vector<uint8_t> &filas, int ancho, int alto);
    // Swaps the first and third byte of every pixel of `bytesPixel` bytes (red, green, blue to blue, green, red).
    static void SwapRedBlue(std::vector<uint8_t> &pixeles, int bytesPixel);
    // Grey, alpha pairs to grey, grey, grey, alpha.
    static std::vector<uint8_t> GreyAlphaToBGRA(const std::vector<uint8_t> &pares);
};

} // namespace controles
