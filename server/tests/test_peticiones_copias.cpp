// Stored copies: listing and contents, the engine's backup and restore
// requests, retention, clean-up and the folders of a copy.
#include "ServicioPrueba.h"

#include "dao/Database.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace prueba;
using servicio::Servicio;

namespace {

// --- stored copies and their layouts ------------------------------------------

TEST_F(ServicioPrueba, CopyListFieldsAndSeparator)
{
    // Names that hold the separator's usual look and partial forms of it.
    const QStringList nombres {QStringLiteral("a<|b"), QStringLiteral("x|>y"), QStringLiteral("<|AbCdEf|>"),
        QStringLiteral("||||"), QStringLiteral("<<||>>")};
    QStringList ids;
    // One piece of nine bytes serves all the copies, which is why the size column below reads 9 in
    // each closed row.
    const QString pieza = Pieza(*ana, "contenido");
    for (const QString &nombre : nombres) {
        const QString id = Ibk(*ana, nombre);
        ids << id;
        ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/datos/") + nombre, {pieza}).ok);
        // The clock moves between opening and closing, so the moment in the list can be told
        // apart: the first copy opens at 10:00, closes at 11:00 and is listed at 10:00.
        ahora = ahora.addSecs(3600);
        // The last argument runs 1, 2, 0, 1, 2 over the five copies, so the final column cannot
        // pass by showing a constant.
        ASSERT_TRUE(Fbk(*ana, id, QStringLiteral("0"), QString::number(ids.size() % 3)).ok);
    }
    const QString abierta = Ibk(*ana, QStringLiteral("abierta"));

    const Respuesta r
        = ana->Pedir(QStringLiteral("LC"), {{"fecha_desde", "2024-05-10"}, {"fecha_hasta", "2024-05-10"}});
    ASSERT_TRUE(r.ok);
    // The service picks the separator for each answer. Readers must take it from this field, since
    // any fixed one could turn up inside a name.
    const QString frontera = r.Campo("frontera");
    ASSERT_FALSE(frontera.isEmpty());
    for (const QString &nombre : nombres) {
        EXPECT_FALSE(nombre.contains(frontera));
    }
    const QList<QStringList> filas = FilasLc(*ana, QStringLiteral("2024-05-10"), QStringLiteral("2024-05-10"));
    // The copy left open is listed as well, after the closed ones because it was opened last.
    ASSERT_EQ(filas.size(), nombres.size() + 1);
    for (int i = 0; i < nombres.size(); ++i) {
        SCOPED_TRACE(qPrintable(nombres[i]));
        EXPECT_EQ(filas[i][0], nombres[i]);
        EXPECT_EQ(filas[i][1], QStringLiteral("2024-05-10 %1:00:00").arg(10 + i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(filas[i][2], "1");
        EXPECT_EQ(filas[i][3], "9");
        EXPECT_EQ(filas[i][4], ids[i]);
        // This column gets its value at closing; on the open copy below it is still 0.
        EXPECT_NE(filas[i][5], "0");
        EXPECT_EQ(filas[i][6], QString::number((i + 1) % 3));
    }
    EXPECT_EQ(filas.last()[0], "abierta");
    EXPECT_EQ(filas.last()[4], abierta);
    EXPECT_EQ(filas.last()[5], "0");
    EXPECT_EQ(filas.last()[6], "2");
    // The day filter counts whole days, both ends included.
    EXPECT_TRUE(FilasLc(*ana, QStringLiteral("2024-05-11"), QStringLiteral("2024-05-31")).isEmpty());
    EXPECT_TRUE(FilasLc(*beto).isEmpty());
}

// Without a clock of its own the service still writes its moments in the
// local time of the machine it runs on, far from UTC here.
TEST_F(ServicioPrueba, WithoutASetClockMomentsAreWrittenInLocalTime)
{
    // A null result means the variable was not set, which differs from set but empty. The end of
    // the test needs that difference to put the environment back as it was.
    const QByteArray zona = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14
    ::tzset();
    // An empty function takes the fixture's fixed clock away. The zone is set before this, so both
    // the service and the two readings below use it; a moment written in UTC would be 14 hours
    // off.
    servicio->PonerReloj({});
    const QDateTime antes = QDateTime::currentDateTime();
    const Respuesta r = ana->Pedir(QStringLiteral("IBK"), {{"nombre_catalogo", "Local"}});
    const QDateTime despues = QDateTime::currentDateTime();
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    const QDateTime fecha
        = QDateTime::fromString(r.Campo(QStringLiteral("fecha")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(fecha.isValid()) << qPrintable(r.Campo(QStringLiteral("fecha")));
    // The text has whole seconds only, so it can lie just before the first reading: 10:00:00
    // written at 10:00:00.900. That is why one second is allowed on that side and none on the
    // other.
    EXPECT_GE(fecha.secsTo(despues), 0) << qPrintable(r.Campo(QStringLiteral("fecha")));
    EXPECT_LE(fecha.secsTo(antes), 1) << qPrintable(r.Campo(QStringLiteral("fecha")));
    // The zone belongs to the whole process, so tests that run later would otherwise inherit it.
    // The closing tzset makes the C library read the restored value.
    if (zona.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zona);
    ::tzset();
}

TEST_F(ServicioPrueba, CopyContentsLinesAndFields)
{
    // Three different sizes let the sum checked further down show which pieces were counted.
    const QString p1 = Pieza(*ana, QByteArray(300, 'a'));
    const QString p2 = Pieza(*ana, QByteArray(200, 'b'));
    const QString p3 = Pieza(*ana, QByteArray(50, 'c'));
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    // Separator look-alikes, a TAB, characters outside ASCII and a bracketed prefix are all plain
    // path text to the service.
    const QStringList rutas {QStringLiteral("/srv/datos/informe <|x|>.txt"),
        QStringLiteral("/srv/datos/tab\tcon ñ €.ods"), QStringLiteral("[:.ACCESS.:]/srv/app/base.mdb"),
        QStringLiteral("/srv/datos/|>|>|>")};
    const Respuesta completa = SarCompleta(*ana, id1, rutas[0], {p1, p2}, QStringLiteral("5000"));
    ASSERT_TRUE(completa.ok) << qPrintable(completa.errdesc);
    // Versions are numbered for each path within the catalogue, from 1; the difference recorded
    // the next day for the same path gets 2.
    EXPECT_EQ(completa.Campo("numero"), "1");
    for (int i = 1; i < rutas.size(); ++i) {
        ASSERT_TRUE(SarCompleta(*ana, id1, rutas[i], {p3}).ok);
    }
    ASSERT_TRUE(Fbk(*ana, id1).ok);

    // A day later, so the moment listed for the difference can be told from that of the full
    // version.
    ahora = ahora.addDays(1);
    const QString id2 = Ibk(*ana, QStringLiteral("Datos"));
    const Respuesta dif = SarDiferencial(*ana, id2, rutas[0], completa.Campo("id_version"), {p3});
    ASSERT_TRUE(dif.ok) << qPrintable(dif.errdesc);
    EXPECT_EQ(dif.Campo("numero"), "2");
    ASSERT_TRUE(Fbk(*ana, id2).ok);

    QString frontera;
    // The separator comes back with the lines and may differ between answers, so it is fetched
    // again with the second listing below.
    const QStringList lineas1 = LineasOcb(*ana, id1, &frontera);
    ASSERT_EQ(lineas1.size(), rutas.size());
    QStringList vistas;
    for (const QString &linea : lineas1) {
        EXPECT_FALSE(linea.isEmpty());
        const QStringList campos = linea.split(frontera);
        ASSERT_EQ(campos.size(), 12) << qPrintable(linea);
        vistas << campos[0];
    }
    // The files were recorded in another order than the listing's, which sorts by path whatever
    // the order of arrival.
    QStringList esperadas = rutas;
    esperadas.sort();
    EXPECT_EQ(vistas, esperadas);

    const QStringList lineas2 = LineasOcb(*ana, id2, &frontera);
    ASSERT_EQ(lineas2.size(), 1);
    const QStringList c = lineas2.first().split(frontera);
    // Each line has twelve fields in a fixed order. The size in field 3 is what a restore has to
    // fetch: 50 bytes of the difference plus 300 and 200 of the full version.
    ASSERT_EQ(c.size(), 12);
    EXPECT_EQ(c[0], rutas[0]);
    EXPECT_EQ(c[1], "Diferencial");
    EXPECT_EQ(c[2], dif.Campo("id_version"));
    EXPECT_EQ(c[3], "550"); // the difference and the full version it needs
    EXPECT_EQ(c[4], "2");
    EXPECT_EQ(c[5], "def456");
    EXPECT_EQ(c[6], "2024-05-11 10:00:00");
    EXPECT_EQ(c[7], "2024-05-02 08:30:00");
    EXPECT_EQ(c[8], "2024-05-02 08:30:00");
    EXPECT_EQ(c[9], "0");
    EXPECT_EQ(c[10], "AES256");
    EXPECT_EQ(c[11], "120");

    // An unknown copy is refused with 40 and not answered with an empty list, which would look
    // like a copy of no files.
    EXPECT_EQ(ana->Pedir(QStringLiteral("OCB"), {{"id_backup", "999"}}).errnum, 40);
}

TEST_F(ServicioPrueba, CopyContentsComeInPagesInThePathOrderOfTheWholeListing)
{
    // All the files share one piece, because only their paths matter for paging.
    const QString pieza = Pieza(*ana, QByteArray(100, 'a'));
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    // UTF-8 order, which the pages follow, puts U+1F600 after U+FFFD (in
    // UTF-16 it comes before); a TAB is a character of a path.
    const QStringList rutas {QStringLiteral("/srv/a"), QStringLiteral("/srv/a\tb"), QStringLiteral("/srv/z/1"),
        QStringLiteral("/srv/z/2"), QStringLiteral("/srv/ñ"), QStringLiteral("/srv/\uFFFD"),
        QStringLiteral("/srv/\U0001F600")};
    for (const QString &ruta : rutas)
        ASSERT_TRUE(SarCompleta(*ana, id, ruta, {pieza}).ok) << qPrintable(ruta);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    // Closed without any file, to show that an empty copy answers an empty page rather than an
    // error.
    const QString vacia = Ibk(*ana, QStringLiteral("Vacia"));
    ASSERT_TRUE(Fbk(*ana, vacia).ok);

    // The whole listing is the reference for every page size. Its separator is kept because the
    // pages may each use another one.
    QString fronteraEntera;
    const QStringList entera = LineasOcb(*ana, id, &fronteraEntera);
    ASSERT_EQ(entera.size(), rutas.size());
    QStringList orden;
    for (const QString &linea : entera)
        orden << linea.split(fronteraEntera).first();
    // The paths were written down in the expected order, so this also settles the order that the
    // pages must follow.
    EXPECT_EQ(orden, rutas);

    // Page sizes below, at and past the listing's length.
    for (const int limite : {1, 3, 6, 7, 8}) {
        QStringList leidas;
        QString desde;
        int paginas = 0;
        for (;;) {
            Lista parametros {{"id_backup", id}, {"limite", QString::number(limite)}};
            // The first page is asked for without a start. Each later one gives the last path
            // read, which is itself left out of the answer, so no line comes twice.
            if (!desde.isEmpty())
                parametros.append({"desde", desde});
            const Respuesta r = ana->Pedir(QStringLiteral("OCB"), parametros);
            ASSERT_TRUE(r.ok) << limite << ": " << qPrintable(r.errdesc);
            // Guards against a start that never advances: seven paths need at most seven pages, so
            // an eighth is still tolerated and a ninth ends the test instead of looping for ever.
            ASSERT_LE(++paginas, rutas.size() + 1);
            const QString texto = r.Campo(QStringLiteral("catalogo"));
            // Splitting an empty text would give one empty line, so a page without lines needs its
            // own case.
            const QStringList lineas = texto.isEmpty() ? QStringList() : texto.split(QStringLiteral("\r\n"));
            EXPECT_LE(lineas.size(), limite);
            for (const QString &linea : lineas) {
                const QStringList campos = linea.split(r.Campo(QStringLiteral("frontera")));
                ASSERT_EQ(campos.size(), 12) << qPrintable(linea);
                // Joined again with the separator of the whole listing, so that lines from answers
                // with different separators can be compared as text.
                leidas << campos.join(fronteraEntera);
            }
            if (r.Campo(QStringLiteral("mas")) != QLatin1String("1")) {
                EXPECT_EQ(r.Campo(QStringLiteral("mas")), "0");
                break;
            }
            // A short page with more to come would break the count of pages checked below.
            ASSERT_EQ(lineas.size(), limite) << "a page with more after it is full";
            desde = lineas.last().split(r.Campo(QStringLiteral("frontera"))).first();
        }
        EXPECT_EQ(leidas, entera) << "pages of " << limite;
        // Seven divided by the page size, rounded up: 7, 3, 2, 1 and 1 pages. With size 7 the only
        // page must already say that nothing follows, without an empty page after it.
        EXPECT_EQ(paginas, (rutas.size() + limite - 1) / limite) << "pages of " << limite;
    }

    struct Caso
    {
        const char *nombre;
        QString idBackup;
        Lista extra;
        int errnum;
        QStringList rutas; // the page, when answered
        // Not compared for refused requests, since the loop moves on after checking the error.
        const char *mas;
    } casos[] = {
        {"a copy of no files", vacia, {{"limite", "5"}}, 0, {}, "0"},
        {"after the last path", id, {{"limite", "5"}, {"desde", rutas.last()}}, 0, {}, "0"},
        {"after a path the copy does not hold", id, {{"limite", "2"}, {"desde", "/srv/b"}}, 0, {rutas[2], rutas[3]},
            "1"},
        {"no lines", id, {{"limite", "0"}}, 30, {}, ""},
        {"a negative count", id, {{"limite", "-1"}}, 30, {}, ""},
        {"a count that is no number", id, {{"limite", "3 OR 1=1"}}, 30, {}, ""},
        {"over the largest page", id, {{"limite", "10001"}}, 30, {}, ""},
        {"a start that is no path", id, {{"limite", "3"}, {"desde", "/srv/a\nb"}}, 30, {}, ""},
        {"another account's copy", Ibk(*beto, QStringLiteral("Datos")), {{"limite", "3"}}, 40, {}, ""},
    };
    // The start need not be a path of the copy: /srv/b falls between /srv/a with its TAB and
    // /srv/z/1, so two lines from there are the third and fourth paths, with three more to come. A
    // page holds at most 10000 lines.
    for (const Caso &c : casos) {
        const Respuesta r = ana->Pedir(QStringLiteral("OCB"), Lista {{"id_backup", c.idBackup}} + c.extra);
        EXPECT_EQ(r.errnum, c.errnum) << c.nombre << ": " << qPrintable(r.errdesc);
        if (c.errnum != 0) {
            // The user may see this text, so a bad value has to be caught by the service's own
            // checks and not surface as a database message.
            EXPECT_FALSE(r.errdesc.contains(QStringLiteral("SQL"), Qt::CaseInsensitive)) << c.nombre;
            continue;
        }
        QStringList vistas;
        const QString texto = r.Campo(QStringLiteral("catalogo"));
        for (const QString &linea : texto.isEmpty() ? QStringList() : texto.split(QStringLiteral("\r\n")))
            vistas << linea.split(r.Campo(QStringLiteral("frontera"))).first();
        EXPECT_EQ(vistas, c.rutas) << c.nombre;
        EXPECT_EQ(r.Campo(QStringLiteral("mas")), c.mas) << c.nombre;
    }
}

// Malformed values answer 30 and copies that are not the account's answer 40. A foreign copy and
// one that does not exist get the same number, so the answer does not tell which it was.
TEST_F(ServicioPrueba, ForeignOrMalformedParametersAreRefusedPlainly)
{
    const QString pieza = Pieza(*ana, QByteArray(100, 'a'));
    const QString propia = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, propia, QStringLiteral("/srv/a.txt"), {pieza}).ok);
    // Same catalogue name and same path as the other account's copy, so nothing but the owner can
    // tell the two apart.
    const QString ajena = Ibk(*beto, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*beto, ajena, QStringLiteral("/srv/a.txt"), {Pieza(*beto, QByteArray(100, 'b'))}).ok);
    ASSERT_TRUE(Fbk(*beto, ajena).ok);
    // Parameters shared by the LVC rows; each row appends the one value that is wrong.
    const Lista lvc {{"nombre_catalogo", "Datos"}, {"formato", "lineas"}};
    struct Caso
    {
        const char *nombre;
        QString comando;
        Lista parametros;
        int errnum;
    } casos[] = {
        {"copy of another account", "LVC", lvc + Lista {{"ausentes_de", ajena}}, 40},
        {"copy that does not exist", "LVC", lvc + Lista {{"ausentes_de", "999999"}}, 40},
        {"paths not JSON", "LVC", lvc + Lista {{"rutas", "/srv/a.txt"}}, 30},
        {"paths not a list", "LVC", lvc + Lista {{"rutas", "{\"a\":1}"}}, 30},
        {"paths not texts", "LVC", lvc + Lista {{"rutas", "[1,2]"}}, 30},
        {"empty piece line", "SAR",
            {{"id_backup", propia}, {"ruta", "/srv/b.txt"}, {"tipo_copia", "Completa"}, {"id_clave", "k1"},
                {"algoritmo", "AES256"}, {"piezas", pieza + "\n\n" + pieza}, {"tamano_real", "100"},
                {"fh_modificado", "2024-05-01 08:30:00"}},
            30},
    };
    // In the SAR row both pieces are valid and stored. Only the empty line between them is wrong,
    // and it must be refused rather than skipped, because the list of pieces describes the
    // content.
    for (const Caso &c : casos) {
        const Respuesta r = ana->Pedir(c.comando, c.parametros);
        EXPECT_EQ(r.errnum, c.errnum) << c.nombre << ": " << qPrintable(r.errdesc);
        EXPECT_FALSE(r.errdesc.contains(QStringLiteral("SQL"), Qt::CaseInsensitive)) << c.nombre;
    }
    // The account's own copy still filters.
    const Respuesta r = ana->Pedir(QStringLiteral("LVC"), lvc + Lista {{"ausentes_de", propia}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // The catalogue's one path is already in that copy, so no line remains. The copy is still
    // open, which shows that the filter does not wait for it to be closed.
    EXPECT_TRUE(r.Campo("lineas").isEmpty());
}

// --- the engine's requests -------------------------------------------------------

// An opened copy says whether its catalogue holds any version, of this
// account: the engine compares nothing for a catalogue that holds none.
TEST_F(ServicioPrueba, AnOpenedCopySaysWhetherItsCatalogueHoldsVersions)
{
    // Every call opens another copy and leaves it open. Those copies record no file, so they do
    // not change the later answers. EXPECT is used because ASSERT cannot return from a function
    // that has a value.
    const auto previas = [](ClienteServicio &c, const char *catalogo) {
        const Respuesta r = c.Pedir(QStringLiteral("IBK"), {{"nombre_catalogo", catalogo}});
        EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
        return r.Campo(QStringLiteral("versiones_previas"));
    };
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    EXPECT_EQ(previas(*ana, "Datos"), "0") << "an open copy with no file recorded yet";
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/a"), {Pieza(*ana, "a")}).ok);
    EXPECT_EQ(previas(*ana, "Datos"), "1") << "a file recorded, its copy still open";
    ASSERT_TRUE(Fbk(*ana, id).ok);
    EXPECT_EQ(previas(*ana, "Datos"), "1");
    EXPECT_EQ(previas(*ana, "Otro"), "0");
    EXPECT_EQ(previas(*beto, "Datos"), "0") << "another account's catalogue of the same name";
    // Deleting the only path takes its last version, so the answer goes back to 0 although copies
    // of the catalogue still exist.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/a"}}).ok);
    EXPECT_EQ(previas(*ana, "Datos"), "0") << "every version deleted";
}

TEST_F(ServicioPrueba, BackupAndRestoreRequestsRoundTrip)
{
    // The sizes add up to 5106 bytes, which the quota must show after the first copy is closed.
    const QByteArray d1(4096, '1'), d2(1000, '2'), d3(10, '3');
    const QString p1 = Pieza(*ana, d1), p2 = Pieza(*ana, d2), p3 = Pieza(*ana, d3);

    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    // The real size of 9000 differs from the 5096 bytes stored in pieces, so the quota check below
    // shows which of the two is counted.
    const Respuesta f = SarCompleta(*ana, id1, QStringLiteral("/srv/a.txt"), {p1, p2}, QStringLiteral("9000"));
    ASSERT_TRUE(f.ok) << qPrintable(f.errdesc);
    // A batch of files in one request.
    const QJsonArray lote {
        QJsonObject {{"ruta", "/srv/b.txt"}, {"tipo_copia", "Completa"}, {"id_clave", "k1"}, {"algoritmo", "AES128"},
            {"piezas", p3}, {"tamano_real", "10"}, {"fh_modificado", "2024-05-01 00:00:00"}},
        QJsonObject {{"ruta", "/srv/vacío"}, {"tipo_copia", "Completa"}, {"id_clave", "k1"}, {"algoritmo", "AES128"},
            {"piezas", ""}, {"tamano_real", "0"}, {"fh_modificado", "2024-05-01 00:00:00"}},
    };
    Respuesta r = ana->Pedir(
        QStringLiteral("SAR"), {{"id_backup", id1}, {"archivos", QString::fromUtf8(QJsonDocument(lote).toJson())}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // Ids and numbers come back one per line, in the order of the batch. The empty file counts as
    // a version too, with no piece and a size of 0.
    EXPECT_EQ(r.Campo("versiones").split(QLatin1Char('\n')).size(), 2);
    EXPECT_EQ(r.Campo("numeros"), "1\n1");

    // Refusals that leave the copy as it was.
    struct Caso
    {
        const char *nombre;
        Lista parametros;
        int errnum;
    };
    // A request with id_version and no content fields reuses a stored version. A difference needs
    // a base that exists and belongs to the same path, since applying it to another file's content
    // would restore garbage.
    const Caso malos[] = {
        {"pieza ajena",
            {{"id_backup", id1}, {"ruta", "/srv/c"}, {"tipo_copia", "Completa"}, {"id_clave", "k"}, {"algoritmo", "A"},
                {"piezas", QString(64, QLatin1Char('f'))}, {"tamano_real", "1"},
                {"fh_modificado", "2024-05-01 00:00:00"}},
            40},
        {"ruta repetida", {{"id_backup", id1}, {"ruta", "/srv/a.txt"}, {"id_version", f.Campo("id_version")}}, 60},
        {"ruta con salto", {{"id_backup", id1}, {"ruta", "/srv/x\ny"}, {"id_version", f.Campo("id_version")}}, 30},
        {"tipo desconocido", {{"id_backup", id1}, {"ruta", "/srv/c"}, {"tipo_copia", "Parcial"}}, 30},
        {"base inexistente",
            {{"id_backup", id1}, {"ruta", "/srv/c"}, {"tipo_copia", "Diferencial"}, {"version_base", "777"},
                {"id_clave", "k"}, {"algoritmo", "A"}, {"piezas", p3}, {"tamano_real", "1"},
                {"fh_modificado", "2024-05-01 00:00:00"}},
            40},
        {"base de otro archivo",
            {{"id_backup", id1}, {"ruta", "/srv/c"}, {"tipo_copia", "Diferencial"},
                {"version_base", f.Campo("id_version")}, {"id_clave", "k"}, {"algoritmo", "A"}, {"piezas", p3},
                {"tamano_real", "1"}, {"fh_modificado", "2024-05-01 00:00:00"}},
            40},
        {"fecha mala",
            {{"id_backup", id1}, {"ruta", "/srv/c"}, {"tipo_copia", "Completa"}, {"id_clave", "k"}, {"algoritmo", "A"},
                {"piezas", p3}, {"tamano_real", "1"}, {"fh_modificado", "ayer"}},
            30},
        {"copia ajena", {{"id_backup", "424242"}, {"ruta", "/srv/c"}, {"id_version", f.Campo("id_version")}}, 40},
        {"lote con un archivo malo",
            {{"id_backup", id1},
                {"archivos",
                    QStringLiteral(R"([{"ruta":"/srv/d","tipo_copia":"Completa","id_clave":"k","algoritmo":"A",)"
                                   R"("piezas":"%1","tamano_real":"1","fh_modificado":"2024-05-01 00:00:00"},)"
                                   R"({"ruta":5}])")
                        .arg(p3)}},
            30},
        {"lote que no es JSON", {{"id_backup", id1}, {"archivos", "[{"}}, 30},
        // The list is read before the copy is looked up, but the copy's
        // refusal still comes first.
        {"lote malo en copia ajena", {{"id_backup", "424242"}, {"archivos", "[{"}}, 40},
    };
    // The order of the refusals matters as well: the bad batch for an unknown copy answers 40,
    // while the same bad text for the open copy answers 30.
    for (const Caso &c : malos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ana->Pedir(QStringLiteral("SAR"), c.parametros).errnum, c.errnum);
    }
    r = Fbk(*ana, id1);
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // a.txt, b.txt and the empty file. The valid first entry of the refused batch, /srv/d, is not
    // among them, so a batch is recorded whole or not at all.
    EXPECT_EQ(LineasOcb(*ana, id1).size(), 3);
    // 4096 + 1000 + 10 bytes: what the pieces take up in storage, not the sizes of the original
    // files.
    EXPECT_EQ(r.Campo("cuota_usada"), QString::number(d1.size() + d2.size() + d3.size()));
    EXPECT_EQ(r.Campo("cuota_total"), QString::number(kCuota));
    // Closing writes a log and returns its id, by which the log can be read afterwards.
    EXPECT_EQ(ana->Pedir(QStringLiteral("CL"), {{"idlog", r.Campo("id_log")}}).Campo("mclog").left(4), "1002");
    // A closed copy is final: it can be neither closed again nor given more files.
    EXPECT_EQ(Fbk(*ana, id1).errnum, 30); // closed already
    EXPECT_EQ(SarCompleta(*ana, id1, QStringLiteral("/srv/tarde"), {p3}).errnum, 30);

    // Second copy: a difference for a.txt, b.txt unchanged.
    ahora = ahora.addDays(1);
    const QString id2 = Ibk(*ana, QStringLiteral("Datos"));
    const QString p4 = Pieza(*ana, "delta");
    // The difference names the full version by its id. That version was recorded in the first
    // copy, so the chain crosses from one copy into another.
    const Respuesta d = SarDiferencial(*ana, id2, QStringLiteral("/srv/a.txt"), f.Campo("id_version"), {p4});
    ASSERT_TRUE(d.ok) << qPrintable(d.errdesc);
    const Respuesta lvc0 = ana->Pedir(QStringLiteral("LVC"), {{"nombre_catalogo", "Datos"}, {"ruta", "/srv/b.txt"}});
    const QJsonArray ultimaB = QJsonDocument::fromJson(lvc0.Campo("versiones").toUtf8()).array();
    // With a path given, LVC answers just the newest version of that file; its id is what the next
    // request records.
    ASSERT_EQ(ultimaB.size(), 1);
    // An unchanged file costs no upload: the second copy points at the version that the first one
    // made.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("SAR"),
                       {{"id_backup", id2}, {"ruta", "/srv/b.txt"},
                           {"id_version", ultimaB[0].toObject().value("id_version").toString()}})
                    .ok);
    ASSERT_TRUE(Fbk(*ana, id2).ok);

    const Respuesta lvc = ana->Pedir(QStringLiteral("LVC"), {{"nombre_catalogo", "Datos"}});
    ASSERT_TRUE(lvc.ok);
    const QJsonArray versiones = QJsonDocument::fromJson(lvc.Campo("versiones").toUtf8()).array();
    // One entry for each path, its newest version, in path order. b.txt and the empty file did not
    // change, so theirs are still those of the first copy.
    ASSERT_EQ(versiones.size(), 3);
    const QJsonObject a = versiones[0].toObject();
    EXPECT_EQ(a.value("ruta").toString(), "/srv/a.txt");
    EXPECT_EQ(a.value("tipo").toString(), "Diferencial");
    EXPECT_EQ(a.value("version_base").toString(), f.Campo("id_version"));
    // id_completa is the full version at the root of the chain and diferenciales tells how many
    // differences lie on top of it. Here the base and the root are the same version.
    EXPECT_EQ(a.value("id_completa").toString(), f.Campo("id_version"));
    EXPECT_EQ(a.value("diferenciales").toString(), "1");
    EXPECT_EQ(a.value("numero").toString(), "2");
    EXPECT_EQ(versiones[1].toObject().value("diferenciales").toString(), "0");

    // What a restore of a.txt from each copy needs.
    r = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id2}, {"ruta", "/srv/a.txt"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // The chain comes in the order it has to be applied, the full version first. The suffix of
    // each field gives its place in it.
    EXPECT_EQ(r.Campo("num_versiones"), "2");
    EXPECT_EQ(r.Campo("tipo_1"), "Completa");
    // One piece per line in the order of the content; joined in any other order they would give a
    // different file.
    EXPECT_EQ(r.Campo("piezas_1"), p1 + "\n" + p2);
    EXPECT_EQ(r.Campo("tipo_2"), "Diferencial");
    EXPECT_EQ(r.Campo("piezas_2"), p4);
    EXPECT_EQ(r.Campo("tamano_real_2"), "120");
    // A version can also be asked for by its id, and the answer then says which path it belongs
    // to. From the first copy, a.txt needs no difference.
    r = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id1}, {"id_version", f.Campo("id_version")}});
    EXPECT_EQ(r.Campo("num_versiones"), "1");
    EXPECT_EQ(r.Campo("ruta"), "/srv/a.txt");
    EXPECT_EQ(r.Campo("fh_creacion_1"), "2024-04-01 07:00:00");
    EXPECT_EQ(ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id1}, {"ruta", "/srv/nada"}}).errnum, 40);

    // Many files at once: per path, in the list's order, what the one-file
    // form answers, or why the copy has nothing for it.
    r = ana->Pedir(QStringLiteral("DAR"),
        {{"id_backup", id2}, {"archivos", QStringLiteral(R"(["/srv/nada","/srv/a.txt","/srv/b.txt"])")}});
    // A path that the copy does not hold is no failure of the request. Its own entry carries the
    // error and the others are answered as usual.
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    const QJsonArray lista = QJsonDocument::fromJson(r.Campo("archivos").toUtf8()).array();
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[0].toObject().value("ruta").toString(), "/srv/nada");
    EXPECT_FALSE(lista[0].toObject().value("error").toString().isEmpty());
    const QJsonArray cadenaA = lista[1].toObject().value("versiones").toArray();
    // The same two versions as in the one-file form, but as a nested list instead of numbered
    // fields.
    ASSERT_EQ(cadenaA.size(), 2);
    EXPECT_EQ(cadenaA[0].toObject().value("tipo").toString(), "Completa");
    EXPECT_EQ(cadenaA[0].toObject().value("piezas").toString(), p1 + "\n" + p2);
    EXPECT_EQ(cadenaA[0].toObject().value("fh_creacion").toString(), "2024-04-01 07:00:00");
    EXPECT_EQ(cadenaA[1].toObject().value("tipo").toString(), "Diferencial");
    EXPECT_EQ(cadenaA[1].toObject().value("piezas").toString(), p4);
    EXPECT_EQ(cadenaA[1].toObject().value("tamano_real").toString(), "120");
    const QJsonArray cadenaB = lista[2].toObject().value("versiones").toArray();
    // b.txt was recorded here by naming an older version, yet its chain is complete by itself.
    ASSERT_EQ(cadenaB.size(), 1);
    EXPECT_EQ(cadenaB[0].toObject().value("piezas").toString(), p3);
    EXPECT_EQ(cadenaB[0].toObject().value("tamano_real").toString(), "10");
    const Caso listasMalas[] = {
        {"lista que no es JSON", {{"id_backup", id2}, {"archivos", "[\"/srv/a.txt\""}}, 30},
        {"lista de números", {{"id_backup", id2}, {"archivos", "[1]"}}, 30},
        {"objeto en vez de lista", {{"id_backup", id2}, {"archivos", "{}"}}, 30},
        // The list is read before the copy is looked up, but the copy's
        // refusal still comes first.
        {"lista mala de una copia ajena", {{"id_backup", "424242"}, {"archivos", "[1]"}}, 40},
    };
    // A text that cannot be read as a list of paths fails the whole request, unlike a path that is
    // merely not found.
    for (const Caso &c : listasMalas) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ana->Pedir(QStringLiteral("DAR"), c.parametros).errnum, c.errnum);
    }
    // The bytes of a piece are fetched by its id, apart from the restore answer, and must equal
    // what was uploaded.
    const Servicio::Resultado pieza = servicio->ObtenerPieza(ana->Sesion(), p1);
    EXPECT_EQ(pieza.estado, 200);
    EXPECT_EQ(pieza.cuerpo, d1);
}

