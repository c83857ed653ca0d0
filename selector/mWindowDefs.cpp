#include "selector/mWindowDefs.h"

#include <cstring>

namespace archpick::mWindowDefs {

QString FechaDeFileTime(const QDateTime &momento)
{
    if (!momento.isValid())
        return QString();
    return momento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString MensajeDeError(int codigo)
{
    if (codigo <= 0)
        return QString();
    char buffer[256] = {};
    // The GNU form answers a pointer that may or may not be the buffer.
    const char *texto = ::strerror_r(codigo, buffer, sizeof buffer);
    const QString mensaje = QString::fromLocal8Bit(texto);
    return mensaje.startsWith(QLatin1String("Unknown error")) ? QString() : mensaje;
}

} // namespace archpick::mWindowDefs
