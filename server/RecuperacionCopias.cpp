#include "server/RecuperacionCopias.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
#include "server/ApoyoCopias.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Parametros.h"
#include "server/ValoresCompactos.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <array>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace servicio {

namespace {

// A line of a version's piece list from the columns of a row that hold the
// piece's id, the stretch's offset and its length.
QString TextoTramo(const dao::Recordset &rs, int id, int desplazamiento, int longitud)
{
    const QString pieza = AlmacenPiezas::IdDeClave(rs.Campo(id));
    const QVariant desde = rs.Campo(desplazamiento);
    if (desde.isNull())
        return pieza;
    return QStringLiteral("%1 %2 %3").arg(pieza, desde.toString(), rs.Campo(longitud).toString());
}

QString TextoTramo(const dao::Recordset &rs)
{
    return TextoTramo(rs, rs.Columna(QStringLiteral("id_pieza")), rs.Columna(QStringLiteral("desplazamiento")),
        rs.Columna(QStringLiteral("longitud")));
}

// The fields of a version in DAR's answer, each with the column it comes from.
constexpr std::pair<const char *, const char *> kCamposVersion[] = {{"id_version", "id_version"}, {"tipo", "tipo"},
    {"id_clave", "id_clave"}, {"algoritmo", "algoritmo"}, {"tamano_real", "tamano_real"},
    {"tamano_almacenado", "tamano_almacenado"}, {"hash", "hash"}, {"fh_modificado", "fh_modificado"},
    {"fh_creacion", "fh_creacion"}, {"atributos", "atributos"}, {"instante_modificado", "instante_ns"}};

// Each field of kCamposVersion with its column in rows of the versions table.
using ColumnasVersion = std::array<std::pair<QString, int>, std::size(kCamposVersion)>;

ColumnasVersion Columnas(const dao::Recordset &versiones)
{
    ColumnasVersion columnas;
    for (std::size_t i = 0; i < columnas.size(); ++i)
        columnas[i]
            = {QLatin1String(kCamposVersion[i].first), versiones.Columna(QLatin1String(kCamposVersion[i].second))};
    return columnas;
}

// The fields of the version in the current row, all but its pieces.
QJsonObject CamposVersion(const dao::Recordset &versiones, const ColumnasVersion &columnas)
{
    QJsonObject o;
    for (const auto &[nombre, columna] : columnas)
        o.insert(nombre, versiones.Campo(columna).toString());
    return o;
}

// A version names a piece by its number: one the repository does not hold
// any more (it was damaged) has no id to name, and the version cannot be
// read back.
constexpr qint64 kRutaDanada = -2;
const QString kTextoRutaDanada
    = QStringLiteral("La ruta guardada de este archivo está dañada en el repositorio; no se recupera con otro nombre");

QString FaltaPieza(qint64 idVersion)
{
    return QStringLiteral("Falta en el repositorio una pieza de la versión %1").arg(idVersion);
}

// The fields of one version for DAR.
QJsonObject VersionJson(Contexto &ctx, qint64 idVersion)
{
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT * FROM versiones WHERE id_version = ? AND id_cuenta = ?"), {idVersion, ctx.cuenta});
    if (rs->Fin())
        ApoyoCopias::Rechazar(kErrorInterno, QStringLiteral("Falta una versión del repositorio"));
    auto piezas = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT p.id_pieza AS id_pieza, vp.desplazamiento AS desplazamiento, vp.longitud AS longitud"
                       " FROM version_piezas vp LEFT JOIN piezas p ON p.n = vp.pieza WHERE vp.id_version = ?"
                       " ORDER BY vp.orden"),
        {idVersion});
    QStringList ids;
    for (; !piezas->Fin(); piezas->MoverSiguiente()) {
        if (piezas->Campo(QStringLiteral("id_pieza")).isNull())
            ApoyoCopias::Rechazar(kErrorInterno, FaltaPieza(idVersion));
        ids << TextoTramo(*piezas);
    }
    QJsonObject version = CamposVersion(*rs, Columnas(*rs));
    version.insert(QStringLiteral("piezas"), ids.join(QLatin1Char('\n')));
    const QVariant extendidos = rs->Campo(QStringLiteral("extendidos"));
    if (!extendidos.isNull()) {
        auto pieza = ctx.bd.AbrirRecordset(QStringLiteral("SELECT id_pieza FROM piezas WHERE n = ?"), {extendidos});
        if (pieza->Fin())
            ApoyoCopias::Rechazar(kErrorInterno, FaltaPieza(idVersion));
        version.insert(
            QStringLiteral("extendidos"), AlmacenPiezas::IdDeClave(pieza->Campo(QStringLiteral("id_pieza"))));
    }
    return version;
}

