/*
 * Works on Qt's stack of override cursors: Ocupado adds no second wait cursor on top of one, while
 * Normal empties the stack, whatever its shapes.
 */
#include "client/core/Puntero.h"

#include <QCursor>
#include <QGuiApplication>

namespace Puntero {

void Ocupado()
{
    if (!EsOcupado())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void Normal()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool EsOcupado()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace Puntero
