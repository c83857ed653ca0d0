// Repositories that earlier builds left: each opens and answers as it did,
// or is refused unchanged where it lost something.
#include "LotePrueba.h"

#include "dao/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

using namespace prueba;
using servicio::Servicio;

namespace {

// The tables as builds before compact versions and numbered pieces left
// them: every value of a version as its text, pieces named by their ids in
// the versions' lists, packs by their digits. A layout older still is this
// one with more undone.
const char *const kAntesDeCompactar[] = {
    "CREATE TABLE v (id_version INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL, catalogo TEXT NOT NULL,"
    " ruta TEXT NOT NULL, numero INTEGER NOT NULL, tipo TEXT NOT NULL, version_base INTEGER, id_clave TEXT NOT NULL,"
    " algoritmo TEXT NOT NULL, tamano_real INTEGER NOT NULL, tamano_almacenado INTEGER NOT NULL,"
    " fh_modificado TEXT NOT NULL, fh_creacion TEXT NOT NULL, atributos INTEGER NOT NULL, hash TEXT NOT NULL,"
    " id_backup INTEGER NOT NULL, fecha_copia TEXT NOT NULL, instante_ns INTEGER, huella TEXT)",
    "INSERT INTO v SELECT id_version, id_cuenta, catalogo, ruta, numero, tipo, version_base, id_clave, algoritmo,"
    " tamano_real, tamano_almacenado, fh_modificado, fh_creacion, atributos, hash, id_backup, fecha_copia,"
    " instante_ns, huella FROM versiones",
    "DROP TABLE versiones",
    "ALTER TABLE v RENAME TO versiones",
    "CREATE INDEX versiones_ruta ON versiones (id_cuenta, catalogo, ruta)",
    "CREATE INDEX versiones_base ON versiones (version_base) WHERE version_base IS NOT NULL",
    "CREATE TABLE p (id_cuenta INTEGER NOT NULL, id_pieza BLOB NOT NULL, tamano INTEGER NOT NULL,"
    " subida INTEGER NOT NULL, paquete TEXT, posicion INTEGER, PRIMARY KEY (id_cuenta, id_pieza)) WITHOUT ROWID",
    "INSERT INTO p SELECT id_cuenta, id_pieza, tamano, subida,"
    " CASE WHEN paquete IS NULL THEN NULL ELSE lower(hex(paquete)) END, posicion FROM piezas",
    "CREATE TABLE vp (id_version INTEGER NOT NULL, orden INTEGER NOT NULL, id_pieza BLOB NOT NULL,"
    " desplazamiento INTEGER, longitud INTEGER, PRIMARY KEY (id_version, orden)) WITHOUT ROWID",
    "INSERT INTO vp SELECT vp.id_version, vp.orden, p.id_pieza, vp.desplazamiento, vp.longitud"
    " FROM version_piezas vp JOIN piezas p ON p.n = vp.pieza",
    "CREATE TABLE q (id_cuenta INTEGER NOT NULL, nombre TEXT NOT NULL, entradas INTEGER NOT NULL,"
    " PRIMARY KEY (id_cuenta, nombre)) WITHOUT ROWID",
    "INSERT INTO q SELECT id_cuenta, lower(hex(nombre)), entradas FROM paquetes",
    "DROP TABLE version_piezas",
    "DROP TABLE piezas",
    "DROP TABLE paquetes",
    "ALTER TABLE p RENAME TO piezas",
    "ALTER TABLE vp RENAME TO version_piezas",
    "ALTER TABLE q RENAME TO paquetes",
    "CREATE INDEX piezas_paquete ON piezas (id_cuenta, paquete)",
    "CREATE INDEX version_piezas_pieza ON version_piezas (id_pieza)",
};

// Appends mas after the shared statements, so the extra ones run on tables already renamed and
// already in the older layout. Order matters: a statement in mas can drop an index or column that
// the shared list has just created. Only pointers are copied, so what is passed must outlive the
// vector, as string literals do.
std::vector<const char *> AntesDeCompactar(std::initializer_list<const char *> mas = {})
{
    std::vector<const char *> todas(std::begin(kAntesDeCompactar), std::end(kAntesDeCompactar));
    todas.insert(todas.end(), mas.begin(), mas.end());
    return todas;
}

// A pack kept as the lote's body came (text headers), as earlier builds kept
// them, reads as it did, and its compaction writes the pieces it keeps in
// the binary form.
TEST_F(LotePrueba, APackKeptAsTheLoteCameReadsAndCompactsAsBefore)
{
    const QByteArray uno(300, 'u'), dos(200, 'd');
    // The reply counts the pieces newly stored, not the pieces sent; sending one again does not
    // add to it.
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({uno, dos})).cuerpo, "2");
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/uno"), {IdPieza(uno)}).ok);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/dos"), {IdPieza(dos)}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    ASSERT_EQ(Paquetes().size(), 1);
    {
        // The pack on disk is replaced by the raw lote body, which holds the same two pieces in
        // the same order. The rows still carry the offsets of the binary form until the next
        // statements correct them.
        QFile archivo(carpeta.ruta(QStringLiteral("repo/piezas/1/paquetes/") + Paquetes().first()));
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(archivo.write(Lote({uno, dos})), Lote({uno, dos}).size());
    }
    // The sizes differ, so each WHERE picks exactly one row. uno starts at 0, and its text entry
    // takes 369 bytes, 69 of header and 300 of piece, so dos starts at 369.
    ReabrirTras(
        {"UPDATE piezas SET posicion = 0 WHERE tamano = 300", "UPDATE piezas SET posicion = 369 WHERE tamano = 200"});
    // Ties the offset written above to the real length of the text entry: if the header changed
    // its length, the test would stop here and not at a puzzling read further on.
    ASSERT_EQ(Entrada(uno).size(), 369);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(uno)).cuerpo, uno);
    // The ids are asked for in the reverse of their order in the pack, and the entries must follow
    // the request, which takes a separate seek for each.
    EXPECT_EQ(servicio->ObtenerPiezas(ana->Sesion(), IdPieza(dos).toLatin1() + '\n' + IdPieza(uno).toLatin1()).cuerpo,
        Entrada(dos) + Entrada(uno));

    // Removing /x/uno leaves uno without a version that names it, while dos is still needed, so
    // the pack has to be rewritten instead of deleted.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/uno"}}).ok);
    // The size tells the two forms apart: a text entry copied across unchanged would measure
    // Entrada(dos).size(), and an untouched pack would hold both entries.
    EXPECT_EQ(BytesPaquetes(), EnPaquete(dos).size());
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(dos)).cuerpo, dos);
}