TEST_F(ServicioPrueba, ARestoreListAnswersEveryPathAsItWasAskedWhateverItHolds)
{
    const QString pieza = Pieza(*ana, "contenido");
    // Each name needs care when written as JSON: quotes, a backslash, a TAB, control characters
    // and one beyond 16 bits. The last would close its string and start an entry of its own if it
    // were pasted in unescaped.
    const QString nombres[] = {QStringLiteral("/d/comillas \"dobles\""), QStringLiteral("/d/barra \\ inversa"),
        QStringLiteral("/d/tab\tulador"), QStringLiteral("/d/control \x01\x1f\x7f"), QStringLiteral("/d/eñe y 😀"),
        QStringLiteral("/d/\"},{\"ruta\":\"/otra\"}")};
    QJsonArray lote;
    for (const QString &nombre : nombres)
        lote.append(
            QJsonObject {{"ruta", nombre}, {"tipo_copia", "Completa"}, {"id_clave", "k1"}, {"algoritmo", "AES256"},
                {"piezas", pieza}, {"tamano_real", "9"}, {"fh_modificado", "2024-05-01 00:00:00"}});
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(ana->Pedir(QStringLiteral("SAR"),
                       {{"id_backup", id}, {"archivos", QString::fromUtf8(QJsonDocument(lote).toJson())}})
                    .ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);

    // Every name, one of them twice, and one the copy does not hold.
    QJsonArray pedidas;
    for (const QString &nombre : nombres)
        pedidas.append(nombre);
    // A restore list may repeat a path; each time it is asked for gets its own entry.
    pedidas.append(nombres[0]);
    pedidas.append(QStringLiteral("/d/no está"));
    const Respuesta r = ana->Pedir(
        QStringLiteral("DAR"), {{"id_backup", id}, {"archivos", QString::fromUtf8(QJsonDocument(pedidas).toJson())}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // Kept because text that cannot be parsed would give an empty array, and the reason would be
    // lost in a mere difference of sizes.
    QJsonParseError error {};
    const QJsonArray respuesta = QJsonDocument::fromJson(r.Campo("archivos").toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString());
    // Six names, the repeated one and the absent one make eight entries. Answers are matched to
    // requests by position, so none may be merged or left out.
    ASSERT_EQ(respuesta.size(), pedidas.size());
    for (qsizetype i = 0; i < respuesta.size(); ++i) {
        const QJsonObject o = respuesta[i].toObject();
        SCOPED_TRACE(pedidas[i].toString().toStdString());
        EXPECT_EQ(o.value("ruta").toString(), pedidas[i].toString());
        const QJsonArray versiones = o.value("versiones").toArray();
        // The absent path was asked for last, so the last entry alone carries an error and no
        // versions.
        if (i + 1 == respuesta.size()) {
            EXPECT_TRUE(versiones.isEmpty());
            EXPECT_FALSE(o.value("error").toString().isEmpty());
            continue;
        }
        ASSERT_EQ(versiones.size(), 1);
        EXPECT_EQ(versiones[0].toObject().value("piezas").toString(), pieza);
        EXPECT_EQ(versiones[0].toObject().value("tamano_real").toString(), "9");
    }
}

// Unchanged files in bulk: a candidate is recorded naming the newest version
// of its path only when size, moment, change moment and inode, and key are
// all the same texts (a hexadecimal key and a huella of two numbers, kept in
// other forms, included); every other one comes back for the engine to copy,
// in the order it was asked.
TEST_F(ServicioPrueba, UnchangedCandidatesNameTheNewestVersionOfTheirPath)
{
    const QString pieza = Pieza(*ana, "datos");
    // Only the fields that decide whether a file is unchanged can vary; the rest, piece included,
    // is the same for every version.
    auto version = [&](const char *ruta, const char *tamano, const char *instante, const char *huella,
                       const char *clave = "k1") {
        return QJsonObject {{"ruta", ruta}, {"tipo_copia", "Completa"}, {"id_clave", clave}, {"algoritmo", "AES256"},
            {"piezas", pieza}, {"tamano_real", tamano}, {"fh_modificado", "2024-05-01 00:00:00"},
            {"instante_modificado", instante}, {"huella", huella}};
    };
    // Records a batch in a copy of its own and closes it, so that a later call creates newer
    // versions of the same paths.
    auto guardar = [&](const QJsonArray &lote) {
        const QString id = Ibk(*ana, QStringLiteral("Datos"));
        const Respuesta r = ana->Pedir(
            QStringLiteral("SAR"), {{"id_backup", id}, {"archivos", QString::fromUtf8(QJsonDocument(lote).toJson())}});
        EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
        EXPECT_TRUE(Fbk(*ana, id).ok);
        return r.Campo("versiones").split(QLatin1Char('\n'));
    };
    // One stored file for each way in which a candidate can match or differ. Two of them keep 05:7
    // with its leading zero, and two have a hexadecimal key in small letters.
    guardar({version("/srv/igual", "10", "1000", "5:7"), version("/srv/huella", "20", "2000", "6:8"),
        version("/srv/clave", "30", "3000", "9:9"), version("/srv/nueva", "40", "4000", "1:1"),
        version("/srv/tab\tb", "50", "-5000", "-3:4"), version("/srv/hex", "60", "6000", "5:7", "ab12"),
        version("/srv/hexmayus", "60", "6000", "5:7", "ab12"), version("/srv/cero", "70", "7000", "05:7"),
        version("/srv/cerodistinta", "70", "7000", "05:7")});
    // A newer version of one file: only the newest one counts.
    guardar({version("/srv/nueva", "41", "4100", "1:1")});

    ahora = ahora.addDays(1);
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    // The fields are size, moment, huella, key and path. The path comes last and takes the rest of
    // the line, so /srv/tab with a TAB inside stays whole after four splits.
    const QStringList lineas {
        "10\t1000\t5:7\tk1\t/srv/igual",
        "20\t2000\t6:9\tk1\t/srv/huella",
        "30\t3000\t9:9\tk2\t/srv/clave",
        "40\t4000\t1:1\tk1\t/srv/nueva",
        "10\t1001\t5:7\tk1\t/srv/nunca",
        "50\t-5000\t-3:4\tk1\t/srv/tab\tb",
        "60\t6000\t5:7\tab12\t/srv/hex",
        "60\t6000\t5:7\tAB12\t/srv/hexmayus",
        "70\t7000\t05:7\tk1\t/srv/cero",
        "70\t7000\t5:7\tk1\t/srv/cerodistinta",
    };
    Respuesta r = ana->Pedir(
        QStringLiteral("SAR"), {{"id_backup", id}, {"candidatos", lineas.join(QLatin1Char('\n'))}, {"huellas", "1"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // Recorded: igual, the path with a TAB, hex and cero. AB12 against ab12 and 5:7 against 05:7
    // mean the same values but are different texts, so those files are copied again.
    EXPECT_EQ(r.Campo("registrados"), "4");
    // /srv/nueva is here because its line matches the older version, 40 and 4000, while the newest
    // has 41 and 4100.
    EXPECT_EQ(
        r.Campo("pendientes"), "/srv/huella\n/srv/clave\n/srv/nueva\n/srv/nunca\n/srv/hexmayus\n/srv/cerodistinta");
    // Asked again, the recorded ones are not recorded twice.
    r = ana->Pedir(QStringLiteral("SAR"), {{"id_backup", id}, {"candidatos", lineas[0]}, {"huellas", "1"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("registrados"), "0");
    // A path already in the copy comes back as pending, not as an error like a repeated path sent
    // with id_version.
    EXPECT_EQ(r.Campo("pendientes"), "/srv/igual");
    // Without huellas the lines have no such field and it is not compared.
    r = ana->Pedir(QStringLiteral("SAR"),
        {{"id_backup", id}, {"candidatos", "20\t2000\tk1\t/srv/huella\n41\t4100\tk1\t/srv/nueva"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // The stored huella of /srv/huella is 6:8, which is not looked at here, and the second line
    // now gives the newest size and moment of /srv/nueva.
    EXPECT_EQ(r.Campo("registrados"), "2");
    EXPECT_EQ(r.Campo("pendientes"), "");
    ASSERT_TRUE(Fbk(*ana, id).ok);
    // Four from the first request and two from the last.
    EXPECT_EQ(LineasOcb(*ana, id).size(), 6);

    // Malformed lists are refused whole, nothing recorded.
    const QString otra = Ibk(*ana, QStringLiteral("Datos"));
    struct CasoCopia
    {
        const char *nombre;
        const char *lineas;
        int errnum;
        QString copia;
    };
    // The last two rows fix the order of the checks. A bad line in an unknown copy answers 40, and
    // a repeated path in a closed copy answers 30 rather than 60, so the state of the copy comes
    // before its contents.
    const CasoCopia malos[] = {
        {"momento no numérico", "10\t10x0\t5:7\tk1\t/srv/igual", 30, otra},
        {"huella sin inodo", "10\t1000\t5:\tk1\t/srv/igual", 30, otra},
        {"huella con letras", "10\t1000\t5:7a\tk1\t/srv/igual", 30, otra},
        {"tamaño negativo", "-10\t1000\t5:7\tk1\t/srv/igual", 30, otra},
        {"faltan campos", "10\t1000\t5:7\t/srv/igual", 30, otra},
        {"ruta repetida", "10\t1000\t5:7\tk1\t/srv/igual\n20\t2000\t6:8\tk1\t/srv/igual", 60, otra},
        // The list is read before the copy is looked up, but the copy's
        // refusal still comes first.
        {"lista mala en copia ajena", "10\t10x0\t5:7\tk1\t/srv/igual", 40, QStringLiteral("424242")},
        {"ruta repetida en copia cerrada", "10\t1000\t5:7\tk1\t/srv/igual\n20\t2000\t6:8\tk1\t/srv/igual", 30, id},
    };
    for (const CasoCopia &c : malos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ana->Pedir(QStringLiteral("SAR"),
                         {{"id_backup", c.copia}, {"candidatos", QString::fromUtf8(c.lineas)}, {"huellas", "1"}})
                      .errnum,
            c.errnum);
    }
    ASSERT_TRUE(Fbk(*ana, otra).ok);
    // The first line of the repeated-path row is valid on its own, so an empty copy shows that a
    // list is not recorded line by line until it fails.
    EXPECT_TRUE(LineasOcb(*ana, otra).isEmpty());
}

// Retention deletes old copies, but a version they recorded must stay while a difference in a kept
// copy builds on it. Here every difference starts from the full version of the first copy.
TEST_F(ServicioPrueba, RetentionKeepsTheFullVersionsKeptDifferencesNeed)
{
    const QByteArray base(2000, 'B'), solo(700, 'S');
    const QString pBase = Pieza(*ana, base), pSolo = Pieza(*ana, solo);
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    const Respuesta completa = SarCompleta(*ana, id1, QStringLiteral("/a"), {pBase});
    ASSERT_TRUE(SarCompleta(*ana, id1, QStringLiteral("/solo-en-la-primera"), {pSolo}).ok);
    // The second value is how many copies of this catalogue to keep, counting the one being
    // closed.
    ASSERT_TRUE(Fbk(*ana, id1, QStringLiteral("2")).ok);

    QStringList copias {id1};
    QStringList deltas;
    for (int i = 0; i < 3; ++i) {
        ahora = ahora.addDays(1);
        const QString id = Ibk(*ana, QStringLiteral("Datos"));
        const QString delta = Pieza(*ana, QByteArray("delta-") + QByteArray::number(i));
        deltas << delta;
        // Each difference builds on the full version and not on the previous difference, so the
        // older ones can go without breaking the newer.
        ASSERT_TRUE(SarDiferencial(*ana, id, QStringLiteral("/a"), completa.Campo("id_version"), {delta}).ok);
        const Respuesta r = Fbk(*ana, id, QStringLiteral("2"));
        ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
        // The first round leaves two copies, within the limit. The second makes three and drops
        // the first copy; the third drops the second one.
        EXPECT_EQ(r.Campo("copias_eliminadas"), i == 0 ? "0" : "1");
        copias << id;
    }
    // Another catalogue's copies are not counted.
    const QString otro = Ibk(*ana, QStringLiteral("Otro"));
    // Keeps one copy, but of its own catalogue; if copies were counted for the whole account,
    // those of Datos would disappear here.
    ASSERT_TRUE(Fbk(*ana, otro, QStringLiteral("1")).ok);

    QStringList quedan;
    for (const QStringList &fila : FilasLc(*ana))
        if (fila[0] == "Datos")
            quedan << fila[4];
    // LC lists the whole account, so the rows were filtered by name. The two newest copies of
    // Datos remain, oldest first.
    EXPECT_EQ(quedan, (QStringList {copias[2], copias[3]}));
    // The newest copy restores: the full version of the first copy stayed.
    const Respuesta r = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", copias[3]}, {"ruta", "/a"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("piezas_1"), pBase);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), pBase).cuerpo, base);
    // What only the deleted copies named is gone, storage included.
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), pSolo).estado, 404);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), deltas[0]).estado, 404);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), deltas[1]).estado, 200);
    // 2000 bytes of the full version and twice the seven bytes of a difference: 2014. The quota
    // goes down along with the storage.
    EXPECT_EQ(ana->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"),
        QString::number(base.size() + 2 * QByteArray("delta-0").size()));
    // The full version and the last two differences are all that is left on disk.
    EXPECT_EQ(ArchivosDePiezas(), 3);
}

