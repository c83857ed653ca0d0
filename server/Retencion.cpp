/*
 * Deletes stored copies, file records and file versions of one account's catalogue, children
 * before the rows they belong to. AplicarMaximo removes whole copies and then calls
 * PodarVersiones, since a version can only be dropped once no file record names it.
 * EliminarArchivos goes the other way: it starts from paths and deletes their records and versions
 * directly. The methods neither open nor confirm a transaction; they work through the connection
 * in `ctx`, so their steps stand or fall with the caller's.
 */
#include "server/Retencion.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
#include "server/Contexto.h"

#include <QVariantList>

namespace servicio {

namespace {
// Deleting the version_piezas rows may take the last mention of a piece, so RevisarTodas is asked
// for here too. Those rows go before their version, so that none is left pointing at a version
// that is gone.
void BorrarVersion(Contexto &ctx, qint64 idVersion)
{
    AlmacenPiezas::RevisarTodas(ctx);
    ctx.bd.Ejecutar(QStringLiteral("DELETE FROM version_piezas WHERE id_version = ?"), {idVersion});
    ctx.bd.Ejecutar(QStringLiteral("DELETE FROM versiones WHERE id_version = ?"), {idVersion});
}
} // namespace

int Retencion::AplicarMaximo(Contexto &ctx, const QString &catalogo, int maximo)
{
    // A negative maximum counts as 0 here; in the query below, 0 would skip no row and remove
    // every closed copy.
    if (maximo <= 0)
        return 0;
    // LIMIT -1 means no limit in SQLite, where OFFSET cannot stand alone. With `maximo` 3 and five
    // closed copies, the newest three are skipped and the two oldest returned. Copies without a
    // `resultado` are not counted, and equal start times are settled by the identifier.
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT id_backup FROM copias WHERE id_cuenta = ? AND catalogo = ? AND resultado IS NOT NULL"
                       " ORDER BY inicio DESC, id_backup DESC LIMIT -1 OFFSET ?"),
        {ctx.cuenta, catalogo, maximo});
    // The identifiers are gathered first, so that no row is deleted from the table while it is
    // still being read.
    QList<qint64> sobrantes;
    for (; !rs->Fin(); rs->MoverSiguiente())
        sobrantes << rs->Campo(QStringLiteral("id_backup")).toLongLong();
    for (const qint64 id : sobrantes) {
        ctx.bd.Ejecutar(QStringLiteral("DELETE FROM archivos_copia WHERE id_backup = ?"), {id});
        // A folder's extended attributes may be the last to name their
        // piece: the next clean-up then looks at every piece again.
        if (!ctx.bd
                 .AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM carpetas_copia WHERE id_backup = ?"
                                                " AND extendidos IS NOT NULL LIMIT 1"),
                     {id})
                 ->Fin())
            AlmacenPiezas::RevisarTodas(ctx);
        ctx.bd.Ejecutar(QStringLiteral("DELETE FROM carpetas_copia WHERE id_backup = ?"), {id});
        ctx.bd.Ejecutar(QStringLiteral("DELETE FROM copias WHERE id_backup = ?"), {id});
    }
    // Once for the whole group: a version shared by two of the removed copies is loose only after
    // both are gone.
    if (!sobrantes.isEmpty())
        PodarVersiones(ctx, catalogo);
    return int(sobrantes.size());
}

int Retencion::EliminarArchivos(Contexto &ctx, const QString &catalogo, const QStringList &rutas)
{
    int registros = 0;
    for (const QString &ruta : rutas) {
        // The records go first because the inner SELECT finds them through `versiones`, which the
        // loop further down empties for this path. Their count is the answer; deleted versions are
        // not added to it.
        registros
            += int(ctx.bd.Ejecutar(QStringLiteral("DELETE FROM archivos_copia WHERE id_version IN (SELECT id_version"
                                                  " FROM versiones WHERE id_cuenta = ? AND catalogo = ? AND ruta = ?)"),
                {ctx.cuenta, catalogo, ruta}));
        auto rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT id_version FROM versiones WHERE id_cuenta = ? AND catalogo = ? AND ruta = ?"),
            {ctx.cuenta, catalogo, ruta});
        QList<qint64> versiones;
        for (; !rs->Fin(); rs->MoverSiguiente())
            versiones << rs->Campo(QStringLiteral("id_version")).toLongLong();
        for (const qint64 id : versiones)
            BorrarVersion(ctx, id);
    }
    return registros;
}

int Retencion::PodarVersiones(Contexto &ctx, const QString &catalogo)
{
    // Two rounds at most: differences first, then the full versions that only
    // those differences needed.
    int total = 0;
    // Example: a loose differential D is built on a full version F. The first round finds D alone,
    // as D still names F in version_base; the second finds F; the third query is empty and ends
    // the loop with 2.
    for (;;) {
        auto rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT v.id_version AS id_version FROM versiones v WHERE v.id_cuenta = ? AND v.catalogo = ?"
                           " AND NOT EXISTS (SELECT 1 FROM archivos_copia a WHERE a.id_version = v.id_version)"
                           " AND NOT EXISTS (SELECT 1 FROM versiones d WHERE d.version_base = v.id_version)"),
            {ctx.cuenta, catalogo});
        QList<qint64> sueltas;
        for (; !rs->Fin(); rs->MoverSiguiente())
            sueltas << rs->Campo(QStringLiteral("id_version")).toLongLong();
        if (sueltas.isEmpty())
            return total;
        for (const qint64 id : sueltas)
            BorrarVersion(ctx, id);
        total += int(sueltas.size());
    }
}

} // namespace servicio
