/*
 * Turns a button event value into its name as text, with one case for each enumerator.
 */
#include "ButtonEvent.h"

namespace controles {

QString NameOf(ButtonEvent evento)
{
    switch (evento) {
    case ButtonEvent::Click:
        return QStringLiteral("Click");
    case ButtonEvent::DblClick:
        return QStringLiteral("DblClick");
    case ButtonEvent::MouseEnter:
        return QStringLiteral("MouseEnter");
    case ButtonEvent::MouseLeave:
        return QStringLiteral("MouseLeave");
    case ButtonEvent::MouseMove:
        return QStringLiteral("MouseMove");
    case ButtonEvent::MouseUp:
        return QStringLiteral("MouseUp");
    case ButtonEvent::MouseDown:
        return QStringLiteral("MouseDown");
    case ButtonEvent::KeyDown:
        return QStringLiteral("KeyDown");
    case ButtonEvent::KeyUp:
        return QStringLiteral("KeyUp");
    case ButtonEvent::KeyPress:
        return QStringLiteral("KeyPress");
    }
    // Reached only by a value outside the ten enumerators, which gives an empty name. Without a
    // default label, compilers can warn when a new enumerator has no case.
    return {};
}

} // namespace controles
