/*
 * Fixed tables that map a style, and for some styles a scheme, to a default scheme or background.
 */
#include "ButtonStyleColors.h"

#include "ColorMath.h"

namespace controles {

int ButtonStyleColors::DefaultScheme(int estilo, int esquemaActual)
{
    switch (estilo) {
    case 3:
    case 9:
        return 2;
    case 5:
    case 11:
    case 12:
    case 13:
        return esquemaActual;
    default:
        return 0;
    }
}

std::optional<uint32_t> ButtonStyleColors::BackColorFor(int estilo, int esquema, uint32_t caraBoton)
{
    // These styles are settled before the scheme is looked at, so they get the button face even
    // for a scheme the check below turns away.
    switch (estilo) {
    case 0:
    case 1:
    case 4:
    case 6:
    case 7:
    case 11:
    case 12:
        return caraBoton;
    case 13:
        return std::nullopt;
    default:
        break;
    }
    if (esquema == 3 || esquema < 0 || esquema > 3)
        return std::nullopt;
    const auto elegir = [&](uint32_t s0, uint32_t s1, uint32_t s2) {
        return esquema == 0 ? s0 : esquema == 1 ? s1 : s2;
    };
    switch (estilo) {
    case 2:
        return elegir(0xE7EBEC, 0xDBEEF3, 0xFCF1F0);
    case 3:
        // 0.06 of 255 is 15.3, so each channel goes from 0xD4 (212) to 227 and the result is
        // 0xE3E3E3.
        return elegir(0xFDECE0, 0xDEEDE8, ColorMath::ShiftColor(0xD4D4D4, 0.06f));
    case 5:
        return elegir(0xFCE1CA, 0xBAD6D4, ColorMath::ShiftColor(0xBA9EA0, 0.15f));
    case 8:
    case 10:
        return elegir(0xFFD1AD, 0xBAD6D4, 0xE3DFE0);
    case 9:
        return elegir(0xFFD1AD, 0xBAD6D4, 0xE1D6D5);
    default:
        return std::nullopt;
    }
}

} // namespace controles
