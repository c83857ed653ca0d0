/*
 * Converts decoded samples into 0x00BBGGRR words inside the buffer that holds them.
 * ConvertirEnSitio checks the request and picks the ConvertirTodo instance for the channels and
 * bytes per sample. That one walks the picture in bands of rows, asks for a band's background only
 * if MuestraFondo finds a pixel that shows it, and stores what ColorPixel answers. MuestraFondo
 * and ColorPixel have to agree on which pixels show the background, or a band would be converted
 * without the background it needs.
 */
#include "ConversorColorPNG.h"

#include "client/controls/DesfiltradoPNG.h"
#include "client/controls/TransparenciaPNG.h"

#include <algorithm>

namespace controles {

namespace {

// Nothing is masked, so each channel has to lie within 0 to 255.
constexpr uint32_t Color(uint32_t rojo, uint32_t verde, uint32_t azul)
{
    return rojo | (verde << 8) | (azul << 16);
}

// The narrowing casts pick one channel each out of `fondo` and drop its top byte.
uint32_t Mezclar(uint8_t rojo, uint8_t verde, uint8_t azul, uint8_t alfa, uint32_t fondo)
{
    return Color(TransparenciaPNG::MezclarCanal(rojo, static_cast<uint8_t>(fondo), alfa),
        TransparenciaPNG::MezclarCanal(verde, static_cast<uint8_t>(fondo >> 8), alfa),
        TransparenciaPNG::MezclarCanal(azul, static_cast<uint8_t>(fondo >> 16), alfa));
}

// Whether a pixel shows its background; the sample layout is fixed at compile time so that the pixel loops hold no
// test of it.
template <int Canales, int Bytes>
bool MuestraFondo(const uint8_t *origen, ConversorColorPNG::Modo modo, std::span<const uint16_t> clave)
{
    switch (modo) {
    case ConversorColorPNG::Modo::Clave: {
        // A key shorter than the channel count matches nothing, which also keeps the loop within
        // the key. Samples of 16 bits compare whole: bytes 0x12 and 0x34 are compared as 0x1234.
        bool igual = clave.size() >= Canales;
        for (int c = 0; c < Canales && igual; ++c) {
            const uint8_t *m = origen + c * Bytes;
            const uint16_t valor = Bytes == 2 ? static_cast<uint16_t>((m[0] << 8) | m[1]) : m[0];
            igual = valor == clave[static_cast<size_t>(c)];
        }
        return igual;
    }
    case ConversorColorPNG::Modo::Mezcla:
        // Alpha is the last channel. With 16-bit samples only its high byte counts, so 0xFF00 is
        // as opaque as 0xFFFF, just as in ColorPixel.
        return origen[(Canales - 1) * Bytes] != 255;
    case ConversorColorPNG::Modo::Opaco:
        break;
    }
    return false;
}

// The colour of one pixel.
template <int Canales, int Bytes>
uint32_t ColorPixel(
    const uint8_t *origen, ConversorColorPNG::Modo modo, uint32_t fondo, std::span<const uint16_t> clave)
{
    // The first byte of a sample is its high byte, which is the part kept of 16 bits. Grey
    // pictures use their one level for all three channels.
    const uint8_t rojo = origen[0];
    const uint8_t verde = Canales >= 3 ? origen[Bytes] : rojo;
    const uint8_t azul = Canales >= 3 ? origen[2 * Bytes] : rojo;
    switch (modo) {
    case ConversorColorPNG::Modo::Clave:
        return MuestraFondo<Canales, Bytes>(origen, modo, clave) ? fondo & 0xFFFFFFu : Color(rojo, verde, azul);
    case ConversorColorPNG::Modo::Mezcla: {
        const uint8_t alfa = origen[(Canales - 1) * Bytes];
        // The two ends skip the blend: opaque pixels never touch the background, and fully clear
        // ones take it unchanged apart from the top byte.
        if (alfa == 255)
            return Color(rojo, verde, azul);
        if (alfa == 0)
            return fondo & 0xFFFFFFu;
        return Mezclar(rojo, verde, azul, alfa, fondo);
    }
    case ConversorColorPNG::Modo::Opaco:
        break;
    }
    return Color(rojo, verde, azul);
}

// Pixel i's samples lie at PasoPixel x i and its colour goes to word i: with samples of 4 bytes or more a pixel's
// colour overwrites only samples already read, going forward; with fewer, going backward. The bands of rows follow
// the same order, so that each is converted before the samples of the next are overwritten.
template <int Canales, int Bytes>
void ConvertirTodo(BufferPixeles::Almacen &memoria, int ancho, int alto, ConversorColorPNG::Modo modo,
    const ConversorColorPNG::Fondo &fondo, std::span<const uint16_t> clave)
{
    constexpr int64_t PasoPixel = Canales * Bytes;
    // With 3-byte pixels, going forward, word 0 would cover byte 3, the first sample of pixel 1.
    // Going backward, word i starts at byte 4i, beyond the samples of all earlier pixels, which
    // end before byte 3i.
    constexpr bool Adelante = PasoPixel >= 4;
    const uint8_t *muestras = reinterpret_cast<const uint8_t *>(memoria.data());
    uint32_t *colores = memoria.data();
    // A band has at least one row and at most the whole picture. A picture of 1000 x 200 gets
    // 65536 / 1000 = 65 rows a band, so 4 bands, the last of 5 rows; going backward starts with
    // that one, at row 195.
    const int filasFranja = static_cast<int>(std::clamp<int64_t>(ConversorColorPNG::PixelesFranja / ancho, 1, alto));
    const int franjas = (alto + filasFranja - 1) / filasFranja;
    for (int n = 0; n < franjas; ++n) {
        const int desde = (Adelante ? n : franjas - 1 - n) * filasFranja;
        const int filas = std::min(filasFranja, alto - desde);
        const int64_t primero = int64_t {desde} * ancho;
        const int64_t ultimo = primero + int64_t {filas} * ancho;
        std::optional<BufferPixeles> captura;
        if (fondo.franja && modo != ConversorColorPNG::Modo::Opaco) {
            // The search runs before the band is converted, since conversion overwrites the
            // samples it reads, and it stops at the first pixel that shows the background.
            bool necesaria = false;
            for (int64_t i = primero; i < ultimo && !necesaria; ++i)
                necesaria = MuestraFondo<Canales, Bytes>(muestras + PasoPixel * i, modo, clave);
            if (necesaria) {
                captura = fondo.franja(desde, filas);
                // The background is indexed as exactly ancho x filas words, so one of another size
                // is dropped and the band falls back to black.
                if (captura && (captura->Ancho() != ancho || captura->Alto() != filas))
                    captura.reset();
            }
        }
        const uint32_t *deFondo = captura ? captura->Pixeles().data() : nullptr;
        const uint32_t color = fondo.franja ? 0 : fondo.color;
        // ColorPixel has read all samples of the pixel before its word is stored over them. The
        // background index counts from the start of the band, not of the picture.
        const auto convertir = [&](int64_t i) {
            colores[i] = ColorPixel<Canales, Bytes>(
                muestras + PasoPixel * i, modo, deFondo ? deFondo[i - primero] : color, clave);
        };
        if constexpr (Adelante) {
            for (int64_t i = primero; i < ultimo; ++i)
                convertir(i);
        } else {
            for (int64_t i = ultimo - 1; i >= primero; --i)
                convertir(i);
        }
    }
}

} // namespace

bool ConversorColorPNG::Admite(int tipoColor)
{
    return tipoColor == 2 || tipoColor == 4 || tipoColor == 6;
}

int64_t ConversorColorPNG::BytesMuestras(int ancho, int alto, int tipoColor, int profundidad)
{
    return int64_t {ancho} * alto * DesfiltradoPNG::Canales(tipoColor) * (profundidad / 8);
}

int64_t ConversorColorPNG::PalabrasEnSitio(int ancho, int alto, int tipoColor, int profundidad)
{
    // The buffer serves samples and colours in turn, so the larger need decides. At 10 x 10, 8-bit
    // truecolour has 300 bytes, or 75 words, but needs 100 for its colours; 16-bit truecolour with
    // alpha needs 200 for its samples.
    return std::max<int64_t>(int64_t {ancho} * alto, (BytesMuestras(ancho, alto, tipoColor, profundidad) + 3) / 4);
}

bool ConversorColorPNG::ConvertirEnSitio(BufferPixeles::Almacen &memoria, int ancho, int alto, int tipoColor,
    int profundidad, Modo modo, const Fondo &fondo, std::span<const uint16_t> clave)
{
    // A positive width is also what lets ConvertirTodo divide by it.
    if (!Admite(tipoColor) || (profundidad != 8 && profundidad != 16) || ancho < 1 || alto < 1)
        return false;
    // The key is for truecolour without alpha, and the blend needs an alpha channel to read.
    if ((modo == Modo::Clave && tipoColor != 2) || (modo == Modo::Mezcla && tipoColor == 2))
        return false;
    if (static_cast<int64_t>(memoria.size()) < PalabrasEnSitio(ancho, alto, tipoColor, profundidad))
        return false;

    const bool ancha = profundidad == 16;
    // The template arguments are channels and bytes per sample; `default` is type 6, the only one
    // left after Admite.
    switch (tipoColor) {
    case 2:
        ancha ? ConvertirTodo<3, 2>(memoria, ancho, alto, modo, fondo, clave)
              : ConvertirTodo<3, 1>(memoria, ancho, alto, modo, fondo, clave);
        break;
    case 4:
        ancha ? ConvertirTodo<2, 2>(memoria, ancho, alto, modo, fondo, clave)
              : ConvertirTodo<2, 1>(memoria, ancho, alto, modo, fondo, clave);
        break;
    default:
        ancha ? ConvertirTodo<4, 2>(memoria, ancho, alto, modo, fondo, clave)
              : ConvertirTodo<4, 1>(memoria, ancho, alto, modo, fondo, clave);
        break;
    }
    return true;
}

} // namespace controles
