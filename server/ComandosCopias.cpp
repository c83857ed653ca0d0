#include "server/ComandosCopias.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
#include "server/ComandosCatalogos.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Frontera.h"
#include "server/Parametros.h"
#include "server/ReglasNombres.h"
#include "server/Retencion.h"
#include "server/TextoRegistro.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace servicio {

namespace {
constexpr qint64 kMaximoId = (1LL << 31) - 1;
constexpr qint64 kMaximoTamano = 1LL << 62;
const QString kCompleta = QStringLiteral("Completa");
const QString kDiferencial = QStringLiteral("Diferencial");

[[noreturn]] void Rechazar(int numero, const QString &texto)
{
    throw ErrorPeticion(numero, texto);
}

QString Texto(const std::unique_ptr<dao::Recordset> &rs, const char *campo)
{
    return rs->Campo(QLatin1String(campo)).toString();
}

QJsonObject CifrasCuota(Contexto &ctx)
{
    return {{QStringLiteral("cuota_total"), QString::number(AlmacenPiezas::Cuota(ctx.bd, ctx.cuenta))},
        {QStringLiteral("cuota_usada"), QString::number(AlmacenPiezas::Usado(ctx.bd, ctx.cuenta))}};
}

// A stored copy of the account; `abierta` asks for one still being made.
QString CatalogoDeCopia(Contexto &ctx, qint64 idBackup, bool abierta)
{
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT catalogo, resultado FROM copias WHERE id_backup = ? AND id_cuenta = ?"),
        {idBackup, ctx.cuenta});
    if (rs->Fin())
        Rechazar(kErrorNoEncontrado, QStringLiteral("No existe la copia %1").arg(idBackup));
    if (abierta && !rs->Campo(QStringLiteral("resultado")).isNull())
        Rechazar(kErrorParametro, QStringLiteral("La copia %1 ya está cerrada").arg(idBackup));
    return Texto(rs, "catalogo");
}

QStringList Lineas(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    QStringList lineas = texto.split(QLatin1Char('\n'));
    for (QString &linea : lineas) {
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
    }
    return lineas;
}

// One file of a SAR request, checked and stored; answers id and number of
// the version the file record names.
struct VersionRegistrada
{
    qint64 id = 0;
    qint64 numero = 0;
};

