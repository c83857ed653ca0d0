/*
 * Turns the decompressed bytes of a PNG picture into pixels, by undoing the filter of each
 * scanline and, for Adam7 data, spreading the passes over the full picture. Both routes check the
 * data's length against the size functions before they restore a row. Plain pictures go through
 * Unfilter or UnfilterEnSitio, interlaced ones through Deinterlace, and both end in
 * DeshacerFiltroDesde for the arithmetic. Rows must be restored from the top down, because a
 * filter may use the restored row above. Nothing is kept between calls.
 */
#include "DesfiltradoPNG.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace controles {

namespace {

struct Pasada
{
    // Pixel j of row r in a pass belongs at x0 + j * dx, y0 + r * dy of the picture.
    int x0, dx, y0, dy;
    // Columns (1 to 8) of every block of 8 that the pass samples.
    const char *columnas;
};

// The columns count from 1 and must agree with x0 and dx: "37" is x = 2 and x = 6, that is x0 2
// and dx 4.
constexpr std::array<Pasada, DesfiltradoPNG::Pasadas> Adam7 = {{
    {0, 8, 0, 8, "1"},
    {4, 8, 0, 8, "5"},
    {0, 4, 4, 8, "15"},
    {2, 4, 0, 4, "37"},
    {0, 2, 2, 4, "1357"},
    {1, 2, 0, 2, "2468"},
    {0, 1, 1, 2, "12345678"},
}};

int BytesPorPixelFiltro(int bitsPixel)
{
    // The filters work on bytes, not pixels, so below 8 bits the left neighbour is the previous
    // byte; without the minimum of 1 the distance would be 0.
    return std::max(1, bitsPixel / 8);
}

} // namespace

