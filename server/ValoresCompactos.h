#pragma once

#include <QString>
#include <QVariant>

#include <utility>

namespace servicio {

// The forms in which the versions table keeps its longer texts: a version's
// digest and key id as their bytes, its moments as seconds, its huella as two
// numbers. As texts they were over a third of a small-file account's
// metadata. Each form is taken only where the table's generated column gives
// back exactly the text it came from (Repositorio), and any other value is
// kept as it came, so every answer reads as before. The values are made
// outside the service's lock; the same rules in SQL convert a repository
// made before.
class ValoresCompactos
{
public:
    // Non-empty lower-case hexadecimal of even length as its bytes.
    static QVariant Hex(const QString &texto);
    // A moment "yyyy-MM-dd HH:mm:ss" as its seconds since 1970, read as UTC
    // (SQLite's unixepoch() of the text).
    static QVariant Momento(const QString &texto);
    // "ns:inode" as its two numbers when each reads back as its digits; any
    // other text whole in the first and NULL in the second; NULL, NULL for
    // none.
    static std::pair<QVariant, QVariant> Huella(const QVariant &huella);

    // The same rules as SQL over a column that holds the text, for the
    // conversion of a repository made before.
    static QString SqlHex(const QString &columna);
    static QString SqlMomento(const QString &columna);
    static QString SqlHuellaNs(const QString &columna);
    static QString SqlHuellaInodo(const QString &columna);
    // And back: the text a column of each form stands for, in C++ for a
    // listing that reads the stored forms (the table's generated columns
    // cost as much as the rest of its statement), and in SQL.
    static QString TextoHex(const QVariant &guardado);
    static QString TextoMomento(const QVariant &guardado);
    static QString SqlTextoHex(const QString &columna);
    static QString SqlTextoMomento(const QString &columna);
    static QString SqlTextoHuella(const QString &ns, const QString &inodo);

    // The check value kept beside a version's path (31 bits of its UTF-8
    // bytes' SHA-256), so that a path changed on disk is found before a file
    // is restored under it; and whether a stored path agrees with its value
    // (a row from before the value has none, and is taken as it is).
    static qint64 ControlRuta(const QString &ruta);
    static bool RutaIntacta(const QString &ruta, const QVariant &control);
};

} // namespace servicio