// EAR removes a path from every copy of one catalogue. A piece goes only when its last version
// does, so one shared with another file or another catalogue has to stay.
TEST_F(ServicioPrueba, DeletingFilesFromEveryCopyOfACatalogue)
{
    const QString compartida = Pieza(*ana, QByteArray(500, 'C'));
    const QString propia = Pieza(*ana, QByteArray(300, 'P'));
    QStringList ids;
    for (const char *catalogo : {"Datos", "Datos", "Otro"}) {
        // The moments differ so that the three copies have a definite order.
        ahora = ahora.addSecs(60);
        const QString id = Ibk(*ana, QLatin1String(catalogo));
        ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/borrar"), {propia, compartida}).ok);
        ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/queda"), {compartida}).ok);
        ASSERT_TRUE(Fbk(*ana, id).ok);
        ids << id;
    }
    Respuesta r
        = ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/borrar\r\n/x/no-existe\n"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // One version in each of the two Datos copies. The path that no copy holds is ignored, and so
    // is the empty line after the final LF; CR LF and LF both end a path.
    EXPECT_EQ(r.Campo("eliminados"), "2");
    EXPECT_EQ(r.Campo("cuota_usada"), "800"); // "Otro" still names both pieces
    for (int i = 0; i < 2; ++i) {
        const QStringList lineas = LineasOcb(*ana, ids[i]);
        ASSERT_EQ(lineas.size(), 1);
        EXPECT_TRUE(lineas.first().startsWith(QStringLiteral("/x/queda")));
    }
    EXPECT_EQ(LineasOcb(*ana, ids[2]).size(), 2);
    r = ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/x/borrar"}});
    // No version names the 300-byte piece any more. The 500-byte one is still named by /x/queda.
    EXPECT_EQ(r.Campo("cuota_usada"), "500");
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), propia).estado, 404);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), compartida).estado, 200);
    // The shared content takes one file on disk however many versions name it.
    EXPECT_EQ(ArchivosDePiezas(), 1);
    // A name of another account changes nothing here.
    EXPECT_TRUE(beto->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/queda"}}).ok);
    // The other account has no such catalogue, so its request succeeds with nothing to delete.
    EXPECT_EQ(LineasOcb(*ana, ids[0]).size(), 1);
}

