/*
 * Turns the PNG's kinds of transparency into pixels with an alpha byte and blends those over a
 * background. Palette pictures and key-colour pictures each have a conversion to blue, green, red,
 * alpha; the key-colour one takes a mask of one byte per pixel, as MascaraClave makes it. Mezclar
 * then joins such pixels with 24-bit background rows, which FillBackground can fill with a plain
 * colour. No state is kept, and the conversions and Mezclar check their array sizes before
 * touching a pixel.
 */
#include "TransparenciaPNG.h"

#include "client/controls/MuestrasPNG.h"

#include <algorithm>
#include <cstring>

namespace controles {

std::optional<std::vector<uint8_t>> TransparenciaPNG::IndexedToBGRA(int ancho, int alto, int bits,
    const std::vector<uint8_t> &filas, const std::vector<uint8_t> &paleta, const std::vector<uint8_t> &alfas,
    const std::vector<uint8_t> *transparentes)
{
    if (bits != 1 && bits != 4 && bits != 8)
        return std::nullopt;
    // The index rows must already be padded to a multiple of 4 bytes, unlike the mask and the
    // result, which have no padding.
    const int64_t stride = MuestrasPNG::Stride(bits, ancho);
    const int64_t pixeles = int64_t {ancho} * alto;
    if (ancho < 1 || alto < 1 || static_cast<int64_t>(filas.size()) < stride * alto
        || (transparentes && static_cast<int64_t>(transparentes->size()) < pixeles))
        return std::nullopt;
    const size_t entradas = paleta.size() / 3;
    std::vector<uint8_t> salida(static_cast<size_t>(pixeles * 4));
    for (int64_t j = 0; j < alto; ++j) {
        const uint8_t *fila = filas.data() + j * stride;
        for (int64_t k = 0; k < ancho; ++k) {
            size_t indice = 0;
            // The leftmost pixel is in the highest bits. With 1 bit, k = 10 reads byte 1 shifted
            // right by 7 - 2 = 5; with 4 bits, even pixels are the high half of the byte.
            if (bits == 1)
                indice = (fila[k / 8] >> (7 - k % 8)) & 1;
            else if (bits == 4)
                indice = k % 2 == 0 ? fila[k / 2] >> 4 : fila[k / 2] & 0x0F;
            else
                indice = fila[k];
            uint8_t *p = salida.data() + (j * ancho + k) * 4;
            // Palette entries are red, green, blue and are written in reverse. An index past the
            // palette gives black instead of reading outside it.
            if (indice < entradas) {
                p[0] = paleta[3 * indice + 2];
                p[1] = paleta[3 * indice + 1];
                p[2] = paleta[3 * indice];
            } else {
                p[0] = p[1] = p[2] = 0;
            }
            // The alpha list may be shorter than the palette: entries beyond its end are opaque.
            p[3] = indice < alfas.size() ? alfas[indice] : 255;
            // The mask can only clear a pixel; where it is 0 the palette's alpha stays.
            if (transparentes && (*transparentes)[static_cast<size_t>(j * ancho + k)])
                p[3] = 0;
        }
    }
    return salida;
}

std::optional<std::vector<uint8_t>> TransparenciaPNG::KeyColourToBGRA(
    const std::vector<uint8_t> &bgr, int ancho, int alto, const std::vector<uint8_t> &transparentes)
{
    const int64_t pixeles = int64_t {ancho} * alto;
    if (ancho < 1 || alto < 1 || static_cast<int64_t>(bgr.size()) < pixeles * 3
        || static_cast<int64_t>(transparentes.size()) < pixeles)
        return std::nullopt;
    std::vector<uint8_t> salida(static_cast<size_t>(pixeles * 4));
    for (int64_t i = 0; i < pixeles; ++i) {
        // Source pixels must follow each other without row padding, as one running index serves
        // the whole picture.
        std::memcpy(salida.data() + 4 * i, bgr.data() + 3 * i, 3);
        salida[static_cast<size_t>(4 * i + 3)] = transparentes[static_cast<size_t>(i)] ? 0 : 255;
    }
    return salida;
}

std::vector<uint8_t> TransparenciaPNG::MascaraClave(const std::vector<uint8_t> &muestras, int64_t pixeles,
    int profundidad, int canales, std::span<const uint16_t> clave)
{
    std::vector<uint8_t> mascara(static_cast<size_t>(std::max<int64_t>(pixeles, 0)), 0);
    const int64_t bytesMuestra = profundidad == 16 ? 2 : 1;
    // A short key or too few samples give a mask of zeros, so no pixel counts as transparent.
    if (static_cast<int64_t>(clave.size()) < canales
        || static_cast<int64_t>(muestras.size()) < pixeles * canales * bytesMuestra)
        return mascara;
    for (int64_t i = 0; i < pixeles; ++i) {
        bool igual = true;
        for (int c = 0; c < canales && igual; ++c) {
            const uint8_t *m = muestras.data() + (i * canales + c) * bytesMuestra;
            // 16-bit samples are compared whole, high byte first: bytes 0x12, 0x34 make 0x1234.
            // The mask therefore has to be made before the samples are reduced to 8 bits, or
            // colours differing only in the low byte would match too.
            const uint16_t valor = bytesMuestra == 2 ? static_cast<uint16_t>((m[0] << 8) | m[1]) : m[0];
            // The first channel that differs ends the inner loop, so a pixel matches only when all
            // its channels do.
            igual = valor == clave[static_cast<size_t>(c)];
        }
        mascara[static_cast<size_t>(i)] = igual ? 1 : 0;
    }
    return mascara;
}

std::vector<uint8_t> TransparenciaPNG::FlipRows(const std::vector<uint8_t> &pixeles, int64_t longitudFila)
{
    std::vector<uint8_t> salida(pixeles.size(), 0);
    if (longitudFila < 1)
        return salida;
    // Only whole rows are moved; bytes left over after the last whole row come out as 0 at the
    // end.
    const int64_t filas = static_cast<int64_t>(pixeles.size()) / longitudFila;
    for (int64_t i = 0; i < filas; ++i)
        std::memcpy(salida.data() + (filas - 1 - i) * longitudFila, pixeles.data() + i * longitudFila,
            static_cast<size_t>(longitudFila));
    return salida;
}

void TransparenciaPNG::FillBackground(std::vector<uint8_t> &bytes, uint32_t color, int64_t stride)
{
    const uint8_t rojo = color & 0xFF;
    const uint8_t verde = (color >> 8) & 0xFF;
    const uint8_t azul = (color >> 16) & 0xFF;
    // With three equal channels the byte order does not matter, so one fill covers everything,
    // padding included.
    if (rojo == verde && verde == azul) {
        std::fill(bytes.begin(), bytes.end(), rojo);
        return;
    }
    if (stride < 3)
        return;
    // Each row starts afresh at its stride, keeping the colours aligned. With a stride of 8,
    // pixels go to offsets 0 and 3 and the last 2 bytes keep their old value.
    const int64_t filas = static_cast<int64_t>(bytes.size()) / stride;
    for (int64_t f = 0; f < filas; ++f)
        for (int64_t p = f * stride; p + 3 <= (f + 1) * stride; p += 3) {
            bytes[static_cast<size_t>(p)] = azul;
            bytes[static_cast<size_t>(p + 1)] = verde;
            bytes[static_cast<size_t>(p + 2)] = rojo;
        }
}

std::optional<std::vector<uint8_t>> TransparenciaPNG::Mezclar(
    const std::vector<uint8_t> &origen, const std::vector<uint8_t> &fondo, int ancho, int alto)
{
    const int64_t stride = MuestrasPNG::Stride(24, ancho);
    if (ancho < 1 || alto < 1 || static_cast<int64_t>(origen.size()) < int64_t {ancho} * alto * 4
        || static_cast<int64_t>(fondo.size()) < stride * alto)
        return std::nullopt;
    std::vector<uint8_t> salida(static_cast<size_t>(stride * alto), 0);
    const uint8_t *s = origen.data();
    // `s` runs on from row to row because the source has no padding, while `p` is computed from
    // the padded stride. Both pictures must have their rows in the same order, as row i is blended
    // with row i.
    for (int64_t i = 0; i < alto; ++i)
        for (int64_t a = 0; a < ancho; ++a, s += 4) {
            const int64_t p = i * stride + 3 * a;
            for (int c = 0; c < 3; ++c)
                salida[static_cast<size_t>(p + c)] = MezclarCanal(s[c], fondo[static_cast<size_t>(p + c)], s[3]);
        }
    return salida;
}

} // namespace controles
