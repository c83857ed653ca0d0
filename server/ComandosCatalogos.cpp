/*
 * Keeps an account's catalogues and their schedules in two tables, `catalogos` and
 * `programaciones`, tied by account and name. Every query carries `ctx.cuenta`, so a request
 * reaches only its own account's rows. The size of a definition or schedule goes through
 * LimiteTextos before the text is written. Cnl only proposes a free name; Gcat creates the row,
 * and Gt accepts a schedule only once that row exists.
 */
#include "server/ComandosCatalogos.h"

#include "dao/Database.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/LimiteTextos.h"
#include "server/Parametros.h"
#include "server/ReglasNombres.h"

#include <QStringList>
#include <QUrl>

namespace servicio {

namespace {
bool ExisteCatalogo(Contexto &ctx, const QString &nombre)
{
    return !ctx.bd
                .AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM catalogos WHERE id_cuenta = ? AND nombre = ?"),
                    {ctx.cuenta, nombre})
                ->Fin();
}

// The task's name from its serialised text: one "clave=valor" line per
// member, values percent-encoded.
QString NombreDeTarea(const QString &tarea)
{
    QString normal = tarea;
    // With CRLF line ends the name would otherwise keep a trailing CR.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lineas = normal.split(QLatin1Char('\n'));
    for (const QString &linea : lineas) {
        // The first such line wins, and 7 is the length of `nombre=`: `nombre=Mis%20fotos` gives
        // `Mis fotos`. With no such line the result is empty, and Gt puts it through the same name
        // check.
        if (linea.startsWith(QLatin1String("nombre=")))
            return QUrl::fromPercentEncoding(linea.mid(7).toUtf8());
    }
    return {};
}

// The bytes of the text a save replaces (0 when there is none): `consulta`
// answers the column "bytes" for the account and the name.
qint64 BytesAnteriores(Contexto &ctx, const char *consulta, const QString &nombre)
{
    // `consulta` must take the account and the name in that order. The callers cast to BLOB
    // because length() of a text counts characters: `ñ` is 1 character but 2 bytes in UTF-8.
    auto rs = ctx.bd.AbrirRecordset(QString::fromLatin1(consulta), {ctx.cuenta, nombre});
    return rs->Fin() ? 0 : rs->Campo(QStringLiteral("bytes")).toLongLong();
}
} // namespace

QString ComandosCatalogos::NombreCatalogo(const Parametros &p, const QString &parametro)
{
    const QString nombre = p.Texto(parametro);
    if (!ReglasNombres::CatalogoValido(nombre))
        throw ErrorPeticion(kErrorParametro,
            ReglasNombres::LongitudCatalogoValida(nombre) ? QStringLiteral("Nombre de catálogo no válido")
                                                          : ReglasNombres::TextoLongitudCatalogo());
    return nombre;
}

QJsonObject ComandosCatalogos::Clc(Contexto &ctx, const Parametros &)
{
    // NOCASE folds only ASCII letters; the second key gives names that differ only in case a fixed
    // order.
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT nombre FROM catalogos WHERE id_cuenta = ? ORDER BY nombre COLLATE NOCASE, nombre"),
        {ctx.cuenta});
    QStringList nombres;
    for (; !rs->Fin(); rs->MoverSiguiente())
        nombres << rs->Campo(QStringLiteral("nombre")).toString();
    // No LF after the last name: it would add an empty item to the list.
    return {{QStringLiteral("listacats"), nombres.join(QLatin1Char('\n'))}};
}

QJsonObject ComandosCatalogos::Cnl(Contexto &ctx, const Parametros &p)
{
    const QString base = ReglasNombres::SanearCatalogo(p.Texto(QStringLiteral("nombre_catalogo")));
    if (base.isEmpty())
        throw ErrorPeticion(kErrorParametro, QStringLiteral("Nombre de catálogo no válido"));
    QString nombre = base;
    // With `Fotos` and `Fotos (2)` taken, n reaches 3 and `Fotos (3)` is granted. Each try starts
    // from `base`, so suffixes do not pile up. Nothing is reserved: the name is taken only when
    // Gcat saves it.
    for (int n = 2; ExisteCatalogo(ctx, nombre); ++n) {
        const QString sufijo = QStringLiteral(" (%1)").arg(n);
        nombre = ReglasNombres::Recortar(base, sufijo);
    }
    return {{QStringLiteral("nombre_catalogo"), nombre}};
}

