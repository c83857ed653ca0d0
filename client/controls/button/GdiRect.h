#pragma once

namespace controles {

// A rectangle as the button's drawing works with it: left, top, right, bottom, with right and bottom excluded.
struct GdiRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    GdiRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const GdiRect &) const = default;
};

} // namespace controles
