// Local and network paths.
#include "common/Utilidades.h"

#include "plataforma/Rutas.h"

namespace Utilidades {

namespace {

// "//server..." but not "///...": the written form of a network path.
bool EsFormaRed(const QString &ruta)
{
    return ruta.startsWith(QStringLiteral("//")) && (ruta.size() == 2 || ruta.at(2) != u'/');
}

} // namespace

bool EsRutaLocal(const QString &ruta)
{
    return ruta.startsWith(u'/') && !EsFormaRed(ruta);
}

bool EsRutaUNC(const QString &ruta)
{
    if (EsFormaRed(ruta))
        return true;
    return EsRutaLocal(ruta) && plataforma::Rutas::EsRutaRed(ruta);
}

QString ServidorDeRutaUNC(const QString &ruta)
{
    if (EsRutaLocal(ruta))
        return plataforma::Rutas::EsRutaRed(ruta) ? plataforma::Rutas::ServidorDeRuta(ruta) : QString();
    // The text from the third character up to the next separator.
    const qsizetype fin = ruta.indexOf(u'/', 2);
    if (fin < 0)
        throw ErrorEjecucion(
            ErrorEjecucion::ArgumentoNoValido, QStringLiteral("Llamada a procedimiento o argumento no válidos"));
    return ruta.mid(2, fin - 2);
}

} // namespace Utilidades
