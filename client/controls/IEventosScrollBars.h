#pragma once

#include <cstdint>

namespace controles {

class cScrollBars;

// The events of cScrollBars, raised synchronously from inside its handling. The arguments are by reference, so a
// handler may change them; cScrollBars reads back only the bar and the amount of MouseWheel. Every event does
// nothing unless overridden.
class IEventosScrollBars
{
public:
    virtual ~IEventosScrollBars() = default;

    // The left (eButton 1) or right (2) button was pressed on bar eBar (0 horizontal, 1 vertical).
    virtual void ScrollClick(int32_t &eBar, int32_t &eButton)
    {
        static_cast<void>(eBar);
        static_cast<void>(eButton);
    }
    // While the thumb is dragged, only when the position had moved before without an event.
    virtual void Scroll(int32_t &eBar) { static_cast<void>(eBar); }
    // The bar's position moved and differs from the one last reported.
    virtual void Change(int32_t &eBar) { static_cast<void>(eBar); }
    // The wheel turned by lAmount lines (negative: up); a handler may change the amount (0 cancels the scrolling)
    // or the bar that scrolls.
    virtual void MouseWheel(int32_t &eBar, int32_t &lAmount)
    {
        static_cast<void>(eBar);
        static_cast<void>(lAmount);
    }
};

} // namespace controles
