/*
 * Converts decoded PNG samples between array layouts, with no state kept between calls. Packed
 * rows end on a byte boundary and bitmap rows on a multiple of 4 bytes; the two length functions
 * give both sizes, and the row conversions are built on them. PadRows and Expand2 answer nothing
 * when the input is shorter than the size asks for, while the other conversions take their pixel
 * count from the array itself.
 */
#include "MuestrasPNG.h"

#include <algorithm>
#include <cstring>

namespace controles {

int64_t MuestrasPNG::LongitudEmpaquetada(int bits, int64_t ancho)
{
    // Rounds up to whole bytes: 5 pixels of 2 bits are 10 bits, (10 + 7) / 8 = 2 bytes.
    return (bits * ancho + 7) / 8;
}

int64_t MuestrasPNG::Stride(int bits, int64_t ancho)
{
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes against 15 packed.
    return (bits * ancho + 31) / 32 * 4;
}

std::optional<std::vector<uint8_t>> MuestrasPNG::PadRows(
    const std::vector<uint8_t> &filas, int bits, int ancho, int alto)
{
    const int64_t empaquetada = LongitudEmpaquetada(bits, ancho);
    const int64_t stride = Stride(bits, ancho);
    if (static_cast<int64_t>(filas.size()) < empaquetada * alto)
        return std::nullopt;
    if (empaquetada == stride)
        return std::vector<uint8_t>(filas.begin(), filas.begin() + empaquetada * alto);
    // Filled with zeros first, as the copy below leaves the padding at the end of each row
    // untouched.
    std::vector<uint8_t> salida(static_cast<size_t>(stride * alto), 0);
    for (int64_t y = 0; y < alto; ++y)
        std::memcpy(salida.data() + y * stride, filas.data() + y * empaquetada, static_cast<size_t>(empaquetada));
    return salida;
}

std::vector<uint8_t> MuestrasPNG::Reduce16(const std::vector<uint8_t> &muestras)
{
    std::vector<uint8_t> salida(muestras.size() / 2);
    // PNG stores 16-bit samples high byte first, so the even offsets hold the bytes to keep.
    for (size_t i = 0; i < salida.size(); ++i)
        salida[i] = muestras[2 * i];
    return salida;
}

std::optional<std::vector<uint8_t>> MuestrasPNG::Expand2(const std::vector<uint8_t> &filas, int ancho, int alto)
{
    const int64_t empaquetada = LongitudEmpaquetada(2, ancho);
    const int64_t stride = Stride(8, ancho);
    if (static_cast<int64_t>(filas.size()) < empaquetada * alto)
        return std::nullopt;
    std::vector<uint8_t> salida(static_cast<size_t>(stride * alto), 0);
    for (int64_t y = 0; y < alto; ++y) {
        const uint8_t *origen = filas.data() + y * empaquetada;
        uint8_t *destino = salida.data() + y * stride;
        // The leftmost pixel sits in the top two bits: x = 5 reads byte 1 shifted right by 6 - 2 =
        // 4.
        for (int64_t x = 0; x < ancho; ++x)
            destino[x] = static_cast<uint8_t>((origen[x / 4] >> (6 - 2 * (x % 4))) & 3);
    }
    return salida;
}

void MuestrasPNG::SwapRedBlue(std::vector<uint8_t> &pixeles, int bytesPixel)
{
    // Pixels are stepped through without regard to rows, so row padding that is no multiple of
    // `bytesPixel` would shift every later row. `bytesPixel` must be at least 3, as the third byte
    // is swapped.
    for (size_t i = 0; i + static_cast<size_t>(bytesPixel) <= pixeles.size(); i += static_cast<size_t>(bytesPixel))
        std::swap(pixeles[i], pixeles[i + 2]);
}

std::vector<uint8_t> MuestrasPNG::GreyAlphaToBGRA(const std::vector<uint8_t> &pares)
{
    std::vector<uint8_t> salida(pares.size() / 2 * 4);
    for (size_t i = 0; i < pares.size() / 2; ++i) {
        const uint8_t gris = pares[2 * i];
        salida[4 * i] = gris;
        salida[4 * i + 1] = gris;
        salida[4 * i + 2] = gris;
        salida[4 * i + 3] = pares[2 * i + 1];
    }
    return salida;
}

} // namespace controles
