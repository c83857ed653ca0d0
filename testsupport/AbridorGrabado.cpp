/*
 * Appends each URL handed over to a list and returns a preset answer; the list can be read back as
 * text.
 */
#include "testsupport/AbridorGrabado.h"

namespace salvix::test {

bool AbridorGrabado::Entregar(const QUrl &url)
{
    entregadas.append(url);
    return acepta;
}

QStringList AbridorGrabado::Direcciones() const
{
    QStringList direcciones;
    for (const QUrl &url : entregadas)
        direcciones.append(url.toString());
    return direcciones;
}

} // namespace salvix::test
