#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace servicio {

// The field separator of an answer whose values travel unescaped: a text that
// occurs in no value and that splits every joined group back into exactly the
// values it was made of (no occurrence straddles a value and a separator).
class Frontera
{
public:
    // A separator for the given groups of values (each group is joined and
    // split on its own: one line of OCB, the whole list of LC). Never holds a
    // CR or LF, so it also works inside CRLF-separated lines.
    static QString Elegir(const QList<QStringList> &grupos);
    // The random candidate of attempt `intento` (0, 1, ...) of a search like
    // Elegir's, longer every few attempts. A candidate never overlaps a shift
    // of itself, so it is a sound separator for any values none of which
    // holds it: an answer too long to be held twice may be written with one
    // and written again with the next should a value turn out to hold it.
    static QString Candidata(int intento);
    // Whether `frontera` is a sound separator for `grupos`.
    static bool Sirve(const QString &frontera, const QList<QStringList> &grupos);
};

} // namespace servicio
