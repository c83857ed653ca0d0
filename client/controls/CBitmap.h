#pragma once

#include "client/controls/BufferPixeles.h"
#include "client/controls/DescripcionBitmap.h"
#include "client/controls/ICajaImagen.h"

#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

namespace controles {

// The bitmap stage of the picture loader: the bitmap descriptions of 1, 4, 8, 24 and 32 bits per pixel with their
// palettes, grey-level palettes, the bitmap made from device-independent rows (the pending bitmap, a display-free
// picture) and its drawing into a picture box. Each loader keeps one.
class CBitmap
{
public:
    CBitmap();

    // Grey levels of bit depth `profundidad` (1, 2, 4, 8; 16 gives 256 levels) as red, green, blue triples; clears
    // the 256-entry palette and copies the levels into the palette of that depth (Algorithms of the pipeline:
    // `marca` is set for the pictures widened to one byte per pixel). Any other depth gives nothing.
    std::vector<uint8_t> GreyPalette(int profundidad, bool marca);
    // The 2-entry palette: mode 1 black then white, mode 0 white then black, any other both black.
    void SetMonoPalette(int modo);
    // The 2-entry palette from the picture's palette triples; entries it does not reach are black.
    void SetMonoPaletteFromPLTE(const std::vector<uint8_t> &paleta);
    // The 16- and 256-entry palettes from the picture's palette triples; entries it does not reach are black.
    void SetPalette16(const std::vector<uint8_t> &paleta);
    void SetPalette256(const std::vector<uint8_t> &paleta);

    // Set the header of that depth and make the pending bitmap from `filas` (padded rows, top row first when
    // `arribaPrimero`). `entradas` is the palette entry count (0 = the whole palette); indices beyond it are black.
    // False, and nothing made, when the rows are shorter than the size needs or the size is not positive.
    [[nodiscard]] bool CreateBitmap1(
        const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int entradas);
    [[nodiscard]] bool CreateBitmap4(
        const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int entradas);
    [[nodiscard]] bool CreateBitmap8(
        const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int entradas);
    // `conmutador` 1 = 24 bits (blue, green, red), 0 = 32 bits (blue, green, red and a byte that is ignored); any
    // other value makes nothing and answers true.
    [[nodiscard]] bool CreateBitmapRGB(
        const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int conmutador);

    // Sets the header of 24 or 32 bits as CreateBitmapRGB does for rows in that order and takes `mapa`, made
    // elsewhere from the same rows, as the pending bitmap; false, and nothing made, for an empty picture or any
    // other depth.
    [[nodiscard]] bool AdoptarBitmapRGB(BufferPixeles mapa, int bits, bool arribaPrimero);

    // Draws the pending bitmap (if any) into `caja` at `x`, `y`: clears the box, sizes it to the picture unless
    // `setToBG` (a box with a border grows by it, so that its inside holds the picture), draws and keeps the drawing
    // as the box's picture. No bitmap is pending afterwards. False when there is no box.
    bool DrawBitmap(int ancho, int alto, ICajaImagen *caja, bool redimensionar, int x, int y, bool setToBG);

    static QSize PixelsToTwips(QSize pixeles, QSize twipsPorPixel);
    // Rounds to the nearest pixel, halves to even.
    static QSize TwipsToPixels(QSize twips, QSize twipsPorPixel);

    // The description of `bits` (1, 4, 8, 24 or 32) as it stands.
    const DescripcionBitmap &Descripcion(int bits) const;
    const std::optional<BufferPixeles> &Pendiente() const { return m_pendiente; }

private:
    DescripcionBitmap &DescripcionDe(int bits);
    DescripcionBitmap &FijarCabecera(int bits, int ancho, int alto, bool arribaPrimero, int entradas);
    bool Crear(int bits, const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int entradas);
    static void Copiar(std::vector<CuadroRGB> &destino, const std::vector<uint8_t> &paleta);

    DescripcionBitmap m_bits1;
    DescripcionBitmap m_bits4;
    DescripcionBitmap m_bits8;
    DescripcionBitmap m_bits24;
    DescripcionBitmap m_bits32;
    std::optional<BufferPixeles> m_pendiente;
};

} // namespace controles
