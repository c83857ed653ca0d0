/*
 * Registers file versions in a backup copy, singly or as a list, and links each to the copy.
 * Request fields are turned into NuevaVersion records by LeerCampos, LeerTramo and ValoresFijos,
 * with no database work. RegistrarArchivo handles one request from checks to insert, and can also
 * link a version that already exists. A list takes two steps: LeerLote checks the entries and
 * prepares their values and JSON lists, then RegistrarLote looks everything up with a few set
 * queries and writes rows in bulk through InsertarFilas. A rejected request leaves by exception,
 * so the code after a check relies on what it proved.
 */
#include "server/RegistroVersiones.h"

#include "dao/Database.h"
#include "dao/TextoUtf8.h"
#include "server/AlmacenPiezas.h"
#include "server/ApoyoCopias.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Parametros.h"
#include "server/ReglasNombres.h"
#include "server/ValoresCompactos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <algorithm>

namespace servicio {

namespace {
// A Completa version stands alone; a Diferencial one must name a version_base. The same texts are
// compared with the tipo column when a base is looked up.
const QString kCompleta = QStringLiteral("Completa");
const QString kDiferencial = QStringLiteral("Diferencial");

// One line of a version's piece list: a whole piece ("id"), or the part of a
// piece's plain data that belongs to the file ("id desplazamiento
// longitud"): older engines packed small files several to a piece, and the
// copies they made still name such parts.
struct Tramo
{
    // Names the piece within the account; the piece's number, which goes in version_piezas, is
    // looked up later.
    QString id;
    QVariant desplazamiento; // null: the whole piece
    // Null exactly when desplazamiento is null, otherwise at least 1.
    QVariant longitud;
};

// Splits on single spaces, so a doubled or trailing space gives an extra empty part and the line
// is refused. "ID" alone gives a whole piece; "ID 0 300" gives the 300 bytes from the start of
// that piece.
Tramo LeerTramo(const QString &linea)
{
    const QStringList partes = linea.split(QLatin1Char(' '));
    qint64 desplazamiento = 0;
    qint64 longitud = 0;
    Tramo tramo;
    if (linea.isEmpty())
        ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("La lista de piezas lleva una línea vacía"));
    tramo.id = partes.first();
    // Both numbers stay null here, which is later stored as NULL and counted with the piece's full
    // size.
    if (partes.size() == 1 && AlmacenPiezas::IdValido(tramo.id))
        return tramo;
    // Anything malformed is answered like a missing piece, with at most 64 characters of the line
    // echoed back. An offset of 0 is valid, a length of 0 is not.
    if (partes.size() != 3 || !AlmacenPiezas::IdValido(tramo.id)
        || !Parametros::EsEntero(partes[1], 0, ApoyoCopias::kMaximoTamano, &desplazamiento)
        || !Parametros::EsEntero(partes[2], 1, ApoyoCopias::kMaximoTamano, &longitud))
        ApoyoCopias::Rechazar(kErrorNoEncontrado, QStringLiteral("Falta la pieza %1").arg(linea.left(64)));
    tramo.desplazamiento = desplazamiento;
    tramo.longitud = longitud;
    return tramo;
}

// A version still to be inserted, as the request describes it. LeerCampos fills most of it, but
// the caller sets ruta, and fijos has to be computed last because it copies the other fields.
struct NuevaVersion
{
    QString ruta;
    QString tipo;
    // The id of the full version a Diferencial builds on; null for a Completa. Whether that
    // version exists and belongs to the same file is checked against the database later.
    QVariant base;
    QString idClave;
    QString algoritmo;
    QString hash;
    qint64 tamanoReal = 0;
    QString modificado;
    QString creado;
    qint64 atributos = 0;
    // Null when the request does not give it, so the column gets NULL rather than 0.
    QVariant instante;
    // Filled by LeerLote alone; a version registered through RegistrarArchivo leaves it null.
    QVariant huella;
    QList<Tramo> piezas;
    QString extendidos; // the piece of its extended attributes; empty: none
    // The row's values that need no database, in the order of
    // kColumnasVersion after the copy's own: made before the service's lock
    // is taken.
    QVariantList fijos;
};

// The columns of a new version's row: those known only once the copy is
// looked up, and then those of NuevaVersion::fijos (ValoresFijos). The type
// is the base's presence; the longer texts go in the forms of
// ValoresCompactos.
const QString kColumnasVersion
    = QStringLiteral("INSERT INTO versiones (id_cuenta, catalogo, numero, tamano_almacenado,"
                     " id_backup, fecha_copia_c, ruta, version_base, id_clave_c, algoritmo,"
                     " tamano_real, fh_modificado_c, fh_creacion_c, atributos, hash_c, instante_ns,"
                     " huella_ns, huella_inodo, ruta_control, extendidos)");
// Counts id_cuenta to fecha_copia_c (6), then ruta to ruta_control (13). With extendidos a row has
// 20 values. A column added to kColumnasVersion must change the matching count and the place where
// its value is appended, or values land in the wrong columns.
constexpr int kColumnasCopia = 6;
constexpr int kColumnasFijas = 13;
// And last the number of the piece of its extended attributes (or NULL),
// known only once the pieces are looked up.
constexpr int kColumnasFila = kColumnasCopia + kColumnasFijas + 1;

// A compact value bound as it is, a text as UTF-8 made once.
QVariant Valor(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? dao::TextoUtf8::De(v.toString()) : v;
}

// Must follow the column order of kColumnasVersion from ruta to ruta_control. Positions are all
// that ties a value to its column, since the statement uses plain "?" marks.
QVariantList ValoresFijos(const NuevaVersion &n)
{
    using dao::TextoUtf8;
    using V = ValoresCompactos;
    // One huella text feeds two columns, huella_ns and huella_inodo.
    const auto [huellaNs, huellaInodo] = V::Huella(n.huella);
    return {TextoUtf8::De(n.ruta), n.base, Valor(V::Hex(n.idClave)), TextoUtf8::De(n.algoritmo), n.tamanoReal,
        Valor(V::Momento(n.modificado)), Valor(V::Momento(n.creado)), n.atributos, Valor(V::Hex(n.hash)), n.instante,
        Valor(huellaNs), huellaInodo, V::ControlRuta(n.ruta)};
}

// The fields of a new version that an entry gives, checked: all but its
// path and its huella, and its base only by number.
void LeerCampos(const Parametros &e, NuevaVersion &n)
{
    n.tipo = e.Texto(QStringLiteral("tipo_copia"));
    if (n.tipo != kCompleta && n.tipo != kDiferencial)
        ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("tipo_copia debe ser Completa o Diferencial"));
    // Read only for a Diferencial: a version_base sent with a Completa is ignored, and base stays
    // null.
    if (n.tipo == kDiferencial)
        n.base = e.Entero(QStringLiteral("version_base"), 1, ApoyoCopias::kMaximoId);
    n.idClave = e.Texto(QStringLiteral("id_clave"));
    n.algoritmo = e.Texto(QStringLiteral("algoritmo"));
    n.hash = e.Opcional(QStringLiteral("hash"));
    // id_clave and algoritmo are required, so they are tested for emptiness too; hash is optional
    // and gets just the format check.
    if (n.idClave.isEmpty() || !ReglasNombres::CodigoValido(n.idClave, 128) || n.algoritmo.isEmpty()
        || !ReglasNombres::CodigoValido(n.algoritmo, 32) || !ReglasNombres::CodigoValido(n.hash, 256))
        ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("id_clave, algoritmo o hash no válidos"));
    n.tamanoReal = e.Entero(QStringLiteral("tamano_real"), 0, ApoyoCopias::kMaximoTamano);
    n.modificado = e.Momento(QStringLiteral("fh_modificado"));
    // Without a creation moment the modification moment stands in, so fh_creacion_c gets a value
    // either way.
    n.creado = e.Tiene(QStringLiteral("fh_creacion")) ? e.Momento(QStringLiteral("fh_creacion")) : n.modificado;
    n.atributos = e.EnteroOpcional(QStringLiteral("atributos"), 0, ApoyoCopias::kMaximoId, 0);
    // The modification moment to the nanosecond (since 1970 UTC), when given.
    if (e.Tiene(QStringLiteral("instante_modificado"))) {
        qint64 valor = 0;
        if (!Parametros::EsInstante(e.Texto(QStringLiteral("instante_modificado")), &valor))
            ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("Parámetro \"instante_modificado\" no es un número"));
        n.instante = valor;
    }
    // The order of the lines is the order of the file's data: it becomes the orden column of
    // version_piezas.
    for (const QString &linea : ApoyoCopias::Lineas(e.Texto(QStringLiteral("piezas"))))
        n.piezas << LeerTramo(linea);
    n.extendidos = e.Opcional(QStringLiteral("extendidos"));
    if (!n.extendidos.isEmpty() && !AlmacenPiezas::IdValido(n.extendidos))
        ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("Parámetro \"extendidos\" no es una pieza"));
}

