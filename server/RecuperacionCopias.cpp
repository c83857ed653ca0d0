#include "server/RecuperacionCopias.h"

#include "dao/Database.h"
#include "server/ApoyoCopias.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Parametros.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>

namespace servicio {

namespace {

QString TextoTramo(const std::unique_ptr<dao::Recordset> &rs)
{
    const QString id = ApoyoCopias::Texto(rs, "id_pieza");
    const QVariant desplazamiento = rs->Campo(QStringLiteral("desplazamiento"));
    if (desplazamiento.isNull())
        return id;
    return QStringLiteral("%1 %2 %3").arg(id, desplazamiento.toString(), ApoyoCopias::Texto(rs, "longitud"));
}

// The fields of one version for DAR.
QJsonObject VersionJson(Contexto &ctx, qint64 idVersion)
{
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT * FROM versiones WHERE id_version = ? AND id_cuenta = ?"), {idVersion, ctx.cuenta});
    if (rs->Fin())
        ApoyoCopias::Rechazar(kErrorInterno, QStringLiteral("Falta una versión del repositorio"));
    auto piezas = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT id_pieza, desplazamiento, longitud FROM version_piezas WHERE id_version = ?"
                       " ORDER BY orden"),
        {idVersion});
    QStringList ids;
    for (; !piezas->Fin(); piezas->MoverSiguiente())
        ids << TextoTramo(piezas);
    return {{QStringLiteral("id_version"), ApoyoCopias::Texto(rs, "id_version")},
        {QStringLiteral("tipo"), ApoyoCopias::Texto(rs, "tipo")},
        {QStringLiteral("id_clave"), ApoyoCopias::Texto(rs, "id_clave")},
        {QStringLiteral("algoritmo"), ApoyoCopias::Texto(rs, "algoritmo")},
        {QStringLiteral("piezas"), ids.join(QLatin1Char('\n'))},
        {QStringLiteral("tamano_real"), ApoyoCopias::Texto(rs, "tamano_real")},
        {QStringLiteral("tamano_almacenado"), ApoyoCopias::Texto(rs, "tamano_almacenado")},
        {QStringLiteral("hash"), ApoyoCopias::Texto(rs, "hash")},
        {QStringLiteral("fh_modificado"), ApoyoCopias::Texto(rs, "fh_modificado")},
        {QStringLiteral("fh_creacion"), ApoyoCopias::Texto(rs, "fh_creacion")},
        {QStringLiteral("atributos"), ApoyoCopias::Texto(rs, "atributos")},
        {QStringLiteral("instante_modificado"), ApoyoCopias::Texto(rs, "instante_ns")}};
}

// The same, with the suffix "_<n>".
void AnadirVersion(Contexto &ctx, qint64 idVersion, int n, QJsonObject *campos)
{
    const QJsonObject version = VersionJson(ctx, idVersion);
    const QString s = QStringLiteral("_%1").arg(n);
    for (auto it = version.begin(); it != version.end(); ++it)
        campos->insert(it.key() + s, it.value());
}

} // namespace

