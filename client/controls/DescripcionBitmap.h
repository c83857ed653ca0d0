#pragma once

#include "client/controls/CuadroRGB.h"
#include "client/controls/EncabezadoBitmap.h"

#include <vector>

namespace controles {

// A bitmap description of one depth: its header and its palette (2, 16 or 256 entries; none for 24 and 32 bits).
struct DescripcionBitmap
{
    EncabezadoBitmap bmiHeader;
    std::vector<CuadroRGB> bmiColors;
};

} // namespace controles
