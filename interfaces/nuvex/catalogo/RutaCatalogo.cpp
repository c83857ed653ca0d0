#include "nuvex/catalogo/RutaCatalogo.h"

#include <QList>

namespace nuvex {

namespace {

// The prefix as it stands in the text ("ED://" or the lower-cased "ed://" of
// the contents tree), or "" for a plain path.
QString Prefijo(const QString &ruta)
{
    return ruta.startsWith(RutaCatalogo::PrefijoED, Qt::CaseInsensitive) ? ruta.left(RutaCatalogo::PrefijoED.size())
                                                                         : QString();
}

Qt::CaseSensitivity Sensibilidad(bool sinMayusculas)
{
    return sinMayusculas ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

QString PrefijoHijos(const QString &padre)
{
    // The closing "/" keeps siblings apart: "/ab" starts with "/a" but not with "/a/".
    return padre.endsWith(QLatin1Char('/')) ? padre : padre + QLatin1Char('/');
}

} // namespace

QString RutaCatalogo::Normalizar(const QString &ruta)
{
    const QString prefijo = Prefijo(ruta);
    QString resto = ruta.mid(prefijo.size());
    // Every trailing "/": with one removed only, "/a//" came out as "/a/",
    // another key for the same folder, and normalised again as "/a".
    while (resto.size() > 1 && resto.endsWith(QLatin1Char('/')))
        resto.chop(1);
    return prefijo + resto;
}

bool RutaCatalogo::EsED(const QString &ruta)
{
    return !Prefijo(ruta).isEmpty();
}

QString RutaCatalogo::RutaDisco(const QString &ruta)
{
    return ruta.mid(Prefijo(ruta).size());
}

QString RutaCatalogo::Padre(const QString &ruta)
{
    const QString prefijo = Prefijo(ruta);
    const QString resto = ruta.mid(prefijo.size());
    if (resto.isEmpty() || resto == QLatin1String("/"))
        return QString();
    // For "/a/b" the last "/" is at 2 and the parent is "/a"; for "/a" it is at 0 and the parent
    // is the root "/", which must keep its separator.
    const qsizetype barra = resto.lastIndexOf(QLatin1Char('/'));
    if (barra < 0)
        return QString();
    if (barra == 0)
        return prefijo + QLatin1Char('/');
    // "//server" is the top of a network path: nothing lies above it.
    if (barra == 1 && resto.startsWith(QLatin1String("//")))
        return QString();
    return prefijo + resto.left(barra);
}

bool RutaCatalogo::EstaDebajo(const QString &hijo, const QString &padre, bool sinMayusculas)
{
    if (padre.isEmpty())
        return !hijo.isEmpty();
    const QString prefijo = PrefijoHijos(padre);
    // The length test keeps a root from lying below itself: "/" starts with the prefix "/" but is
    // no longer than it.
    return hijo.size() > prefijo.size() && hijo.startsWith(prefijo, Sensibilidad(sinMayusculas));
}

int RutaCatalogo::Niveles(const QString &hijo, const QString &padre, bool sinMayusculas)
{
    if (!EstaDebajo(hijo, padre, sinMayusculas))
        return 0;
    const QString resto = padre.isEmpty() ? RutaDisco(hijo) : hijo.mid(PrefijoHijos(padre).size());
    int niveles = 0;
    for (const QStringView parte : QStringView(resto).split(QLatin1Char('/'))) {
        if (!parte.isEmpty())
            ++niveles;
    }
    return niveles;
}

QString RutaCatalogo::Unir(const QString &carpeta, const QString &nombre)
{
    if (carpeta.isEmpty())
        return nombre;
    return PrefijoHijos(carpeta) + nombre;
}

void RutaCatalogo::Separar(const QString &rutaArchivo, QString *carpeta, QString *nombre)
{
    const QString prefijo = Prefijo(rutaArchivo);
    const QString resto = rutaArchivo.mid(prefijo.size());
    qsizetype desde = -1;
    for (const QLatin1String marca : {QLatin1String("[:.ACCESS.:]"), QLatin1String("[:.SQLServer.:]")}) {
        const qsizetype i = resto.indexOf(marca);
        if (i >= 0 && (desde < 0 || i < desde))
            desde = i;
    }
    // lastIndexOf reads a start of -1 as the last character, so a marker at 0 cannot go through
    // desde - 1. "/d/b[:.ACCESS.:]x/y" has its marker at 4 and splits into "/d" and
    // "b[:.ACCESS.:]x/y".
    const qsizetype barra = desde > 0 ? resto.lastIndexOf(QLatin1Char('/'), desde - 1)
        : desde == 0                  ? -1
                                      : resto.lastIndexOf(QLatin1Char('/'));
    if (barra < 0) {
        *carpeta = QString();
        *nombre = rutaArchivo;
        return;
    }
    *carpeta = prefijo + (barra == 0 ? QStringLiteral("/") : resto.left(barra));
    *nombre = resto.mid(barra + 1);
}

bool RutaCatalogo::TieneMarcaBaseDatos(const QString &nombre)
{
    return nombre.contains(QLatin1String("[:.ACCESS.:]")) || nombre.contains(QLatin1String("[:.SQLServer.:]"));
}

bool RutaCatalogo::Iguales(const QString &a, const QString &b, bool sinMayusculas)
{
    return Normalizar(a).compare(Normalizar(b), Sensibilidad(sinMayusculas)) == 0;
}

} // namespace nuvex
