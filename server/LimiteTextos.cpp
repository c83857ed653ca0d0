/*
 * Holds each kind of an account's stored texts under a fixed ceiling, measured in UTF-8 bytes.
 * Comprobar judges a change from the sizes it is given, ComprobarGuardados what the database holds
 * at the call. Both sum the rows afresh through Guardados, compare with Limite and leave by
 * Superado's exception when the ceiling is passed.
 */
#include "server/LimiteTextos.h"

#include "dao/Database.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"

namespace servicio {

namespace {
constexpr qint64 kMiB = 1024 * 1024;

// length() of a text counts characters; the cast counts the bytes stored.
const char *Consulta(LimiteTextos::Clase clase)
{
    // Each statement numbers its parameter ?1, so the one account Guardados binds serves both
    // halves of the Catalogos sum. SUM over no rows is NULL, and one NULL half would make the
    // whole sum NULL, hence a COALESCE in each.
    switch (clase) {
    case LimiteTextos::Clase::Catalogos:
        return "SELECT (SELECT COALESCE(SUM(length(CAST(definicion AS BLOB))), 0) FROM catalogos"
               " WHERE id_cuenta = ?1) + (SELECT COALESCE(SUM(length(CAST(texto AS BLOB))), 0)"
               " FROM programaciones WHERE id_cuenta = ?1) AS bytes";
    case LimiteTextos::Clase::Registros:
        // The copies' logs (FBK) and the uploaded records (CCL) alike.
        return "SELECT COALESCE(SUM(length(CAST(texto AS BLOB))), 0) AS bytes FROM registros"
               " WHERE id_cuenta = ?1";
    case LimiteTextos::Clase::Consultas:
        return "SELECT COALESCE(SUM(length(CAST(texto AS BLOB))), 0) AS bytes FROM consultas WHERE id_cuenta = ?1";
    }
    return nullptr;
}

QString Nombre(LimiteTextos::Clase clase)
{
    switch (clase) {
    case LimiteTextos::Clase::Catalogos:
        return QStringLiteral("las definiciones de catálogos y sus programaciones");
    case LimiteTextos::Clase::Registros:
        return QStringLiteral("los registros de eventos y de las copias");
    case LimiteTextos::Clase::Consultas:
        return QStringLiteral("las consultas de soporte");
    }
    return {};
}
} // namespace

qint64 LimiteTextos::Limite(Clase clase)
{
    switch (clase) {
    case Clase::Catalogos:
        return 32 * kMiB;
    case Clase::Registros:
        return 64 * kMiB;
    case Clase::Consultas:
        return 2 * kMiB;
    }
    return 0;
}

qint64 LimiteTextos::Bytes(const QString &texto)
{
    // The same measure as the statements' casts: "año" has 3 characters but takes 4 bytes.
    return texto.toUtf8().size();
}

qint64 LimiteTextos::Guardados(Contexto &ctx, Clase clase)
{
    auto rs = ctx.bd.AbrirRecordset(QString::fromLatin1(Consulta(clase)), {ctx.cuenta});
    return rs->Fin() ? 0 : rs->Campo(QStringLiteral("bytes")).toLongLong();
}

namespace {
[[noreturn]] void Superado(LimiteTextos::Clase clase)
{
    throw ErrorPeticion(kErrorCuota,
        QStringLiteral("La cuenta ha llegado al límite de %1 MiB para %2")
            .arg(LimiteTextos::Limite(clase) / kMiB)
            .arg(Nombre(clase)));
}
} // namespace

void LimiteTextos::Comprobar(Contexto &ctx, Clase clase, qint64 anadidos, qint64 sustituidos)
{
    // A text that shrinks or stays is always taken: it is how an account
    // over the ceiling gets back under it.
    if (anadidos <= sustituidos)
        return;
    // The replaced bytes must still be among the stored ones here, or they would be subtracted
    // twice. For Consultas (2097152 bytes), 2000000 stored, 100000 replaced and 150000 added give
    // 2050000, which passes; reaching the ceiling exactly passes too.
    if (Guardados(ctx, clase) - sustituidos + anadidos > Limite(clase))
        Superado(clase);
}

void LimiteTextos::ComprobarGuardados(Contexto &ctx, Clase clase)
{
    if (Guardados(ctx, clase) > Limite(clase))
        Superado(clase);
}

} // namespace servicio
