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
    // Date and time read apart: a wall-clock moment that the local zone skips
    // (a daylight-saving gap) is still a valid record moment.
    if (texto.size() != 19 || (texto[10] != QLatin1Char(' ') && texto[10] != QLatin1Char('T')))
        return std::nullopt;
    const QDate dia = QDate::fromString(texto.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime hora = QTime::fromString(texto.mid(11), QStringLiteral("HH:mm:ss"));
    if (!dia.isValid() || !hora.isValid())
        return std::nullopt;
    return dia.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + hora.toString(QStringLiteral("HH:mm:ss"));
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
    if (normal.endsWith(QLatin1Char('\n')))
        normal.chop(1);
    const QStringList lineas = normal.split(QLatin1Char('\n'));
    if (lineas.isEmpty() || lineas.first().isEmpty())
        return fallo(QStringLiteral("el registro está vacío"));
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
    cabecera.entradas = int(lineas.size()) - 1;
    return cabecera;
}

QStringList TextoRegistro::Separar(const QString &datoslog)
{
    QStringList registros;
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
    lineas << QStringList {cabecera.codigo, cabecera.fecha, Codificar(cabecera.usuario), Codificar(cabecera.equipo),
        Codificar(cabecera.descripcion)}
                  .join(QLatin1Char('\t'));
    lineas << entradas;
    return lineas.join(QStringLiteral("\r\n"));
}

} // namespace servicio
