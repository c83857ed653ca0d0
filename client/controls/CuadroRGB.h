#pragma once

#include <cstdint>

namespace controles {

// One palette entry of a device-independent bitmap: blue, green, red and a reserved byte that stays 0.
struct CuadroRGB
{
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;

    // The entry as a colour 0x00BBGGRR.
    uint32_t Color() const { return rgbRed | (uint32_t {rgbGreen} << 8) | (uint32_t {rgbBlue} << 16); }
    bool operator==(const CuadroRGB &) const = default;
};

} // namespace controles
