#pragma once

#include <cstdint>
#include <optional>

namespace controles {

// The default colour scheme and background colour of each button style.
class ButtonStyleColors
{
public:
    // The scheme a style change gives: 2 for styles 3 and 9, the current one for 5, 11, 12 and 13, else 0.
    static int DefaultScheme(int estilo, int esquemaActual);
    // The BackColor (RGB) of the style and scheme, or nothing when the style keeps its BackColor.
    static std::optional<uint32_t> BackColorFor(int estilo, int esquema, uint32_t caraBoton);
    // Styles 0, 1 and 9 show a focus rectangle.
    static bool ShowsFocusRect(int estilo) { return estilo == 0 || estilo == 1 || estilo == 9; }
};

} // namespace controles
