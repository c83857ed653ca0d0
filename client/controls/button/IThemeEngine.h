#pragma once

#include "ButtonCanvas.h"

namespace controles {

// The desktop's own push-button look for style 13. Without one, a themed button becomes style 2.
class IThemeEngine
{
public:
    virtual ~IThemeEngine() = default;
    // Whether visual styles are in force; a button asks once and keeps the answer for its life.
    virtual bool Available() const = 0;
    // Paints the push button's background over the whole canvas, at its device resolution: state 1 normal, 2 hot,
    // 3 pressed, 4 disabled.
    virtual void PaintPushButton(ButtonCanvas &lienzo, int estado) = 0;
};

} // namespace controles
