/*
 * Answers requests about the account itself: its service addresses, contract dates, quota,
 * password, notification settings and support questions. The handlers that read or change the
 * account's row load it first with Cuenta, which turns a missing account into an authentication
 * error. Answers are flat objects of text, numbers included. Requests that write check their
 * parameters first, so a refused one changes nothing.
 */
#include "server/ComandosCuenta.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
#include "server/ClaveHash.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/LimiteTextos.h"
#include "server/Parametros.h"

namespace servicio {

namespace {
constexpr int kLongitudCorreos = 1000;
constexpr int kLongitudConsulta = 64 * 1024;

std::unique_ptr<dao::Recordset> Cuenta(Contexto &ctx)
{
    // Comes back standing on the account's row, so callers read fields without testing Fin again.
    auto rs = ctx.bd.AbrirRecordset(QStringLiteral("SELECT * FROM cuentas WHERE id = ?"), {ctx.cuenta});
    if (rs->Fin())
        throw ErrorPeticion(kErrorAutenticacion, QStringLiteral("La cuenta ya no existe"));
    return rs;
}

QString Texto(const std::unique_ptr<dao::Recordset> &rs, const char *campo)
{
    // A NULL column becomes an empty text, so the client cannot tell the two apart.
    return rs->Campo(QLatin1String(campo)).toString();
}

QString Numero(qint64 valor)
{
    return QString::number(valor);
}
} // namespace

QJsonObject ComandosCuenta::Con(Contexto &, const Parametros &)
{
    return {};
}

QJsonObject ComandosCuenta::Idc(Contexto &ctx, const Parametros &)
{
    auto rs = Cuenta(ctx);
    // The six address fields come from the context, not from the account's row, and `cuota_total`
    // is the column `cuota`.
    return {
        {QStringLiteral("servidor"), ctx.principal.servidor},
        {QStringLiteral("puerto"), Numero(ctx.principal.puerto)},
        {QStringLiteral("appsufijo"), ctx.principal.appSufijo},
        {QStringLiteral("servidor_alt"), ctx.alternativo.servidor},
        {QStringLiteral("puerto_alt"), Numero(ctx.alternativo.puerto)},
        {QStringLiteral("appsufijo_alt"), ctx.alternativo.appSufijo},
        {QStringLiteral("fecha_contratacion"), Texto(rs, "fecha_contratacion")},
        {QStringLiteral("fecha_renovacion"), Texto(rs, "fecha_renovacion")},
        {QStringLiteral("fecha_caducidad"), Texto(rs, "fecha_caducidad")},
        {QStringLiteral("cuota_total"), Texto(rs, "cuota")},
        {QStringLiteral("exceso_cuota"), Texto(rs, "exceso_cuota")},
        {QStringLiteral("exceso_cuota_max"), Texto(rs, "exceso_cuota_max")},
        {QStringLiteral("exceso_cuota_txt"), Texto(rs, "exceso_cuota_txt")},
    };
}

QJsonObject ComandosCuenta::Mss(Contexto &ctx, const Parametros &p)
{
    const QString nueva = p.Texto(QStringLiteral("clave_servicio"));
    if (nueva.size() < kLongitudMinimaClave || nueva.size() > kLongitudMaximaClave)
        throw ErrorPeticion(kErrorParametro,
            QStringLiteral("La nueva clave debe tener entre %1 y %2 caracteres")
                .arg(kLongitudMinimaClave)
                .arg(kLongitudMaximaClave));
    // Called only for its check: without it, the update for a deleted account would change no row
    // and still answer success. It also comes before the slow hash.
    Cuenta(ctx);
    // Calcular draws a new salt each time, so even the same password gives a different text. If it
    // throws, neither the password nor the sessions have changed.
    ctx.bd.Ejecutar(
        QStringLiteral("UPDATE cuentas SET hash_clave = ? WHERE id = ?"), {ClaveHash::Calcular(nueva), ctx.cuenta});
    // Every other session was opened with the old password.
    ctx.bd.Ejecutar(
        QStringLiteral("DELETE FROM sesiones WHERE id_cuenta = ? AND token <> ?"), {ctx.cuenta, ctx.sesion});
    return {};
}

QJsonObject ComandosCuenta::Ods(Contexto &ctx, const Parametros &)
{
    auto rs = Cuenta(ctx);
    // Only `cuota_usada` is not a field of the row; AlmacenPiezas supplies it for the account.
    return {
        {QStringLiteral("cuota_total"), Texto(rs, "cuota")},
        {QStringLiteral("cuota_usada"), Numero(AlmacenPiezas::Usado(ctx.bd, ctx.cuenta))},
        {QStringLiteral("fecha_caducidad"), Texto(rs, "fecha_caducidad")},
        {QStringLiteral("fecha_contratacion"), Texto(rs, "fecha_contratacion")},
        {QStringLiteral("fecha_renovacion"), Texto(rs, "fecha_renovacion")},
    };
}

QJsonObject ComandosCuenta::Ocsm(Contexto &ctx, const Parametros &)
{
    auto rs = Cuenta(ctx);
    return {
        {QStringLiteral("exceso_cuota"), Texto(rs, "exceso_cuota")},
        {QStringLiteral("exceso_cuota_max"), Texto(rs, "exceso_cuota_max")},
        {QStringLiteral("grupoa_email"), Texto(rs, "grupoa_email")},
        {QStringLiteral("grupob_email"), Texto(rs, "grupob_email")},
        {QStringLiteral("grupoa_prop_noti"), Texto(rs, "grupoa_prop_noti")},
        {QStringLiteral("grupob_prop_noti"), Texto(rs, "grupob_prop_noti")},
        {QStringLiteral("exceso_cuota_txt"), Texto(rs, "exceso_cuota_txt")},
    };
}

QJsonObject ComandosCuenta::Gcsm(Contexto &ctx, const Parametros &p)
{
    auto rs = Cuenta(ctx);
    // The ceiling is the account's own: with `exceso_cuota_max` at 0, the only `exceso_cuota`
    // accepted is 0.
    const qint64 maximo = rs->Campo(QStringLiteral("exceso_cuota_max")).toLongLong();
    const QString correosA = p.Texto(QStringLiteral("grupoa_email"));
    const QString correosB = p.Texto(QStringLiteral("grupob_email"));
    for (const QString *correos : {&correosA, &correosB}) {
        if (correos->size() > kLongitudCorreos || !Parametros::SinControl(*correos))
            throw ErrorPeticion(kErrorParametro, QStringLiteral("Lista de correos no válida"));
    }
    // Notification flags: 1 everything, 2 errors only, 4 daily summary.
    const qint64 notiA = p.Entero(QStringLiteral("grupoa_prop_noti"), 0, 7);
    // Flags add up, so 0 to 7 covers each combination: 6 is errors plus the daily summary.
    const qint64 notiB = p.Entero(QStringLiteral("grupob_prop_noti"), 0, 7);
    const qint64 exceso = p.Entero(QStringLiteral("exceso_cuota"), 0, maximo);
    // One statement for the five columns: both groups and the excess change together or not at
    // all.
    ctx.bd.Ejecutar(QStringLiteral("UPDATE cuentas SET grupoa_email = ?, grupoa_prop_noti = ?, grupob_email = ?,"
                                   " grupob_prop_noti = ?, exceso_cuota = ? WHERE id = ?"),
        {correosA, notiA, correosB, notiB, exceso, ctx.cuenta});
    return {};
}

QJsonObject ComandosCuenta::Fst(Contexto &ctx, const Parametros &p)
{
    const QString datos = p.Texto(QStringLiteral("datos_frmsoporte"));
    // trimmed() serves only the test; the text is stored as it came.
    if (datos.trimmed().isEmpty() || datos.size() > kLongitudConsulta)
        throw ErrorPeticion(kErrorParametro, QStringLiteral("La consulta está vacía o es demasiado larga"));
    // No replaced size is given, since each question adds a row.
    LimiteTextos::Comprobar(ctx, LimiteTextos::Clase::Consultas, LimiteTextos::Bytes(datos));
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO consultas (id_cuenta, fecha, texto) VALUES (?, ?, ?)"),
        {ctx.cuenta, ctx.AhoraTexto(), datos});
    return {};
}

QJsonObject ComandosCuenta::Osc(Contexto &ctx, const Parametros &)
{
    auto rs = Cuenta(ctx);
    // Mss leaves `sal_cifrado` as it is, so changing the password does not alter this answer. It
    // is kept apart from the salt inside `hash_clave`.
    return {{QStringLiteral("sal_clave"), Texto(rs, "sal_cifrado")}};
}

} // namespace servicio
