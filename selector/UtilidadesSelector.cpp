/*
 * Checks paths and turns sizes and file names into display text; the type name comes from the MIME
 * database by extension, not from the file's content.
 */
#include "selector/UtilidadesSelector.h"

#include "common/Utilidades.h"
#include "selector/FormatoNumeros.h"

#include <QMimeDatabase>

#include <cmath>

namespace Utilidades {

bool EsRutaValida(const QString &ruta)
{
    return EsRutaLocal(ruta) || EsRutaUNC(ruta);
}

QString TamanoKB(double bytes)
{
    // NaN and infinities have no qint64 value; taken as 0 they come out as "1 KB".
    if (!std::isfinite(bytes))
        bytes = 0;
    const double miles = std::round((bytes + 500.0) / 1000.0);
    const QString cifras = miles == 0 ? QString() : archpick::FormatoNumeros::Agrupado(static_cast<qint64>(miles));
    return cifras + QStringLiteral(" KB");
}

QString NombreTipoArchivo(const QString &nombre)
{
    // "*.txt" names no file; what counts is the text after the last ".".
    const qsizetype punto = nombre.lastIndexOf(u'.');
    // For "a.tar.gz" just "gz" is looked up; no dot, or nothing after it, gives the generic binary
    // type.
    const QString extension = punto < 0 ? QString() : nombre.mid(punto + 1);
    const QMimeDatabase tipos;
    const QMimeType tipo = extension.isEmpty()
        ? tipos.mimeTypeForName(QStringLiteral("application/octet-stream"))
        : tipos.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    return tipo.comment();
}

} // namespace Utilidades