TEST_F(LotePrueba, ARepositoryFromBeforePacksOpensAndServes)
{
    // Sent on its own and not in a lote, so it lies in a file of its own and can be read without a
    // pack name or a position.
    const QString vieja = Pieza(*ana, "pieza de antes");
    // The index goes first because SQLite refuses to drop a column that an index uses, and
    // piezas_paquete covers paquete. The shared list has just created that index, so it is there
    // to drop.
    ReabrirTras(AntesDeCompactar({"DROP INDEX piezas_paquete", "DROP TABLE paquetes",
        "ALTER TABLE piezas DROP COLUMN posicion", "ALTER TABLE piezas DROP COLUMN paquete"}));
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), vieja).cuerpo, "pieza de antes");
    // Storing a lote needs the paquetes table and both dropped columns, so this passes only if
    // opening the repository put them back.
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({"nueva"})).estado, 200);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza("nueva")).cuerpo, "nueva");
    // An empty faltan means that neither piece is missing: the one from before the change and the
    // one stored after it are found by the same lookup.
    EXPECT_EQ(ana->Pedir(QStringLiteral("EPZ"), {{"piezas", vieja + '\n' + IdPieza("nueva")}}).Campo("faltan"), "");
}

TEST_F(LotePrueba, ARepositoryFromBeforeTheUsageTableCountsWhatItHolds)
{
    // ana ends with 700 + 300 + 20 = 1020 bytes, some in a file of their own and some in a pack,
    // and beto with 50. A total taken over all accounts, or over packs alone, would not match.
    Pieza(*ana, QByteArray(700, 'a'));
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({QByteArray(300, 'b'), QByteArray(20, 'c')})).estado, 200);
    Pieza(*beto, QByteArray(50, 'z'));
    // Rebuilding the pieces' table took its triggers.
    ReabrirTras(AntesDeCompactar({"DROP TABLE uso_piezas"}));
    // A client is tied to the service given to it when it is built, so beto is made again after
    // the reopening and before its next request.
    beto = std::make_unique<ClienteServicio>(*servicio, QStringLiteral("beto"), kClaveBeto);
    EXPECT_EQ(Usada(), "1020");
    EXPECT_EQ(beto->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"), "50");
    // Kept from then on, a piece already held counting once.
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({QByteArray(300, 'b'), QByteArray(5, 'd')})).cuerpo, "1");
    EXPECT_EQ(Usada(), "1025");
    // Nothing was recorded under this catalogue or path. The request still runs the clean-up, and
    // as no version was recorded in this test, every piece of ana is freed and the usage falls to
    // 0.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/nada"}}).ok);
    EXPECT_EQ(Usada(), "0");
}

