#pragma once

#include <QString>

namespace controles {

// The ten events of the button, in declaration order.
enum class ButtonEvent {
    Click,
    DblClick,
    MouseEnter,
    MouseLeave,
    MouseMove,
    MouseUp,
    MouseDown,
    KeyDown,
    KeyUp,
    KeyPress
};

// One raised event with its arguments; the handler may change them, as the arguments are passed by reference.
struct ButtonEventArgs
{
    ButtonEvent event = ButtonEvent::Click;
    int Button = 0;
    int Shift = 0;
    double x = 0;
    double y = 0;
    int KeyCode = 0;
    // KeyPress's argument, spelt as the event declares it.
    int KeyAcsii = 0;
};

QString NameOf(ButtonEvent evento);

} // namespace controles