// Turns an index into the place a person would count: i = 0 reads "Archivo 1 de la lista". It
// never returns, so callers may use an iterator right after testing it against cend().
[[noreturn]] void RechazarEn(qsizetype i, int numero, const QString &texto)
{
    throw ErrorPeticion(numero, QStringLiteral("Archivo %1 de la lista: %2").arg(i + 1).arg(texto));
}

// Compact JSON text, to be bound as the single parameter of a json_each query however long the
// list is.
QString JsonTexto(const QJsonArray &a)
{
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Inserts rows of `columnas` values each, many rows a statement: a copy
// registers thousands of versions, and one statement a row would be
// prepared thousands of times. At most 999 parameters a statement, the
// smallest limit any SQLite build has.
void InsertarFilas(dao::Database &bd, const QString &insercion, int columnas, const QVariantList &valores)
{
    // Rows per statement by integer division: 20 columns give 49 rows (980 parameters), 5 give 199
    // (995), 2 give 499 (998). The max keeps at least one row for a very wide table.
    const qsizetype porSentencia = std::max(1, 999 / columnas);
    // For 2 columns this builds "(?, ?)": columnas - 1 marks with a comma and a last one without.
    const QString fila = QLatin1Char('(') + QStringLiteral("?, ").repeated(columnas - 1) + QStringLiteral("?)");
    QString completa;
    // No values means no turn of the loop and no statement, which is what a list of files without
    // pieces needs.
    for (qsizetype desde = 0; desde < valores.size(); desde += porSentencia * columnas) {
        // The size of valores must be a multiple of columnas. For 120 rows of 20 columns the
        // statements carry 49, 49 and 22 rows.
        const qsizetype filas = std::min(porSentencia, (valores.size() - desde) / columnas);
        QString sql;
        // Full statements share one text, built the first time; a shorter last one builds its own
        // and is not kept.
        if (filas == porSentencia && !completa.isEmpty()) {
            sql = completa;
        } else {
            QStringList todas;
            for (qsizetype i = 0; i < filas; ++i)
                todas << fila;
            sql = insercion + QStringLiteral(" VALUES ") + todas.join(QStringLiteral(", "));
            if (filas == porSentencia)
                completa = sql;
        }
        bd.Ejecutar(sql, valores.mid(desde, filas * columnas));
    }
}

} // namespace

