#pragma once

#include <QIcon>
#include <QMap>
#include <QString>

// The main window's own small pictures, drawn here (the toolbar's are the
// owner-drawn buttons' own): the icons of its image list ImageList1 (16 x 16): "11" a stored copy that ended well, "12"
// one that did not, "g" information, "h" warning, "i" error, "j" a completed item.
class IconosPrincipal
{
public:
    static QMap<QString, QIcon> ImageList1();
};
