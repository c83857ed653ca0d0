#pragma once

#include "ButtonCanvas.h"

#include <cstdint>

namespace controles {

// The drop-down symbols, drawn from a built-in table in place of the symbol font the looks were made with: 0
// minimise, 1 maximise, 2 restore, 3 to 6 the triangles pointing left, right, up and down. Any other digit draws the
// down triangle. A glyph is a 14-pixel cell placed with its top left corner at (x, y).
class DropDownGlyphs
{
public:
    static constexpr int CellSize = 14;
    static void Draw(ButtonCanvas &lienzo, int digito, int x, int y, uint32_t color);
};

} // namespace controles
