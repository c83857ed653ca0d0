#pragma once

#include <cstdint>
#include <vector>

namespace controles::prueba {

// The samples of a test picture: `Canales()` values per pixel (0 to 2^depth - 1, or palette indices), rows
// top-down.
struct ImagenPrueba
{
    int ancho = 1;
    int alto = 1;
    int profundidad = 8;
    int tipo = 0;
    std::vector<uint16_t> muestras;

    int Canales() const;
    uint16_t Muestra(int x, int y, int canal) const;
};

} // namespace controles::prueba
