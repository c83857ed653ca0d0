#pragma once

#include "client/controls/EstadoBarra.h"
#include "client/controls/IBarrasVentana.h"
#include "client/controls/IEventosScrollBars.h"
#include "client/controls/MensajeBarras.h"

#include <array>
#include <cstdint>

namespace controles {

// Gives a window the two standard scroll bars, horizontal (eBar 0) and vertical (eBar 1), as a small object model:
// range, position, line and page steps, visibility and enabling per bar; events when the position changes, the wheel
// turns or a bar is pressed; and the scrolling itself, turning the window's scroll messages into new positions.
//
// The class holds each bar's scroll state and hands every change to the window it is attached to (Create), which
// delivers its messages to WindowProc one at a time. A bar's range runs from Min to Max + LargeChange with a page of
// LargeChange, so positions reach Max + 1 by a page step or the thumb, and Max by a line step or a jump to the bottom.
//
// There are no flat scroll bars on this platform: CanBeFlat answers True until Create, False after it, and a Style
// other than 0 is then refused.
class cScrollBars
{
public:
    static constexpr int32_t BarraHorizontal = 0;
    static constexpr int32_t BarraVertical = 1;
    // Lines per wheel notch when the desktop gives 0 or less.
    static constexpr int32_t LineasRuedaPorDefecto = 3;

    explicit cScrollBars(IEventosScrollBars &eventos);
    ~cScrollBars();
    cScrollBars(const cScrollBars &) = delete;
    cScrollBars &operator=(const cScrollBars &) = delete;

    // A bar other than 0 and 1 reads as 0 or False and ignores every Let.

    // Last value assigned; the Let shows or hides the bar.
    bool Visible(int32_t eBar) const;
    void Visible(int32_t eBar, bool bState);
    // 0 horizontal bar only, 1 vertical only, 2 both; the Let shows and hides the bars by it.
    int32_t Orientation() const { return m_orientation; }
    void Orientation(int32_t eOrientation);
    // 0 regular, 1 and 2 the flat styles.
    int32_t Style() const { return m_style; }
    void Style(int32_t eStyle);
    // The line step.
    int32_t SmallChange(int32_t eBar) const;
    void SmallChange(int32_t eBar, int32_t lSmallChange);
    // Last value assigned; the Let enables or disables the bar.
    bool Enabled(int32_t eBar) const;
    void Enabled(int32_t eBar, bool bEnabled);
    // The range minimum; the Let keeps Max and raises nothing.
    int32_t Min(int32_t eBar) const;
    void Min(int32_t eBar, int32_t iMin);
    // The range maximum minus the page; the Let keeps the minimum and the page, then reports a move (Change).
    int32_t Max(int32_t eBar) const;
    void Max(int32_t eBar, int32_t iMax);
    // The position; the Let moves it inside the range and reports a real move (Change).
    int32_t Value(int32_t eBar) const;
    void Value(int32_t eBar, int32_t iValue);
    // The page; the Let keeps Max and raises nothing.
    int32_t LargeChange(int32_t eBar) const;
    void LargeChange(int32_t eBar, int32_t iLargeChange);
    bool CanBeFlat() const { return !m_noFlatScrollBars; }

    // Attaches the class to a window (nullptr: to none), leaving any window attached before. The window shows the
    // bars' state from then on; their visibility and enabling change only by the next Lets.
    void Create(IBarrasVentana *hWndA);
    // Leaves the attached window; also when the instance ends, and for the window itself when it goes away.
    void DetachMessages();
    // Handles one of the window's messages; answers the message's result (1 for a wheel turn that scrolled).
    int32_t WindowProc(const MensajeBarras &mensaje);

private:
    static bool BarraValida(int32_t eBar) { return eBar == BarraHorizontal || eBar == BarraVertical; }
    // Remembers a per-bar flag and hands it to the window.
    void Recordar(
        std::array<bool, 2> &recordado, int32_t eBar, bool valor, void (IBarrasVentana::*aplicar)(int32_t, bool));
    void SetBarInfo(int32_t eBar, int32_t campos, const EstadoBarra &nuevo);
    void ShowBarsForOrientation();
    void RaiseChange(int32_t eBar, bool tracking);
    int32_t Desplazar(int32_t eBar, int32_t codigo, int32_t posicionArrastre);
    int32_t Rueda(int32_t giro);

    IEventosScrollBars &m_eventos;
    IBarrasVentana *m_ventana = nullptr;
    int32_t m_orientation = 2;
    int32_t m_style = 0;
    bool m_noFlatScrollBars = false;
    std::array<int32_t, 2> m_smallChange {1, 1};
    std::array<bool, 2> m_enabled {false, false};
    std::array<bool, 2> m_visible {false, false};
    int32_t m_wheelLines = 0;
    std::array<int32_t, 2> m_lastReported {0, 0};
    std::array<EstadoBarra, 2> m_estado {};
    // Wheel turn below a whole notch, kept until more turn makes one up.
    int32_t m_giroPendiente = 0;
};

} // namespace controles
