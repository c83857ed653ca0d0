#pragma once

#include <QString>
#include <QStringList>

// The role a start of the scheduler plays, read from its whole argument text
// (the arguments joined by one blank, as the system hands a command line).
struct ArgumentosProgramador
{
    enum class Rol {
        Servicio, // the service, waiting for its start
        Instalar, // "/i": install the service and end
        Desinstalar, // "/u": uninstall the service and end
        Basurero, // "BASURERO": one housekeeping run
        Copia, // "copia=<task>": one scheduled backup
    };

    Rol rol = Rol::Servicio;
    // The task (and catalogue) of a copy instance, without double quotes.
    QString tareaCopia;

    static ArgumentosProgramador Analizar(const QStringList &argumentos);
    // The argument a copy instance is started with for `tarea`.
    static QString ArgumentoCopia(const QString &tarea);
    static inline const QString ArgumentoBasurero = QStringLiteral("BASURERO");
};
