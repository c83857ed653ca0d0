#pragma once

#include "ImagenPrueba.h"
#include "OpcionesPNG.h"
#include "Rgba.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace controles::prueba {

// Writes real PNG files for the tests, with zlib and proper CRCs: any colour type, bit depth and interlace, a
// filter chosen per scanline, IDAT split at will and any extra chunk.
class CreadorPNG
{
public:
    static QByteArray Firma();
    // Length, type, data and CRC.
    static QByteArray Fragmento(const QByteArray &tipo, const QByteArray &datos);
    // An IHDR chunk.
    static QByteArray Cabecera(
        int64_t ancho, int64_t alto, int profundidad, int tipo, int entrelazado, int compresion = 0, int filtro = 0);
    static QByteArray Fin() { return Fragmento("IEND", {}); }
    // A zlib stream of `datos`; negative bitsVentana gives a raw deflate stream.
    static QByteArray Comprimir(
        const QByteArray &datos, int nivel = 6, int estrategia = 0, int bitsVentana = 15, int memoria = 8);
    // The filtered scanlines (Adam7 passes when interlaced), before compression.
    static QByteArray Lineas(const ImagenPrueba &imagen, const OpcionesPNG &opciones);
    // The whole file: signature, IHDR, the extra chunks, PLTE, tRNS, bKGD, IDAT, IEND.
    static QByteArray Png(const ImagenPrueba &imagen, const OpcionesPNG &opciones);
    // The file with `zlib` as image data, cut into IDAT chunks as the options say.
    static QByteArray PngConDatos(const ImagenPrueba &imagen, const OpcionesPNG &opciones, const QByteArray &zlib);

    // A 3 x 3 grey picture whose image data is a dynamic deflate block with an invalid code-length table (one code
    // of length 1): the decoder's tree creation fails.
    static QByteArray PngConTablaMala();
    // Deterministic samples for a picture; palette pictures get indices below `entradasPaleta`.
    static ImagenPrueba Generar(
        int ancho, int alto, int profundidad, int tipo, uint32_t semilla, int entradasPaleta = 0);
    // `entradas` red, green, blue triples.
    static QByteArray Paleta(int entradas, uint32_t semilla);
    // The pixels the picture stands for, 8 bits per channel (16-bit samples keep their high byte), with tRNS
    // applied as the PNG standard says.
    static std::vector<Rgba> Esperado(const ImagenPrueba &imagen, const QByteArray &plte, const QByteArray &trns);

    // A set of small valid files over every colour type, depth, interlace and chunk kind, with names.
    static std::vector<std::pair<QString, QByteArray>> Muestrario();
};

} // namespace controles::prueba
