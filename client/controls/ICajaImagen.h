#pragma once

#include "client/controls/BufferPixeles.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace controles {

// What the picture loader needs of a picture box, in pixels. The box keeps a persistent drawing (what it shows and
// repaints) over its background colour and its own picture; the Qt widget CajaImagen is the real one.
class ICajaImagen
{
public:
    virtual ~ICajaImagen() = default;

    // Clears the drawing: the box shows its background colour and its own picture again.
    virtual void Cls() = 0;
    // Outer size, border included.
    virtual QSize TamanoExterior() const = 0;
    virtual void FijarTamanoExterior(QSize tamano) = 0;
    // Inner size, the area that shows the drawing.
    virtual QSize TamanoInterior() const = 0;
    // The screen's twips per pixel, horizontally and vertically.
    virtual QSize TwipsPorPixel() const = 0;
    // A copy of what the box shows in `zona` (inner coordinates); points outside the inner area are black. Nothing
    // when the box cannot give its pixels.
    virtual std::optional<BufferPixeles> CapturarPixeles(QRect zona) const = 0;
    // Draws `mapa` into the drawing, stretched to `destino` (inner coordinates).
    virtual void PintarMapa(const BufferPixeles &mapa, QRect destino) = 0;
    // Makes the drawing the box's own picture, so that a later Cls keeps it.
    virtual void ConservarDibujo() = 0;
};

} // namespace controles
