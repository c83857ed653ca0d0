#pragma once

#include "client/controls/BufferPixeles.h"

#include <cstdint>

namespace controles {

// The drawing calls of the button over a pixel buffer, with the rules of the Windows drawing interface the looks
// were designed for: rectangles are left, top, right, bottom with right and bottom excluded, a line does not draw
// its end point, and everything outside the buffer is clipped.
//
// Coordinates are logical pixels, the widget's own. On a screen with more device pixels than logical ones the
// surface holds device pixels: logical pixel x covers device columns Device(x) to Device(x + 1), so edges, lines
// and frames keep their logical width and fall on whole device pixels, while gradients step once per device pixel.
// At scale 1 the two are the same pixels.
class ButtonCanvas
{
public:
    // A canvas whose logical pixels are the surface's own.
    explicit ButtonCanvas(BufferPixeles &superficie)
        : m_superficie(superficie)
        , m_ancho(superficie.Ancho())
        , m_alto(superficie.Alto())
    {
    }
    // A canvas of ancho x alto logical pixels over a surface of DeviceLength(ancho, escala) x
    // DeviceLength(alto, escala) device pixels.
    ButtonCanvas(BufferPixeles &superficie, int ancho, int alto, double escala);

    // The device pixels a length of `logico` logical pixels takes at `escala`.
    static int DeviceLength(int logico, double escala);

    int Width() const { return m_ancho; }
    int Height() const { return m_alto; }
    double Scale() const { return m_escala; }
    // The first device pixel of logical coordinate v.
    int Device(int v) const;
    BufferPixeles &Surface() { return m_superficie; }

    // The colour at the top left of logical pixel (x, y).
    uint32_t GetPixel(int x, int y) const;
    // Every device pixel of logical pixel (x, y); a point outside the canvas is ignored.
    void SetPixel(int x, int y, uint32_t color);
    void FillRect(int izquierda, int arriba, int derecha, int abajo, uint32_t color);
    // A one-pixel outline of the rectangle.
    void FrameRect(int izquierda, int arriba, int derecha, int abajo, uint32_t color);
    // From (x1, y1) towards (x2, y2), without the end point.
    void DrawLine(int x1, int y1, int x2, int y2, uint32_t color);
    // The pixels (1, 1), (1, H - 2), (W - 2, 1) and (W - 2, H - 2).
    void DrawCornerPixels(uint32_t color);
    // A two-colour gradient: direction 0 horizontal (c1 left), 1 vertical (c1 top), 2 diagonal from the top left,
    // 3 diagonal from the bottom left. Each channel of entry i is c1 + (c2 - c1) x i \ n, truncated toward zero, with
    // one entry per device pixel of the block.
    void DrawGradient(int x, int y, int ancho, int alto, uint32_t c1, uint32_t c2, int direccion);

private:
    // Fills device pixels [x0, x1) x [y0, y1), clipped to the surface.
    void FillDevice(int x0, int y0, int x1, int y1, uint32_t color);

    BufferPixeles &m_superficie;
    int m_ancho;
    int m_alto;
    double m_escala = 1.0;
};

} // namespace controles
