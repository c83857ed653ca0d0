/*
 * Derives the channels per pixel from tipo and reads samples whose channels are interleaved.
 */
#include "ImagenPrueba.h"

#include <cstddef>

namespace controles::prueba {

int ImagenPrueba::Canales() const
{
    switch (tipo) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

uint16_t ImagenPrueba::Muestra(int x, int y, int canal) const
{
    // With ancho 4 and 3 channels, (1, 2, 2) reads index (2 * 4 + 1) * 3 + 2 = 29.
    return muestras[(static_cast<size_t>(y) * static_cast<size_t>(ancho) + static_cast<size_t>(x))
            * static_cast<size_t>(Canales())
        + static_cast<size_t>(canal)];
}

} // namespace controles::prueba
