/*
 * Converts between Qt colours and the button's 0x00BBGGRR words, and builds a whole SystemColours
 * table from a palette. From starts with the classic table that the SystemColours constructor
 * fills, then overwrites the entries that have a palette role, so an index not set here keeps its
 * starting value. ToBgr drops the colour's alpha, and ToQColor gives an opaque colour.
 */
#include "PaletteColours.h"

#include "ColorMath.h"

namespace controles {

uint32_t PaletteColours::ToBgr(const QColor &color)
{
    return ColorMath::Rgb(color.red(), color.green(), color.blue());
}

QColor PaletteColours::ToQColor(uint32_t bgr)
{
    return QColor(ColorMath::Red(bgr), ColorMath::Green(bgr), ColorMath::Blue(bgr));
}

SystemColours PaletteColours::From(const QPalette &paleta)
{
    SystemColours c;
    const auto poner = [&](int indice, QPalette::ColorGroup grupo, QPalette::ColorRole papel) {
        c.SetColour(indice, ToBgr(paleta.color(grupo, papel)));
    };
    poner(5, QPalette::Active, QPalette::Base);
    poner(8, QPalette::Active, QPalette::Text);
    poner(13, QPalette::Active, QPalette::Highlight);
    poner(14, QPalette::Active, QPalette::HighlightedText);
    poner(SystemColours::ButtonFace, QPalette::Active, QPalette::Button);
    poner(SystemColours::ButtonShadow, QPalette::Active, QPalette::Mid);
    // Taken from the Disabled group, because Text in the Active group is already index 8 and grey
    // text would look like normal text.
    poner(SystemColours::GrayText, QPalette::Disabled, QPalette::Text);
    poner(SystemColours::ButtonText, QPalette::Active, QPalette::ButtonText);
    poner(SystemColours::ButtonHighlight, QPalette::Active, QPalette::Light);
    poner(SystemColours::DarkShadow, QPalette::Active, QPalette::Shadow);
    poner(SystemColours::Light, QPalette::Active, QPalette::Midlight);
    poner(23, QPalette::Active, QPalette::ToolTipText);
    poner(SystemColours::InfoBackground, QPalette::Active, QPalette::ToolTipBase);
    // The application workspace has no palette role; the classic grey stands in.
    c.SetColour(SystemColours::AppWorkspace, 0xABABAB);
    return c;
}

} // namespace controles
