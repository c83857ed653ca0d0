#pragma once

#include <QString>
#include <QStringList>

namespace nuvex {

// The form in which the engine records a file's path in a stored copy, and
// the way back to a place on disk.
//
// The recorded path is the catalogue path of the file ("ED://" and database
// markers included, so the stored-copy contents show what the catalogue
// named). The service's lists are cut at line ends, so control characters
// are written as "\xHH" and a backslash as "\\"; a byte of a name that is
// not valid UTF-8 (NombreDisco's lone surrogate) is written as "\xHH" too,
// HH being 80..FF; nothing else changes.
class RutaAlmacenada
{
public:
    static QString Codificar(const QString &rutaCatalogo);
    // The catalogue path back; false (and `rutaCatalogo` untouched) for a
    // text with a malformed escape.
    static bool Decodificar(const QString &almacenada, QString *rutaCatalogo);

    // The file on disk that a catalogue path names: without "ED://", and a
    // database pseudo-file without its markers.
    static QString RutaDisco(const QString &rutaCatalogo);
    static bool EsAccess(const QString &rutaCatalogo);
    static bool EsSqlServer(const QString &rutaCatalogo);

    // The components of an absolute disk path ("/a/b/c" gives a, b, c;
    // "//servidor/recurso/x" gives servidor, recurso, x). False, with the
    // reason in `motivo`, for a path that is not absolute or that holds an
    // empty, "." or ".." component or a NUL: such a path could name a place
    // other than the one recorded.
    static bool Componentes(const QString &rutaDisco, QStringList *componentes, QString *motivo);
};

} // namespace nuvex
