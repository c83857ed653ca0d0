#pragma once

#include <QIcon>
#include <QMap>
#include <QString>

// The main window's own pictures, drawn here: the seven toolbar pictures
// (32 x 32, by button index) and the small icons of its image list
// ImageList1 (16 x 16): "11" a stored copy that ended well, "12" one that did
// not, "g" information, "h" warning, "i" error, "j" a completed item.
class IconosPrincipal
{
public:
    static QIcon Boton(int indice);
    static QMap<QString, QIcon> ImageList1();
};
