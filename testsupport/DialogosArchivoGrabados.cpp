/*
 * Logs each request, then uses up the queued answers before falling back to the fixed one.
 */
#include "testsupport/DialogosArchivoGrabados.h"

namespace salvix::test {

QStringList DialogosArchivoGrabados::Elegir(const Peticion &peticion)
{
    peticiones.append(peticion);
    return respuestas.isEmpty() ? elegidos : respuestas.takeFirst();
}

} // namespace salvix::test
