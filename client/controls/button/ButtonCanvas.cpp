/*
 * Paints filled rectangles, frames, lines and gradients into a pixel buffer, taking logical
 * coordinates and turning them into device pixels with the scale set at construction. Rectangles,
 * frames, lines and corner dots all end in FillDevice, which clips to the surface and drops the
 * top byte of the colour. The gradient works out its own device block and writes the buffer
 * directly, with the same clipping and mask. Nothing is kept between calls except the surface
 * itself, so where shapes overlap the later call wins.
 */
#include "ButtonCanvas.h"

#include "ColorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace controles {

// A scale of zero or less becomes 1, so Device can't collapse or mirror coordinates.
ButtonCanvas::ButtonCanvas(BufferPixeles &superficie, int ancho, int alto, double escala)
    : m_superficie(superficie)
    , m_ancho(ancho)
    , m_alto(alto)
    , m_escala(escala > 0 ? escala : 1.0)
{
}

int ButtonCanvas::DeviceLength(int logico, double escala)
{
    return escala == 1.0 || escala <= 0 ? logico : static_cast<int>(std::lround(logico * escala));
}

// Rounds an edge, not a length. At scale 1.5 the edges 0, 1, 2 land on 0, 2, 3, so logical pixels
// are 2 and 1 device pixels wide but meet without gap or overlap.
int ButtonCanvas::Device(int v) const
{
    return m_escala == 1.0 ? v : static_cast<int>(std::lround(v * m_escala));
}

uint32_t ButtonCanvas::GetPixel(int x, int y) const
{
    // Outside the canvas the answer is 0, which a caller can't tell from black.
    if (x < 0 || y < 0 || x >= m_ancho || y >= m_alto)
        return 0;
    return m_superficie.Pixel(Device(x), Device(y));
}

void ButtonCanvas::SetPixel(int x, int y, uint32_t color)
{
    if (x < 0 || y < 0 || x >= m_ancho || y >= m_alto)
        return;
    FillDevice(Device(x), Device(y), Device(x + 1), Device(y + 1), color);
}

void ButtonCanvas::FillDevice(int x0, int y0, int x1, int y1, uint32_t color)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_superficie.Ancho());
    y1 = std::min(y1, m_superficie.Alto());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            m_superficie.FijarPixel(x, y, color & 0xFFFFFF);
}

void ButtonCanvas::FillRect(int izquierda, int arriba, int derecha, int abajo, uint32_t color)
{
    const int x0 = std::max(izquierda, 0);
    const int y0 = std::max(arriba, 0);
    const int x1 = std::min(derecha, Width());
    const int y1 = std::min(abajo, Height());
    if (x1 <= x0 || y1 <= y0)
        return;
    FillDevice(Device(x0), Device(y0), Device(x1), Device(y1), color);
}

void ButtonCanvas::FrameRect(int izquierda, int arriba, int derecha, int abajo, uint32_t color)
{
    // An inverted or empty rectangle must stop here: the four strips below take their thickness
    // from one edge each and would still paint something.
    if (derecha <= izquierda || abajo <= arriba)
        return;
    FillRect(izquierda, arriba, derecha, arriba + 1, color);
    FillRect(izquierda, abajo - 1, derecha, abajo, color);
    FillRect(izquierda, arriba, izquierda + 1, abajo, color);
    FillRect(derecha - 1, arriba, derecha, abajo, color);
}

void ButtonCanvas::DrawLine(int x1, int y1, int x2, int y2, uint32_t color)
{
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    // The longer axis sets the number of steps, so the line has no holes. Equal end points give 0
    // steps: nothing is drawn and the division by pasos is never reached.
    const int pasos = std::max(std::abs(dx), std::abs(dy));
    // Every step but the last: the end point belongs to the next line.
    for (int i = 0; i < pasos; ++i) {
        const int x = x1 + ColorMath::RoundHalfEven(static_cast<double>(dx) * i / pasos);
        const int y = y1 + ColorMath::RoundHalfEven(static_cast<double>(dy) * i / pasos);
        SetPixel(x, y, color);
    }
}

void ButtonCanvas::DrawCornerPixels(uint32_t color)
{
    const int w = Width();
    const int h = Height();
    SetPixel(1, 1, color);
    SetPixel(1, h - 2, color);
    SetPixel(w - 2, 1, color);
    SetPixel(w - 2, h - 2, color);
}

void ButtonCanvas::DrawGradient(int x, int y, int ancho, int alto, uint32_t c1, uint32_t c2, int direccion)
{
    if (ancho < 1 || alto < 1)
        return;
    // The block in device pixels; at scale 1 the logical block itself.
    const int x0 = Device(x);
    const int y0 = Device(y);
    // The size is the difference of two converted edges, so neighbouring blocks join exactly. At
    // scale 1.5, x = 1 and width 1 give 3 - 2 = 1, where converting the width alone would give 2.
    const int w = Device(x + ancho) - x0;
    const int h = Device(y + alto) - y0;
    if (w < 1 || h < 1)
        return;
    int n = 0;
    switch (direccion) {
    case 0:
        n = w - 1;
        break;
    case 1:
        n = h - 1;
        break;
    default:
        // On a diagonal the far corner has index (w - 1) + (h - 1), hence this last entry.
        n = w + h - 2;
        break;
    }
    std::vector<uint32_t> paleta(static_cast<size_t>(n) + 1);
    // A single entry has no span to divide by, so it takes the middle colour. Each half is
    // truncated first: 255 and 255 give 254.
    if (n == 0) {
        paleta[0] = ColorMath::Rgb(ColorMath::Red(c1) / 2 + ColorMath::Red(c2) / 2,
            ColorMath::Green(c1) / 2 + ColorMath::Green(c2) / 2, ColorMath::Blue(c1) / 2 + ColorMath::Blue(c2) / 2);
    } else {
        for (int i = 0; i <= n; ++i) {
            const auto canal = [&](int a, int b) { return a + (b - a) * i / n; };
            paleta[static_cast<size_t>(i)] = ColorMath::Rgb(canal(ColorMath::Red(c1), ColorMath::Red(c2)),
                canal(ColorMath::Green(c1), ColorMath::Green(c2)), canal(ColorMath::Blue(c1), ColorMath::Blue(c2)));
        }
    }
    // The block is copied unscaled and clipped: several looks pass a height that runs past the bottom edge.
    for (int fila = 0; fila < h && y0 + fila < m_superficie.Alto(); ++fila) {
        // Rows and columns before the surface are skipped, not renumbered, so a clipped gradient
        // keeps its colours in place.
        if (y0 + fila < 0)
            continue;
        for (int col = 0; col < w && x0 + col < m_superficie.Ancho(); ++col) {
            if (x0 + col < 0)
                continue;
            int i = 0;
            switch (direccion) {
            case 0:
                i = col;
                break;
            case 1:
                i = fila;
                break;
            case 2:
                i = col + fila;
                break;
            default:
                // Index 0 falls on the bottom left and w + h - 2 on the top right. A direction
                // other than 0 to 2 also lands here, matching the palette size chosen above.
                i = col + h - 1 - fila;
                break;
            }
            m_superficie.FijarPixel(x0 + col, y0 + fila, paleta[static_cast<size_t>(i)] & 0xFFFFFF);
        }
    }
}

} // namespace controles
