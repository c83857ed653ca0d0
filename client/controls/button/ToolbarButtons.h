#pragma once

#include "PropertyBag.h"

#include <QRect>
#include <QString>

namespace controles {

class VxButton;

// The seven buttons of the main window's toolbar (the control array sscommand1, indices 0 to 6), as the main
// window's form saved them.
class ToolbarButtons
{
public:
    static constexpr int Count = 7;

    // Exactly the keys the form saved for button `indice`; every other property takes its read default.
    static PropertyBag SavedKeys(int indice);
    // Where the button sits on the toolbar strip, in pixels (645 x 615 twips at a top of 30 twips).
    static QRect Geometry(int indice);
    // The button's left edge on the strip in twips, for a window that lays it out at its own scale (0 outside 0..6).
    static int LeftTwips(int indice);
    static QString TooltipTitle(int indice);
    static QString Tooltip(int indice);
    // Names the button "sscommand1_<indice>" (property "Index" = indice), places it and reads its saved keys.
    // An index outside 0..6 leaves the button untouched and answers false.
    static bool Configure(VxButton &boton, int indice);
};

} // namespace controles
