/*
 * Counts each request, runs an optional hook and returns a preset answer.
 */
#include "testsupport/ApagadoGrabado.h"

namespace salvix::test {

bool ApagadoGrabado::Apagar()
{
    ++peticiones;
    if (alApagar)
        alApagar();
    return acepta;
}

} // namespace salvix::test