TEST_F(ServicioPrueba, ARepositoryWhoseCopiesNamedTheirPathsKeepsEveryCopysFiles)
{
    const QString pa = Pieza(*ana, "a"), pb = Pieza(*ana, "b");
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    // The reply is kept because its id_version is what the second copy refers to instead of
    // sending /x/a again.
    const Respuesta a = SarCompleta(*ana, id1, QStringLiteral("/x/a"), {pa});
    ASSERT_TRUE(SarCompleta(*ana, id1, QStringLiteral("/x/b"), {pb}).ok);
    ASSERT_TRUE(Fbk(*ana, id1).ok);
    ahora = ahora.addDays(1);
    const QString pb2 = Pieza(*ana, "b2");
    const QString id2 = Ibk(*ana, QStringLiteral("Datos"));
    // Both copies now hold the same version of /x/a, one row each in archivos_copia, while /x/b
    // has a version of its own in each. A conversion that confused copy and version would show in
    // one of the two listings.
    ASSERT_TRUE(
        ana->Pedir(QStringLiteral("SAR"),
               {{"id_backup", id2}, {"referencias", QStringLiteral(R"([["/x/a","%1"]])").arg(a.Campo("id_version"))}})
            .ok);
    const Respuesta b2 = SarCompleta(*ana, id2, QStringLiteral("/x/b"), {pb2});
    ASSERT_TRUE(b2.ok) << qPrintable(b2.errdesc);
    ASSERT_TRUE(Fbk(*ana, id2).ok);
    // Each listing has a separator of its own: the fields are compared.
    const auto campos = [this](const QString &id) {
        QString frontera;
        QList<QStringList> filas;
        for (const QString &linea : LineasOcb(*ana, id, &frontera))
            filas << linea.split(frontera);
        return filas;
    };
    // Taken before the tables are changed, as the answers to compare with once the repository is
    // open again.
    const QList<QStringList> antes1 = campos(id1), antes2 = campos(id2);
    ASSERT_EQ(antes2.size(), 2);
    // The table as it was: each row with its path, keyed by it.
    ReabrirTras(AntesDeCompactar(
        {"CREATE TABLE vieja (id_backup INTEGER NOT NULL, ruta TEXT NOT NULL, id_version INTEGER NOT NULL,"
         " PRIMARY KEY (id_backup, ruta)) WITHOUT ROWID",
            "INSERT INTO vieja SELECT a.id_backup, v.ruta, a.id_version FROM archivos_copia a"
            " JOIN versiones v ON v.id_version = a.id_version",
            "DROP TABLE archivos_copia", "ALTER TABLE vieja RENAME TO archivos_copia",
            "CREATE INDEX archivos_copia_version ON archivos_copia (id_version)",
            // And every version's base in its index, NULL included.
            "DROP INDEX versiones_base", "CREATE INDEX versiones_base ON versiones (version_base)"}));
    EXPECT_EQ(campos(id1), antes1);
    EXPECT_EQ(campos(id2), antes2);
    // /x/b has two versions, with pb in the first copy and pb2 in the second. Asking by path
    // within id2 must reach the second one, although the converted rows no longer carry the path
    // themselves.
    const Respuesta r = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id2}, {"ruta", "/x/b"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("piezas_1"), pb2);

    // A path a copy holds is refused a second time, whichever way it comes.
    ahora = ahora.addDays(1);
    const QString id3 = Ibk(*ana, QStringLiteral("Datos"));
    // The first record of /x/a in this copy is accepted; the four attempts below repeat the path
    // while the copy is still open.
    ASSERT_TRUE(SarCompleta(*ana, id3, QStringLiteral("/x/a"), {pa}).ok);
    const QString otraVez = QStringLiteral(R"([{"ruta":"/x/a","tipo_copia":"Completa","id_clave":"k1",)"
                                           R"("algoritmo":"AES256","piezas":"%1","tamano_real":"1",)"
                                           R"("fh_modificado":"2024-05-01 00:00:00"}])")
                                .arg(pa);
    // One case for each form of SAR that can add a file: a new version, an existing id_version, a
    // JSON list in archivos, and referencias. Each must notice that the copy already holds the
    // path.
    const struct
    {
        const char *nombre;
        Lista parametros;
    } repetidas[] = {
        {"una versión nueva",
            {{"id_backup", id3}, {"ruta", "/x/a"}, {"tipo_copia", "Completa"}, {"id_clave", "k1"},
                {"algoritmo", "AES256"}, {"piezas", pa}, {"tamano_real", "1"},
                {"fh_modificado", "2024-05-01 00:00:00"}}},
        {"la versión de antes", {{"id_backup", id3}, {"ruta", "/x/a"}, {"id_version", a.Campo("id_version")}}},
        {"un lote", {{"id_backup", id3}, {"archivos", otraVez}}},
        {"referencias",
            {{"id_backup", id3}, {"referencias", QStringLiteral(R"([["/x/a","%1"]])").arg(a.Campo("id_version"))}}},
    };
    for (const auto &c : repetidas) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ana->Pedir(QStringLiteral("SAR"), c.parametros).errnum, 60);
    }
    ASSERT_TRUE(Fbk(*ana, id3).ok);
    // The refused attempts left nothing behind: the copy lists only the file that was accepted.
    EXPECT_EQ(LineasOcb(*ana, id3).size(), 1);
    // The client goes before the service it refers to, and both before the database is opened
    // directly.
    ana.reset();
    servicio.reset();
    auto bd = dao::Database::Abrir(carpeta.ruta(QStringLiteral("repo/repositorio.db")));
    // The index has the same name in both layouts, so its name alone proves nothing. The SQL text
    // in sqlite_master shows whether the one with the WHERE clause took its place.
    auto indice = bd->AbrirRecordset(QStringLiteral(
        "SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'versiones_base' AND sql LIKE '%IS NOT NULL%'"));
    EXPECT_EQ(indice->Campo(QStringLiteral("n")).toLongLong(), 1) << "the bases' index holds the differences only";
}

