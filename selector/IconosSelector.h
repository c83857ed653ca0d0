#pragma once

#include "selector/NodoSelector.h"

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QString>

namespace archpick {

// The pictures of the selector's nodes and rows, from the desktop's icon
// theme; a file's from its type, looked up once per extension.
class IconosSelector
{
public:
    QIcon Icono(IconoSelector tipo, const QString &nombre);

private:
    QFileIconProvider m_proveedor;
    QHash<QString, QIcon> m_porExtension;
};

} // namespace archpick
