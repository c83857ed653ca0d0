#pragma once

#include "client/controls/button/ButtonCanvas.h"
#include "client/controls/button/ITextEngine.h"

#include <algorithm>
#include <vector>

namespace controles::pruebas {

// Fixed cells of 6 x 13 pixels a character, wrapped at the width given. Drawing fills the text's block, centred in
// the rectangle's width, in the text colour, so that probes see where a caption went.
class FakeTextEngine : public ITextEngine
{
public:
    static constexpr int CellW = 6;
    static constexpr int CellH = 13;

    QSize Measure(const QString &texto, int anchoMaximo, const ButtonFont &, bool) override
    {
        if (texto.isEmpty())
            return {0, 0};
        const int porLinea = std::max(1, anchoMaximo / CellW);
        const int lineas = (static_cast<int>(texto.size()) + porLinea - 1) / porLinea;
        return {std::min(static_cast<int>(texto.size()), porLinea) * CellW, lineas * CellH};
    }
    void Draw(ButtonCanvas &lienzo, const GdiRect &rect, const QString &texto, uint32_t color, const ButtonFont &fuente,
        bool rtl) override
    {
        dibujos.push_back({rect, color});
        const QSize t = Measure(texto, rect.Width(), fuente, rtl);
        const int x = rect.left + (rect.Width() - t.width()) / 2;
        lienzo.FillRect(x, rect.top, x + t.width(), rect.top + t.height(), color);
    }

    struct Dibujo
    {
        GdiRect rect;
        uint32_t color;
    };
    std::vector<Dibujo> dibujos;
};

} // namespace controles::pruebas
