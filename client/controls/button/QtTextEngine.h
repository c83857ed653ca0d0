#pragma once

#include "ITextEngine.h"

#include <QFont>

namespace controles {

// The caption's text through Qt: word wrap, centred lines, "&" marking the access key as the button's text does.
// The text is drawn into a transparent image first and mixed into the buffer by its coverage, since the buffer keeps
// its colours in the button's own layout; that image has the canvas's device pixels, so that the glyphs are drawn at
// the screen's resolution rather than enlarged.
class QtTextEngine : public ITextEngine
{
public:
    static QFont ToQFont(const ButtonFont &fuente);
    static ButtonFont FromQFont(const QFont &fuente);

    QSize Measure(const QString &texto, int anchoMaximo, const ButtonFont &fuente, bool derechaAIzquierda) override;
    void Draw(ButtonCanvas &lienzo, const GdiRect &rect, const QString &texto, uint32_t color, const ButtonFont &fuente,
        bool derechaAIzquierda) override;
};

} // namespace controles
