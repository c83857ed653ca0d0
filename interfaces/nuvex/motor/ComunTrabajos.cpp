#include "nuvex/motor/ComunTrabajos.h"

#include "nuvex/canal/ErrorComunicacion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace nuvex {

bool ComunTrabajos::SinServicio(int numero)
{
    // 10: authentication refused.
    return numero == ErrorComunicacion::SinConexion || numero == 10;
}

QString ComunTrabajos::Sistema(int error)
{
    // Named as the user reads it, whatever language the system speaks.
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("no queda espacio en el disco");
    return QString::fromLocal8Bit(std::strerror(error));
}

// Through localtime_r: the zone is read once, not at every call.
QString ComunTrabajos::TextoLocal(qint64 instanteNs)
{
    time_t segundos = time_t(instanteNs / 1000000000);
    if (instanteNs < 0 && instanteNs % 1000000000 != 0)
        --segundos;
    struct tm t
    {
    };
    if (!::localtime_r(&segundos, &t))
        return QString();
    char texto[64];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
        t.tm_hour, t.tm_min, t.tm_sec);
    return QString::fromLatin1(texto);
}

} // namespace nuvex
