#pragma once

#include <cstdint>

namespace controles {

// One of the window messages cScrollBars handles, as the window delivers it.
struct MensajeBarras
{
    // Message numbers.
    static constexpr int32_t WM_HSCROLL = 276;
    static constexpr int32_t WM_VSCROLL = 277;
    static constexpr int32_t WM_MOUSEWHEEL = 522;
    static constexpr int32_t WM_NCLBUTTONDOWN = 161;
    static constexpr int32_t WM_NCMBUTTONDOWN = 167;
    static constexpr int32_t WM_NCRBUTTONDOWN = 164;
    // Hit-test codes of a button press outside the inner area.
    static constexpr int32_t HTHSCROLL = 6;
    static constexpr int32_t HTVSCROLL = 7;
    // Scroll codes of WM_HSCROLL and WM_VSCROLL.
    static constexpr int32_t SB_LINEUP = 0;
    static constexpr int32_t SB_LINEDOWN = 1;
    static constexpr int32_t SB_PAGEUP = 2;
    static constexpr int32_t SB_PAGEDOWN = 3;
    static constexpr int32_t SB_THUMBPOSITION = 4;
    static constexpr int32_t SB_THUMBTRACK = 5;
    static constexpr int32_t SB_TOP = 6;
    static constexpr int32_t SB_BOTTOM = 7;
    static constexpr int32_t SB_ENDSCROLL = 8;

    int32_t iMsg = 0;
    // The scroll code of WM_HSCROLL and WM_VSCROLL, or the hit-test code of a button press.
    int32_t Codigo = 0;
    // The thumb's tracking position (scroll code 5), as the window's bar shows it.
    int32_t PosicionArrastre = 0;
    // The wheel's turn in 1/8 degree, 120 a notch, positive away from the user.
    int32_t Giro = 0;

    static MensajeBarras Desplazamiento(int32_t eBar, int32_t codigo, int32_t posicionArrastre = 0)
    {
        return {eBar == 0 ? WM_HSCROLL : WM_VSCROLL, codigo, posicionArrastre, 0};
    }
    static MensajeBarras Rueda(int32_t giro) { return {WM_MOUSEWHEEL, 0, 0, giro}; }
    // eButton: 1 left, 2 right, anything else the middle button.
    static MensajeBarras Pulsacion(int32_t eButton, int32_t codigoZona)
    {
        return {eButton == 1 ? WM_NCLBUTTONDOWN : eButton == 2 ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN, codigoZona, 0, 0};
    }
};

} // namespace controles
