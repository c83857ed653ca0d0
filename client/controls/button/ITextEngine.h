#pragma once

#include "ButtonCanvas.h"
#include "ButtonFont.h"
#include "GdiRect.h"

#include <QSize>
#include <QString>

#include <cstdint>

namespace controles {

// How the button measures and draws its caption: word-wrapped text, centred line by line when drawn, over the
// painted background (no text background).
class ITextEngine
{
public:
    virtual ~ITextEngine() = default;
    // The width and height the text takes when wrapped at `anchoMaximo` pixels, in logical pixels.
    virtual QSize Measure(const QString &texto, int anchoMaximo, const ButtonFont &fuente, bool derechaAIzquierda) = 0;
    // Draws the text wrapped at the rectangle's width, each line centred in it, from its top; clipped to the surface.
    // The rectangle is in the canvas's logical pixels; the glyphs are drawn at its device resolution.
    virtual void Draw(ButtonCanvas &lienzo, const GdiRect &rect, const QString &texto, uint32_t color,
        const ButtonFont &fuente, bool derechaAIzquierda)
        = 0;
};

} // namespace controles
