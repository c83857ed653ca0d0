#pragma once

#include <Qt>

namespace archpick {

// The check box of a tree item. A list row holds the tree value plus one
// (1 no box, 2 unchecked, 3 partly checked, 4 checked), so that both views
// show the same picture for the same meaning.
enum EstadoMarca : int {
    MarcaSinCasilla = 0,
    MarcaNo = 1,
    // Something below is checked, or the folder is an entry that takes only
    // some of its files.
    MarcaParcial = 2,
    MarcaSi = 3,
};

// The list value of a tree state and back.
constexpr int EstadoDeFila(EstadoMarca estado)
{
    return static_cast<int>(estado) + 1;
}
constexpr EstadoMarca EstadoDeArbol(int estadoFila)
{
    return estadoFila <= 1 ? MarcaSinCasilla : static_cast<EstadoMarca>(estadoFila > 4 ? 3 : estadoFila - 1);
}

// What a view shows for a tree state; a state without a box shows nothing.
constexpr Qt::CheckState CasillaDe(EstadoMarca estado)
{
    switch (estado) {
    case MarcaSi:
        return Qt::Checked;
    case MarcaParcial:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

} // namespace archpick
