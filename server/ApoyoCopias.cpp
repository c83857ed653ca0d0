/*
 * Lookups here run against the database and account carried by the Contexto, and a refusal leaves
 * as an ErrorPeticion thrown by Rechazar, so a caller gets a usable value or no return at all. The
 * text helpers keep no state and work only on their arguments.
 */
#include "server/ApoyoCopias.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"

namespace servicio {

void ApoyoCopias::Rechazar(int numero, const QString &texto)
{
    throw ErrorPeticion(numero, texto);
}

QString ApoyoCopias::Texto(const std::unique_ptr<dao::Recordset> &rs, const char *campo)
{
    return rs->Campo(QLatin1String(campo)).toString();
}

QJsonObject ApoyoCopias::CifrasCuota(Contexto &ctx)
{
    // Sent as decimal text, because a JSON reader that holds numbers as doubles is exact only up
    // to 2^53.
    return {{QStringLiteral("cuota_total"), QString::number(AlmacenPiezas::Cuota(ctx.bd, ctx.cuenta))},
        {QStringLiteral("cuota_usada"), QString::number(AlmacenPiezas::Usado(ctx.bd, ctx.cuenta))}};
}

QString ApoyoCopias::CatalogoDeCopia(Contexto &ctx, qint64 idBackup, bool abierta)
{
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT catalogo, resultado FROM copias WHERE id_backup = ? AND id_cuenta = ?"),
        {idBackup, ctx.cuenta});
    // Another account's copy gets the same answer as one that does not exist. Rechazar never
    // returns, so the fields below are read only with a row present.
    if (rs->Fin())
        Rechazar(kErrorNoEncontrado, QStringLiteral("No existe la copia %1").arg(idBackup));
    // A null resultado marks a copy still open.
    if (abierta && !rs->Campo(QStringLiteral("resultado")).isNull())
        Rechazar(kErrorParametro, QStringLiteral("La copia %1 ya está cerrada").arg(idBackup));
    return Texto(rs, "catalogo");
}

QStringList ApoyoCopias::Lineas(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    // A final line break leaves an empty last entry: "a\r\nb\n" gives "a", "b" and "".
    QStringList lineas = texto.split(QLatin1Char('\n'));
    for (QString &linea : lineas) {
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
    }
    return lineas;
}

void ApoyoCopias::AnadirJson(QString &destino, QStringView texto)
{
    destino += QLatin1Char('"');
    for (const QChar c : texto) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            destino += QLatin1Char('\\');
            destino += c;
        } else if (c.unicode() < 0x20) {
            destino += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            destino += c;
        }
    }
    destino += QLatin1Char('"');
}

} // namespace servicio