int DesfiltradoPNG::Canales(int tipoColor)
{
    switch (tipoColor) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

int DesfiltradoPNG::BitsPerPixel(int profundidad, int tipoColor)
{
    return profundidad * Canales(tipoColor);
}

int64_t DesfiltradoPNG::RowBytes(int bitsPixel, int64_t ancho)
{
    // Rounds the bits up to whole bytes: 10 pixels of 1 bit take 17 / 8 = 2 bytes, 3 with the
    // filter byte.
    return (bitsPixel * ancho + 7) / 8 + 1;
}

int64_t DesfiltradoPNG::PassPixels(int pasada, int64_t ancho)
{
    const Pasada &p = Adam7[static_cast<size_t>(pasada)];
    const int64_t k = static_cast<int64_t>(std::strlen(p.columnas));
    // Whole blocks of 8 give k pixels each; the loop adds the columns that fall in the partial
    // block. Width 10 in the pass "2468" gives 4 + 1 = 5.
    int64_t pixeles = (ancho / 8) * k;
    for (const char *c = p.columnas; *c; ++c)
        if (*c - '0' <= ancho % 8)
            ++pixeles;
    return pixeles;
}

int64_t DesfiltradoPNG::PassRowBytes(int pasada, int bitsPixel, int64_t ancho)
{
    return (PassPixels(pasada, ancho) * bitsPixel + 7) / 8;
}

int64_t DesfiltradoPNG::PassRows(int pasada, int64_t alto)
{
    const Pasada &p = Adam7[static_cast<size_t>(pasada)];
    return alto > p.y0 ? (alto - p.y0 + p.dy - 1) / p.dy : 0;
}

int64_t DesfiltradoPNG::TamanoDecodificado(int bitsPixel, int64_t ancho, int64_t alto, bool entrelazado)
{
    if (!entrelazado)
        return alto * RowBytes(bitsPixel, ancho);
    int64_t total = 0;
    for (int p = 0; p < Pasadas; ++p) {
        const int64_t bytes = PassRowBytes(p, bitsPixel, ancho);
        const int64_t filas = PassRows(p, alto);
        // A pass without pixels or rows has no filter bytes either, so a 1 x 1 picture of 8 bits
        // takes 2 bytes, all from the first pass.
        if (bytes > 0 && filas > 0)
            total += filas * (bytes + 1);
    }
    return total;
}

uint8_t DesfiltradoPNG::Paeth(int izquierda, int arriba, int arribaIzquierda)
{
    // Kept as int, since the estimate can fall below 0 or exceed 255. For left 10, above 20 and
    // upper-left 15 it is 15, and upper-left wins.
    const int p = izquierda + arriba - arribaIzquierda;
    const int pa = std::abs(p - izquierda);
    const int pb = std::abs(p - arriba);
    const int pc = std::abs(p - arribaIzquierda);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(izquierda);
    if (pb <= pc)
        return static_cast<uint8_t>(arriba);
    return static_cast<uint8_t>(arribaIzquierda);
}

void DesfiltradoPNG::DeshacerFiltro(int tipo, uint8_t *fila, const uint8_t *anterior, int64_t n, int bytesPixel)
{
    DeshacerFiltroDesde(tipo, fila, fila, anterior, n, bytesPixel);
}

void DesfiltradoPNG::DeshacerFiltroDesde(
    int tipo, uint8_t *destino, const uint8_t *origen, const uint8_t *anterior, int64_t n, int bytesPixel)
{
    // One loop per filter, the first pixel (which has nothing to its left) apart, so that the byte loops carry no
    // test. Every loop goes forward and reads origen[i] before it writes destino[i], so a row moving towards the
    // start of its own buffer overwrites only bytes already read.
    const int64_t primeros = std::min<int64_t>(bytesPixel, n);
    switch (tipo) {
    case 1:
        for (int64_t i = 0; i < primeros; ++i)
            destino[i] = origen[i];
        // The left neighbour is read from destino because the filter needs its restored value.
        // Sums wrap modulo 256: 200 + 100 gives 44.
        for (int64_t i = primeros; i < n; ++i)
            destino[i] = static_cast<uint8_t>(origen[i] + destino[i - bytesPixel]);
        break;
    case 2:
        for (int64_t i = 0; i < n; ++i)
            destino[i] = static_cast<uint8_t>(origen[i] + anterior[i]);
        break;
    case 3:
        for (int64_t i = 0; i < primeros; ++i)
            destino[i] = static_cast<uint8_t>(origen[i] + anterior[i] / 2);
        // The sum is halved as an int, so its ninth bit is not lost: 255 and 255 average 255.
        for (int64_t i = primeros; i < n; ++i)
            destino[i] = static_cast<uint8_t>(origen[i] + (destino[i - bytesPixel] + anterior[i]) / 2);
        break;
    case 4:
        for (int64_t i = 0; i < primeros; ++i)
            destino[i] = static_cast<uint8_t>(origen[i] + Paeth(0, anterior[i], 0));
        for (int64_t i = primeros; i < n; ++i)
            destino[i] = static_cast<uint8_t>(
                origen[i] + Paeth(destino[i - bytesPixel], anterior[i], anterior[i - bytesPixel]));
        break;
    default:
        // The regions may overlap when a row moves within its buffer, hence memmove.
        if (destino != origen)
            std::memmove(destino, origen, static_cast<size_t>(n));
        break;
    }
}

std::optional<std::vector<uint8_t>> DesfiltradoPNG::Unfilter(
    const std::vector<uint8_t> &datos, int bitsPixel, int ancho, int alto)
{
    if (ancho < 1 || alto < 1 || static_cast<int64_t>(datos.size()) < RowBytes(bitsPixel, ancho) * alto)
        return std::nullopt;
    // Copies just the scanlines, so bytes past the last row are dropped; the check above keeps the
    // end of the copy within the data.
    std::vector<uint8_t> filas(
        datos.begin(), datos.begin() + static_cast<std::ptrdiff_t>(RowBytes(bitsPixel, ancho) * alto));
    if (!UnfilterEnSitio(filas, bitsPixel, ancho, alto))
        return std::nullopt;
    return filas;
}

bool DesfiltradoPNG::UnfilterEnSitio(std::vector<uint8_t> &datos, int bitsPixel, int ancho, int alto)
{
    if (!UnfilterEnSitio(std::span<uint8_t>(datos), bitsPixel, ancho, alto))
        return false;
    // Shrinks only after the rows are packed, as the span above views this same storage.
    datos.resize(static_cast<size_t>((RowBytes(bitsPixel, ancho) - 1) * alto));
    return true;
}

bool DesfiltradoPNG::UnfilterEnSitio(std::span<uint8_t> datos, int bitsPixel, int ancho, int alto)
{
    const int64_t linea = RowBytes(bitsPixel, ancho);
    const int64_t fila = linea - 1;
    if (ancho < 1 || alto < 1 || static_cast<int64_t>(datos.size()) < linea * alto)
        return false;
    // Stands in for the row above the first, which the filters take as zeros.
    const std::vector<uint8_t> ceros(static_cast<size_t>(fila), 0);
    const int bpp = BytesPorPixelFiltro(bitsPixel);
    // Row y moves y + 1 bytes towards the start as it is restored (its filter byte and those of the rows above drop
    // out); the rows above it are already in place and are never written again.
    for (int64_t y = 0; y < alto; ++y) {
        const uint8_t *origen = datos.data() + y * linea;
        uint8_t *destino = datos.data() + y * fila;
        // The filter type is passed by value because the restored row can overwrite its byte. With
        // 3-byte rows, row 1 is read from offset 5 and written at 3.
        DeshacerFiltroDesde(origen[0], destino, origen + 1, y == 0 ? ceros.data() : destino - fila, fila, bpp);
    }
    return true;
}

std::optional<std::vector<uint8_t>> DesfiltradoPNG::Deinterlace(
    const std::vector<uint8_t> &datos, int bitsPixel, int ancho, int alto)
{
    if (ancho < 1 || alto < 1 || bitsPixel < 1
        || static_cast<int64_t>(datos.size()) < TamanoDecodificado(bitsPixel, ancho, alto, true))
        return std::nullopt;
    const int64_t bytesSalida = bitsPixel < 8 ? 1 : bitsPixel / 8;
    std::vector<uint8_t> salida(static_cast<size_t>(int64_t {ancho} * alto * bytesSalida), 0);
    const int bpp = BytesPorPixelFiltro(bitsPixel);
    const unsigned mascara = bitsPixel < 8 ? (1u << bitsPixel) - 1 : 0;

    size_t leido = 0;
    for (int p = 0; p < Pasadas; ++p) {
        const Pasada &pasada = Adam7[static_cast<size_t>(p)];
        const int64_t pixeles = PassPixels(p, ancho);
        const int64_t bytes = PassRowBytes(p, bitsPixel, ancho);
        const int64_t filas = PassRows(p, alto);
        // Skips the same passes that TamanoDecodificado leaves out, which keeps leido in step with
        // the data and within the checked size.
        if (bytes == 0 || filas == 0)
            continue;
        // Filters start afresh in each pass, so its first row sees zeros above.
        std::vector<uint8_t> anterior(static_cast<size_t>(bytes), 0);
        std::vector<uint8_t> actual(static_cast<size_t>(bytes));
        for (int64_t r = 0; r < filas; ++r) {
            const uint8_t filtro = datos[leido];
            std::memcpy(actual.data(), datos.data() + leido + 1, static_cast<size_t>(bytes));
            leido += static_cast<size_t>(bytes + 1);
            DeshacerFiltro(filtro, actual.data(), anterior.data(), bytes, bpp);
            const int64_t y = pasada.y0 + r * pasada.dy;
            for (int64_t j = 0; j < pixeles; ++j) {
                const int64_t x = pasada.x0 + j * pasada.dx;
                uint8_t *destino = salida.data() + (y * ancho + x) * bytesSalida;
                if (bitsPixel < 8) {
                    const int64_t bit = j * bitsPixel;
                    // Pixels are packed from the high bits down: at 2 bits, pixel 5 starts at bit
                    // 10, so byte 1 is shifted right by 4.
                    const int desplazamiento = 8 - bitsPixel - static_cast<int>(bit % 8);
                    *destino = static_cast<uint8_t>((actual[static_cast<size_t>(bit / 8)] >> desplazamiento) & mascara);
                } else {
                    std::memcpy(destino, actual.data() + j * bytesSalida, static_cast<size_t>(bytesSalida));
                }
            }
            // The restored row becomes the one above; the other buffer is overwritten by the next
            // copy.
            std::swap(anterior, actual);
        }
    }
    return salida;
}

} // namespace controles
