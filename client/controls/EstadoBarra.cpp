/*
 * Assigns chosen fields of a scroll bar, then brings page and position back within the range, even
 * those not assigned.
 */
#include "client/controls/EstadoBarra.h"

#include <algorithm>

namespace controles {

void EstadoBarra::Fijar(int32_t campos, const EstadoBarra &nuevo)
{
    if (campos & CampoPagina)
        Pagina = nuevo.Pagina;
    if (campos & CampoPosicion)
        Posicion = nuevo.Posicion;
    if (campos & CampoRango) {
        // Subtracted in 64 bits, as the difference of two 32-bit limits can overflow.
        const int64_t amplitud = int64_t {nuevo.Maximo} - nuevo.Minimo;
        if (amplitud < 0 || amplitud >= (int64_t {1} << 31)) {
            Minimo = 0;
            Maximo = 0;
        } else {
            Minimo = nuevo.Minimo;
            Maximo = nuevo.Maximo;
        }
    }
    // The range spans less than 2^31 values, so every bound below fits in 32 bits.
    Pagina = static_cast<int32_t>(std::clamp<int64_t>(Pagina, 0, int64_t {Maximo} - Minimo + 1));
    // Must follow the page clamp, because PosicionMaxima reads Pagina.
    Posicion = std::clamp(Posicion, Minimo, PosicionMaxima());
}

int32_t EstadoBarra::PosicionMaxima() const
{
    // Range 0 to 99 with page 10 gives 90; page 0 acts like 1.
    return std::max(Minimo, static_cast<int32_t>(int64_t {Maximo} - std::max(Pagina - 1, 0)));
}

} // namespace controles
