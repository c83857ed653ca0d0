/*
 * Turns the text parameters of a request into checked values. Texto is the gate for required ones:
 * Entero, Bandera, Dia and Momento read through it, so a missing name is refused before its form
 * is looked at. The static checks answer false instead of throwing, and Entero turns that answer
 * into a refusal through Rechazar, which does not return.
 */
#include "server/Parametros.h"

#include "server/ErrorPeticion.h"
#include "server/TextoRegistro.h"

#include <QDate>
#include <QRegularExpression>

namespace servicio {

namespace {
[[noreturn]] void Rechazar(const QString &nombre, const QString &motivo)
{
    throw ErrorPeticion(kErrorParametro, QStringLiteral("Parámetro \"%1\" %2").arg(nombre, motivo));
}
} // namespace

bool Parametros::EsInstante(const QString &texto, qint64 *valor)
{
    // The pattern refuses forms toLongLong would accept, such as a leading "+"; ok catches 19
    // digits beyond the range of qint64, such as 9999999999999999999.
    static const QRegularExpression kNumero(QStringLiteral("^-?[0-9]{1,19}$"));
    bool ok = false;
    const qint64 numero = texto.toLongLong(&ok);
    if (!kNumero.match(texto).hasMatch() || !ok)
        return false;
    *valor = numero;
    return true;
}

bool Parametros::EsEntero(const QString &texto, qint64 minimo, qint64 maximo, qint64 *valor)
{
    const bool negativo = texto.startsWith(QLatin1Char('-'));
    const QString cifras = negativo ? texto.mid(1) : texto;
    // Eighteen digits stay below the qint64 maximum (about 9.2e18), so the conversions below
    // cannot overflow and need no ok flag. With minimo at 0 or more even "-0" is refused.
    if (cifras.isEmpty() || cifras.size() > 18 || (negativo && minimo >= 0))
        return false;
    for (const QChar c : cifras) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const qint64 numero = negativo ? -cifras.toLongLong() : cifras.toLongLong();
    if (numero < minimo || numero > maximo)
        return false;
    *valor = numero;
    return true;
}

bool Parametros::SinControl(const QString &texto)
{
    for (const QChar c : texto) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    }
    return true;
}

QString Parametros::Texto(const QString &nombre) const
{
    const auto it = m_valores.constFind(nombre);
    if (it == m_valores.constEnd())
        Rechazar(nombre, QStringLiteral("ausente"));
    return *it;
}

QString Parametros::Opcional(const QString &nombre, const QString &porDefecto) const
{
    return m_valores.value(nombre, porDefecto);
}

qint64 Parametros::Entero(const QString &nombre, qint64 minimo, qint64 maximo) const
{
    qint64 valor = 0;
    if (!EsEntero(Texto(nombre), minimo, maximo, &valor))
        Rechazar(nombre, QStringLiteral("no es un número entre %1 y %2").arg(minimo).arg(maximo));
    return valor;
}

qint64 Parametros::EnteroOpcional(const QString &nombre, qint64 minimo, qint64 maximo, qint64 porDefecto) const
{
    // Only an absent parameter gets porDefecto, which is not checked against the range; one that
    // is present but unusable is still refused.
    return Tiene(nombre) ? Entero(nombre, minimo, maximo) : porDefecto;
}

bool Parametros::Bandera(const QString &nombre) const
{
    const QString valor = Texto(nombre);
    if (valor != QLatin1String("1") && valor != QLatin1String("0"))
        Rechazar(nombre, QStringLiteral("debe ser \"1\" o \"0\""));
    return valor == QLatin1String("1");
}

QString Parametros::Dia(const QString &nombre) const
{
    const QString valor = Texto(nombre);
    // A well-formed but impossible day, such as 2023-02-30, gives an invalid QDate and is refused
    // too.
    const QDate dia = QDate::fromString(valor, QStringLiteral("yyyy-MM-dd"));
    if (!dia.isValid())
        Rechazar(nombre, QStringLiteral("no es una fecha aaaa-mm-dd"));
    return dia.toString(QStringLiteral("yyyy-MM-dd"));
}

QString Parametros::Momento(const QString &nombre) const
{
    const std::optional<QString> momento = TextoRegistro::NormalizarFecha(Texto(nombre));
    if (!momento)
        Rechazar(nombre, QStringLiteral("no es una fecha aaaa-mm-dd hh:mm:ss"));
    return *momento;
}

} // namespace servicio
