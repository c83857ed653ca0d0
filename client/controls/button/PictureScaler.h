#pragma once

#include "ButtonPicture.h"

namespace controles {

// The pixels a picture shows at another size, for a surface with more (or fewer) device pixels than logical ones.
// A picture with detail starts from its detailed pixels; one without is resampled from its own (a picture read from
// a file stays a 1x source).
class PictureScaler
{
public:
    enum class Filter {
        // Each pixel takes the colour of the source pixel it falls in: a mask colour stays exact, so a masked
        // picture keeps its transparent pixels and gains no fringe of the mask colour.
        Nearest,
        // Bilinear over the colours as they are: for pictures without alpha.
        Smooth,
        // Bilinear with the colours weighted by their alpha, so that transparent pixels lend no colour to an edge.
        SmoothAlpha,
    };

    // The picture at ancho x alto pixels, of the same kind and layout and without detail; the source itself when
    // it already has that size.
    static ButtonPicture Scaled(const ButtonPicture &imagen, int ancho, int alto, Filter filtro);
    // The detailed pixels as a picture of their own; an empty picture when there is no detail.
    static ButtonPicture Detail(const ButtonPicture &imagen);
};

} // namespace controles
