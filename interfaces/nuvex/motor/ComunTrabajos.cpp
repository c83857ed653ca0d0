#include "nuvex/motor/ComunTrabajos.h"

#include "nuvex/canal/ErrorComunicacion.h"

#include <cstring>

namespace nuvex {

bool ComunTrabajos::SinServicio(int numero)
{
    // 10: authentication refused.
    return numero == ErrorComunicacion::SinConexion || numero == 10;
}

QString ComunTrabajos::Sistema(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace nuvex