TEST_F(LotePrueba, ARepositoryThatKeyedPiecesByTheirDigitsFindsEveryPieceAgain)
{
    // One piece a file of its own, two in a pack; a version names one of
    // them in part.
    const QString suelta = Pieza(*ana, QByteArray(40, 's'));
    const QByteArray uno(300, 'u'), dos(200, 'd');
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({uno, dos})).cuerpo, "2");
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/a"), {suelta}).ok);
    // The two numbers after the id mark the part used, and the table keeps them as desplazamiento
    // and longitud. uno is named whole, so both kinds of entry go through the conversion.
    const QString parte = QStringLiteral("%1 10 50").arg(IdPieza(dos));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/b"), {IdPieza(uno), parte}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    // 40 + 300 + 200 = 540 bytes, counted by whole pieces: naming only a part of dos does not
    // lower it.
    const QString usada = Usada();
    const QString piezasB = IdPieza(uno) + QLatin1Char('\n') + parte;
    ASSERT_EQ(ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"ruta", "/x/b"}}).Campo("piezas_1"), piezasB);
    // The tables as they were: every piece id as its digits.
    ReabrirTras(AntesDeCompactar(
        {"CREATE TABLE t (id_cuenta INTEGER NOT NULL, id_pieza TEXT NOT NULL, tamano INTEGER NOT NULL,"
         " subida INTEGER NOT NULL, paquete TEXT, posicion INTEGER, PRIMARY KEY (id_cuenta, id_pieza)) WITHOUT ROWID",
            "INSERT INTO t SELECT id_cuenta, lower(hex(id_pieza)), tamano, subida, paquete, posicion FROM piezas",
            "DROP TABLE piezas", "ALTER TABLE t RENAME TO piezas",
            "CREATE INDEX piezas_paquete ON piezas (id_cuenta, paquete)",
            "CREATE TABLE tv (id_version INTEGER NOT NULL, orden INTEGER NOT NULL, id_pieza TEXT NOT NULL,"
            " desplazamiento INTEGER, longitud INTEGER, PRIMARY KEY (id_version, orden)) WITHOUT ROWID",
            "INSERT INTO tv SELECT id_version, orden, lower(hex(id_pieza)), desplazamiento, longitud"
            " FROM version_piezas",
            "DROP TABLE version_piezas", "ALTER TABLE tv RENAME TO version_piezas",
            "CREATE INDEX version_piezas_pieza ON version_piezas (id_pieza)"}));

    EXPECT_EQ(Usada(), usada);
    // Compares the whole text, so it covers the order of the pieces and the numbers of the part as
    // well as the ids.
    EXPECT_EQ(ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"ruta", "/x/b"}}).Campo("piezas_1"), piezasB);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), suelta).cuerpo, QByteArray(40, 's'));
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(dos)).cuerpo, dos);
    // Held pieces are known as held: nothing is stored twice.
    EXPECT_EQ(servicio->PonerPieza(ana->Sesion(), suelta, QByteArray(40, 's')).estado, 200);
    // In SQLite a TEXT value does not equal a BLOB even when it spells the same digits. Ids left
    // as text would look missing here, and the reply would be 2 instead of 0.
    EXPECT_EQ(servicio->PonerLote(ana->Sesion(), Lote({dos, uno})).cuerpo, "0");
    EXPECT_EQ(Usada(), usada);
    // And the clean-up still finds which pieces no version names.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/a\n/x/b"}}).ok);
    EXPECT_EQ(Usada(), "0");
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), suelta).estado, 404);
    // A loose piece lies in a folder named by the first two characters of its id. The file itself
    // must be gone, not just its row.
    EXPECT_FALSE(QFileInfo::exists(carpeta.ruta(QStringLiteral("repo/piezas/1/%1/%2").arg(suelta.left(2), suelta))));
    EXPECT_TRUE(Paquetes().isEmpty());
}

