/*
 * Searches a text for forbidden characters one by one; the stricter check looks for control
 * characters first and then hands over to the plain one.
 */
#include "nuvex/base/CaracteresNombre.h"

namespace nuvex {

bool CaracteresNombre::Sin(const QString &texto, const QString &prohibidos)
{
    for (QChar c : texto) {
        if (prohibidos.contains(c))
            return false;
    }
    return true;
}

bool CaracteresNombre::SinNiControl(const QString &texto, const QString &prohibidos)
{
    for (QChar c : texto) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    }
    return Sin(texto, prohibidos);
}

} // namespace nuvex
