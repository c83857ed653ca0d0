#pragma once

#include "client/controls/BufferPixeles.h"

#include <cstdint>

namespace controles {

// The drawing calls of the button over a pixel buffer, with the rules of the Windows drawing interface the looks
// were designed for: rectangles are left, top, right, bottom with right and bottom excluded, a line does not draw
// its end point, and everything outside the buffer is clipped.
class ButtonCanvas
{
public:
    explicit ButtonCanvas(BufferPixeles &superficie)
        : m_superficie(superficie)
    {
    }

    int Width() const { return m_superficie.Ancho(); }
    int Height() const { return m_superficie.Alto(); }
    BufferPixeles &Surface() { return m_superficie; }

    uint32_t GetPixel(int x, int y) const { return m_superficie.Pixel(x, y); }
    void SetPixel(int x, int y, uint32_t color) { m_superficie.FijarPixel(x, y, color & 0xFFFFFF); }
    void FillRect(int izquierda, int arriba, int derecha, int abajo, uint32_t color);
    // A one-pixel outline of the rectangle.
    void FrameRect(int izquierda, int arriba, int derecha, int abajo, uint32_t color);
    // From (x1, y1) towards (x2, y2), without the end point.
    void DrawLine(int x1, int y1, int x2, int y2, uint32_t color);
    // The pixels (1, 1), (1, H - 2), (W - 2, 1) and (W - 2, H - 2).
    void DrawCornerPixels(uint32_t color);
    // A two-colour gradient: direction 0 horizontal (c1 left), 1 vertical (c1 top), 2 diagonal from the top left,
    // 3 diagonal from the bottom left. Each channel of entry i is c1 + (c2 - c1) x i \ n, truncated toward zero.
    void DrawGradient(int x, int y, int ancho, int alto, uint32_t c1, uint32_t c2, int direccion);

private:
    BufferPixeles &m_superficie;
};

} // namespace controles