namespace {
// Rows of the service's database, each as its values quoted, one line per row.
QStringList Filas(const QString &ruta, const QString &sql)
{
    // Opened in WAL mode because it is also called while the service has the same database open;
    // WAL lets one connection read beside another.
    auto bd = dao::Database::Abrir(ruta, false, dao::Database::Diario::Wal);
    QStringList filas;
    for (auto rs = bd->AbrirRecordset(sql); !rs->Fin(); rs->MoverSiguiente()) {
        QStringList valores;
        // A null value becomes empty text here, so a query that must tell null from an empty
        // string, or a blob from text, has to wrap the column in quote().
        for (const QString &campo : rs->Campos())
            valores << rs->Campo(campo).toString();
        filas << valores.join(QLatin1Char('|'));
    }
    return filas;
}
} // namespace

// Every value a version holds comes back as it was sent, in whichever form
// the table keeps it, and a repository made before keeps answering the same
// once its rows are rewritten: the forms the conversion gives are those a new
// version gets.
TEST_F(LotePrueba, ARepositoryFromBeforeCompactRowsAnswersAsItDid)
{
    const QString suelta = Pieza(*ana, QByteArray(40, 's'));
    const QByteArray uno(300, 'u'), dos(200, 'd');
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({uno, dos})).cuerpo, "2");
    const QString parte = QStringLiteral("%1 10 50").arg(IdPieza(dos));
    // Values chosen so that a careless compact form would alter them. The key of /x/hex is whole
    // bytes in lower case, but ABC123 would lose its capitals, abc has an odd number of digits,
    // and 007 would lose its zeros as a number. 18446744073709551615 exceeds SQLite's signed
    // 64-bit integers. The dates reach years 1 and 9999, one second before 1970, and 2038-01-19
    // 03:14:08, one second past a signed 32-bit count.
    const struct
    {
        const char *ruta;
        QString piezas;
        const char *clave, *hash, *modificado, *creado, *huella;
    } versiones[] = {
        {"/x/hex", suelta, "0123456789abcdef0123456789abcdef",
            "8404cad38fe63129394d24e67410efea4c182b409e9bd508b054e265361d536b", "2024-05-01 08:30:00",
            "2024-02-29 23:59:59", "1797521669474033307:1065912"},
        {"/x/texto", IdPieza(uno) + '\n' + parte, "k1", "ABC123", "0001-01-01 00:00:00", "9999-12-31 23:59:59", "-5:7"},
        {"/x/impar", IdPieza(uno), "abc", "", "1969-12-31 23:59:59", "1970-01-01 00:00:00", "007:1"},
        {"/x/enorme", IdPieza(dos), "ab", "0", "2038-01-19 03:14:08", "1900-03-01 00:00:00", "1:18446744073709551615"},
        {"/x/sin", IdPieza(dos), "ab", "ff", "2000-02-29 00:00:00", "2000-02-29 00:00:00", nullptr},
    };
    QJsonArray lote;
    for (const auto &v : versiones) {
        QJsonObject o {{"ruta", v.ruta}, {"tipo_copia", "Completa"}, {"id_clave", v.clave}, {"algoritmo", "AES256"},
            {"piezas", v.piezas}, {"tamano_real", "100"}, {"fh_modificado", v.modificado}, {"fh_creacion", v.creado},
            {"instante_modificado", "1000"}, {"hash", v.hash}, {"atributos", "420"}};
        // /x/sin is sent without the field, not with an empty one, so the case of a version with
        // no huella is kept apart.
        if (v.huella)
            o.insert(QStringLiteral("huella"), v.huella);
        lote.append(o);
    }
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    const Respuesta sar
        = ana->Pedir(QStringLiteral("SAR"), {{"id_backup", id1}, {"archivos", QJsonDocument(lote).toJson()}});
    ASSERT_TRUE(sar.ok) << qPrintable(sar.errdesc);
    ASSERT_TRUE(Fbk(*ana, id1).ok);
    // A difference of one of them, recorded alone.
    ahora = ahora.addDays(1);
    const QString id2 = Ibk(*ana, QStringLiteral("Datos"));
    // The ids come back one per line in the order of the files sent, so the first belongs to
    // /x/hex, the file that the difference below builds on.
    const QString base = sar.Campo("versiones").section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(SarDiferencial(*ana, id2, QStringLiteral("/x/hex"), base, {IdPieza(uno)}).ok);
    ASSERT_TRUE(Fbk(*ana, id2).ok);

    // /x/nada is in neither copy, and id2 holds only /x/hex, so the answers for paths a copy does
    // not hold are compared as well.
    const QString rutas = QStringLiteral(R"(["/x/hex","/x/texto","/x/impar","/x/enorme","/x/sin","/x/nada"])");
    // Collects the answers of several requests in one list, so that a single comparison covers
    // them. It captures by reference and therefore uses whatever client is current, which lets it
    // run both before and after the reopening.
    const auto respuestas = [&] {
        QStringList todo;
        for (const QString &id : {id1, id2}) {
            QString frontera;
            // The separator differs from one listing to the next, so it is swapped for a fixed
            // character; otherwise two equal listings would compare as different.
            for (const QString &linea : LineasOcb(*ana, id, &frontera))
                todo << linea.split(frontera).join(QLatin1Char('|'));
            const Respuesta dar = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"archivos", rutas}});
            EXPECT_TRUE(dar.ok) << qPrintable(dar.errdesc);
            todo << dar.Campo("archivos");
        }
        const Respuesta una = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id2}, {"ruta", "/x/hex"}});
        EXPECT_TRUE(una.ok) << qPrintable(una.errdesc);
        for (const QString &campo : una.campos.keys())
            todo << campo + QLatin1Char('=') + una.Campo(campo);
        todo << ana->Pedir(QStringLiteral("LVC"), {{"nombre_catalogo", "Datos"}}).Campo("versiones");
        todo
            << ana->Pedir(QStringLiteral("LVC"), {{"nombre_catalogo", "Datos"}, {"formato", "lineas"}}).Campo("lineas");
        return todo;
    };
    // Equal answers before and after would also pass if a value were wrong both times, so the
    // fields are checked against what was sent too.
    const QStringList antes = respuestas();
    // What was sent is what is answered, whatever form it is kept in.
    QString frontera;
    QHash<QString, QStringList> ocb;
    for (const QString &linea : LineasOcb(*ana, id1, &frontera)) {
        const QStringList campos = linea.split(frontera);
        ocb.insert(campos.first(), campos);
    }
    // The listing is keyed by path, its first field, so a missing or repeated path would make this
    // count fall short.
    ASSERT_EQ(ocb.size(), int(std::size(versiones)));
    for (const auto &v : versiones) {
        SCOPED_TRACE(v.ruta);
        const QStringList campos = ocb.value(QLatin1String(v.ruta));
        // Stops before the fixed positions below are read: indexing past the end of a shorter list
        // would abort the run.
        ASSERT_EQ(campos.size(), 12);
        EXPECT_EQ(campos[5], QLatin1String(v.hash));
        EXPECT_EQ(campos[7], QLatin1String(v.modificado));
        EXPECT_EQ(campos[8], QLatin1String(v.creado));
    }
    const QString archivo = carpeta.ruta(QStringLiteral("repo/repositorio.db"));
    // quote() shows the type as well as the value: X'..' for a blob, '..' for text, NULL for
    // nothing. The fixed order makes the rows of both readings comparable.
    const QString formas = QStringLiteral(
        "SELECT id_version, quote(id_clave_c), quote(hash_c), quote(fh_modificado_c), quote(fh_creacion_c),"
        " quote(fecha_copia_c), quote(huella_ns), quote(huella_inodo), tipo FROM versiones ORDER BY id_version");
    // Pieces are compared by id and not by n, because rebuilding the table may number them
    // differently while the lists stay equal.
    const QString listas = QStringLiteral("SELECT vp.id_version, vp.orden, hex(p.id_pieza), vp.desplazamiento,"
                                          " vp.longitud, quote(p.paquete) FROM version_piezas vp JOIN piezas p"
                                          " ON p.n = vp.pieza ORDER BY vp.id_version, vp.orden");
    const QStringList formasNuevas = Filas(archivo, formas), listasNuevas = Filas(archivo, listas);
    // Proves that the key of /x/hex is kept as 16 bytes and not as 32 characters. Without it the
    // later comparison could pass with compact forms not in use at all.
    EXPECT_TRUE(formasNuevas.first().contains(QStringLiteral("X'0123456789ABCDEF0123456789ABCDEF'")))
        << qPrintable(formasNuevas.join('\n'));
    const QString usada = Usada();

    // Back to the older layout with nothing else undone, then opened again, so any difference
    // below comes from the conversion alone.
    ReabrirTras(AntesDeCompactar());
    EXPECT_EQ(respuestas(), antes);
    EXPECT_EQ(Filas(archivo, formas), formasNuevas);
    EXPECT_EQ(Filas(archivo, listas), listasNuevas);
    EXPECT_EQ(Usada(), usada);

    // The rewritten rows serve on: held pieces are known, an unchanged file
    // is known by its huella, and the clean-up frees what nothing names.
    EXPECT_EQ(servicio->PonerLote(ana->Sesion(), Lote({uno, dos})).cuerpo, "0");
    ahora = ahora.addDays(1);
    const QString id3 = Ibk(*ana, QStringLiteral("Datos"));
    // Each line gives size, instant, huella, key and path, separated by tabs. The first three
    // repeat what their versions were recorded with, so they match; /x/sin was recorded without a
    // huella, so the 1:1 sent now matches nothing and the file stays pending.
    const Respuesta candidatos = ana->Pedir(QStringLiteral("SAR"),
        {{"id_backup", id3},
            {"candidatos",
                "100\t1000\t-5:7\tk1\t/x/texto\n100\t1000\t007:1\tabc\t/x/impar\n"
                "100\t1000\t1:18446744073709551615\tab\t/x/enorme\n100\t1000\t1:1\tab\t/x/sin"},
            {"huellas", "1"}});
    ASSERT_TRUE(candidatos.ok) << qPrintable(candidatos.errdesc);
    EXPECT_EQ(candidatos.Campo("registrados"), "3");
    EXPECT_EQ(candidatos.Campo("pendientes"), "/x/sin");
    ASSERT_TRUE(Fbk(*ana, id3).ok);
    // /x/hex has a full version and the difference based on it, and the other paths have the
    // versions just registered again. All must go before the usage can reach 0.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"),
                       {{"nombre_catalogo", "Datos"}, {"rutas", "/x/hex\n/x/texto\n/x/impar\n/x/enorme\n/x/sin"}})
                    .ok);
    EXPECT_EQ(Usada(), "0");
    EXPECT_TRUE(Paquetes().isEmpty());
}