// A piece arrives before the version that will name it. A clean-up started in between cannot tell
// it from a leftover by its references alone, so open copies have to protect what came after they
// were opened.
TEST_F(ServicioPrueba, CleanUpSparesPiecesOfACopyBeingMade)
{
    const QString id = Ibk(*ana, QStringLiteral("EnCurso"));
    // The piece must be later than the opening of the copy, because that is what ties it to the
    // copy.
    ahora = ahora.addSecs(5);
    const QString pendiente = Pieza(*ana, "aún sin versión");
    // Another run's deletion cleans up meanwhile.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/nada"}}).ok);
    // Deleting it here would make the SAR below fail, since a version must name stored pieces.
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), pendiente).estado, 200);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/f"), {pendiente}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), pendiente).estado, 200);

    // A piece that no version ever named goes at the first clean-up with no
    // copy open; so does one kept only by a copy abandoned for a day.
    const QString suelta = Pieza(*ana, "suelta");
    Ibk(*ana, QStringLiteral("Abandonada"));
    // Twenty-five hours put the open copy past the day for which it protects pieces. Without such
    // a limit, a run that broke off would keep its leftovers for ever.
    ahora = ahora.addSecs(25 * 3600);
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/nada"}}).ok);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), suelta).estado, 404);
    // Named by a version, this piece stays whatever its age and whichever copies are open.
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), pendiente).estado, 200);
}

