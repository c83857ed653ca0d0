#pragma once

#include "selector/NodoSelector.h"

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QString>

namespace archpick {

// The pictures of the selector's nodes and rows. The application branch and
// the data items show the icon files beside the control library (img/),
// a template resource its own icon file there; the rest, and any of those
// whose file is missing, come from the desktop's icon theme, a file's from
// its type (looked up once per extension).
class IconosSelector
{
public:
    QIcon Icono(IconoSelector tipo, const QString &nombre, const QString &archivo = QString());

    // The folder of the control library (of the program holding it, when
    // linked in statically).
    static QString CarpetaControl();

private:
    QIcon DeArchivo(const QString &relativo);
    QIcon PorTipo(IconoSelector tipo, const QString &nombre);

    QFileIconProvider m_proveedor;
    QHash<QString, QIcon> m_porExtension;
    QHash<QString, QIcon> m_porArchivo;
};

} // namespace archpick
