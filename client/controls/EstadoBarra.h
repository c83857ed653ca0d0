#pragma once

#include <cstdint>

namespace controles {

// The scroll state of one of a window's bars, with the system's rules: whatever is assigned, the page stays within
// [0, range + 1] and the position within [minimum, maximum - (page - 1)]. The topmost reachable position is therefore
// one more than the maximum minus the page, the last value a page step or the thumb can reach.
struct EstadoBarra
{
    // Which fields an assignment takes.
    static constexpr int32_t CampoRango = 1;
    static constexpr int32_t CampoPagina = 2;
    static constexpr int32_t CampoPosicion = 4;
    static constexpr int32_t CampoTodo = CampoRango | CampoPagina | CampoPosicion;

    int32_t Minimo = 0;
    int32_t Maximo = 0;
    int32_t Pagina = 0;
    int32_t Posicion = 0;

    // Takes the fields of `nuevo` named by `campos`, then clamps the page and the position. A range whose minimum
    // lies above its maximum, or that spans 2^31 values or more, becomes 0 to 0.
    void Fijar(int32_t campos, const EstadoBarra &nuevo);
    // The highest position the rules allow.
    int32_t PosicionMaxima() const;

    bool operator==(const EstadoBarra &) const = default;
};

} // namespace controles