// A clean-up can pass over pieces it has already looked at, until a deleted version may have
// released any of them. The three cases here are a new leftover, an old piece released by
// retention and a piece stamped in the past.
TEST_F(ServicioPrueba, ACleanUpLooksAtWhatCameSinceTheLastAndAtEverythingOnceAVersionGoes)
{
    const auto estado = [this](const QString &pieza) { return servicio->ObtenerPieza(ana->Sesion(), pieza).estado; };
    const QString nombrada = Pieza(*ana, "nombrada");
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id1, QStringLiteral("/a"), {nombrada}).ok);
    // The closing cleans up ten seconds after the piece arrived, so the piece lies before the mark
    // that this clean-up leaves.
    ahora = ahora.addSecs(10);
    ASSERT_TRUE(Fbk(*ana, id1).ok);

    // Arrived after the last clean-up: the next one sees it.
    ahora = ahora.addSecs(10);
    const QString suelta = Pieza(*ana, "suelta");
    ahora = ahora.addSecs(10);
    // The copy is opened after the piece arrived and closed at once, so it does not protect the
    // piece from its own clean-up.
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Otro"))).ok);
    EXPECT_EQ(estado(suelta), 404);
    EXPECT_EQ(estado(nombrada), 200);

    // Named until retention took its version: it arrived long before the
    // last clean-up, and still goes.
    ahora = ahora.addSecs(10);
    // A new copy of Datos is opened and closed with one copy to keep. The first copy goes with its
    // version, so the piece has no name left.
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Datos")), QStringLiteral("1")).ok);
    EXPECT_EQ(estado(nombrada), 404);

    // Written while the clock stood before the last clean-up, and cleaned up
    // once it has passed it again.
    const QDateTime marca = ahora;
    // The clock goes back 100 seconds, so the piece is stamped before a clean-up that could not
    // have seen it. Choosing pieces just by a moment later than the last clean-up would miss it
    // for good.
    ahora = marca.addSecs(-100);
    const QString atrasada = Pieza(*ana, "atrasada");
    ahora = marca.addSecs(100);
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Otro"))).ok);
    EXPECT_EQ(estado(atrasada), 404);
}

