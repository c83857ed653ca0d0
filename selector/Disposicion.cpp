/*
 * Works on plain rectangles and touches no widget: Calcular and Arrastrar copy the layout they are
 * given, change the copy and return it. The tree's share is read back from the current widths, so
 * the result of one call is meant to be the input of the next.
 */
#include "selector/Disposicion.h"

#include <cmath>

namespace archpick {

namespace {

// Whole numbers with halves to even, as the layout rounds.
int RedondearPar(double valor)
{
    const double abajo = std::floor(valor);
    const double resto = valor - abajo;
    if (resto > 0.5)
        return static_cast<int>(abajo) + 1;
    if (resto < 0.5)
        return static_cast<int>(abajo);
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::fmod(abajo, 2.0) == 0.0 ? abajo : abajo + 1);
}

} // namespace

Disposicion Disposicion::Inicial()
{
    // 2475, 75 and 4635 twips wide at 15 twips a pixel.
    Disposicion d;
    d.arbol = QRect(0, 0, 165, 381);
    d.separador = QRect(166, -6, 5, 387);
    d.lista = QRect(172, 0, 309, 381);
    return d;
}

Disposicion Disposicion::Calcular(const Disposicion &actual, int ancho, int alto)
{
    Disposicion d = actual;
    const int total = actual.lista.width() + actual.arbol.width() + actual.separador.width();
    // From Inicial, 165 of 479 is 34.4 %, so 34; a control 600 wide then gives a tree of 204 and a
    // list of 600 - 204 - 5 - 1 = 390.
    const int porcentaje = total == 0 ? 0 : RedondearPar(static_cast<double>(actual.arbol.width()) / total * 100.0);
    const int anchoArbol = RedondearPar(static_cast<double>(ancho) * porcentaje / 100.0);
    const int anchoSeparador = actual.separador.width();
    const int anchoLista = ancho - anchoArbol - anchoSeparador - 1;

    if (anchoArbol >= 0)
        d.arbol.setWidth(anchoArbol);
    // Positions follow the width d really has, which is still the old one when anchoArbol came out
    // negative.
    d.separador.moveLeft(d.arbol.width() + 1);
    d.lista.moveLeft(d.arbol.width() + anchoSeparador + 1);
    if (anchoLista >= 0)
        d.lista.setWidth(anchoLista);
    if (alto >= 0) {
        d.arbol.setHeight(alto);
        d.separador.setHeight(alto);
        d.lista.setHeight(alto);
    }
    return d;
}

Disposicion Disposicion::Arrastrar(const Disposicion &actual, int dx, int ancho)
{
    Disposicion d = actual;
    const int nuevoBorde = actual.separador.left() + dx;
    // Outside the limits the whole drag is ignored, not cut short at the limit.
    if (nuevoBorde > 25 && nuevoBorde < ancho - 35) {
        d.separador.moveLeft(nuevoBorde);
        if (actual.arbol.width() + dx >= 0)
            d.arbol.setWidth(actual.arbol.width() + dx);
        d.lista.moveLeft(d.separador.left() + d.separador.width());
        if (actual.lista.width() - dx >= 0)
            d.lista.setWidth(actual.lista.width() - dx);
    }
    return d;
}

} // namespace archpick
