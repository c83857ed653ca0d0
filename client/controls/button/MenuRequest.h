#pragma once

namespace controles {

// A pop-up of the drop-down menu: where, in the control's pixels, and with which alignment flags (0x08 the menu's
// right edge at x, 0x20 its bottom edge at y).
struct MenuRequest
{
    static constexpr int RightAlign = 0x08;
    static constexpr int BottomAlign = 0x20;

    int x = 0;
    int y = 0;
    int flags = 0;

    bool operator==(const MenuRequest &) const = default;
};

} // namespace controles