// The same, with the suffix "_<n>".
void AnadirVersion(Contexto &ctx, qint64 idVersion, int n, QJsonObject *campos)
{
    const QJsonObject version = VersionJson(ctx, idVersion);
    const QString s = QStringLiteral("_%1").arg(n);
    for (auto it = version.begin(); it != version.end(); ++it)
        campos->insert(it.key() + s, it.value());
}

// The paths of a DAR for many files, read before the service's lock is
// taken. A malformed list is refused under the lock, once the copy has been
// checked, so that a foreign copy is still the first refusal.
struct ListaRutas
{
    QJsonArray rutas;
    QString texto;
    QString error;
};

ListaRutas LeerRutas(const Parametros &p)
{
    ListaRutas lista;
    lista.texto = p.Texto(QStringLiteral("archivos"));
    QJsonParseError error {};
    const QJsonDocument documento = QJsonDocument::fromJson(lista.texto.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !documento.isArray()) {
        lista.error = QStringLiteral("\"archivos\" no es una lista JSON");
        return lista;
    }
    lista.rutas = documento.array();
    for (const QJsonValue &valor : std::as_const(lista.rutas)) {
        if (!valor.isString()) {
            lista.error = QStringLiteral("\"archivos\" debe ser una lista de rutas");
            break;
        }
    }
    return lista;
}

