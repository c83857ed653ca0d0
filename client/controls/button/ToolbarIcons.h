#pragma once

#include "ButtonPicture.h"

#include <QImage>

namespace controles {

// The program's own 32 x 32 pictures of the main window's toolbar, drawn in code with straight alpha: 0 schedule,
// 1 new catalogue, 2 save, 3 exit, 4 settings, 5 help, 6 delete catalogue.
class ToolbarIcons
{
public:
    static constexpr int Size = 32;
    // The scale of the pictures' detail, drawn again for screens of twice as many device pixels.
    static constexpr int DetailScale = 2;
    // The picture drawn at `escala` times its size (Size x escala pixels a side).
    static QImage Image(int indice, int escala = 1);
    // The image as a 32-bit bitmap with alpha, as the toolbar's PictureNormal holds it, with its drawing at
    // DetailScale as its detail.
    static ButtonPicture Picture(int indice);
    static ButtonPicture FromImage(const QImage &imagen);
};

} // namespace controles
