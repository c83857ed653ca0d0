#pragma once

#include <QString>

#include <cmath>
#include <limits>
#include <optional>

// The number conversions of the settings texts, as the settings dialog and
// the server's answers need them: the leading decimal number of a text, the
// test of a whole text being a number, and the rounding of a number into an
// integer member.
class NumeroTexto
{
public:
    // The decimal number at the start of the text: blanks skipped, an
    // optional sign, digits with "." as the decimal point whatever the
    // locale, an optional exponent; 0 when the text does not start with a
    // number ("abc", "", "e5").
    static double Inicial(const QString &texto);

    // The number when the whole text (blanks around it aside) is one: sign,
    // digits with one "." or "," as the decimal point, an optional exponent
    // ("7.5", "1e2", "-3"). No grouping, no currency, no hexadecimal.
    static std::optional<double> Completo(const QString &texto);

    // The number rounded to a whole one with halves to even, when that fits
    // T; nothing for a number outside T or not finite.
    template <typename T> static std::optional<T> Entero(double valor)
    {
        if (!std::isfinite(valor))
            return std::nullopt;
        const double redondeado = std::nearbyint(valor);
        if (redondeado < static_cast<double>(std::numeric_limits<T>::min())
            || redondeado > static_cast<double>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(redondeado);
    }

    // The leading number of the text rounded into T; 0 when it does not fit.
    template <typename T> static T EnteroInicial(const QString &texto)
    {
        return Entero<T>(Inicial(texto)).value_or(T(0));
    }

    // The whole text as a number rounded into T; nothing when the text is no
    // number or the number does not fit.
    template <typename T> static std::optional<T> EnteroCompleto(const QString &texto)
    {
        const std::optional<double> valor = Completo(texto);
        return valor ? Entero<T>(*valor) : std::nullopt;
    }
};