// The folders of a copy are a list of their own: recorded whole or not at
// all while the copy is open, listed with their exact moments, the account's
// only, and gone with the copy when retention deletes it.
TEST_F(ServicioPrueba, FoldersOfACopyAreRecordedListedAndRetired)
{
    const QString id1 = Ibk(*ana, QStringLiteral("Carpetas"));
    // Each line holds mode, moment and path. The modes are decimal: 493 is octal 0755 and 1528 is
    // octal 02770. One moment is negative and the other has 19 digits, more than a double can hold
    // exactly. The second path has a literal \x09 and ends in a real TAB.
    const QString lineas = QStringLiteral("493\t-1500000001\t/d\n1528\t1700000000123456789\t/d/vacía\\x09\t");
    const Respuesta scb = ana->Pedir(QStringLiteral("SCB"), {{"id_backup", id1}, {"carpetas", lineas}});
    ASSERT_TRUE(scb.ok) << qPrintable(scb.errdesc);
    EXPECT_EQ(scb.Campo("registradas"), "2");

    struct Caso
    {
        const char *nombre;
        QString carpetas;
        int errnum;
    };
    // 8192 is octal 020000, beyond the permission bits, which end at 07777. In the last row /e is
    // new and /d is not, so recording line by line would leave /e behind.
    const Caso casos[] = {
        {"mode past the permission bits", QStringLiteral("8192\t0\t/e"), 30},
        {"moment not a number", QStringLiteral("493\tayer\t/e"), 30},
        {"path missing", QStringLiteral("493\t0"), 30},
        {"empty path", QStringLiteral("493\t0\t"), 30},
        {"path twice in the list", QStringLiteral("493\t0\t/e\n493\t0\t/e"), 60},
        {"path already recorded", QStringLiteral("493\t0\t/e\n493\t0\t/d"), 60},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ana->Pedir(QStringLiteral("SCB"), {{"id_backup", id1}, {"carpetas", c.carpetas}}).errnum, c.errnum);
    }
    // Ids of copies are checked against the account, so knowing another account's id gives neither
    // writing nor reading.
    EXPECT_EQ(beto->Pedir(QStringLiteral("SCB"), {{"id_backup", id1}, {"carpetas", "493\t0\t/x"}}).errnum, 40);
    EXPECT_EQ(beto->Pedir(QStringLiteral("LCB"), {{"id_backup", id1}}).errnum, 40);

    // A refused list recorded nothing of itself.
    const Respuesta lcb = ana->Pedir(QStringLiteral("LCB"), {{"id_backup", id1}});
    ASSERT_TRUE(lcb.ok) << qPrintable(lcb.errdesc);
    // The text comes back exactly as it was sent, in the same order and with no trace of /e.
    EXPECT_EQ(lcb.Campo("carpetas"), lineas);
    ASSERT_TRUE(Fbk(*ana, id1, QStringLiteral("1")).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("SCB"), {{"id_backup", id1}, {"carpetas", "493\t0\t/x"}}).errnum, 30);

    // A copy without folder records lists none; retention takes the records with the copy.
    ahora = ahora.addDays(1);
    const QString id2 = Ibk(*ana, QStringLiteral("Carpetas"));
    // Folders can be listed while the copy is still open; none recorded is an empty text and not
    // an error.
    const Respuesta vacia = ana->Pedir(QStringLiteral("LCB"), {{"id_backup", id2}});
    ASSERT_TRUE(vacia.ok);
    EXPECT_EQ(vacia.Campo("carpetas"), "");
    // One copy to keep, so closing the second deletes the first.
    ASSERT_TRUE(Fbk(*ana, id2, QStringLiteral("1")).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("LCB"), {{"id_backup", id1}}).errnum, 40);
    // The 40 above comes from the missing copy and would hide folder rows left without one. The
    // table is therefore read directly: the second copy recorded none, so it must be empty.
    auto bd = dao::Database::Abrir(carpeta.ruta(QStringLiteral("repo/repositorio.db")), true);
    EXPECT_TRUE(bd->AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM carpetas_copia"))->Fin());
}

