#pragma once

#include <QDateTime>
#include <QString>

namespace archpick::mWindowDefs {

// A moment as the views show a date of last change: the local short date and
// the time without seconds ("dd/MM/yyyy HH:mm"); "" for an invalid moment.
QString FechaDeFileTime(const QDateTime &momento);

// The system's text for an error number; "" when it has none.
QString MensajeDeError(int codigo);

} // namespace archpick::mWindowDefs
