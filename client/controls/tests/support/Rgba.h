#pragma once

#include <cstdint>
#include <ostream>

namespace controles::prueba {

// An 8-bit red, green, blue, alpha value as a test expects it.
struct Rgba
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    bool operator==(const Rgba &) const = default;
    // As a colour 0x00BBGGRR, alpha left out.
    uint32_t Color() const { return r | (uint32_t {g} << 8) | (uint32_t {b} << 16); }
};

inline std::ostream &operator<<(std::ostream &os, const Rgba &c)
{
    return os << "rgba(" << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ',' << int(c.a) << ')';
}

} // namespace controles::prueba