// A version's path is kept with a check value: a path changed on disk (a
// flipped bit) is that file's error at restore, never a file restored under
// the other name; a version from before the value restores as it did.
TEST_F(ServicioPrueba, ADamagedStoredPathIsAnErrorAtRestore)
{
    const QString pieza = Pieza(*ana, "contenido");
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    // Three files: one to damage, one left as it is, and one to lose its check value.
    for (const char *ruta : {"/x/uno", "/x/dos", "/x/tres"})
        ASSERT_TRUE(SarCompleta(*ana, id, QString::fromLatin1(ruta), {pieza}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    // "/x/uno" with one bit of its last letter flipped ('o' 0x6F to 'm' 0x6D).
    ReabrirTras({"UPDATE versiones SET ruta = '/x/unm' WHERE ruta = '/x/uno'",
        "UPDATE versiones SET ruta_control = NULL WHERE ruta = '/x/tres'"});
    // The listing shows the stored path as it is, damaged or not. The request below therefore asks
    // for the altered name, the only one under which the row is found.
    const QStringList lineas = LineasOcb(*ana, id);
    ASSERT_TRUE(lineas.join(QLatin1Char('\n')).contains(QStringLiteral("/x/unm")));

    const Respuesta r = ana->Pedir(
        QStringLiteral("DAR"), {{"id_backup", id}, {"archivos", QStringLiteral(R"(["/x/unm","/x/dos","/x/tres"])")}});
    // One damaged file does not spoil the restore of the others; the request succeeds and the
    // error is in that file's entry.
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    const QJsonArray archivos = QJsonDocument::fromJson(r.Campo("archivos").toUtf8()).array();
    ASSERT_EQ(archivos.size(), 3);
    const struct
    {
        const char *ruta;
        bool danada;
    } casos[] = {{"/x/unm", true}, {"/x/dos", false}, {"/x/tres", false}};
    for (qsizetype i = 0; i < archivos.size(); ++i) {
        const QJsonObject a = archivos[i].toObject();
        SCOPED_TRACE(casos[i].ruta);
        EXPECT_EQ(a.value("ruta").toString(), QString::fromLatin1(casos[i].ruta));
        EXPECT_EQ(a.value("error").toString().contains(QStringLiteral("dañada")), casos[i].danada);
        // A damaged entry must carry no versions at all, so that a client which overlooks the
        // error has nothing to restore.
        EXPECT_EQ(a.contains("versiones"), !casos[i].danada);
    }
    // Asked for by itself, the damaged file is the whole request, so here the request fails.
    const Respuesta una = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"ruta", "/x/unm"}});
    EXPECT_FALSE(una.ok);
    EXPECT_TRUE(una.errdesc.contains(QStringLiteral("dañada"))) << qPrintable(una.errdesc);
    // The path with no check value cannot be verified and is restored without complaint.
    EXPECT_TRUE(ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"ruta", "/x/tres"}}).ok);
}

} // namespace

