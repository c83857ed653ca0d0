#pragma once

#include "SystemColours.h"

#include <QColor>
#include <QPalette>

namespace controles {

// The system colours of the button taken from a Qt palette, and the colour conversions of the Qt edge.
class PaletteColours
{
public:
    static SystemColours From(const QPalette &paleta);
    static uint32_t ToBgr(const QColor &color);
    static QColor ToQColor(uint32_t bgr);
};

} // namespace controles
