#pragma once

namespace controles {

class ButtonPainter;

// The looks of the button styles: each a fixed sequence of fills, gradients, lines, frames and corner pixels around
// one call of the content step, for the state the painter holds.
class ButtonStyles
{
public:
    // Styles 2 to 10.
    static void Draw(ButtonPainter &p, int estilo);
    // Styles 0, 1, 11 and 12.
    static void Classic(ButtonPainter &p);
    static void Style2(ButtonPainter &p);
    static void Style3(ButtonPainter &p);
    static void Style4(ButtonPainter &p);
    static void Style5(ButtonPainter &p);
    static void Style6(ButtonPainter &p);
    static void Style7(ButtonPainter &p);
    static void Style8(ButtonPainter &p);
    static void Style9(ButtonPainter &p);
    static void Style10(ButtonPainter &p);

private:
    enum class Edge { Raised, RaisedInner, Sunken };
    // The three-dimensional edges of the classic looks, drawn over the system colours.
    static void DrawEdge(ButtonPainter &p, int izquierda, int arriba, int derecha, int abajo, Edge borde);
};

} // namespace controles
