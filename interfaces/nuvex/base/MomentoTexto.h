#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace nuvex {

// Moments as the library stores and sends them: "yyyy-MM-dd HH:mm:ss"
// (an ISO "T" between date and time is read as well), wall-clock local time.
class MomentoTexto
{
public:
    // The empty text for an invalid moment.
    static QString Escribir(const QDateTime &momento);
    // No value for a text that is no moment. A wall-clock time that the local
    // zone skips (a daylight-saving gap, possible when the text was written
    // under another zone) is kept as written, at the offset the day had
    // before the gap, instead of being refused.
    static std::optional<QDateTime> Leer(const QString &texto);
};

} // namespace nuvex