// Registers one file and answers its version's id and number. With id_version it links an existing
// version; otherwise it checks base and pieces, inserts a version with the next number, then its
// pieces. Both ways end in the same archivos_copia row.
RegistroVersiones::VersionRegistrada RegistroVersiones::RegistrarArchivo(
    Contexto &ctx, qint64 idBackup, const QString &catalogo, const QString &fechaCopia, const Parametros &p)
{
    const QString ruta = p.Texto(QStringLiteral("ruta"));
    if (!ReglasNombres::RutaValida(ruta))
        ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("Ruta de archivo no válida"));
    // The duplicate test comes first and covers both branches. It looks at versions linked to this
    // copy, so versions of the same path in other copies do not count.
    if (!ctx.bd
             .AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM versiones v CROSS JOIN archivos_copia a"
                                            " ON a.id_backup = ? AND a.id_version = v.id_version"
                                            " WHERE v.id_cuenta = ? AND v.catalogo = ? AND v.ruta = ?"),
                 {idBackup, ctx.cuenta, catalogo, ruta})
             ->Fin())
        ApoyoCopias::Rechazar(
            kErrorNombreEnUso, QStringLiteral("El archivo ya está registrado en la copia: %1").arg(ruta));

    VersionRegistrada version;
    if (p.Tiene(QStringLiteral("id_version"))) {
        // Unchanged file: the record names its existing version.
        version.id = p.Entero(QStringLiteral("id_version"), 1, ApoyoCopias::kMaximoId);
        // Matching account, catalogue and path as well as the id keeps a request from linking a
        // version of another account or another file.
        auto rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT numero FROM versiones WHERE id_version = ? AND id_cuenta = ? AND catalogo = ?"
                           " AND ruta = ?"),
            {version.id, ctx.cuenta, catalogo, ruta});
        if (rs->Fin())
            ApoyoCopias::Rechazar(
                kErrorNoEncontrado, QStringLiteral("No existe la versión %1 de ese archivo").arg(version.id));
        version.numero = rs->Campo(QStringLiteral("numero")).toLongLong();
    } else {
        NuevaVersion n;
        n.ruta = ruta;
        LeerCampos(p, n);
        if (!n.base.isNull()) {
            const qint64 idBase = n.base.toLongLong();
            auto rs = ctx.bd.AbrirRecordset(
                QStringLiteral("SELECT tipo FROM versiones WHERE id_version = ? AND id_cuenta = ? AND catalogo = ?"
                               " AND ruta = ?"),
                {idBase, ctx.cuenta, catalogo, ruta});
            // The base must itself be Completa, so a differential never rests on another
            // differential and restoring needs one base at most.
            if (rs->Fin() || ApoyoCopias::Texto(rs, "tipo") != kCompleta)
                ApoyoCopias::Rechazar(kErrorNoEncontrado,
                    QStringLiteral("La versión base %1 no es una versión completa de ese archivo").arg(idBase));
        }
        qint64 almacenado = 0;
        QList<qint64> numerosPiezas;
        for (const Tramo &pieza : std::as_const(n.piezas)) {
            const AlmacenPiezas::Ubicacion u = AlmacenPiezas::Localizar(ctx.bd, ctx.cuenta, pieza.id);
            // A negative size is how Localizar reports that the account has no such piece.
            if (u.tamano < 0)
                ApoyoCopias::Rechazar(kErrorNoEncontrado, QStringLiteral("Falta la pieza %1").arg(pieza.id));
            numerosPiezas << u.numero;
            // A part of a shared piece counts with its own length at most.
            almacenado += pieza.longitud.isNull() ? u.tamano : std::min(u.tamano, pieza.longitud.toLongLong());
        }
        // Stays null when there are no extended attributes. The size of this piece is not added to
        // almacenado, here or in RegistrarLote.
        QVariant extendidos;
        if (!n.extendidos.isEmpty()) {
            const AlmacenPiezas::Ubicacion u = AlmacenPiezas::Localizar(ctx.bd, ctx.cuenta, n.extendidos);
            if (u.tamano < 0)
                ApoyoCopias::Rechazar(kErrorNoEncontrado, QStringLiteral("Falta la pieza %1").arg(n.extendidos));
            extendidos = u.numero;
        }
        auto rs = ctx.bd.AbrirRecordset(
            QStringLiteral("SELECT COALESCE(MAX(numero), 0) AS n FROM versiones WHERE id_cuenta = ? AND catalogo = ?"
                           " AND ruta = ?"),
            {ctx.cuenta, catalogo, ruta});
        // Numbers run per account, catalogue and path: the first version of a file gets 0 + 1 = 1.
        version.numero = rs->Campo(QStringLiteral("n")).toLongLong() + 1;
        // The row of a list's new version, with no huella.
        QVariantList fila {ctx.cuenta, dao::TextoUtf8::De(catalogo), version.numero, almacenado, idBackup,
            Valor(ValoresCompactos::Momento(fechaCopia))};
        // A list appended to a list is spliced in, so this adds 13 values, while the next append
        // adds one.
        fila.append(ValoresFijos(n));
        fila.append(extendidos);
        InsertarFilas(ctx.bd, kColumnasVersion, kColumnasFila, fila);
        // Has to be read before the inserts that follow, since they can move the last inserted id.
        version.id = ctx.bd.UltimoId();
        for (int i = 0; i < n.piezas.size(); ++i) {
            ctx.bd.Ejecutar(QStringLiteral("INSERT INTO version_piezas (id_version, orden, pieza, desplazamiento,"
                                           " longitud) VALUES (?, ?, ?, ?, ?)"),
                {version.id, i, numerosPiezas[i], n.piezas[i].desplazamiento, n.piezas[i].longitud});
        }
    }
    // This row is what makes the file part of the copy, and what the duplicate test above looks
    // for next time.
    ctx.bd.Ejecutar(
        QStringLiteral("INSERT INTO archivos_copia (id_backup, id_version) VALUES (?, ?)"), {idBackup, version.id});
    return version;
}