VersionRegistrada RegistrarArchivo(
    Contexto &ctx, qint64 idBackup, const QString &catalogo, const QString &fechaCopia, const Parametros &p)
{
    const QString ruta = p.Texto(QStringLiteral("ruta"));
    if (!ReglasNombres::RutaValida(ruta))
        Rechazar(kErrorParametro, QStringLiteral("Ruta de archivo no válida"));
    if (!ctx.bd
             .AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM archivos_copia WHERE id_backup = ? AND ruta = ?"),
                 {idBackup, ruta})
             ->Fin())
        Rechazar(kErrorNombreEnUso, QStringLiteral("El archivo ya está registrado en la copia: %1").arg(ruta));

    VersionRegistrada version;
    if (p.Tiene(QStringLiteral("id_version"))) {
        // Unchanged file: the record names its existing version.
        version.id = p.Entero(QStringLiteral("id_version"), 1, kMaximoId);
        auto rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT numero FROM versiones WHERE id_version = ? AND id_cuenta = ? AND catalogo = ?"
                           " AND ruta = ?"),
            {version.id, ctx.cuenta, catalogo, ruta});
        if (rs->Fin())
            Rechazar(kErrorNoEncontrado, QStringLiteral("No existe la versión %1 de ese archivo").arg(version.id));
        version.numero = rs->Campo(QStringLiteral("numero")).toLongLong();
    } else {
        const QString tipo = p.Texto(QStringLiteral("tipo_copia"));
        if (tipo != kCompleta && tipo != kDiferencial)
            Rechazar(kErrorParametro, QStringLiteral("tipo_copia debe ser Completa o Diferencial"));
        QVariant base;
        if (tipo == kDiferencial) {
            const qint64 idBase = p.Entero(QStringLiteral("version_base"), 1, kMaximoId);
            auto rs = ctx.bd.AbrirRecordset(
                QStringLiteral("SELECT tipo FROM versiones WHERE id_version = ? AND id_cuenta = ? AND catalogo = ?"
                               " AND ruta = ?"),
                {idBase, ctx.cuenta, catalogo, ruta});
            if (rs->Fin() || Texto(rs, "tipo") != kCompleta)
                Rechazar(kErrorNoEncontrado,
                    QStringLiteral("La versión base %1 no es una versión completa de ese archivo").arg(idBase));
            base = idBase;
        }
        const QString idClave = p.Texto(QStringLiteral("id_clave"));
        const QString algoritmo = p.Texto(QStringLiteral("algoritmo"));
        const QString hash = p.Opcional(QStringLiteral("hash"));
        if (idClave.isEmpty() || !ReglasNombres::CodigoValido(idClave, 128) || algoritmo.isEmpty()
            || !ReglasNombres::CodigoValido(algoritmo, 32) || !ReglasNombres::CodigoValido(hash, 256))
            Rechazar(kErrorParametro, QStringLiteral("id_clave, algoritmo o hash no válidos"));
        const qint64 tamanoReal = p.Entero(QStringLiteral("tamano_real"), 0, kMaximoTamano);
        const QString modificado = p.Momento(QStringLiteral("fh_modificado"));
        const QString creado
            = p.Tiene(QStringLiteral("fh_creacion")) ? p.Momento(QStringLiteral("fh_creacion")) : modificado;
        const qint64 atributos = p.EnteroOpcional(QStringLiteral("atributos"), 0, kMaximoId, 0);
        const QStringList piezas = Lineas(p.Texto(QStringLiteral("piezas")));
        qint64 almacenado = 0;
        for (const QString &pieza : piezas) {
            const qint64 tamano
                = AlmacenPiezas::IdValido(pieza) ? AlmacenPiezas::Tamano(ctx.bd, ctx.cuenta, pieza) : -1;
            if (tamano < 0)
                Rechazar(kErrorNoEncontrado, QStringLiteral("Falta la pieza %1").arg(pieza.left(64)));
            almacenado += tamano;
        }
        auto rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT COALESCE(MAX(numero), 0) AS n FROM versiones WHERE id_cuenta = ? AND catalogo = ?"
                           " AND ruta = ?"),
            {ctx.cuenta, catalogo, ruta});
        version.numero = rs->Campo(QStringLiteral("n")).toLongLong() + 1;
        ctx.bd.Ejecutar(
            QStringLiteral("INSERT INTO versiones (id_cuenta, catalogo, ruta, numero, tipo, version_base, id_clave,"
                           " algoritmo, tamano_real, tamano_almacenado, fh_modificado, fh_creacion, atributos, hash,"
                           " id_backup, fecha_copia) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {ctx.cuenta, catalogo, ruta, version.numero, tipo, base, idClave, algoritmo, tamanoReal, almacenado,
                modificado, creado, atributos, hash, idBackup, fechaCopia});
        version.id = ctx.bd.UltimoId();
        for (int i = 0; i < piezas.size(); ++i) {
            ctx.bd.Ejecutar(QStringLiteral("INSERT INTO version_piezas (id_version, orden, id_pieza) VALUES (?, ?, ?)"),
                {version.id, i, piezas[i]});
        }
    }
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO archivos_copia (id_backup, ruta, id_version) VALUES (?, ?, ?)"),
        {idBackup, ruta, version.id});
    return version;
}

