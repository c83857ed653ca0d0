/*
 * Checks names and texts that clients choose, and repairs proposed catalogue names. The checks
 * answer a bool and leave the refusal to the caller. Repair replaces characters, trims, then cuts
 * using the length test that validation applies, so both share the same limits.
 */
#include "server/ReglasNombres.h"

#include "server/Parametros.h"

namespace servicio {

bool ReglasNombres::CatalogoValido(const QString &nombre)
{
    if (nombre.isEmpty() || !LongitudCatalogoValida(nombre) || nombre != nombre.trimmed())
        return false;
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return false;
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')))
        return false;
    return Parametros::SinControl(nombre);
}

QString ReglasNombres::SanearCatalogo(const QString &propuesto)
{
    QString nombre;
    for (const QChar c : propuesto) {
        const bool prohibido
            = c.unicode() < 32 || c.unicode() == 127 || c == QLatin1Char('/') || c == QLatin1Char('\\');
        nombre += prohibido ? QLatin1Char('_') : c;
    }
    nombre = Recortar(nombre.trimmed());
    // Tested after trimming, because " .. " becomes ".." only then.
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return {};
    return nombre;
}

bool ReglasNombres::LongitudCatalogoValida(const QString &nombre)
{
    // Both limits matter: 84 three-byte characters pass the first, but take 256 bytes with the
    // extension and fail.
    return nombre.size() <= kLongitudCatalogo
        && (nombre + QStringLiteral(".bqc")).toUtf8().size() <= kBytesArchivoCatalogo;
}

QString ReglasNombres::Recortar(const QString &nombre, const QString &sufijo)
{
    QString cortado = nombre;
    // A surrogate pair goes whole, never leaving half a character. A suffix too long by itself
    // empties the name.
    while (!cortado.isEmpty() && !LongitudCatalogoValida(cortado + sufijo))
        cortado.chop(cortado.size() >= 2 && cortado.back().isLowSurrogate() ? 2 : 1);
    // The cut can expose an inner blank; dropping it only shortens the name.
    while (!cortado.isEmpty() && cortado.back().isSpace())
        cortado.chop(1);
    return cortado + sufijo;
}

QString ReglasNombres::TextoLongitudCatalogo()
{
    return QStringLiteral("El nombre del catálogo es demasiado largo: como mucho 200 caracteres y 251 bytes");
}

bool ReglasNombres::RutaValida(const QString &ruta)
{
    if (ruta.isEmpty() || ruta.size() > kLongitudRuta)
        return false;
    for (const QChar c : ruta) {
        if (c.unicode() == 0 || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
    }
    return true;
}

bool ReglasNombres::CodigoValido(const QString &texto, int maximo)
{
    // Empty text passes here, unlike in RutaValida.
    return texto.size() <= maximo && Parametros::SinControl(texto);
}

} // namespace servicio
