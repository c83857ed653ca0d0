#pragma once

#include <QString>

namespace archpick {

// One row of the progress-log list, as shown: the icon key of the entry's
// type ("g" information, "h" warning, "i" error, "j" completed item, "" none),
// the type word, the moment's text and the entry's text.
struct FilaLog
{
    QString Icono;
    QString Tipo;
    QString FechaHora;
    QString Informacion;

    bool operator==(const FilaLog &otra) const = default;
};

} // namespace archpick
