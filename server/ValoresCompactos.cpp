#include "server/ValoresCompactos.h"

#include <QCryptographicHash>

#include <QByteArray>
#include <QDate>

#include <optional>

namespace servicio {

namespace {
constexpr qint64 kDiaUnix = 2440588; // the Julian day of 1970-01-01
// The first and last moments SQLite's date functions write:
// -4713-11-24 12:00:00 and 9999-12-31 23:59:59.
constexpr qint64 kPrimerSegundo = -210866760000;
constexpr qint64 kUltimoSegundo = 253402300799;

bool EsHex(const QString &texto)
{
    if (texto.isEmpty() || texto.size() % 2 != 0)
        return false;
    for (const QChar c : texto) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// Digits (with an optional leading '-' where allowed) that are the decimal
// form of a 64-bit number exactly: no leading zero, no "-0", no overflow.
std::optional<qint64> Numero(QStringView texto, bool conSigno)
{
    bool bien = false;
    const qint64 n = texto.toLongLong(&bien);
    if (!bien || (!conSigno && n < 0) || QString::number(n) != texto)
        return std::nullopt;
    return n;
}

int Cifras(const QString &t, int desde, int cuantas, bool *bien)
{
    int n = 0;
    for (int i = desde; i < desde + cuantas; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') {
            *bien = false;
            return 0;
        }
        n = n * 10 + (c - u'0');
    }
    return n;
}
} // namespace

QVariant ValoresCompactos::Hex(const QString &texto)
{
    if (!EsHex(texto))
        return texto;
    return QByteArray::fromHex(texto.toLatin1());
}

QVariant ValoresCompactos::Momento(const QString &texto)
{
    if (texto.size() != 19 || texto[4] != QLatin1Char('-') || texto[7] != QLatin1Char('-')
        || texto[10] != QLatin1Char(' ') || texto[13] != QLatin1Char(':') || texto[16] != QLatin1Char(':'))
        return texto;
    bool bien = true;
    const int anio = Cifras(texto, 0, 4, &bien), mes = Cifras(texto, 5, 2, &bien), dia = Cifras(texto, 8, 2, &bien);
    const int hora = Cifras(texto, 11, 2, &bien), minuto = Cifras(texto, 14, 2, &bien);
    const int segundo = Cifras(texto, 17, 2, &bien);
    // The proleptic Gregorian calendar of both QDate and SQLite's date
    // functions, which write years 0000 to 9999 with four digits.
    if (!bien || !QDate::isValid(anio, mes, dia) || hora > 23 || minuto > 59 || segundo > 59)
        return texto;
    const qint64 dias = QDate(anio, mes, dia).toJulianDay() - kDiaUnix;
    return dias * 86400 + hora * 3600 + minuto * 60 + segundo;
}

std::pair<QVariant, QVariant> ValoresCompactos::Huella(const QVariant &huella)
{
    if (huella.isNull())
        return {QVariant(), QVariant()};
    const QString texto = huella.toString();
    const qsizetype dos = texto.indexOf(QLatin1Char(':'));
    if (dos > 0) {
        const std::optional<qint64> ns = Numero(QStringView(texto).first(dos), true);
        const std::optional<qint64> inodo = Numero(QStringView(texto).sliced(dos + 1), false);
        if (ns && inodo)
            return {*ns, *inodo};
    }
    return {texto, QVariant()};
}

QString ValoresCompactos::SqlHex(const QString &c)
{
    return QStringLiteral("(CASE WHEN typeof(%1) = 'text' AND length(%1) > 0 AND length(%1) % 2 = 0"
                          " AND %1 NOT GLOB '*[^0-9a-f]*' THEN unhex(%1) ELSE %1 END)")
        .arg(c);
}

QString ValoresCompactos::SqlMomento(const QString &c)
{
    return QStringLiteral("(CASE WHEN typeof(%1) = 'text' AND datetime(unixepoch(%1), 'unixepoch') IS %1"
                          " THEN unixepoch(%1) ELSE %1 END)")
        .arg(c);
}

namespace {
// The two parts of "ns:inode" in SQL, and whether each is its number's digits.
QString Ns(const QString &c)
{
    return QStringLiteral("substr(%1, 1, instr(%1, ':') - 1)").arg(c);
}
QString Inodo(const QString &c)
{
    return QStringLiteral("substr(%1, instr(%1, ':') + 1)").arg(c);
}
QString Numeros(const QString &c)
{
    return QStringLiteral("(typeof(%1) = 'text' AND instr(%1, ':') > 1 AND CAST(CAST(%2 AS INTEGER) AS TEXT) IS %2"
                          " AND CAST(CAST(%3 AS INTEGER) AS TEXT) IS %3 AND CAST(%3 AS INTEGER) >= 0)")
        .arg(c, Ns(c), Inodo(c));
}
} // namespace

QString ValoresCompactos::SqlHuellaNs(const QString &c)
{
    return QStringLiteral("(CASE WHEN %1 THEN CAST(%2 AS INTEGER) ELSE %3 END)").arg(Numeros(c), Ns(c), c);
}

QString ValoresCompactos::SqlHuellaInodo(const QString &c)
{
    return QStringLiteral("(CASE WHEN %1 THEN CAST(%2 AS INTEGER) END)").arg(Numeros(c), Inodo(c));
}

QString ValoresCompactos::TextoHex(const QVariant &guardado)
{
    if (guardado.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(guardado.toByteArray().toHex());
    return guardado.toString();
}

QString ValoresCompactos::TextoMomento(const QVariant &guardado)
{
    const int tipo = guardado.typeId();
    if (tipo != QMetaType::LongLong && tipo != QMetaType::Int && tipo != QMetaType::ULongLong)
        return guardado.toString();
    const qint64 segundos = guardado.toLongLong();
    // SQLite's datetime() answers NULL outside the years -4713 to 9999.
    if (segundos < kPrimerSegundo || segundos > kUltimoSegundo)
        return QString();
    // The civil date of a day count in the proleptic Gregorian calendar with
    // a year 0, as SQLite's date functions reckon it (QDate has no year 0,
    // which a repository converted by SQL may hold).
    const qint64 enDia = ((segundos % 86400) + 86400) % 86400;
    qint64 z = (segundos - enDia) / 86400 + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 dia = doy - (153 * mp + 2) / 5 + 1;
    const qint64 mes = mp < 10 ? mp + 3 : mp - 9;
    const qint64 anio = yoe + era * 400 + (mes <= 2 ? 1 : 0);
    // Written digit by digit: a listing writes three per file, and the C
    // library's formatted output cost more than the rest of the line.
    QString texto(anio < 0 ? 20 : 19, Qt::Uninitialized);
    QChar *c = texto.data();
    const auto cifras = [&c](qint64 n, int cuantas) {
        for (int i = cuantas - 1; i >= 0; --i, n /= 10)
            c[i] = QLatin1Char(char('0' + n % 10));
        c += cuantas;
    };
    const auto signo = [&c](char s) { *c++ = QLatin1Char(s); };
    if (anio < 0)
        signo('-');
    cifras(anio < 0 ? -anio : anio, 4);
    signo('-');
    cifras(mes, 2);
    signo('-');
    cifras(dia, 2);
    signo(' ');
    cifras(enDia / 3600, 2);
    signo(':');
    cifras(enDia / 60 % 60, 2);
    signo(':');
    cifras(enDia % 60, 2);
    return texto;
}

QString ValoresCompactos::SqlTextoHex(const QString &c)
{
    return QStringLiteral("(CASE WHEN typeof(%1) = 'blob' THEN lower(hex(%1)) ELSE %1 END)").arg(c);
}

QString ValoresCompactos::SqlTextoMomento(const QString &c)
{
    return QStringLiteral("(CASE WHEN typeof(%1) = 'integer' THEN datetime(%1, 'unixepoch') ELSE %1 END)").arg(c);
}

QString ValoresCompactos::SqlTextoHuella(const QString &ns, const QString &inodo)
{
    return QStringLiteral("(CASE WHEN %2 IS NULL THEN %1 ELSE %1 || ':' || %2 END)").arg(ns, inodo);
}

qint64 ValoresCompactos::ControlRuta(const QString &ruta)
{
    const QByteArray resumen = QCryptographicHash::hash(ruta.toUtf8(), QCryptographicHash::Sha256);
    qint64 valor = 0;
    for (int i = 0; i < 4; ++i)
        valor = (valor << 8) | quint8(resumen.at(i));
    // Four bytes in the row: SQLite keeps a value below 2^31 in four.
    return valor & 0x7FFFFFFF;
}

bool ValoresCompactos::RutaIntacta(const QString &ruta, const QVariant &control)
{
    return control.isNull() || control.toLongLong() == ControlRuta(ruta);
}

} // namespace servicio