bool RegistroVersiones::HuellaValida(QStringView huella)
{
    // "ns:inode": an optionally negative moment of 1 to 19 digits, an inode of
    // 1 to 20. Checked by hand: a copy checks one per file.
    const auto cifras = [](QStringView t, qsizetype maximo) {
        return !t.isEmpty() && t.size() <= maximo
            && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    // The first colon splits the text; a second one would fall in the inode part and fail the
    // digit test.
    const qsizetype dos = huella.indexOf(QLatin1Char(':'));
    if (dos < 0)
        return false;
    const QStringView momento = huella.first(dos);
    // At most one minus is dropped: "-5:12" passes, while "--5:12", "5:" and ":12" fail.
    return cifras(momento.startsWith(QLatin1Char('-')) ? momento.sliced(1) : momento, 19)
        && cifras(huella.sliced(dos + 1), 20);
}

// The result of LeerLote, handed over as const: RegistrarLote reads it and changes nothing in it.
struct RegistroVersiones::LoteNuevas
{
    QList<NuevaVersion> nuevas;
    QHash<QString, qsizetype> posicion; // each path's place in the list
    // JSON lists for json_each: the paths, the pieces (each once) and the
    // bases (empty when no version has one).
    QString rutas;
    QString piezas;
    QString bases;
};

// Stops at the first entry that fails, so a batch exists only when all its entries passed.
// Existence of bases and pieces is left to RegistrarLote.
std::shared_ptr<const RegistroVersiones::LoteNuevas> RegistroVersiones::LeerLote(
    const QList<QHash<QString, QString>> &entradas)
{
    auto lote = std::make_shared<LoteNuevas>();
    QList<NuevaVersion> &nuevas = lote->nuevas;
    QHash<QString, qsizetype> &posicion = lote->posicion;
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const Parametros e(entradas[i]);
        NuevaVersion n;
        // Errors of a single entry are caught to add its place in the list, keeping their number.
        try {
            n.ruta = e.Texto(QStringLiteral("ruta"));
            if (!ReglasNombres::RutaValida(n.ruta))
                ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("Ruta de archivo no válida"));
            LeerCampos(e, n);
            if (e.Tiene(QStringLiteral("huella"))) {
                const QString huella = e.Texto(QStringLiteral("huella"));
                if (!HuellaValida(huella))
                    ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("Parámetro \"huella\" no válido"));
                n.huella = huella;
            }
        } catch (const ErrorPeticion &error) {
            RechazarEn(i, error.Numero(), error.Descripcion());
        }
        // Outside the try block, so the error thrown here is not caught and given its place twice.
        // Distinct paths are also what lets RegistrarLote number versions and find ids by path.
        if (posicion.contains(n.ruta))
            RechazarEn(
                i, kErrorNombreEnUso, QStringLiteral("El archivo ya está registrado en la copia: %1").arg(n.ruta));
        posicion.insert(n.ruta, i);
        // Taken after huella is set, as the fingerprint columns are part of these values.
        n.fijos = ValoresFijos(n);
        Q_ASSERT(n.fijos.size() == kColumnasFijas);
        nuevas << n;
    }
    QJsonArray rutas;
    QJsonArray bases;
    QSet<QString> unicas;
    QJsonArray piezas;
    for (const NuevaVersion &n : std::as_const(nuevas)) {
        rutas.append(n.ruta);
        if (!n.base.isNull())
            bases.append(n.base.toLongLong());
        for (const Tramo &t : n.piezas) {
            if (!unicas.contains(t.id)) {
                unicas.insert(t.id);
                piezas.append(t.id);
            }
        }
        // Attribute pieces join the same list, so one query finds them along with the data pieces.
        if (!n.extendidos.isEmpty() && !unicas.contains(n.extendidos)) {
            unicas.insert(n.extendidos);
            piezas.append(n.extendidos);
        }
    }
    lote->rutas = JsonTexto(rutas);
    lote->piezas = JsonTexto(piezas);
    if (!bases.isEmpty())
        lote->bases = JsonTexto(bases);
    return lote;
}

