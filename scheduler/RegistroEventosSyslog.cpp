/*
 * Carries the service's events to syslog: building the object opens the connection, each entry is
 * formatted as UTF-8 and submitted, and destruction closes it.
 */
#include "scheduler/RegistroEventosSyslog.h"

#include <syslog.h>

namespace {
// openlog keeps the pointer: the ident must outlive every call.
constexpr char Ident[] = "ProgramadorSALVIX";
} // namespace

RegistroEventosSyslog::RegistroEventosSyslog()
{
    openlog(Ident, LOG_PID, LOG_DAEMON);
}

RegistroEventosSyslog::~RegistroEventosSyslog()
{
    closelog();
}

int RegistroEventosSyslog::Prioridad(int tipo)
{
    switch (tipo) {
    case TipoError:
        return LOG_ERR;
    case TipoAviso:
        return LOG_WARNING;
    // Any type other than error or warning is logged as information.
    default:
        return LOG_INFO;
    }
}

void RegistroEventosSyslog::Escribir(int tipo, int identificador, const QString &texto)
{
    const QByteArray mensaje = (QString::number(identificador) + QLatin1Char(' ') + texto).toUtf8();
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    syslog(Prioridad(tipo), "%s", mensaje.constData());
}
