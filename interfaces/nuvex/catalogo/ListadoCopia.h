#pragma once

#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/LectorMomentos.h"

#include <QString>
#include <QStringList>

namespace nuvex {

// The listing of a stored copy's recorded files, as the service answers it
// (field "catalogo" of request OCB, with its field "frontera"): lines
// separated by CRLF, fields by the frontera. The fields of a line, in order:
// the recorded path, the copy type, the version, the download size, the
// version number, the content hash, the copy date, the modification date,
// the creation date, the attributes, the cipher and the real size.
//
// The one reader of that text: the workspace, the benchmark and the tests
// all build a stored copy's contents through it.
class ListadoCopia
{
public:
    // Each line becomes one ArchivoCatalogo under the folder and name of its
    // path (split at its last "/"; a "\" is a character of a name). A field
    // that is missing or does not convert leaves its member unset. A line
    // whose path is empty, relative or holds a "." or ".." component is left
    // out: such a path could never be restored where it was recorded.
    // `marcar` marks every file, so that NumSeleccionados counts it.
    static CatalogoCopiaPtr Parsear(const QString &texto, const QString &frontera, bool marcar);
    // The same into an existing catalogue (one page of the listing after
    // another); `ultima`, when given, gets the path of the text's last line,
    // also when that line was left out.
    static void Agregar(
        CatalogoCopia &catalogo, const QString &texto, const QString &frontera, bool marcar, QString *ultima = nullptr);

    // One line's fields as a recorded file, its path taken as it stands (the
    // check above is Parsear's).
    static ArchivoCatalogoPtr Archivo(const QStringList &campos);
    // The same with the moments read by `momentos` (one reader for a whole listing).
    static ArchivoCatalogoPtr Archivo(const QStringList &campos, LectorMomentos &momentos);

    // A recorded path that a restore could take as its target: absolute (or
    // an integrated application's "ED://" path over an absolute one), with a
    // name, and no "." or ".." component between its "/".
    static bool EsRutaRegistrada(const QString &ruta);
};

} // namespace nuvex
