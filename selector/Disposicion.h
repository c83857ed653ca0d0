#pragma once

#include <QRect>

namespace archpick {

// The places of the selector's tree, splitter bar and list inside the
// control, in pixels, and how they follow a resize and a drag of the bar.
struct Disposicion
{
    QRect arbol;
    QRect separador;
    QRect lista;

    // The layout for a control of `ancho` × `alto`: the tree keeps its share
    // of the three widths (a whole percentage, halves to even), the bar keeps
    // its width, the list takes the rest less one pixel. A width that would
    // come out negative leaves that child as it was.
    static Disposicion Calcular(const Disposicion &actual, int ancho, int alto);

    // A drag of the bar by `dx` pixels (the pointer's position inside it)
    // in a control `ancho` wide: the bar moves only while its left edge
    // stays more than 25 pixels from the left and more than 35 from the right;
    // the tree grows and the list shrinks by the same amount.
    static Disposicion Arrastrar(const Disposicion &actual, int dx, int ancho);

    // The control's design layout: 558 × 384 pixels.
    static Disposicion Inicial();
};

} // namespace archpick
