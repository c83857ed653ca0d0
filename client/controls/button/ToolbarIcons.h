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
    static QImage Image(int indice);
    // The image as a 32-bit bitmap with alpha, as the toolbar's PictureNormal holds it.
    static ButtonPicture Picture(int indice);
    static ButtonPicture FromImage(const QImage &imagen);
};

} // namespace controles
