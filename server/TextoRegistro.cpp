/*
 * Turns uploaded log text into records and reads each record's header, and builds such a record
 * from its parts. An upload is first cut at its blank lines by Separar; Leer then takes one piece,
 * checks its shape, passes the date through NormalizarFecha and decodes the three free texts.
 * Nothing is kept between calls, and a refusal is an empty optional.
 */
#include "server/TextoRegistro.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QUrl>

namespace servicio {

namespace {
QString Decodificar(const QString &texto)
{
    return QUrl::fromPercentEncoding(texto.toUtf8());
}

QString Codificar(const QString &texto)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}
} // namespace

std::optional<QString> TextoRegistro::NormalizarFecha(const QString &texto)
{
    // "aaaa-mm-dd hh:mm:ss" (or with "T"), ASCII digits only. Read by hand:
    // a copy registers thousands of files, each with two moments. Date and
    // time are checked apart, so a wall-clock moment that the local zone
    // skips (a daylight-saving gap) is still a valid record moment.
    if (texto.size() != 19 || (texto[10] != QLatin1Char(' ') && texto[10] != QLatin1Char('T')))
        return std::nullopt;
    // Reads past no end only because the length was checked to be 19 first. For "2024" it goes 2,
    // 20, 202, 2024; a sign, a space or a non-ASCII digit makes it fail.
    const auto numero = [&texto](int desde, int cifras, int *valor) {
        int n = 0;
        for (int i = desde; i < desde + cifras; ++i) {
            const char16_t c = texto[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + (c - u'0');
        }
        *valor = n;
        return true;
    };
    int anio = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
    if (!numero(0, 4, &anio) || texto[4] != QLatin1Char('-') || !numero(5, 2, &mes) || texto[7] != QLatin1Char('-')
        || !numero(8, 2, &dia) || !numero(11, 2, &hora) || texto[13] != QLatin1Char(':') || !numero(14, 2, &minuto)
        || texto[16] != QLatin1Char(':') || !numero(17, 2, &segundo))
        return std::nullopt;
    if (!QDate::isValid(anio, mes, dia) || !QTime::isValid(hora, minuto, segundo))
        return std::nullopt;
    // Only the separator can differ from the layout by now, so "2024-05-01T10:20:30" becomes
    // "2024-05-01 10:20:30".
    QString normal = texto;
    normal[10] = QLatin1Char(' ');
    return normal;
}

std::optional<CabeceraRegistro> TextoRegistro::Leer(const QString &texto, QString *error)
{
    auto fallo = [error](const QString &motivo) -> std::optional<CabeceraRegistro> {
        if (error)
            *error = motivo;
        return std::nullopt;
    };
    QString normal = texto;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Takes off one final line end only. "h\n\n" becomes "h\n", which splits into "h" and an empty
    // line and is refused below.
    if (normal.endsWith(QLatin1Char('\n')))
        normal.chop(1);
    const QStringList lineas = normal.split(QLatin1Char('\n'));
    if (lineas.isEmpty() || lineas.first().isEmpty())
        return fallo(QStringLiteral("el registro está vacío"));
    // The split comes before the decoding, so a TAB sent as %09 inside a description cannot add a
    // sixth field.
    const QStringList campos = lineas.first().split(QLatin1Char('\t'));
    if (campos.size() != 5)
        return fallo(QStringLiteral("la cabecera del registro no tiene cinco campos"));
    static const QRegularExpression kCodigo(QStringLiteral("^[123][0-9]{3}$"));
    if (!kCodigo.match(campos[0]).hasMatch())
        return fallo(QStringLiteral("código de registro no válido"));
    const std::optional<QString> fecha = NormalizarFecha(campos[1]);
    if (!fecha)
        return fallo(QStringLiteral("fecha de registro no válida"));
    for (int i = 1; i < lineas.size(); ++i) {
        if (lineas[i].isEmpty())
            return fallo(QStringLiteral("línea vacía dentro del registro"));
    }
    CabeceraRegistro cabecera;
    cabecera.codigo = campos[0];
    cabecera.fecha = *fecha;
    cabecera.usuario = Decodificar(campos[2]);
    cabecera.equipo = Decodificar(campos[3]);
    cabecera.descripcion = Decodificar(campos[4]);
    // The header is not an entry: three lines give 2, and a lone header gives 0.
    cabecera.entradas = int(lineas.size()) - 1;
    return cabecera;
}

QStringList TextoRegistro::Separar(const QString &datoslog)
{
    QStringList registros;
    // "A", separator, "B", separator splits into "A", "B" and an empty piece, which the loop
    // drops.
    const QStringList trozos = datoslog.split(QStringLiteral("\r\n\r\n"));
    for (const QString &trozo : trozos) {
        if (!trozo.isEmpty())
            registros << trozo;
    }
    return registros;
}

QString TextoRegistro::Componer(const CabeceraRegistro &cabecera, const QStringList &entradas)
{
    QStringList lineas;
    // Code and date go out as given, and so do the entries: the caller must have them in the
    // layout's form already. No line end follows the last line, so joining records for an upload
    // needs the separator added.
    lineas << QStringList {cabecera.codigo, cabecera.fecha, Codificar(cabecera.usuario), Codificar(cabecera.equipo),
        Codificar(cabecera.descripcion)}
                  .join(QLatin1Char('\t'));
    lineas << entradas;
    return lineas.join(QStringLiteral("\r\n"));
}

} // namespace servicio
