#pragma once

#include "client/controls/AsignadorPaginasGrandes.h"
#include "client/controls/AsignadorSinValor.h"

#include <cstdint>
#include <span>
#include <vector>

namespace controles {

// A display-free picture: width x height colours, row by row from the top, each held as 0x00BBGGRR (red in the low
// byte), the layout in which the controls compute their colours. The Qt edge converts when it shows one.
class BufferPixeles
{
public:
    // The colours' storage; a buffer made to be written whole gets no zeros first, and a large one large pages.
    using Almacen = std::vector<uint32_t, AsignadorSinValor<uint32_t, AsignadorPaginasGrandes<uint32_t>>>;

    BufferPixeles() = default;
    // A picture of the given size filled with `relleno`; a size below 1 gives an empty picture.
    BufferPixeles(int ancho, int alto, uint32_t relleno = 0);
    // A picture of the given size whose colours are the first ancho x alto of `pixeles` (missing ones are 0), so
    // that a picture made in its own buffer needs no copy.
    BufferPixeles(int ancho, int alto, Almacen pixeles);

    int Ancho() const { return m_ancho; }
    int Alto() const { return m_alto; }
    bool Vacio() const { return m_pixeles.empty(); }

    // The colour at (x, y); 0 outside the picture.
    uint32_t Pixel(int x, int y) const;
    // Sets the colour at (x, y); points outside the picture are ignored.
    void FijarPixel(int x, int y, uint32_t color);
    const Almacen &Pixeles() const { return m_pixeles; }
    // Row y's colours, for filling a picture row by row; empty outside the picture.
    std::span<uint32_t> Fila(int y);

    bool operator==(const BufferPixeles &otro) const = default;

private:
    int m_ancho = 0;
    int m_alto = 0;
    Almacen m_pixeles;
};

} // namespace controles