// The fields of one version for DAR, with the suffix "_<n>".
void AnadirVersion(Contexto &ctx, qint64 idVersion, int n, QJsonObject *campos)
{
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT * FROM versiones WHERE id_version = ? AND id_cuenta = ?"), {idVersion, ctx.cuenta});
    if (rs->Fin())
        Rechazar(kErrorInterno, QStringLiteral("Falta una versión del repositorio"));
    auto piezas = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT id_pieza FROM version_piezas WHERE id_version = ? ORDER BY orden"), {idVersion});
    QStringList ids;
    for (; !piezas->Fin(); piezas->MoverSiguiente())
        ids << piezas->Campo(QStringLiteral("id_pieza")).toString();
    const QString s = QStringLiteral("_%1").arg(n);
    campos->insert(QStringLiteral("id_version") + s, Texto(rs, "id_version"));
    campos->insert(QStringLiteral("tipo") + s, Texto(rs, "tipo"));
    campos->insert(QStringLiteral("id_clave") + s, Texto(rs, "id_clave"));
    campos->insert(QStringLiteral("algoritmo") + s, Texto(rs, "algoritmo"));
    campos->insert(QStringLiteral("piezas") + s, ids.join(QLatin1Char('\n')));
    campos->insert(QStringLiteral("tamano_real") + s, Texto(rs, "tamano_real"));
    campos->insert(QStringLiteral("tamano_almacenado") + s, Texto(rs, "tamano_almacenado"));
    campos->insert(QStringLiteral("hash") + s, Texto(rs, "hash"));
    campos->insert(QStringLiteral("fh_modificado") + s, Texto(rs, "fh_modificado"));
    campos->insert(QStringLiteral("fh_creacion") + s, Texto(rs, "fh_creacion"));
    campos->insert(QStringLiteral("atributos") + s, Texto(rs, "atributos"));
}
} // namespace

QJsonObject ComandosCopias::Lc(Contexto &ctx, const Parametros &p)
{
    const QString desde = p.Dia(QStringLiteral("fecha_desde"));
    const QString hasta = p.Dia(QStringLiteral("fecha_hasta"));
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral(
            "SELECT c.id_backup AS id_backup, c.catalogo AS catalogo, c.inicio AS inicio, c.resultado AS resultado,"
            " c.id_log AS id_log,"
            " (SELECT COUNT(*) FROM archivos_copia a WHERE a.id_backup = c.id_backup) AS archivos,"
            " (SELECT COALESCE(SUM(v.tamano_almacenado + COALESCE(b.tamano_almacenado, 0)), 0)"
            "  FROM archivos_copia a JOIN versiones v ON v.id_version = a.id_version"
            "  LEFT JOIN versiones b ON b.id_version = v.version_base WHERE a.id_backup = c.id_backup) AS descarga"
            " FROM copias c WHERE c.id_cuenta = ? AND substr(c.inicio, 1, 10) BETWEEN ? AND ?"
            " ORDER BY c.inicio, c.id_backup"),
        {ctx.cuenta, desde, hasta});
    QStringList elementos;
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        const QVariant resultado = rs->Campo(QStringLiteral("resultado"));
        const QVariant idLog = rs->Campo(QStringLiteral("id_log"));
        // A copy still open (or whose engine never closed it) is incomplete.
        elementos << Texto(rs, "catalogo") << Texto(rs, "inicio") << Texto(rs, "archivos") << Texto(rs, "descarga")
                  << Texto(rs, "id_backup") << (idLog.isNull() ? QStringLiteral("0") : idLog.toString())
                  << (resultado.isNull() ? QStringLiteral("2") : resultado.toString());
    }
    const QString frontera = Frontera::Elegir({elementos});
    return {{QStringLiteral("frontera"), frontera}, {QStringLiteral("lista_catalogos"), elementos.join(frontera)}};
}