// Many files at once: per path its versions, or the reason it has none.
// Under the lock only the three statements run, whatever the list's length
// (the files' records, the versions they need, and those versions' pieces);
// the answer is made of their rows once the lock is released.
QJsonObject DarLista(Contexto &ctx, const Parametros &p, const std::shared_ptr<const ListaRutas> &lista)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    const QString catalogo = ApoyoCopias::CatalogoDeCopia(ctx, idBackup, false);
    if (!lista->error.isEmpty())
        ApoyoCopias::Rechazar(kErrorParametro, lista->error);
    // Per entry of the list (by its place) its version and that version's
    // base, 0 for none; -1: the copy does not hold the path; kRutaDanada:
    // the stored path no longer agrees with its check value.
    std::vector<std::pair<qint64, qint64>> registro(std::size_t(lista->rutas.size()), {-1, 0});
    auto archivos = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT j.key AS i, v.id_version AS id_version, v.version_base AS version_base,"
                       " v.ruta AS ruta, v.ruta_control AS ruta_control FROM json_each(?) j CROSS JOIN versiones v"
                       " ON v.id_cuenta = ? AND v.catalogo = ? AND v.ruta = j.value"
                       " CROSS JOIN archivos_copia a ON a.id_backup = ? AND a.id_version = v.id_version"),
        {lista->texto, ctx.cuenta, catalogo, idBackup});
    // The versions needed, each once: the statements below need no DISTINCT
    // (which copied every row into a temporary index).
    QSet<qint64> vistas;
    QString ids = QStringLiteral("[");
    const auto necesaria = [&](qint64 id) {
        if (vistas.contains(id))
            return;
        vistas.insert(id);
        if (ids.size() > 1)
            ids += QLatin1Char(',');
        ids += QString::number(id);
    };
    const int columnaI = archivos->Columna(QStringLiteral("i"));
    const int columnaVersion = archivos->Columna(QStringLiteral("id_version"));
    const int columnaBase = archivos->Columna(QStringLiteral("version_base"));
    const int columnaRuta = archivos->Columna(QStringLiteral("ruta"));
    const int columnaControl = archivos->Columna(QStringLiteral("ruta_control"));
    for (; !archivos->Fin(); archivos->MoverSiguiente()) {
        const qint64 i = archivos->Campo(columnaI).toLongLong();
        if (i < 0 || i >= qint64(registro.size()))
            continue;
        if (!ValoresCompactos::RutaIntacta(archivos->Campo(columnaRuta).toString(), archivos->Campo(columnaControl))) {
            registro[std::size_t(i)] = {kRutaDanada, 0};
            continue;
        }
        const qint64 id = archivos->Campo(columnaVersion).toLongLong();
        const QVariant base = archivos->Campo(columnaBase);
        registro[std::size_t(i)] = {id, base.isNull() ? 0 : base.toLongLong()};
        necesaria(id);
        if (!base.isNull())
            necesaria(base.toLongLong());
    }
    ids += QLatin1Char(']');
    QString columnasVersion;
    for (const auto &[campo, columna] : kCamposVersion)
        columnasVersion
            += (columnasVersion.isEmpty() ? QStringLiteral("v.") : QStringLiteral(", v.")) + QLatin1String(columna);
    // The piece of a version's extended attributes by its id; a number that
    // names no piece any more (it was damaged) makes the version unreadable.
    std::shared_ptr<dao::Recordset> filasVersiones = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT %1, v.extendidos AS extendidos, pe.id_pieza AS id_extendidos FROM json_each(?) j"
                       " CROSS JOIN versiones v ON v.id_version = j.value LEFT JOIN piezas pe ON pe.n = v.extendidos"
                       " WHERE v.id_cuenta = ?")
            .arg(columnasVersion),
        {ids, ctx.cuenta});
    std::shared_ptr<dao::Recordset> filasPiezas = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT vp.id_version AS id_version, vp.orden AS orden, p.id_pieza AS id_pieza,"
                       " vp.desplazamiento AS desplazamiento, vp.longitud AS longitud FROM json_each(?) j"
                       " CROSS JOIN version_piezas vp ON vp.id_version = j.value LEFT JOIN piezas p ON p.n = vp.pieza"
                       " ORDER BY vp.id_version, vp.orden"),
        {ids});
    // The answer is written as text: for a restore of many small files,
    // building it as JSON objects and writing them out took the calling
    // thread longer than the restore's own work. Each version is written
    // once (a full version may be the base of many differences).
    ctx.despues = [lista, registro = std::move(registro), filasVersiones, filasPiezas, idBackup](QJsonObject &campos) {
        QHash<qint64, QString> piezas;
        QSet<qint64> incompletas;
        dao::Recordset &vp = *filasPiezas;
        const int columnaPiezas = vp.Columna(QStringLiteral("id_version"));
        const int columnaPieza = vp.Columna(QStringLiteral("id_pieza"));
        const int columnaDesde = vp.Columna(QStringLiteral("desplazamiento"));
        const int columnaLongitud = vp.Columna(QStringLiteral("longitud"));
        for (vp.MoverPrimero(); !vp.Fin(); vp.MoverSiguiente()) {
            const qint64 version = vp.Campo(columnaPiezas).toLongLong();
            if (vp.Campo(columnaPieza).isNull()) {
                incompletas.insert(version);
                continue;
            }
            QString &lineas = piezas[version];
            if (!lineas.isEmpty())
                lineas += QLatin1Char('\n');
            lineas += TextoTramo(vp, columnaPieza, columnaDesde, columnaLongitud);
        }
        QHash<qint64, QString> versiones;
        dao::Recordset &v = *filasVersiones;
        const ColumnasVersion columnas = Columnas(v);
        const int columnaId = v.Columna(QStringLiteral("id_version"));
        const int columnaExtendidos = v.Columna(QStringLiteral("extendidos"));
        const int columnaIdExtendidos = v.Columna(QStringLiteral("id_extendidos"));
        for (v.MoverPrimero(); !v.Fin(); v.MoverSiguiente()) {
            const qint64 id = v.Campo(columnaId).toLongLong();
            QString o = QStringLiteral("{");
            for (const auto &[nombre, columna] : columnas) {
                if (o.size() > 1)
                    o += QLatin1Char(',');
                ApoyoCopias::AnadirJson(o, nombre);
                o += QLatin1Char(':');
                ApoyoCopias::AnadirJson(o, v.Campo(columna).toString());
            }
            o += QLatin1String(",\"piezas\":");
            ApoyoCopias::AnadirJson(o, piezas.value(id));
            if (!v.Campo(columnaExtendidos).isNull()) {
                const QVariant pieza = v.Campo(columnaIdExtendidos);
                if (pieza.isNull())
                    incompletas.insert(id);
                else
                    o += QLatin1String(",\"extendidos\":\"") + AlmacenPiezas::IdDeClave(pieza) + QLatin1Char('"');
            }
            o += QLatin1Char('}');
            versiones.insert(id, o);
        }
        const auto version = [&](QString &texto, qint64 id) {
            const auto it = versiones.constFind(id);
            if (it == versiones.cend())
                ApoyoCopias::Rechazar(kErrorInterno, QStringLiteral("Falta una versión del repositorio"));
            texto += *it;
        };
        const QString ausente = QStringLiteral("El archivo no está en la copia %1").arg(idBackup);
        QString texto;
        texto.reserve(qsizetype(lista->rutas.size()) * 400);
        texto += QLatin1Char('[');
        for (qsizetype i = 0; i < lista->rutas.size(); ++i) {
            if (texto.size() > 1)
                texto += QLatin1Char(',');
            texto += QLatin1String("{\"ruta\":");
            ApoyoCopias::AnadirJson(texto, lista->rutas[i].toString());
            const auto [id, base] = registro[std::size_t(i)];
            if (id < 0 || incompletas.contains(id) || incompletas.contains(base)) {
                texto += QLatin1String(",\"error\":");
                ApoyoCopias::AnadirJson(texto,
                    id == kRutaDanada ? kTextoRutaDanada
                        : id < 0      ? ausente
                                      : FaltaPieza(incompletas.contains(base) ? base : id));
                texto += QLatin1Char('}');
                continue;
            }
            texto += QLatin1String(",\"versiones\":[");
            if (base > 0) {
                version(texto, base);
                texto += QLatin1Char(',');
            }
            version(texto, id);
            texto += QLatin1String("]}");
        }
        texto += QLatin1Char(']');
        campos.insert(QStringLiteral("archivos"), texto);
    };
    return {};
}

} // namespace

