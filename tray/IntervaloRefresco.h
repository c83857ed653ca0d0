#pragma once

#include <QString>

#include <optional>

// The monitor's refresh interval, set from the seconds the user types.
//
// A timer with an interval of 0 would fire whenever the event loop is idle,
// so an interval of 0 means no automatic refresh at all (Activo is false).
class IntervaloRefresco
{
public:
    static constexpr int MaximoSegundos = 65;

    int Milisegundos() const { return m_milisegundos; }
    bool Activo() const { return m_milisegundos > 0; }

    // Takes the interval from the text and answers the text to show: "65"
    // for more than 65 seconds, else the text as it was. The interval becomes
    // the seconds times 1000, rounded to whole milliseconds with halves to
    // even; a text that is no number, or a negative one, leaves it as it was.
    QString Aplicar(const QString &texto);
    // The text after its box lost the focus: itself when it is a number, else
    // the current interval in whole seconds (the remainder dropped).
    QString TrasPerderFoco(const QString &texto) const;

    // A number written with a decimal comma or point, blanks around it
    // allowed; nothing for any other text.
    static std::optional<double> Numero(const QString &texto);

private:
    int m_milisegundos = 10000;
};
