#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace nuvex {

// The moments of a copy's listing, local time on the wire ("yyyy-MM-dd
// HH:mm:ss", a "T" in place of the blank, or a day alone; invalid when the
// text is none), read as QDateTime. A listing holds three per file, and a
// moment in Qt's local time costs a look at the zone's file each time it is
// made (Qt asks the C library to check for a change of zone), which made
// reading a large listing slower than restoring it. The moments are made in
// the system's zone as Qt reads it once (QTimeZone), a tenth of the cost:
// the same instant and the same local day and time, only their time spec
// says Qt::TimeZone. Where Qt has no zone for the system, local time is
// used as before. The moments read are kept as well: a copy's listing
// repeats most of them (its copy's moment, creation moments of files made
// together). One reader per listing read.
class LectorMomentos
{
public:
    // The texts kept, at most: past it the memory starts again.
    static constexpr qsizetype MaximoRecordados = 4096;

    QDateTime Leer(const QString &texto);

private:
    static QDateTime LeerGeneral(const QString &texto);
    QDateTime Convertir(const QString &texto);

    QHash<QString, QDateTime> m_leidos;
    std::optional<QTimeZone> m_zona; // the system's, once asked for
};

} // namespace nuvex