TrabajoPeticion RecuperacionCopias::PrepararDar(const Parametros &p)
{
    if (!p.Tiene(QStringLiteral("archivos")))
        return [p](Contexto &ctx) { return Dar(ctx, p); };
    auto lista = std::make_shared<const ListaRutas>(LeerRutas(p));
    return [p, lista](Contexto &ctx) { return DarLista(ctx, p, lista); };
}

QJsonObject RecuperacionCopias::Dar(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    const QString catalogo = ApoyoCopias::CatalogoDeCopia(ctx, idBackup, false);
    std::unique_ptr<dao::Recordset> rs;
    if (p.Tiene(QStringLiteral("id_version"))) {
        rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT v.ruta AS ruta, v.ruta_control AS ruta_control, v.id_version AS id_version,"
                           " v.version_base AS version_base"
                           " FROM archivos_copia a JOIN versiones v ON v.id_version = a.id_version"
                           " WHERE a.id_backup = ? AND a.id_version = ?"),
            {idBackup, p.Entero(QStringLiteral("id_version"), 1, ApoyoCopias::kMaximoId)});
    } else {
        rs = ctx.bd.AbrirRecordset(
            QStringLiteral(
                "SELECT v.ruta AS ruta, v.ruta_control AS ruta_control, v.id_version AS id_version,"
                " v.version_base AS version_base"
                " FROM versiones v CROSS JOIN archivos_copia a ON a.id_backup = ? AND a.id_version = v.id_version"
                " WHERE v.id_cuenta = ? AND v.catalogo = ? AND v.ruta = ?"),
            {idBackup, ctx.cuenta, catalogo, p.Texto(QStringLiteral("ruta"))});
    }
    if (rs->Fin())
        ApoyoCopias::Rechazar(kErrorNoEncontrado, QStringLiteral("El archivo no está en la copia %1").arg(idBackup));
    if (!ValoresCompactos::RutaIntacta(
            rs->Campo(QStringLiteral("ruta")).toString(), rs->Campo(QStringLiteral("ruta_control"))))
        ApoyoCopias::Rechazar(kErrorInterno, kTextoRutaDanada);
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