QJsonObject ComandosCopias::Ocb(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, kMaximoId);
    CatalogoDeCopia(ctx, idBackup, false);
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT a.ruta AS ruta, v.tipo AS tipo, v.id_version AS id_version,"
                       " v.tamano_almacenado + COALESCE(b.tamano_almacenado, 0) AS descarga, v.numero AS numero,"
                       " v.hash AS hash, v.fecha_copia AS fecha_copia, v.fh_modificado AS fh_modificado,"
                       " v.fh_creacion AS fh_creacion, v.atributos AS atributos, v.algoritmo AS algoritmo,"
                       " v.tamano_real AS tamano_real"
                       " FROM archivos_copia a JOIN versiones v ON v.id_version = a.id_version"
                       " LEFT JOIN versiones b ON b.id_version = v.version_base WHERE a.id_backup = ? ORDER BY a.ruta"),
        {idBackup});
    QList<QStringList> lineas;
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        lineas << QStringList {Texto(rs, "ruta"), Texto(rs, "tipo"), Texto(rs, "id_version"), Texto(rs, "descarga"),
            Texto(rs, "numero"), Texto(rs, "hash"), Texto(rs, "fecha_copia"), Texto(rs, "fh_modificado"),
            Texto(rs, "fh_creacion"), Texto(rs, "atributos"), Texto(rs, "algoritmo"), Texto(rs, "tamano_real")};
    }
    const QString frontera = Frontera::Elegir(lineas);
    QStringList texto;
    for (const QStringList &linea : lineas)
        texto << linea.join(frontera);
    // No empty line and no CRLF after the last one: either would add an entry.
    return {{QStringLiteral("frontera"), frontera}, {QStringLiteral("catalogo"), texto.join(QStringLiteral("\r\n"))}};
}

QJsonObject ComandosCopias::Ibk(Contexto &ctx, const Parametros &p)
{
    const QString catalogo = ComandosCatalogos::NombreCatalogo(p);
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO copias (id_cuenta, catalogo, inicio, inicio_s) VALUES (?, ?, ?, ?)"),
        {ctx.cuenta, catalogo, ctx.AhoraTexto(), ctx.ahora.toSecsSinceEpoch()});
    QJsonObject campos = CifrasCuota(ctx);
    campos.insert(QStringLiteral("id_backup"), QString::number(ctx.bd.UltimoId()));
    campos.insert(QStringLiteral("fecha"), ctx.AhoraTexto());
    return campos;
}

QJsonObject ComandosCopias::Sar(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, kMaximoId);
    const QString catalogo = CatalogoDeCopia(ctx, idBackup, true);
    auto copia = ctx.bd.AbrirRecordset(QStringLiteral("SELECT inicio FROM copias WHERE id_backup = ?"), {idBackup});
    const QString fechaCopia = Texto(copia, "inicio");

    if (!p.Tiene(QStringLiteral("archivos"))) {
        const VersionRegistrada v = RegistrarArchivo(ctx, idBackup, catalogo, fechaCopia, p);
        return {{QStringLiteral("id_version"), QString::number(v.id)},
            {QStringLiteral("numero"), QString::number(v.numero)}};
    }
    QJsonParseError error {};
    const QJsonDocument lote = QJsonDocument::fromJson(p.Texto(QStringLiteral("archivos")).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !lote.isArray())
        Rechazar(kErrorParametro, QStringLiteral("\"archivos\" no es una lista JSON"));
    QStringList ids, numeros;
    const QJsonArray archivos = lote.array();
    for (qsizetype i = 0; i < archivos.size(); ++i) {
        if (!archivos[i].isObject())
            Rechazar(kErrorParametro, QStringLiteral("Archivo %1 de la lista: no es un objeto").arg(i + 1));
        QHash<QString, QString> valores;
        const QJsonObject objeto = archivos[i].toObject();
        for (auto it = objeto.begin(); it != objeto.end(); ++it) {
            if (!it.value().isString())
                Rechazar(kErrorParametro,
                    QStringLiteral("Archivo %1 de la lista: \"%2\" no es un texto").arg(i + 1).arg(it.key()));
            valores.insert(it.key(), it.value().toString());
        }
        try {
            const VersionRegistrada v = RegistrarArchivo(ctx, idBackup, catalogo, fechaCopia, Parametros(valores));
            ids << QString::number(v.id);
            numeros << QString::number(v.numero);
        } catch (const ErrorPeticion &e) {
            throw ErrorPeticion(
                e.Numero(), QStringLiteral("Archivo %1 de la lista: %2").arg(i + 1).arg(e.Descripcion()));
        }
    }
    return {{QStringLiteral("versiones"), ids.join(QLatin1Char('\n'))},
        {QStringLiteral("numeros"), numeros.join(QLatin1Char('\n'))}};
}

