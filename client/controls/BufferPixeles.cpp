/*
 * Keeps a picture's 32-bit pixels row after row in one block, pixel (x, y) at y * width + x. Both
 * constructors size the block to width * height, which is what lets the accessors check only the
 * coordinates.
 */
#include "BufferPixeles.h"

#include <cstddef>

namespace controles {

BufferPixeles::BufferPixeles(int ancho, int alto, uint32_t relleno)
{
    if (ancho < 1 || alto < 1)
        return;
    m_ancho = ancho;
    m_alto = alto;
    // Widened before multiplying: 50000 x 50000 would overflow an int.
    m_pixeles.assign(static_cast<size_t>(ancho) * static_cast<size_t>(alto), relleno);
}

BufferPixeles::BufferPixeles(int ancho, int alto, Almacen pixeles)
{
    if (ancho < 1 || alto < 1)
        return;
    m_ancho = ancho;
    m_alto = alto;
    m_pixeles = std::move(pixeles);
    // Cuts surplus pixels and fills missing ones with 0.
    m_pixeles.resize(static_cast<size_t>(ancho) * static_cast<size_t>(alto), 0);
}

uint32_t BufferPixeles::Pixel(int x, int y) const
{
    // Outside the picture the answer is 0, the same as a stored 0.
    if (x < 0 || y < 0 || x >= m_ancho || y >= m_alto)
        return 0;
    return m_pixeles[static_cast<size_t>(y) * static_cast<size_t>(m_ancho) + static_cast<size_t>(x)];
}

void BufferPixeles::FijarPixel(int x, int y, uint32_t color)
{
    if (x < 0 || y < 0 || x >= m_ancho || y >= m_alto)
        return;
    m_pixeles[static_cast<size_t>(y) * static_cast<size_t>(m_ancho) + static_cast<size_t>(x)] = color;
}

std::span<uint32_t> BufferPixeles::Fila(int y)
{
    if (y < 0 || y >= m_alto)
        return {};
    // A view into the block, not a copy: writes through it change the picture.
    return std::span(m_pixeles).subspan(
        static_cast<size_t>(y) * static_cast<size_t>(m_ancho), static_cast<size_t>(m_ancho));
}

} // namespace controles
