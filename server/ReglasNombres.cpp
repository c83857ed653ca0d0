#include "server/ReglasNombres.h"

#include "server/Parametros.h"

namespace servicio {

bool ReglasNombres::CatalogoValido(const QString &nombre)
{
    if (nombre.isEmpty() || nombre.size() > kLongitudCatalogo || nombre != nombre.trimmed())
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
    nombre = nombre.trimmed().left(kLongitudCatalogo).trimmed();
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return {};
    return nombre;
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
    return texto.size() <= maximo && Parametros::SinControl(texto);
}

} // namespace servicio
