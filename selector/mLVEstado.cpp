/*
 * Steps a row's box state without storing it; the caller keeps the result.
 */
#include "selector/mLVEstado.h"

namespace archpick::mLVEstado {

int LVSiguienteEstado(int estadoFila)
{
    switch (estadoFila) {
    case 4:
        return 2;
    case 2:
    case 3:
        return 4;
    default:
        return 1;
    }
}

} // namespace archpick::mLVEstado
