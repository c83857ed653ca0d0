/*
 * Every call derives the same key from a constant passphrase and salt, so the seed writer and the
 * target agree.
 */
#include "ClavePrueba.h"

#include "nuvex/datos/ParametrosScrypt.h"

#include <QByteArray>

namespace nuvex::fuzz {

std::shared_ptr<const ClaveDerivada> ClavePrueba()
{
    static const ParametrosScrypt baratos {.N = 256, .r = 8, .p = 1};
    return std::make_shared<const ClaveDerivada>(
        QByteArrayView("clave de las pruebas"), QByteArrayView("sal-de-las-pruebas-01"), baratos);
}

} // namespace nuvex::fuzz
