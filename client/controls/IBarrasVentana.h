#pragma once

#include "client/controls/EstadoBarra.h"

#include <cstdint>

namespace controles {

class cScrollBars;

// What cScrollBars needs of the window whose two scroll bars it drives (bar 0 horizontal, 1 vertical). The class
// holds the bars' scroll state and hands every change to the window, which only shows it.
class IBarrasVentana
{
public:
    virtual ~IBarrasVentana() = default;

    // From now on delivers the window's scroll messages, wheel turns and button presses on the bars to `destino`'s
    // WindowProc; nullptr stops the delivery.
    virtual void EntregarMensajes(cScrollBars *destino) = 0;
    // The desktop's lines per wheel notch.
    virtual int32_t LineasRueda() const = 0;
    // Shows or hides a bar; the window's inner area shrinks or grows by it.
    virtual void MostrarBarra(int32_t eBar, bool mostrar) = 0;
    // Enables or disables both arrows and the thumb of a bar.
    virtual void HabilitarBarra(int32_t eBar, bool habilitar) = 0;
    // Shows a bar's state and line step, and redraws it.
    virtual void MostrarEstado(int32_t eBar, const EstadoBarra &estado, int32_t pasoLinea) = 0;
};

} // namespace controles