// A version names its pieces by their numbers: one whose piece row is gone
// (a damaged repository) is refused with that reason, never listed without
// the piece, and the other files of a list still come back.
TEST_F(LotePrueba, AVersionWhosePieceRowIsGoneIsRefusedNotListedShort)
{
    const QByteArray uno(300, 'u'), dos(200, 'd');
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({uno, dos})).cuerpo, "2");
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    // rota needs both pieces and sana only dos, so deleting uno damages one file and leaves the
    // other whole.
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/rota"), {IdPieza(uno), IdPieza(dos)}).ok);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/sana"), {IdPieza(dos)}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    {
        // A second connection, confined to this block so that it is closed before the service is
        // asked anything.
        auto bd = dao::Database::Abrir(
            carpeta.ruta(QStringLiteral("repo/repositorio.db")), false, dao::Database::Diario::Wal);
        // Ids are stored as bytes, so the digits go through unhex(); compared as text they would
        // match no row. The 1 confirms that the deletion happened. The row in version_piezas stays
        // and now holds a number with no piece behind it.
        ASSERT_EQ(bd->Ejecutar(QStringLiteral("DELETE FROM piezas WHERE id_pieza = unhex(?)"), {IdPieza(uno)}), 1);
    }
    // A plain join of the two tables would drop the orphan row and answer with dos alone, which
    // would look like a complete file. The request must fail instead.
    const Respuesta una = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"ruta", "/x/rota"}});
    EXPECT_EQ(una.errnum, 1);
    EXPECT_TRUE(una.errdesc.contains(QStringLiteral("Falta en el repositorio una pieza"))) << qPrintable(una.errdesc);

    const Respuesta lista
        = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"archivos", R"(["/x/rota","/x/sana"])"}});
    // The request as a whole succeeds although one file is damaged: the failure is told inside
    // that file's own entry, and the entries keep the order asked for.
    ASSERT_TRUE(lista.ok) << qPrintable(lista.errdesc);
    const QJsonArray archivos = QJsonDocument::fromJson(lista.Campo("archivos").toUtf8()).array();
    ASSERT_EQ(archivos.size(), 2);
    EXPECT_TRUE(archivos[0].toObject().value("error").toString().contains(QStringLiteral("Falta en el repositorio")));
    // The damaged entry carries the error and no versiones at all, so a caller cannot take a
    // partial list of pieces for the real one.
    EXPECT_FALSE(archivos[0].toObject().contains(QStringLiteral("versiones")));
    EXPECT_EQ(
        archivos[1].toObject().value("versiones").toArray()[0].toObject().value("piezas").toString(), IdPieza(dos));
}

