#pragma once

#include <cstdint>

namespace controles {

// The colour arithmetic of the owner-drawn button. Colours are 0x00BBGGRR (red in the low byte). Rounding is to
// nearest with halves to even; fractions arrive in single precision and are widened to double before they are
// multiplied, so 0.1 adds 26 whatever the parity of the channel.
class ColorMath
{
public:
    static int RoundHalfEven(double valor);
    // Each channel plus round(f x 255), held at 255 when f > 0 and at 0 otherwise.
    static uint32_t ShiftColor(uint32_t color, float fraccion);
    // Each channel round((a + b) / 2).
    static uint32_t AverageColor(uint32_t a, uint32_t b);

    static int Red(uint32_t c) { return static_cast<int>(c & 0xFF); }
    static int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
    static int Blue(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
    static uint32_t Rgb(int r, int g, int b)
    {
        return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8)
            | (static_cast<uint32_t>(b & 0xFF) << 16);
    }
};

} // namespace controles
