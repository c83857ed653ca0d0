#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace nuvex {

// The moments of a copy's listing, local time on the wire ("yyyy-MM-dd
// HH:mm:ss", a "T" in place of the blank, or a day alone; invalid when the
// text is none), read as QDateTime. A listing holds three per file: each
// conversion from local time through the C library looks the zone's file up
// again, which made reading a large listing slower than restoring it. Here
// the offset from UTC found last is tried first, and kept when the moment it
// gives reads back as the same local day and time; only a moment across a
// change of offset takes the slow way. Even then each local moment made
// costs the C library a look at the zone's file (Qt asks it to check for a
// change of zone every time), so the moments read are kept: a copy's
// listing repeats most of them (its copy's moment, creation moments of files
// made together). One reader per listing read.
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
    std::optional<int> m_desfase; // seconds east of UTC
};

} // namespace nuvex
