#include "client/setup/NumeroTexto.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &PatronInicial()
{
    static const QRegularExpression patron(QStringLiteral("^[ \\t]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    return patron;
}

const QRegularExpression &PatronCompleto()
{
    static const QRegularExpression patron(QStringLiteral("^[+-]?(?:\\d+[.,]?\\d*|[.,]\\d+)(?:[eE][+-]?\\d+)?$"));
    return patron;
}

} // namespace

double NumeroTexto::Inicial(const QString &texto)
{
    // Only "." is a decimal point here, so "7,5" gives 7; "3e" gives 3, because an exponent
    // without digits is left out of the match.
    const QRegularExpressionMatch coincidencia = PatronInicial().match(texto);
    if (!coincidencia.hasMatch())
        return 0;
    bool ok = false;
    const double valor = coincidencia.captured(1).toDouble(&ok);
    return ok && std::isfinite(valor) ? valor : 0;
}

std::optional<double> NumeroTexto::Completo(const QString &texto)
{
    const QString limpio = texto.trimmed();
    if (!PatronCompleto().match(limpio).hasMatch())
        return std::nullopt;
    QString numero = limpio;
    // The pattern let at most one separator through, so "7,5" becomes "7.5" and "1,234" is read as
    // 1.234.
    numero.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valor = numero.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}