// A version's and a folder's extended attributes are a piece they name: it
// must be stored, DAR and LCB name it back, and the clean-up keeps it as
// long as a version or a copy's folder names it.
TEST_F(ServicioPrueba, ExtendedAttributesAreAPieceTheirRecordsKeep)
{
    const auto estado = [this](const QString &pieza) { return servicio->ObtenerPieza(ana->Sesion(), pieza).estado; };
    const QString datos = Pieza(*ana, "datos");
    // The pieces differ in content so that they have different ids, and each can be followed by
    // itself through the clean-ups.
    const QString deArchivo = Pieza(*ana, "atributos del archivo");
    const QString deCarpeta = Pieza(*ana, "atributos de la carpeta");
    // A well-formed id of content that was never uploaded. It tells the 40 of a missing piece
    // apart from the 30 of a text that is no id.
    const QString ausente = IdPieza("nunca subida");
    const QString id1 = Ibk(*ana, QStringLiteral("Extendidos"));
    const auto sar = [&](const QString &ruta, const QString &extendidos) {
        return ana->Pedir(QStringLiteral("SAR"),
            {{"id_backup", id1}, {"ruta", ruta}, {"tipo_copia", "Completa"}, {"id_clave", "k1"},
                {"algoritmo", "AES256"}, {"piezas", datos}, {"tamano_real", "5"},
                {"fh_modificado", "2024-05-01 08:30:00"}, {"extendidos", extendidos}});
    };
    ASSERT_TRUE(sar(QStringLiteral("/d/a"), deArchivo).ok);
    EXPECT_EQ(sar(QStringLiteral("/d/b"), QStringLiteral("no es una pieza")).errnum, 30);
    EXPECT_EQ(sar(QStringLiteral("/d/c"), ausente).errnum, 40);
    QJsonArray lote;
    // An empty text for extendidos means the file has none and is accepted, not taken for a bad
    // id.
    for (const auto &[ruta, extendidos] : {std::pair {"/d/lote", deArchivo}, std::pair {"/d/sin", QString()}})
        lote.append(QJsonObject {{"ruta", ruta}, {"tipo_copia", "Completa"}, {"id_clave", "k1"},
            {"algoritmo", "AES256"}, {"piezas", datos}, {"tamano_real", "5"}, {"fh_modificado", "2024-05-01 08:30:00"},
            {"extendidos", extendidos}});
    const auto lista = [](const QJsonArray &a) { return QString::fromUtf8(QJsonDocument(a).toJson()); };
    ASSERT_TRUE(ana->Pedir(QStringLiteral("SAR"), {{"id_backup", id1}, {"archivos", lista(lote)}}).ok);
    lote[1]
        = QJsonObject {{"ruta", "/d/falta"}, {"tipo_copia", "Completa"}, {"id_clave", "k1"}, {"algoritmo", "AES256"},
            {"piezas", datos}, {"tamano_real", "5"}, {"fh_modificado", "2024-05-01 08:30:00"}, {"extendidos", ausente}};
    // The first entry is already in the copy and would be refused as repeated, so it is taken out.
    // The one left fails only because its attributes are not stored.
    lote.removeFirst();
    EXPECT_EQ(ana->Pedir(QStringLiteral("SAR"), {{"id_backup", id1}, {"archivos", lista(lote)}}).errnum, 40);

    const QString carpetas = QStringLiteral("493\t0\t/d\n493\t0\t/d/e");
    const struct
    {
        const char *nombre;
        QString extendidos;
        int errnum;
    } casos[] = {
        {"no tab", deCarpeta, 30},
        {"not a piece", QStringLiteral("xyz\t/d"), 30},
        {"a folder not in the list", deCarpeta + QStringLiteral("\t/otra"), 30},
        {"a folder twice", deCarpeta + QStringLiteral("\t/d\n") + deCarpeta + QStringLiteral("\t/d"), 30},
        {"a piece not stored", ausente + QStringLiteral("\t/d"), 40},
    };
    // A line of extendidos is a piece, a TAB and a folder of the same request. The folders
    // themselves are valid each time, so the SCB after the loop also shows that no refused row
    // recorded them: it would be refused as repeated.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ana->Pedir(QStringLiteral("SCB"),
                         {{"id_backup", id1}, {"carpetas", carpetas}, {"extendidos", c.extendidos}})
                      .errnum,
            c.errnum);
    }
    // Just one of the two folders has attributes; a folder without a line simply has none.
    ASSERT_TRUE(
        ana->Pedir(QStringLiteral("SCB"),
               {{"id_backup", id1}, {"carpetas", carpetas}, {"extendidos", deCarpeta + QStringLiteral("\t/d/e")}})
            .ok);
    // The clock passes the arrival of the pieces, so they have to survive by being named and not
    // by being new.
    ahora = ahora.addSecs(10);
    ASSERT_TRUE(Fbk(*ana, id1).ok);

    // A later copy's clean-up keeps both: the records name them.
    ahora = ahora.addSecs(10);
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Otro"))).ok);
    EXPECT_EQ(estado(deArchivo), 200);
    EXPECT_EQ(estado(deCarpeta), 200);
    const Respuesta dar = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id1}, {"ruta", "/d/a"}});
    ASSERT_TRUE(dar.ok) << qPrintable(dar.errdesc);
    // The field takes the number of its version in the chain, as the pieces and sizes do.
    EXPECT_EQ(dar.Campo("extendidos_1"), deArchivo);
    const Respuesta varios
        = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id1}, {"archivos", R"(["/d/lote","/d/sin"])"}});
    ASSERT_TRUE(varios.ok) << qPrintable(varios.errdesc);
    const QJsonArray archivos = QJsonDocument::fromJson(varios.Campo("archivos").toUtf8()).array();
    ASSERT_EQ(archivos.size(), 2);
    EXPECT_EQ(archivos[0]["versiones"][0]["extendidos"].toString(), deArchivo);
    // A file without attributes lacks the field altogether, rather than having it empty.
    EXPECT_FALSE(archivos[1]["versiones"][0].toObject().contains("extendidos"));
    const Respuesta lcb = ana->Pedir(QStringLiteral("LCB"), {{"id_backup", id1}});
    EXPECT_EQ(lcb.Campo("carpetas"), carpetas);
    // Attributes come back in a field of their own, in the form they were sent, and the folder
    // lines keep their three fields.
    EXPECT_EQ(lcb.Campo("extendidos"), deCarpeta + QStringLiteral("\t/d/e"));

    // Retention takes the copy, its versions and folders: the pieces go.
    ahora = ahora.addDays(1);
    // A newer copy of the same catalogue, closed with one to keep, deletes the first. No record
    // names either piece after that, so this same closing removes them from storage.
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Extendidos")), QStringLiteral("1")).ok);
    EXPECT_EQ(estado(deArchivo), 404);
    EXPECT_EQ(estado(deCarpeta), 404);
}