QJsonObject ComandosCopias::Fbk(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, kMaximoId);
    const QString catalogo = CatalogoDeCopia(ctx, idBackup, true);
    const qint64 resultado = p.Entero(QStringLiteral("resultado"), 0, 2);
    const qint64 maximo = p.EnteroOpcional(QStringLiteral("maximo_copias"), 0, kMaximoId, 0);
    const QString log = p.Texto(QStringLiteral("log"));
    QString motivo;
    const std::optional<CabeceraRegistro> cabecera = TextoRegistro::Leer(log, &motivo);
    if (!cabecera)
        Rechazar(kErrorParametro, QStringLiteral("El registro de la copia no es válido: %1").arg(motivo));
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO registros (id_cuenta, codigo, descripcion, usuario, equipo, fecha,"
                                   " entradas, origen, id_backup, texto) VALUES (?, ?, ?, ?, ?, ?, ?, 'copia', ?, ?)"),
        {ctx.cuenta, cabecera->codigo, cabecera->descripcion, cabecera->usuario, cabecera->equipo, cabecera->fecha,
            cabecera->entradas, idBackup, log});
    const qint64 idLog = ctx.bd.UltimoId();
    ctx.bd.Ejecutar(QStringLiteral("UPDATE copias SET fin = ?, resultado = ?, id_log = ? WHERE id_backup = ?"),
        {ctx.AhoraTexto(), resultado, idLog, idBackup});
    const int eliminadas = Retencion::AplicarMaximo(ctx, catalogo, int(maximo));
    AlmacenPiezas::Limpiar(ctx);
    QJsonObject campos = CifrasCuota(ctx);
    campos.insert(QStringLiteral("id_log"), QString::number(idLog));
    campos.insert(QStringLiteral("copias_eliminadas"), QString::number(eliminadas));
    return campos;
}

QJsonObject ComandosCopias::Dar(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, kMaximoId);
    CatalogoDeCopia(ctx, idBackup, false);
    std::unique_ptr<dao::Recordset> rs;
    if (p.Tiene(QStringLiteral("id_version"))) {
        rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT a.ruta AS ruta, v.id_version AS id_version, v.version_base AS version_base"
                           " FROM archivos_copia a JOIN versiones v ON v.id_version = a.id_version"
                           " WHERE a.id_backup = ? AND a.id_version = ?"),
            {idBackup, p.Entero(QStringLiteral("id_version"), 1, kMaximoId)});
    } else {
        rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT a.ruta AS ruta, v.id_version AS id_version, v.version_base AS version_base"
                           " FROM archivos_copia a JOIN versiones v ON v.id_version = a.id_version"
                           " WHERE a.id_backup = ? AND a.ruta = ?"),
            {idBackup, p.Texto(QStringLiteral("ruta"))});
    }
    if (rs->Fin())
        Rechazar(kErrorNoEncontrado, QStringLiteral("El archivo no está en la copia %1").arg(idBackup));
    QJsonObject campos {{QStringLiteral("ruta"), Texto(rs, "ruta")}};
    const QVariant base = rs->Campo(QStringLiteral("version_base"));
    int n = 0;
    if (!base.isNull())
        AnadirVersion(ctx, base.toLongLong(), ++n, &campos);
    AnadirVersion(ctx, rs->Campo(QStringLiteral("id_version")).toLongLong(), ++n, &campos);
    campos.insert(QStringLiteral("num_versiones"), QString::number(n));
    return campos;
}

