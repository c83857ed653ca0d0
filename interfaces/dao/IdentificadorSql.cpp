/*
 * Decides by a list of ASCII characters whether a name may enter SQL text, and quotes it. Citado
 * checks nothing itself, so Comprobar or EsValido has to come first.
 */
#include "dao/IdentificadorSql.h"

#include "dao/ErrorDao.h"

namespace dao {

namespace {
// Longer names are no mistake the programs make; the limit keeps error texts short.
constexpr int LongitudMaxima = 128;

bool EsLetra(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_');
}
} // namespace

bool IdentificadorSql::EsValido(const QString &nombre)
{
    // The empty test stands before front(), which needs at least one character.
    if (nombre.isEmpty() || nombre.size() > LongitudMaxima || !EsLetra(nombre.front()))
        return false;
    for (const QChar c : nombre) {
        if (!EsLetra(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

QString IdentificadorSql::Citado(const QString &nombre)
{
    // Quoted, an accepted name that is also a keyword, such as order, still reads as a name.
    return QLatin1Char('"') + nombre + QLatin1Char('"');
}

void IdentificadorSql::Comprobar(const QString &nombre)
{
    if (!EsValido(nombre)) {
        throw ErrorDao(ErrorDao::NombreNoValido,
            QStringLiteral("'%1' no es un nombre válido de tabla o de campo").arg(nombre.left(LongitudMaxima)));
    }
}

} // namespace dao