QJsonObject ComandosCatalogos::Gcat(Contexto &ctx, const Parametros &p)
{
    const QString nombre = NombreCatalogo(p);
    // With `nuevo` set an existing name is an error; without it the save creates or overwrites,
    // whichever applies.
    const bool nuevo = p.Bandera(QStringLiteral("nuevo"));
    const QString definicion = p.Texto(QStringLiteral("definicion"));
    const bool existe = ExisteCatalogo(ctx, nombre);
    if (nuevo && existe)
        throw ErrorPeticion(kErrorNombreEnUso, QStringLiteral("Ya existe un catálogo con ese nombre"));
    LimiteTextos::Comprobar(ctx, LimiteTextos::Clase::Catalogos, LimiteTextos::Bytes(definicion),
        BytesAnteriores(ctx,
            "SELECT length(CAST(definicion AS BLOB)) AS bytes FROM catalogos WHERE id_cuenta = ? AND nombre = ?",
            nombre));
    if (existe) {
        // `creado` is left out so that it keeps the moment of the first save.
        ctx.bd.Ejecutar(
            QStringLiteral("UPDATE catalogos SET definicion = ?, modificado = ? WHERE id_cuenta = ? AND nombre = ?"),
            {definicion, ctx.AhoraTexto(), ctx.cuenta, nombre});
    } else {
        ctx.bd.Ejecutar(QStringLiteral("INSERT INTO catalogos (id_cuenta, nombre, definicion, creado, modificado)"
                                       " VALUES (?, ?, ?, ?, ?)"),
            {ctx.cuenta, nombre, definicion, ctx.AhoraTexto(), ctx.AhoraTexto()});
    }
    return {};
}

QJsonObject ComandosCatalogos::Ocat(Contexto &ctx, const Parametros &p)
{
    const QString nombre = NombreCatalogo(p);
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT definicion FROM catalogos WHERE id_cuenta = ? AND nombre = ?"), {ctx.cuenta, nombre});
    if (rs->Fin())
        throw ErrorPeticion(kErrorNoEncontrado, QStringLiteral("No existe el catálogo"));
    return {{QStringLiteral("definicion"), rs->Campo(QStringLiteral("definicion")).toString()}};
}

QJsonObject ComandosCatalogos::Kc(Contexto &ctx, const Parametros &p)
{
    const QString nombre = NombreCatalogo(p);
    // Ejecutar's result is the number of rows deleted; 0 means no such catalogue, and the request
    // fails before the schedule is touched.
    if (ctx.bd.Ejecutar(
            QStringLiteral("DELETE FROM catalogos WHERE id_cuenta = ? AND nombre = ?"), {ctx.cuenta, nombre})
        == 0)
        throw ErrorPeticion(kErrorNoEncontrado, QStringLiteral("No existe el catálogo"));
    // The stored copies stay: they are the account's data, and the deletion
    // only ends the catalogue's definition and schedule.
    ctx.bd.Ejecutar(
        QStringLiteral("DELETE FROM programaciones WHERE id_cuenta = ? AND nombre = ?"), {ctx.cuenta, nombre});
    return {};
}

QJsonObject ComandosCatalogos::Gt(Contexto &ctx, const Parametros &p)
{
    // Two requests in one: with `tarea` a schedule is saved under the name inside the task,
    // without it the schedule of `catalogo` is removed.
    if (p.Tiene(QStringLiteral("tarea"))) {
        const QString tarea = p.Texto(QStringLiteral("tarea"));
        const QString nombre = NombreDeTarea(tarea);
        if (!ReglasNombres::CatalogoValido(nombre))
            throw ErrorPeticion(kErrorParametro, QStringLiteral("La tarea no lleva un nombre de catálogo válido"));
        if (!ExisteCatalogo(ctx, nombre))
            throw ErrorPeticion(kErrorNoEncontrado, QStringLiteral("No existe el catálogo de la tarea"));
        LimiteTextos::Comprobar(ctx, LimiteTextos::Clase::Catalogos, LimiteTextos::Bytes(tarea),
            BytesAnteriores(ctx,
                "SELECT length(CAST(texto AS BLOB)) AS bytes FROM programaciones WHERE id_cuenta = ? AND nombre = ?",
                nombre));
        // One row per account and name: a second save replaces the text. The upsert needs a unique
        // key on those two columns.
        ctx.bd.Ejecutar(
            QStringLiteral("INSERT INTO programaciones (id_cuenta, nombre, texto, modificado) VALUES (?, ?, ?, ?)"
                           " ON CONFLICT (id_cuenta, nombre) DO UPDATE SET texto = excluded.texto,"
                           " modificado = excluded.modificado"),
            {ctx.cuenta, nombre, tarea, ctx.AhoraTexto()});
        return {};
    }
    const QString nombre = NombreCatalogo(p, QStringLiteral("catalogo"));
    // Unlike in Kc, deleting nothing is no error: a catalogue without a schedule gets the same
    // answer.
    ctx.bd.Ejecutar(
        QStringLiteral("DELETE FROM programaciones WHERE id_cuenta = ? AND nombre = ?"), {ctx.cuenta, nombre});
    return {};
}

} // namespace servicio
