/*
 * Maps the joined argument text to one role and, for a copy, its task name; text that matches
 * nothing leaves the default, Servicio.
 */
#include "scheduler/ArgumentosProgramador.h"

ArgumentosProgramador ArgumentosProgramador::Analizar(const QStringList &argumentos)
{
    const QString texto = argumentos.join(QLatin1Char(' '));
    const QString mayusculas = texto.toUpper();
    ArgumentosProgramador resultado;
    if (mayusculas == ArgumentoBasurero) {
        resultado.rol = Rol::Basurero;
        return resultado;
    }
    // The prefix is compared in upper case, but the name is cut from the original text and keeps
    // its letter case.
    if (mayusculas.left(5) == QLatin1String("COPIA")) {
        // The name starts after "copia=": whatever stands at the sixth place
        // is the separator, and every double quote goes.
        QString tarea = texto.mid(6);
        tarea.remove(QLatin1Char('"'));
        resultado.tareaCopia = tarea;
        // A bare "copia=" names no task and falls through to Servicio.
        if (!tarea.isEmpty()) {
            resultado.rol = Rol::Copia;
            return resultado;
        }
    }
    if (texto == QLatin1String("/i"))
        resultado.rol = Rol::Instalar;
    else if (texto == QLatin1String("/u"))
        resultado.rol = Rol::Desinstalar;
    return resultado;
}

QString ArgumentosProgramador::ArgumentoCopia(const QString &tarea)
{
    return QStringLiteral("copia=\"%1\"").arg(tarea);
}
