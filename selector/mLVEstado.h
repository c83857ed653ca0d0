#pragma once

#include "selector/EstadoMarca.h"

namespace archpick::mLVEstado {

// The state a click on a list row's box leaves: 4 (checked) becomes 2
// (unchecked), 2 or 3 becomes 4, and 1 (no box) stays 1. Values outside 1 to
// 4 are treated as no box.
int LVSiguienteEstado(int estadoFila);

// The overlay bits (8 to 11) of an item state word for overlay picture n.
constexpr int IndiceOverlay(int n)
{
    return n * 256;
}

} // namespace archpick::mLVEstado