QJsonObject RecuperacionCopias::Dar(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    ApoyoCopias::CatalogoDeCopia(ctx, idBackup, false);
    if (p.Tiene(QStringLiteral("archivos"))) {
        // Many files at once: a JSON array of paths; per path its versions,
        // or the reason it has none.
        QJsonParseError error {};
        const QJsonDocument lista = QJsonDocument::fromJson(p.Texto(QStringLiteral("archivos")).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !lista.isArray())
            ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("\"archivos\" no es una lista JSON"));
        for (const QJsonValue &valor : lista.array()) {
            if (!valor.isString())
                ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("\"archivos\" debe ser una lista de rutas"));
        }
        const QString rutas = p.Texto(QStringLiteral("archivos"));
        // Three statements for the whole list, whatever its length: the
        // files' records, the versions they need, and those versions' pieces.
        QHash<QString, QPair<qint64, qint64>> registro; // path -> (version, base)
        auto archivos = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT a.ruta AS ruta, v.id_version AS id_version, v.version_base AS version_base"
                           " FROM json_each(?) j CROSS JOIN archivos_copia a ON a.id_backup = ? AND a.ruta = j.value"
                           " CROSS JOIN versiones v ON v.id_version = a.id_version"),
            {rutas, idBackup});
        QJsonArray necesarias;
        for (; !archivos->Fin(); archivos->MoverSiguiente()) {
            const qint64 id = archivos->Campo(QStringLiteral("id_version")).toLongLong();
            const QVariant base = archivos->Campo(QStringLiteral("version_base"));
            registro.insert(ApoyoCopias::Texto(archivos, "ruta"), {id, base.isNull() ? 0 : base.toLongLong()});
            necesarias.append(id);
            if (!base.isNull())
                necesarias.append(base.toLongLong());
        }
        const QString ids = QString::fromUtf8(QJsonDocument(necesarias).toJson(QJsonDocument::Compact));
        QHash<qint64, QJsonObject> versiones;
        auto v = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT DISTINCT v.* FROM json_each(?) j CROSS JOIN versiones v ON v.id_version = j.value"
                           " WHERE v.id_cuenta = ?"),
            {ids, ctx.cuenta});
        for (; !v->Fin(); v->MoverSiguiente()) {
            versiones.insert(v->Campo(QStringLiteral("id_version")).toLongLong(),
                QJsonObject {{QStringLiteral("id_version"), ApoyoCopias::Texto(v, "id_version")},
                    {QStringLiteral("tipo"), ApoyoCopias::Texto(v, "tipo")},
                    {QStringLiteral("id_clave"), ApoyoCopias::Texto(v, "id_clave")},
                    {QStringLiteral("algoritmo"), ApoyoCopias::Texto(v, "algoritmo")},
                    {QStringLiteral("tamano_real"), ApoyoCopias::Texto(v, "tamano_real")},
                    {QStringLiteral("tamano_almacenado"), ApoyoCopias::Texto(v, "tamano_almacenado")},
                    {QStringLiteral("hash"), ApoyoCopias::Texto(v, "hash")},
                    {QStringLiteral("fh_modificado"), ApoyoCopias::Texto(v, "fh_modificado")},
                    {QStringLiteral("fh_creacion"), ApoyoCopias::Texto(v, "fh_creacion")},
                    {QStringLiteral("atributos"), ApoyoCopias::Texto(v, "atributos")},
                    {QStringLiteral("instante_modificado"), ApoyoCopias::Texto(v, "instante_ns")}});
        }
        QHash<qint64, QStringList> piezas;
        auto vp = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT DISTINCT vp.id_version AS id_version, vp.orden AS orden, vp.id_pieza AS id_pieza,"
                           " vp.desplazamiento AS desplazamiento, vp.longitud AS longitud FROM json_each(?) j"
                           " CROSS JOIN version_piezas vp ON vp.id_version = j.value ORDER BY vp.id_version, vp.orden"),
            {ids});
        for (; !vp->Fin(); vp->MoverSiguiente())
            piezas[vp->Campo(QStringLiteral("id_version")).toLongLong()] << TextoTramo(vp);
        auto version = [&](qint64 id) {
            const auto it = versiones.constFind(id);
            if (it == versiones.cend())
                ApoyoCopias::Rechazar(kErrorInterno, QStringLiteral("Falta una versión del repositorio"));
            QJsonObject o = *it;
            o.insert(QStringLiteral("piezas"), piezas.value(id).join(QLatin1Char('\n')));
            return o;
        };
        QJsonArray respuesta;
        for (const QJsonValue &valor : lista.array()) {
            const QString ruta = valor.toString();
            const auto it = registro.constFind(ruta);
            if (it == registro.cend()) {
                respuesta.append(QJsonObject {{QStringLiteral("ruta"), ruta},
                    {QStringLiteral("error"), QStringLiteral("El archivo no está en la copia %1").arg(idBackup)}});
                continue;
            }
            QJsonArray cadena;
            if (it->second > 0)
                cadena.append(version(it->second));
            cadena.append(version(it->first));
            respuesta.append(QJsonObject {{QStringLiteral("ruta"), ruta}, {QStringLiteral("versiones"), cadena}});
        }
        return {
            {QStringLiteral("archivos"), QString::fromUtf8(QJsonDocument(respuesta).toJson(QJsonDocument::Compact))}};
    }
    std::unique_ptr<dao::Recordset> rs;
    if (p.Tiene(QStringLiteral("id_version"))) {
        rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT a.ruta AS ruta, v.id_version AS id_version, v.version_base AS version_base"
                           " FROM archivos_copia a JOIN versiones v ON v.id_version = a.id_version"
                           " WHERE a.id_backup = ? AND a.id_version = ?"),
            {idBackup, p.Entero(QStringLiteral("id_version"), 1, ApoyoCopias::kMaximoId)});
    } else {
        rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT a.ruta AS ruta, v.id_version AS id_version, v.version_base AS version_base"
                           " FROM archivos_copia a JOIN versiones v ON v.id_version = a.id_version"
                           " WHERE a.id_backup = ? AND a.ruta = ?"),
            {idBackup, p.Texto(QStringLiteral("ruta"))});
    }
    if (rs->Fin())
        ApoyoCopias::Rechazar(kErrorNoEncontrado, QStringLiteral("El archivo no está en la copia %1").arg(idBackup));
    QJsonObject campos {{QStringLiteral("ruta"), ApoyoCopias::Texto(rs, "ruta")}};
    const QVariant base = rs->Campo(QStringLiteral("version_base"));
    int n = 0;
    if (!base.isNull())
        AnadirVersion(ctx, base.toLongLong(), ++n, &campos);
    AnadirVersion(ctx, rs->Campo(QStringLiteral("id_version")).toLongLong(), ++n, &campos);
    campos.insert(QStringLiteral("num_versiones"), QString::number(n));
    return campos;
}

} // namespace servicio
