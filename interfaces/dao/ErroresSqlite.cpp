/*
 * Maps SQLite result codes to ErrorDao values with Spanish descriptions. Traducir fetches the
 * detail first, picks number and sentence by the kind of code, and Con joins both texts. Errors
 * are returned, not thrown, so the throw is the caller's. The detail comes from the connection, so
 * translate right after the failing call, before another one replaces its message.
 */
#include "dao/ErroresSqlite.h"

#include <sqlite3.h>

namespace dao {

namespace {

// Pass rc uncut: a 2067 reduced to 19 would no longer equal the connection's extended code, and
// the specific message would be lost.
QString Detalle(sqlite3 *db, int rc)
{
    // The connection's message belongs to its last call only; after another
    // failure (or none) the generic text of the code is the honest one.
    if (db && sqlite3_extended_errcode(db) == rc)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

ErrorDao Con(int numero, const QString &texto, const QString &detalle)
{
    // Both places are filled in one pass, so a path with "%2" in it stays intact; chained arg
    // calls would put the detail there.
    return ErrorDao(numero, QStringLiteral("%1 (%2)").arg(texto, detalle));
}

} // namespace

ErrorDao ErroresSqlite::Danada(const QString &ruta, const QString &detalle)
{
    return Con(ErrorDao::BaseDatosDanada,
        QStringLiteral("El archivo '%1' no es una base de datos o está dañado").arg(ruta), detalle);
}

ErrorDao ErroresSqlite::Traducir(sqlite3 *db, int rc, const QString &ruta)
{
    const QString detalle = Detalle(db, rc);
    // The low byte is the primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19,
    // SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Con(ErrorDao::Bloqueada,
            QStringLiteral("La base de datos '%1' está bloqueada por otro usuario o proceso").arg(ruta), detalle);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Danada(ruta, detalle);
    case SQLITE_READONLY:
        return Con(ErrorDao::SoloLectura,
            QStringLiteral("No se puede actualizar: la base de datos '%1' es de sólo lectura").arg(ruta), detalle);
    case SQLITE_FULL:
        return Con(
            ErrorDao::DiscoLleno, QStringLiteral("No hay espacio suficiente en el disco para '%1'").arg(ruta), detalle);
    case SQLITE_IOERR:
        return Con(ErrorDao::ErrorEntradaSalida, QStringLiteral("Error de disco o de red al acceder a '%1'").arg(ruta),
            detalle);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Con(ErrorDao::NoSePuedeAbrir, QStringLiteral("No se puede abrir el archivo '%1'").arg(ruta), detalle);
    case SQLITE_CONSTRAINT:
        // These tests need the whole rc, as the masked one is the same for every constraint.
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return Con(ErrorDao::ClaveDuplicada,
                QStringLiteral("Los cambios crearían valores duplicados en una clave de '%1'").arg(ruta), detalle);
        if (rc == SQLITE_CONSTRAINT_NOTNULL)
            return Con(ErrorDao::CampoRequerido, QStringLiteral("Un campo requerido no tiene valor"), detalle);
        return Con(
            ErrorDao::ErrorGeneral, QStringLiteral("Los cambios no cumplen una restricción de la tabla"), detalle);
    case SQLITE_MISMATCH:
        return Con(ErrorDao::TipoNoAdmitido, QStringLiteral("No coinciden los tipos de datos"), detalle);
    case SQLITE_RANGE:
        return Con(ErrorDao::ParametrosIncorrectos, QStringLiteral("Número de parámetros incorrecto"), detalle);
    case SQLITE_ERROR:
        // SQLITE_ERROR covers missing tables, missing columns and bad syntax, so the message
        // decides: "no such table: x" gives 3078. The generic text matches neither prefix and ends
        // as ErrorSintaxis.
        if (detalle.startsWith(QLatin1String("no such table")))
            return Con(ErrorDao::TablaNoEncontrada, QStringLiteral("No se encuentra la tabla"), detalle);
        if (detalle.startsWith(QLatin1String("no such column")))
            return Con(ErrorDao::ElementoNoEncontrado, QStringLiteral("No se encuentra el campo"), detalle);
        return Con(ErrorDao::ErrorSintaxis, QStringLiteral("Error en la instrucción SQL"), detalle);
    default:
        return Con(ErrorDao::ErrorGeneral, QStringLiteral("Error de la base de datos '%1'").arg(ruta), detalle);
    }
}

} // namespace dao
