/*
 * Pulls typed values out of two server answers and formats sizes and dates for display.
 * LeerDatosServicio sends both quota figures through TextoTamano and the expiry through
 * LeerFechaServicio, while the date formatters work on values already parsed. Every method is
 * static and keeps no state, so they can be called in any order.
 */
#include "client/setup/RespuestasCuenta.h"

#include "client/setup/NumeroTexto.h"
#include "common/Utilidades.h"

namespace {

constexpr int kDecimalesTamano = 2;
constexpr int kModoDecimal = 2;

} // namespace

RespuestasCuenta::ConfigServidor RespuestasCuenta::LeerConfigServidor(const nuvex::ListaParametros &respuesta)
{
    ConfigServidor c;
    c.exceso = NumeroTexto::EnteroInicial<qint16>(respuesta.Valor(QStringLiteral("exceso_cuota")));
    c.excesoMaximo = NumeroTexto::EnteroInicial<qint16>(respuesta.Valor(QStringLiteral("exceso_cuota_max")));
    c.emailGrupoA = respuesta.Valor(QStringLiteral("grupoa_email"));
    c.propNotiGrupoA = NumeroTexto::EnteroInicial<qint32>(respuesta.Valor(QStringLiteral("grupoa_prop_noti")));
    c.emailGrupoB = respuesta.Valor(QStringLiteral("grupob_email"));
    c.propNotiGrupoB = NumeroTexto::EnteroInicial<qint32>(respuesta.Valor(QStringLiteral("grupob_prop_noti")));
    c.condiciones = respuesta.Valor(QStringLiteral("exceso_cuota_txt"));
    return c;
}

RespuestasCuenta::DatosServicio RespuestasCuenta::LeerDatosServicio(
    const nuvex::ListaParametros &respuesta, const QLocale &locale)
{
    DatosServicio d;
    bool ok = false;
    const double total = locale.toDouble(respuesta.Valor(QStringLiteral("cuota_total")).trimmed(), &ok);
    if (ok && std::isfinite(total))
        d.cuotaTotal = TextoTamano(total);
    d.cuotaUsada = TextoTamano(NumeroTexto::Inicial(respuesta.Valor(QStringLiteral("cuota_usada"))));
    d.caducidad = LeerFechaServicio(respuesta.Valor(QStringLiteral("fecha_caducidad")));
    return d;
}

QString RespuestasCuenta::TextoTamano(double bytes)
{
    return Utilidades::FormatearTamano(bytes, kDecimalesTamano, kModoDecimal, false);
}

QString RespuestasCuenta::TextoFechaServicio(const QDateTime &momento)
{
    return momento.isValid() ? momento.toString(QStringLiteral("dd-MM-yyyy H:m")) : QString();
}

QString RespuestasCuenta::TextoFechaCorta(const QDateTime &momento)
{
    if (!momento.isValid())
        return QString();
    const QString fecha = momento.date().toString(QStringLiteral("dd/MM/yyyy"));
    // Midnight stands for a date without a time: 5 March 2024 at 00:00:00 gives "05/03/2024", at
    // 09:05:00 it gives "05/03/2024 9:05:00".
    if (momento.time() == QTime(0, 0))
        return fecha;
    return fecha + QLatin1Char(' ') + momento.time().toString(QStringLiteral("H:mm:ss"));
}

std::optional<QDateTime> RespuestasCuenta::LeerFechaServicio(const QString &texto)
{
    const QString limpio = texto.trimmed();
    QDateTime momento = QDateTime::fromString(limpio, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A text without a time fails the first format and is taken as midnight of that day, which
    // TextoFechaCorta then shows without a time.
    if (!momento.isValid()) {
        const QDate fecha = QDate::fromString(limpio, QStringLiteral("yyyy-MM-dd"));
        if (fecha.isValid())
            momento = QDateTime(fecha, QTime(0, 0));
    }
    if (!momento.isValid())
        return std::nullopt;
    return momento;
}