// Looks up the whole list, checks each entry against the results and only then inserts, so a
// missing base or piece is refused before anything is written. Ids and numbers are appended to the
// two output lists in the order of the entries.
void RegistroVersiones::RegistrarLote(Contexto &ctx, qint64 idBackup, const QString &catalogo,
    const QString &fechaCopia, const LoteNuevas &lote, QStringList *ids, QStringList *numeros)
{
    const QList<NuevaVersion> &nuevas = lote.nuevas;
    const QHash<QString, qsizetype> &posicion = lote.posicion;
    const QString &textoRutas = lote.rutas;
    // CROSS JOIN keeps each list outside: one index look-up per entry.
    auto ya = ctx.bd.AbrirRecordset(QStringLiteral("SELECT v.ruta AS ruta FROM json_each(?) j CROSS JOIN versiones v"
                                                   " ON v.id_cuenta = ? AND v.catalogo = ? AND v.ruta = j.value"
                                                   " CROSS JOIN archivos_copia a"
                                                   " ON a.id_backup = ? AND a.id_version = v.id_version LIMIT 1"),
        {textoRutas, ctx.cuenta, catalogo, idBackup});
    if (!ya->Fin())
        RechazarEn(posicion.value(ApoyoCopias::Texto(ya, "ruta")), kErrorNombreEnUso,
            QStringLiteral("El archivo ya está registrado en la copia: %1").arg(ApoyoCopias::Texto(ya, "ruta")));

    // Each piece's number and size.
    QHash<QString, QPair<qint64, qint64>> guardadas;
    // The stored key is binary: unhex converts the listed id for the search and IdDeClave turns it
    // back into the text used as hash key. A piece the account lacks simply gets no entry.
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT p.id_pieza AS id, p.n AS n, p.tamano AS tamano FROM json_each(?) j CROSS JOIN piezas p"
                       " ON p.id_cuenta = ? AND p.id_pieza = unhex(j.value)"),
        {lote.piezas, ctx.cuenta});
    for (; !rs->Fin(); rs->MoverSiguiente())
        guardadas.insert(AlmacenPiezas::IdDeClave(rs->Campo(QStringLiteral("id"))),
            {rs->Campo(QStringLiteral("n")).toLongLong(), rs->Campo(QStringLiteral("tamano")).toLongLong()});

    QHash<qint64, QPair<QString, QString>> versionesBase; // id -> (tipo, ruta)
    if (!lote.bases.isEmpty()) {
        auto b = ctx.bd.AbrirRecordset(
            QStringLiteral(
                "SELECT v.id_version AS id_version, v.tipo AS tipo, v.ruta AS ruta FROM json_each(?) j"
                " CROSS JOIN versiones v ON v.id_version = j.value WHERE v.id_cuenta = ? AND v.catalogo = ?"),
            {lote.bases, ctx.cuenta, catalogo});
        for (; !b->Fin(); b->MoverSiguiente())
            versionesBase.insert(b->Campo(QStringLiteral("id_version")).toLongLong(),
                {ApoyoCopias::Texto(b, "tipo"), ApoyoCopias::Texto(b, "ruta")});
    }
    // A path with no earlier version has no entry here, and the default 0 used below makes its
    // first number 1.
    QHash<QString, qint64> ultimos;
    auto u = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT v.ruta AS ruta, MAX(v.numero) AS n FROM json_each(?) j CROSS JOIN versiones v"
                       " ON v.id_cuenta = ? AND v.catalogo = ? AND v.ruta = j.value GROUP BY v.ruta"),
        {textoRutas, ctx.cuenta, catalogo});
    for (; !u->Fin(); u->MoverSiguiente())
        ultimos.insert(ApoyoCopias::Texto(u, "ruta"), u->Campo(QStringLiteral("n")).toLongLong());

    // Bound once per row: converted once for the whole list.
    const QVariant catalogoTexto = dao::TextoUtf8::De(catalogo);
    const QVariant fechaTexto = Valor(ValoresCompactos::Momento(fechaCopia));
    QVariantList filas;
    filas.reserve(nuevas.size() * kColumnasFila);
    QList<qint64> numerosNuevos;
    for (qsizetype i = 0; i < nuevas.size(); ++i) {
        const NuevaVersion &n = nuevas[i];
        if (!n.base.isNull()) {
            const auto b = versionesBase.constFind(n.base.toLongLong());
            // The query found bases by id, account and catalogue; the path is compared here, since
            // a base of another file would pass the query.
            if (b == versionesBase.cend() || b->first != kCompleta || b->second != n.ruta)
                RechazarEn(i, kErrorNoEncontrado,
                    QStringLiteral("La versión base %1 no es una versión completa de ese archivo")
                        .arg(n.base.toLongLong()));
        }
        qint64 almacenado = 0;
        for (const Tramo &t : n.piezas) {
            const auto guardada = guardadas.constFind(t.id);
            if (guardada == guardadas.cend())
                RechazarEn(i, kErrorNoEncontrado, QStringLiteral("Falta la pieza %1").arg(t.id));
            const qint64 tamano = guardada->second;
            // A 300-byte part of a 1000-byte piece adds 300, a whole piece adds 1000, and a piece
            // listed twice counts twice.
            almacenado += t.longitud.isNull() ? tamano : std::min(tamano, t.longitud.toLongLong());
        }
        QVariant extendidos;
        if (!n.extendidos.isEmpty()) {
            const auto guardada = guardadas.constFind(n.extendidos);
            if (guardada == guardadas.cend())
                RechazarEn(i, kErrorNoEncontrado, QStringLiteral("Falta la pieza %1").arg(n.extendidos));
            extendidos = guardada->first;
        }
        const qint64 numero = ultimos.value(n.ruta, 0) + 1;
        numerosNuevos << numero;
        // These six values follow the first columns of kColumnasVersion; the 13 fixed ones and
        // extendidos complete the 20 of the row.
        filas << ctx.cuenta << catalogoTexto << numero << almacenado << idBackup << fechaTexto;
        filas.append(n.fijos);
        filas.append(extendidos);
    }

    // Must be read before the insert, as it is the line between old and new ids.
    auto antes = ctx.bd.AbrirRecordset(QStringLiteral("SELECT COALESCE(MAX(id_version), 0) AS m FROM versiones"));
    const qint64 maximoAnterior = antes->Campo(QStringLiteral("m")).toLongLong();
    InsertarFilas(ctx.bd, kColumnasVersion, kColumnasFila, filas);
    // The write lock is held: every version above the old maximum is one of
    // these. The unary + keeps the account's index out of the plan, which
    // would walk every version of the account rather than the new ones.
    QHash<QString, qint64> idPorRuta;
    // Ids are matched by path instead of being counted up from the old maximum, so nothing depends
    // on the order in which they were given out.
    auto nuevosIds = ctx.bd.AbrirRecordset(
        QStringLiteral(
            "SELECT id_version, ruta FROM versiones WHERE id_version > ? AND +id_cuenta = ? AND +id_backup = ?"),
        {maximoAnterior, ctx.cuenta, idBackup});
    for (; !nuevosIds->Fin(); nuevosIds->MoverSiguiente())
        idPorRuta.insert(
            ApoyoCopias::Texto(nuevosIds, "ruta"), nuevosIds->Campo(QStringLiteral("id_version")).toLongLong());
    // Fewer ids than entries would leave some path with id 0 in the rows below, so the request
    // fails here.
    if (idPorRuta.size() != nuevas.size())
        ApoyoCopias::Rechazar(kErrorInterno, QStringLiteral("No se pudieron registrar las versiones"));

    QVariantList tramos;
    QVariantList registros;
    registros.reserve(nuevas.size() * 2);
    for (qsizetype i = 0; i < nuevas.size(); ++i) {
        const qint64 id = idPorRuta.value(nuevas[i].ruta);
        for (int orden = 0; orden < nuevas[i].piezas.size(); ++orden) {
            const Tramo &t = nuevas[i].piezas[orden];
            // The piece is known to be in guardadas, because the loop that built the rows refused
            // entries with a missing one.
            tramos << id << orden << guardadas.value(t.id).first << t.desplazamiento << t.longitud;
        }
        registros << idBackup << id;
        *ids << QString::number(id);
        *numeros << QString::number(numerosNuevos[i]);
    }
    // Written after the versions, whose ids these rows carry.
    InsertarFilas(ctx.bd,
        QStringLiteral("INSERT INTO version_piezas (id_version, orden, pieza, desplazamiento, longitud)"), 5, tramos);
    InsertarFilas(ctx.bd, QStringLiteral("INSERT INTO archivos_copia (id_backup, id_version)"), 2, registros);
}

} // namespace servicio
