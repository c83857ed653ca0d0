#pragma once

#include "ButtonCanvas.h"
#include "ButtonPicture.h"

#include <cstdint>

namespace controles {

class ButtonModel;

// Composites the button's picture onto what the look painted: transparency by mask colour or by the picture's
// alpha, the opacity of the state, lighten or darken when hot or pressed, greyscale when disabled, and one-colour
// silhouettes for the shadow and the push-on-hover effect. Blends divide by 256, as the looks were tuned with.
// Positions are logical pixels; over a canvas with more device pixels the picture is drawn at the device size of its
// logical one, from its detail when it has some (PictureScaler), and composited pixel by device pixel.
class PictureRenderer
{
public:
    static constexpr int32_t NoSilhouette = -1;

    PictureRenderer(const ButtonModel &modelo, int estado)
        : m_modelo(modelo)
        , m_estado(estado)
    {
    }

    // DrawButtonPicture: the picture at (x, y) in its own size, or its silhouette in `silueta`.
    void Draw(ButtonCanvas &lienzo, const ButtonPicture &imagen, int x, int y, int32_t silueta) const;
    // DrawPictureShadow: two silhouettes at (+2, +2) and (+1, +1), then the picture.
    void DrawShadow(ButtonCanvas &lienzo, const ButtonPicture &imagen, int x, int y) const;

    bool IsAlphaBitmap(const ButtonPicture &imagen) const;
    int Opacity() const;
    // 0 none, 1 lighten, 2 darken.
    int Effect() const;
    bool Greyscale() const;
    static int Grey(int r, int g, int b);

private:
    // The picture at device pixel (x, y) of the surface, pixel for pixel.
    void DrawMasked(
        BufferPixeles &superficie, const ButtonPicture &imagen, int x, int y, uint32_t mascara, int32_t silueta) const;
    void DrawAlpha(BufferPixeles &superficie, const ButtonPicture &imagen, int x, int y, int32_t silueta) const;
    // Whether BytesToDIB pixels stand in for an alpha bitmap's own.
    bool DibReplacesPixels() const;
    // The picture's colour and alpha at (col, fila) with the BytesToDIB pixels in place of its own.
    uint32_t AlphaSource(const ButtonPicture &imagen, int col, int fila) const;
    // The alpha bitmap with the BytesToDIB pixels in place of its own.
    ButtonPicture WithDibPixels(const ButtonPicture &imagen) const;
    // One pixel: source colour s with opacity o over background d.
    uint32_t Blend(uint32_t s, uint32_t d, int o, int32_t silueta) const;
    int MapChannel(int v) const;

    const ButtonModel &m_modelo;
    int m_estado;
};

} // namespace controles
