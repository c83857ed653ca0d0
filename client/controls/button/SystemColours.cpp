/*
 * Holds a table of colours by Windows index and resolves OLE colours against it. Entries the
 * constructor does not set stay 0, which is black; reads outside the table also give 0, and writes
 * outside it are ignored. SetColour strips the top byte, so a stored entry comes back from
 * TranslateColor as a plain, non-negative RGB value.
 */
#include "SystemColours.h"

#include <cstddef>

namespace controles {

SystemColours::SystemColours()
{
    m_tabla[5] = 0xFFFFFF; // window
    m_tabla[8] = 0x000000; // window text
    m_tabla[AppWorkspace] = 0xABABAB;
    m_tabla[13] = 0x6A240A; // highlight
    m_tabla[14] = 0xFFFFFF; // highlight text
    m_tabla[ButtonFace] = 0xD8E9EC;
    m_tabla[ButtonShadow] = 0x99A8AC;
    m_tabla[GrayText] = 0x99A8AC;
    m_tabla[ButtonText] = 0x000000;
    m_tabla[ButtonHighlight] = 0xFFFFFF;
    m_tabla[DarkShadow] = 0x646F71;
    m_tabla[Light] = 0xE2EFF1;
    m_tabla[23] = 0x000000; // info text
    m_tabla[InfoBackground] = 0xE1FFFF;
}

uint32_t SystemColours::Colour(int indice) const
{
    if (indice < 0 || indice >= Count)
        return 0;
    return m_tabla[static_cast<size_t>(indice)];
}

void SystemColours::SetColour(int indice, uint32_t color)
{
    if (indice >= 0 && indice < Count)
        m_tabla[static_cast<size_t>(indice)] = color & 0xFFFFFF;
}

int32_t SystemColours::TranslateColor(int32_t oleColor) const
{
    const auto valor = static_cast<uint32_t>(oleColor);
    const uint32_t alto = valor >> 24;
    const uint32_t bajo = valor & 0xFFFFFF;
    if (alto == 0)
        return oleColor;
    // 0x8000000F has index 15 and gives the button face; an index of 31 or more falls through to
    // -1.
    if (alto == 0x80 && bajo < static_cast<uint32_t>(Count))
        return static_cast<int32_t>(Colour(static_cast<int>(bajo)));
    if (alto == 0x02)
        return static_cast<int32_t>(bajo);
    return -1;
}

} // namespace controles