QJsonObject ComandosCopias::Ear(Contexto &ctx, const Parametros &p)
{
    const QString catalogo = ComandosCatalogos::NombreCatalogo(p);
    QStringList rutas;
    for (const QString &ruta : Lineas(p.Texto(QStringLiteral("rutas")))) {
        if (!ruta.isEmpty())
            rutas << ruta;
    }
    const int eliminados = Retencion::EliminarArchivos(ctx, catalogo, rutas);
    AlmacenPiezas::Limpiar(ctx);
    QJsonObject campos = CifrasCuota(ctx);
    campos.insert(QStringLiteral("eliminados"), QString::number(eliminados));
    return campos;
}

QJsonObject ComandosCopias::Lvc(Contexto &ctx, const Parametros &p)
{
    const QString catalogo = ComandosCatalogos::NombreCatalogo(p);
    const bool unaRuta = p.Tiene(QStringLiteral("ruta"));
    const QString ruta = p.Opcional(QStringLiteral("ruta"));
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral(
            "SELECT v.*,"
            " (SELECT MAX(c.id_version) FROM versiones c WHERE c.id_cuenta = v.id_cuenta AND c.catalogo = v.catalogo"
            "  AND c.ruta = v.ruta AND c.tipo = 'Completa') AS id_completa"
            " FROM versiones v WHERE v.id_cuenta = ? AND v.catalogo = ? AND (? = 0 OR v.ruta = ?)"
            " AND v.id_version = (SELECT MAX(u.id_version) FROM versiones u WHERE u.id_cuenta = v.id_cuenta"
            "  AND u.catalogo = v.catalogo AND u.ruta = v.ruta) ORDER BY v.ruta"),
        {ctx.cuenta, catalogo, unaRuta ? 1 : 0, ruta});
    QJsonArray versiones;
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        const QVariant completa = rs->Campo(QStringLiteral("id_completa"));
        qint64 diferenciales = 0;
        if (!completa.isNull()) {
            auto d = ctx.bd.AbrirRecordset(
                QStringLiteral("SELECT COUNT(*) AS n FROM versiones WHERE id_cuenta = ? AND catalogo = ? AND ruta = ?"
                               " AND tipo = 'Diferencial' AND id_version > ?"),
                {ctx.cuenta, catalogo, rs->Campo(QStringLiteral("ruta")), completa});
            diferenciales = d->Campo(QStringLiteral("n")).toLongLong();
        }
        const QVariant base = rs->Campo(QStringLiteral("version_base"));
        versiones.append(QJsonObject {
            {QStringLiteral("ruta"), Texto(rs, "ruta")},
            {QStringLiteral("id_version"), Texto(rs, "id_version")},
            {QStringLiteral("numero"), Texto(rs, "numero")},
            {QStringLiteral("tipo"), Texto(rs, "tipo")},
            {QStringLiteral("version_base"), base.isNull() ? QString() : base.toString()},
            {QStringLiteral("id_clave"), Texto(rs, "id_clave")},
            {QStringLiteral("algoritmo"), Texto(rs, "algoritmo")},
            {QStringLiteral("tamano_real"), Texto(rs, "tamano_real")},
            {QStringLiteral("tamano_almacenado"), Texto(rs, "tamano_almacenado")},
            {QStringLiteral("fh_modificado"), Texto(rs, "fh_modificado")},
            {QStringLiteral("fh_creacion"), Texto(rs, "fh_creacion")},
            {QStringLiteral("atributos"), Texto(rs, "atributos")},
            {QStringLiteral("hash"), Texto(rs, "hash")},
            {QStringLiteral("id_completa"), completa.isNull() ? QString() : completa.toString()},
            {QStringLiteral("diferenciales"), QString::number(diferenciales)},
        });
    }
    return {{QStringLiteral("versiones"), QString::fromUtf8(QJsonDocument(versiones).toJson(QJsonDocument::Compact))}};
}

} // namespace servicio