// A repository whose versions name a piece their account does not hold
// cannot be rewritten without losing that name: it is refused as it is.
TEST_F(LotePrueba, ARepositoryFromBeforeThatLostAPieceIsRefusedUnchanged)
{
    const QString pieza = Pieza(*ana, "única");
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/a"), {pieza}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    // The deletion runs after the rebuild, when version_piezas already names the piece by its id.
    // That leaves a name with no row from which to take a number.
    ReabrirTras(AntesDeCompactar({"DELETE FROM piezas"}));
    // The refusal reaches the client as the answer to a request, with its reason in errdesc.
    const Respuesta r = ana->Pedir(QStringLiteral("CON"));
    EXPECT_EQ(r.errnum, 1);
    EXPECT_TRUE(r.errdesc.contains(QStringLiteral("no se puede poner al día"))) << qPrintable(r.errdesc);
    // Both are released before the file is read, so what is seen is what the refused opening left.
    ana.reset();
    servicio.reset();
    const QString archivo = carpeta.ruta(QStringLiteral("repo/repositorio.db"));
    // The column id_pieza belongs to the older layout, as the newer one has pieza in its place.
    // That the query runs at all shows the table was not converted, and the count of 1 shows that
    // the version still names its lost piece.
    EXPECT_EQ(Filas(archivo, QStringLiteral("SELECT COUNT(*) FROM version_piezas WHERE typeof(id_pieza) = 'blob'")),
        QStringList {QStringLiteral("1")});
}

} // namespace
