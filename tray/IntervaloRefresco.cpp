/*
 * Turns typed seconds into a whole number of milliseconds and keeps the previous interval when the
 * text gives none. Aplicar and TrasPerderFoco both parse through Numero, so they agree on what a
 * number is.
 */
#include "tray/IntervaloRefresco.h"

#include <QRegularExpression>

#include <cmath>

QString IntervaloRefresco::Aplicar(const QString &texto)
{
    QString mostrado = texto;
    std::optional<double> segundos = Numero(texto);
    // Compared before rounding: "65,0004" gives 65000.4, so the text becomes "65".
    if (segundos && *segundos * 1000.0 > MaximoSegundos * 1000.0) {
        mostrado = QString::number(MaximoSegundos);
        segundos = MaximoSegundos;
    }
    if (segundos) {
        // For example, "0,0625" gives 62.5 and is stored as 62.
        const double milisegundos = std::nearbyint(*segundos * 1000.0); // halves to even
        if (milisegundos >= 0)
            m_milisegundos = static_cast<int>(milisegundos);
    }
    return mostrado;
}

QString IntervaloRefresco::TrasPerderFoco(const QString &texto) const
{
    if (Numero(texto))
        return texto;
    // An interval of 1500 shows "1" but stays 1500.
    return QString::number(m_milisegundos / 1000);
}

std::optional<double> IntervaloRefresco::Numero(const QString &texto)
{
    // Accepts "5," and ",5", but no exponent and no second separator, as in "1.000,5".
    static const QRegularExpression patron(QStringLiteral("^\\s*([+-]?(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+))\\s*$"));
    const QRegularExpressionMatch m = patron.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    QString numero = m.captured(1);
    numero.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valor = numero.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}
