/*
 * Computes the next state from the current one alone; two clicks on partly checked end at
 * unchecked.
 */
#include "selector/mTVEstado.h"

namespace archpick::mTVEstado {

int TVSiguienteEstado(int estado)
{
    switch (estado) {
    case MarcaSi:
        return MarcaNo;
    case MarcaNo:
    case MarcaParcial:
        return MarcaSi;
    default:
        return MarcaSinCasilla;
    }
}

} // namespace archpick::mTVEstado
