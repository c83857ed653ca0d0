#pragma once

#include <QDateTime>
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
// change of offset takes the slow way. One reader per listing read.
class LectorMomentos
{
public:
    QDateTime Leer(const QString &texto);

private:
    static QDateTime LeerGeneral(const QString &texto);

    QString m_ultimoTexto;
    QDateTime m_ultimo;
    std::optional<int> m_desfase; // seconds east of UTC
};

} // namespace nuvex
