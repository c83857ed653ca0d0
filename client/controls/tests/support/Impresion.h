/*
 * Overloads that gtest finds by argument-dependent lookup, so a failed comparison prints sizes,
 * pixels and colour components.
 */
#pragma once

#include "client/controls/BufferPixeles.h"
#include "client/controls/CuadroRGB.h"

#include <iomanip>
#include <ostream>

namespace controles {

// Readable gtest output for the loader's value types.
inline void PrintTo(const BufferPixeles &mapa, std::ostream *os)
{
    *os << mapa.Ancho() << "x" << mapa.Alto() << " {" << std::hex;
    // setw lasts for one insertion, so it is set again per pixel; output stops after 64.
    for (size_t i = 0; i < mapa.Pixeles().size() && i < 64; ++i)
        *os << (i ? " " : "") << std::setw(6) << std::setfill('0') << mapa.Pixeles()[i];
    *os << (mapa.Pixeles().size() > 64 ? " ...}" : "}") << std::dec;
}

inline void PrintTo(const CuadroRGB &c, std::ostream *os)
{
    *os << "rgb(" << int(c.rgbRed) << "," << int(c.rgbGreen) << "," << int(c.rgbBlue) << ")";
}

} // namespace controles
