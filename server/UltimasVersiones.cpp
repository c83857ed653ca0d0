/*
 * Answers, for one account and catalogue, with one row per path: its newest version, its newest
 * full version and how many differential versions came after that one. The reply has two shapes,
 * tab-joined lines or an array of objects, each from its own SQL statement built on the same
 * grouping, so a change to one usually has to be made in the other. When absences are asked for,
 * two queries run before the shape is chosen and fill the sorted copy list and the path map that
 * both loops read.
 */
#include "server/UltimasVersiones.h"

#include "dao/Database.h"
#include "server/ApoyoCopias.h"
#include "server/ComandosCatalogos.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Parametros.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace servicio {

QJsonObject UltimasVersiones::Lvc(Contexto &ctx, const Parametros &p)
{
    const QString catalogo = ComandosCatalogos::NombreCatalogo(p);
    // This flag, not the text, switches the path filter on: bound as 0 it makes "(? = 0 OR ruta =
    // ?)" true for every row, and the path bound after it no longer matters.
    const bool unaRuta = p.Tiene(QStringLiteral("ruta"));
    const QString ruta = p.Opcional(QStringLiteral("ruta"));

    // With ausencias=1: per file, the closed copies of the catalogue made after
    // the newest copy that records it (what retention counts).
    const bool ausencias = p.Opcional(QStringLiteral("ausencias")) == QLatin1String("1");
    // Must stay in ascending order, which the query's ORDER BY gives, because the binary searches
    // below depend on it. Copies whose result is still NULL are left out, so a run in progress
    // does not count as having missed a file.
    std::vector<qint64> cerradas;
    QHash<QString, qint64> ultimaCopia;
    if (ausencias) {
        auto c = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT id_backup FROM copias WHERE id_cuenta = ? AND catalogo = ? AND resultado IS NOT NULL"
                           " ORDER BY id_backup"),
            {ctx.cuenta, catalogo});
        for (; !c->Fin(); c->MoverSiguiente())
            cerradas.push_back(c->Campo(QStringLiteral("id_backup")).toLongLong());
        // The newest copy here may itself still be open, unlike those in the list above; the count
        // then simply starts after its id. A path that no copy records gets no entry in the map
        // and is later looked up as 0.
        auto u = ctx.bd.AbrirRecordset(
            // A version is only ever recorded in copies of its own catalogue.
            QStringLiteral("SELECT v.ruta AS ruta, MAX(a.id_backup) AS ultima FROM versiones v"
                           " CROSS JOIN archivos_copia a ON a.id_version = v.id_version"
                           " WHERE v.id_cuenta = ? AND v.catalogo = ? GROUP BY v.ruta"),
            {ctx.cuenta, catalogo});
        for (; !u->Fin(); u->MoverSiguiente())
            ultimaCopia.insert(ApoyoCopias::Texto(u, "ruta"), u->Campo(QStringLiteral("ultima")).toLongLong());
    }
    // With formato=lineas: one line per path (LF between lines), fields
    // joined by TAB, the path first (a path may hold a TAB, no other field
    // does): ruta, id_version, tipo, version_base, id_clave, tamano_real,
    // fh_modificado, instante_modificado, hash, id_completa, diferenciales,
    // copias_ausente. Far cheaper than the objects for large catalogues.
    if (p.Opcional(QStringLiteral("formato")) == QLatin1String("lineas")) {
        // Only the columns the lines carry. Optional filters: "rutas" (a JSON
        // array of paths: only those) and "ausentes_de" (a stored copy: only
        // the paths that copy does not record).
        const QString rutas = p.Opcional(QStringLiteral("rutas"));
        // Parsed here only to refuse bad input with a clear error; the statement gets the original
        // text and json_each reads it again. An empty array passes and selects no path, whereas an
        // empty parameter means no such filter.
        if (!rutas.isEmpty()) {
            QJsonParseError error {};
            const QJsonDocument lista = QJsonDocument::fromJson(rutas.toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !lista.isArray())
                ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("\"rutas\" no es una lista JSON"));
            for (const QJsonValue &valor : lista.array()) {
                if (!valor.isString())
                    ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("\"rutas\" debe ser una lista de rutas"));
            }
        }
        // The default 0 lies outside the accepted range, which starts at 1, so it can stand for
        // "no copy given" both here and in the SQL.
        const qint64 ausentesDe = p.EnteroOpcional(QStringLiteral("ausentes_de"), 1, ApoyoCopias::kMaximoId, 0);
        // Another account's copy is not there: whether it records a path is
        // not this account's to learn.
        if (ausentesDe != 0)
            ApoyoCopias::CatalogoDeCopia(ctx, ausentesDe, false);
        // Both forms end inside a WHERE clause, because the statement below appends another AND to
        // them. SQLite does not reorder a CROSS JOIN, so the listed paths drive the lookup instead
        // of a walk through the whole catalogue. A path listed twice still gives one row, thanks
        // to the GROUP BY.
        const QString filtro = rutas.isEmpty()
            ? QStringLiteral("FROM versiones WHERE id_cuenta = ? AND catalogo = ? AND (? = 0 OR ruta = ?)")
            : QStringLiteral("FROM json_each(?) j CROSS JOIN versiones ON id_cuenta = ? AND catalogo = ?"
                             " AND ruta = j.value WHERE (? = 0 OR ruta = ?)");
        // The order follows the question marks in the text: the JSON list comes first, and only
        // when its form of the filter is used, then account, catalogue, the path flag and path,
        // and the copy id twice (once as a switch, once as a value).
        QVariantList valoresFiltro;
        if (!rutas.isEmpty())
            valoresFiltro << rutas;
        valoresFiltro << ctx.cuenta << catalogo << (unaRuta ? 1 : 0) << ruta << ausentesDe << ausentesDe;
        // Newest means highest id_version. With versions 10 (Completa), 12 and 15 (both
        // Diferencial), id_ultima is 15, id_completa 10 and diferenciales 2; once a full version
        // 20 exists, both ids are 20 and the count is 0. MAX skips NULL, so a path without a full
        // version has a NULL id_completa and also counts 0. The copy filter drops a path if that
        // copy records any version of it, not just the newest. No order is set for the rows.
        auto rs = ctx.bd.AbrirRecordset(
            QStringLiteral("WITH ult AS (SELECT ruta, MAX(id_version) AS id_ultima,"
                           " MAX(CASE WHEN tipo = 'Completa' THEN id_version END) AS id_completa ")
                + filtro
                + QStringLiteral(
                    " AND (? = 0 OR NOT EXISTS (SELECT 1 FROM versiones w CROSS JOIN archivos_copia a"
                    " ON a.id_backup = ? AND a.id_version = w.id_version WHERE w.id_cuenta = versiones.id_cuenta"
                    " AND w.catalogo = versiones.catalogo AND w.ruta = versiones.ruta)) GROUP BY ruta)"
                    " SELECT v.ruta AS ruta, v.id_version AS id_version, v.tipo AS tipo, v.version_base AS "
                    "version_base,"
                    " v.id_clave AS id_clave, v.tamano_real AS tamano_real, v.fh_modificado AS fh_modificado,"
                    " v.instante_ns AS instante_ns, v.hash AS hash, u.id_completa AS id_completa,"
                    " CASE WHEN u.id_completa IS NULL OR u.id_completa = u.id_ultima THEN 0 ELSE (SELECT COUNT(*) FROM "
                    "versiones d"
                    "  WHERE d.id_cuenta = v.id_cuenta AND d.catalogo = v.catalogo AND d.ruta = v.ruta"
                    "  AND d.tipo = 'Diferencial' AND d.id_version > u.id_completa) END AS diferenciales"
                    " FROM ult u JOIN versiones v ON v.id_version = u.id_ultima"),
            valoresFiltro);
        QString lineas;
        for (; !rs->Fin(); rs->MoverSiguiente()) {
            const QString rutaVersion = ApoyoCopias::Texto(rs, "ruta");
            // Stays 0 when absences were not asked for, so the line keeps its twelve fields; the
            // object form leaves the key out instead.
            qint64 copiasAusente = 0;
            if (ausencias) {
                // Finds the first closed copy after the last one that holds the path. With closed
                // copies 3, 5, 8 and 9 and a last copy 5 it points at 8, giving 2; with 0 it gives
                // all 4.
                const auto desde
                    = std::upper_bound(cerradas.begin(), cerradas.end(), ultimaCopia.value(rutaVersion, 0));
                copiasAusente = cerradas.end() - desde;
            }
            if (!lineas.isEmpty())
                lineas += QLatin1Char('\n');
            lineas += QStringList {rutaVersion, ApoyoCopias::Texto(rs, "id_version"), ApoyoCopias::Texto(rs, "tipo"),
                ApoyoCopias::Texto(rs, "version_base"), ApoyoCopias::Texto(rs, "id_clave"),
                ApoyoCopias::Texto(rs, "tamano_real"), ApoyoCopias::Texto(rs, "fh_modificado"),
                ApoyoCopias::Texto(rs, "instante_ns"), ApoyoCopias::Texto(rs, "hash"),
                ApoyoCopias::Texto(rs, "id_completa"), ApoyoCopias::Texto(rs, "diferenciales"),
                QString::number(copiasAusente)}
                          .join(QLatin1Char('\t'));
        }
        return {{QStringLiteral("lineas"), lineas}};
    }
    // One statement: per path its newest version, newest full version and
    // the differences made since that one.
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("WITH ult AS (SELECT ruta, MAX(id_version) AS id_ultima,"
                       " MAX(CASE WHEN tipo = 'Completa' THEN id_version END) AS id_completa FROM versiones"
                       " WHERE id_cuenta = ? AND catalogo = ? AND (? = 0 OR ruta = ?) GROUP BY ruta)"
                       " SELECT v.*, u.id_completa AS id_completa,"
                       " CASE WHEN u.id_completa IS NULL OR u.id_completa = u.id_ultima THEN 0 ELSE (SELECT COUNT(*) "
                       "FROM versiones d"
                       "  WHERE d.id_cuenta = v.id_cuenta AND d.catalogo = v.catalogo AND d.ruta = v.ruta"
                       "  AND d.tipo = 'Diferencial' AND d.id_version > u.id_completa) END AS diferenciales"
                       " FROM ult u JOIN versiones v ON v.id_version = u.id_ultima ORDER BY v.ruta"),
        {ctx.cuenta, catalogo, unaRuta ? 1 : 0, ruta});
    // This form, unlike the lines, is sorted by path and takes no notice of "rutas" or
    // "ausentes_de". Its numbers are written as strings, so 64-bit values keep digits that a JSON
    // double would round beyond 2^53.
    QJsonArray versiones;
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        // NULL when the path has no full version; it is sent as an empty string.
        const QVariant completa = rs->Campo(QStringLiteral("id_completa"));
        const qint64 diferenciales = rs->Campo(QStringLiteral("diferenciales")).toLongLong();
        const QVariant base = rs->Campo(QStringLiteral("version_base"));
        versiones.append(QJsonObject {
            {QStringLiteral("ruta"), ApoyoCopias::Texto(rs, "ruta")},
            {QStringLiteral("id_version"), ApoyoCopias::Texto(rs, "id_version")},
            {QStringLiteral("numero"), ApoyoCopias::Texto(rs, "numero")},
            {QStringLiteral("tipo"), ApoyoCopias::Texto(rs, "tipo")},
            {QStringLiteral("version_base"), base.isNull() ? QString() : base.toString()},
            {QStringLiteral("id_clave"), ApoyoCopias::Texto(rs, "id_clave")},
            {QStringLiteral("algoritmo"), ApoyoCopias::Texto(rs, "algoritmo")},
            {QStringLiteral("tamano_real"), ApoyoCopias::Texto(rs, "tamano_real")},
            {QStringLiteral("tamano_almacenado"), ApoyoCopias::Texto(rs, "tamano_almacenado")},
            {QStringLiteral("fh_modificado"), ApoyoCopias::Texto(rs, "fh_modificado")},
            {QStringLiteral("fh_creacion"), ApoyoCopias::Texto(rs, "fh_creacion")},
            {QStringLiteral("atributos"), ApoyoCopias::Texto(rs, "atributos")},
            {QStringLiteral("hash"), ApoyoCopias::Texto(rs, "hash")},
            {QStringLiteral("id_completa"), completa.isNull() ? QString() : completa.toString()},
            {QStringLiteral("diferenciales"), QString::number(diferenciales)},
            {QStringLiteral("instante_modificado"), ApoyoCopias::Texto(rs, "instante_ns")},
        });
        if (ausencias) {
            const qint64 ultima = ultimaCopia.value(ApoyoCopias::Texto(rs, "ruta"), 0);
            const auto desde = std::upper_bound(cerradas.begin(), cerradas.end(), ultima);
            // toObject gives a copy, so the added key reaches the array only through the replace
            // below.
            QJsonObject ultimo = versiones.last().toObject();
            ultimo.insert(QStringLiteral("copias_ausente"), QString::number(cerradas.end() - desde));
            versiones.replace(versiones.size() - 1, ultimo);
        }
    }
    // The array is sent as compact JSON text inside a string value, so the receiver has to parse
    // that string as well.
    return {{QStringLiteral("versiones"), QString::fromUtf8(QJsonDocument(versiones).toJson(QJsonDocument::Compact))}};
}

} // namespace servicio
