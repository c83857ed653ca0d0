#include "ColorMath.h"

#include <algorithm>
#include <cmath>

namespace controles {

int ColorMath::RoundHalfEven(double valor)
{
    // Done by hand rather than with nearbyint, so that no rounding mode set elsewhere can change a colour.
    const double abajo = std::floor(valor);
    const double resto = valor - abajo;
    auto r = static_cast<int>(abajo);
    if (resto > 0.5 || (resto == 0.5 && (r % 2) != 0))
        ++r;
    return r;
}

uint32_t ColorMath::ShiftColor(uint32_t color, float fraccion)
{
    const double paso = static_cast<double>(fraccion) * 255.0;
    const auto canal = [&](int v) {
        const int r = RoundHalfEven(v + paso);
        return fraccion > 0 ? std::min(r, 255) : std::max(r, 0);
    };
    return Rgb(canal(Red(color)), canal(Green(color)), canal(Blue(color)));
}

uint32_t ColorMath::AverageColor(uint32_t a, uint32_t b)
{
    const auto media = [](int x, int y) { return RoundHalfEven((x + y) / 2.0); };
    return Rgb(media(Red(a), Red(b)), media(Green(a), Green(b)), media(Blue(a), Blue(b)));
}

} // namespace controles
