// Catalogue names, definitions and tasks.
#include "ServicioPrueba.h"

using namespace prueba;
using servicio::Servicio;

namespace {

// --- catalogues ------------------------------------------------------------

TEST_F(ServicioPrueba, CatalogueListIsJoinedByLfWithoutTrailingLf)
{
    // An account with no catalogue still gets ok, with an empty text. A reader must test for that
    // before splitting by LF, or it would see one catalogue with an empty name.
    Respuesta r = ana->Pedir(QStringLiteral("CLC"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Campo("listacats"), "");
    // Saved out of order on purpose: creation order would list beta first, so the expected text
    // below holds only if the service sorts the names.
    for (const char *nombre : {"beta", "Alfa", "gamma en SERVIDOR"}) {
        r = ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", nombre}, {"nuevo", "1"}, {"definicion", "{}"}});
        ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    }
    r = ana->Pedir(QStringLiteral("CLC"));
    EXPECT_EQ(r.Campo("listacats"), "Alfa\nbeta\ngamma en SERVIDOR");
}

TEST_F(ServicioPrueba, CatalogueNamesAreChecked)
{
    // Since the name becomes a file name, the list covers separators of both kinds, the two dot
    // entries, blanks at either end and control characters, besides the empty name.
    const char *malos[] = {"", "a/b", "a\\b", ".", "..", " delante", "detrás ", "con\nsalto", "con\ttab"};
    for (const char *nombre : malos) {
        const Respuesta r
            = ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", nombre}, {"nuevo", "1"}, {"definicion", "{}"}});
        EXPECT_EQ(r.errnum, 30) << nombre;
    }
    // No refused save may have left a catalogue behind.
    EXPECT_EQ(ana->Pedir(QStringLiteral("CLC")).Campo("listacats"), "");
    // One length rule with the workstation: characters, and the bytes of
    // the catalogue's file name "<name>.bqc".
    const struct
    {
        QString nombre;
        bool ok;
    } longitudes[] = {{QString(200, QLatin1Char('x')), true}, {QString(201, QLatin1Char('x')), false},
        {QString(125, QChar(0xF1)), true}, {QString(126, QChar(0xF1)), false}, {QString(200, QChar(0xF1)), false}};
    // U+00F1 takes two bytes in UTF-8, so 125 of them and ".bqc" make 254 bytes and fit in 255,
    // while 126 make 256 and do not. The plain x names meet the character limit first: 200 pass
    // with 204 bytes, 201 fail.
    for (const auto &c : longitudes) {
        SCOPED_TRACE(c.nombre.size());
        const Respuesta r
            = ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", c.nombre}, {"nuevo", "1"}, {"definicion", "{}"}});
        EXPECT_EQ(r.ok, c.ok) << qPrintable(r.errdesc);
        if (!c.ok) {
            EXPECT_EQ(r.errdesc,
                QStringLiteral("El nombre del catálogo es demasiado largo: como mucho 200 caracteres"
                               " y 251 bytes"));
        }
        // A name the service proposes keeps to the rule as well.
        const QString propuesto
            = ana->Pedir(QStringLiteral("CNL"), {{"nombre_catalogo", c.nombre}}).Campo("nombre_catalogo");
        // CNL is asked for refused names too, and for accepted ones that are now in use. A number
        // added to a name of 200 characters must therefore take room from the name, not lengthen
        // it.
        EXPECT_LE(propuesto.size(), 200);
        EXPECT_LE((propuesto + QStringLiteral(".bqc")).toUtf8().size(), 255);
    }
}

TEST_F(ServicioPrueba, CatalogueDefinitionsRoundTripAndDeletion)
{
    // CR LF, characters outside ASCII, a control character and text that looks like a separator
    // must all come back unchanged, because the service treats the definition as opaque text.
    const QString definicion = QStringLiteral("{\"carpetas\":[\"/srv/datos\"]}\r\nñandú € \u0001 <|x|>");
    Respuesta r = ana->Pedir(
        QStringLiteral("GCAT"), {{"nombre_catalogo", "Datos"}, {"nuevo", "1"}, {"definicion", definicion}});
    ASSERT_TRUE(r.ok);
    // With nuevo=1 an existing name is a conflict, 60. The refused "x" must not replace the stored
    // text, which the OCAT that follows checks.
    EXPECT_EQ(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "Datos"}, {"nuevo", "1"}, {"definicion", "x"}}).errnum,
        60);
    r = ana->Pedir(QStringLiteral("OCAT"), {{"nombre_catalogo", "Datos"}});
    EXPECT_EQ(r.Campo("definicion"), definicion);
    ASSERT_TRUE(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "Datos"}, {"nuevo", "0"}, {"definicion", "v2"}}).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("OCAT"), {{"nombre_catalogo", "Datos"}}).Campo("definicion"), "v2");
    // A later save of a catalogue the service does not know yet creates it.
    ASSERT_TRUE(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "Otro"}, {"nuevo", "0"}, {"definicion", "v1"}}).ok);

    // A stored copy of the catalogue survives its deletion.
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(Fbk(*ana, id).ok);
    // Task values are percent-encoded, so 23%3A59 stands for 23:59. A task that names the
    // catalogue does not stop its deletion.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=Datos\nperiodicidad=0\nhora_inicio=23%3A59"}}).ok);
    ASSERT_TRUE(ana->Pedir(QStringLiteral("KC"), {{"nombre_catalogo", "Datos"}}).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("OCAT"), {{"nombre_catalogo", "Datos"}}).errnum, 40);
    EXPECT_EQ(ana->Pedir(QStringLiteral("KC"), {{"nombre_catalogo", "Datos"}}).errnum, 40);
    EXPECT_EQ(ana->Pedir(QStringLiteral("CLC")).Campo("listacats"), "Otro");
    // The closed copy of Datos is the one row: KC removed the definition, not what was backed up
    // under it.
    EXPECT_EQ(FilasLc(*ana).size(), 1);
}

TEST_F(ServicioPrueba, CatalogueNameGrantAvoidsNamesInUse)
{
    struct Caso
    {
        const char *propuesto;
        const char *concedido;
    } casos[] = {
        {"Contabilidad en SRV1", "Contabilidad en SRV1"},
        {"Contabilidad en SRV1", "Contabilidad en SRV1 (2)"},
        {"Contabilidad en SRV1", "Contabilidad en SRV1 (3)"},
        {"Nóminas en //srv/datos", "Nóminas en __srv_datos"},
        {"  Con\tblancos  ", "Con_blancos"},
    };
    // The rows depend on their order, as each granted name is saved before the next request. The
    // same proposal thus gets no suffix, then (2), then (3). Slashes and the inner TAB turn into
    // underscores, and outer blanks are dropped.
    for (const Caso &c : casos) {
        const Respuesta r = ana->Pedir(QStringLiteral("CNL"), {{"nombre_catalogo", c.propuesto}});
        ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
        const QString concedido = r.Campo("nombre_catalogo");
        EXPECT_EQ(concedido, QString::fromUtf8(c.concedido));
        // The grant reserves nothing: the first save creates the catalogue.
        ASSERT_TRUE(
            ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", concedido}, {"nuevo", "1"}, {"definicion", "{}"}})
                .ok);
    }
    // Nothing is left of this name once its blanks are trimmed, so there is nothing to grant.
    EXPECT_EQ(ana->Pedir(QStringLiteral("CNL"), {{"nombre_catalogo", "   "}}).errnum, 30);
    // Another account's names are no obstacle.
    EXPECT_EQ(
        beto->Pedir(QStringLiteral("CNL"), {{"nombre_catalogo", "Contabilidad en SRV1"}}).Campo("nombre_catalogo"),
        "Contabilidad en SRV1");
}

TEST_F(ServicioPrueba, TasksNeedTheirCatalogueName)
{
    ASSERT_TRUE(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "Mis datos"}, {"nuevo", "1"}, {"definicion", "{}"}})
            .ok);
    ASSERT_TRUE(
        beto->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "Ajeno"}, {"nuevo", "1"}, {"definicion", "{}"}}).ok);
    // Another account's catalogue is no catalogue of this one.
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=Ajeno\nactiva=1"}}).errnum, 40);
    // The name is matched after decoding %20, and lines may end in CR LF. Saving a task again for
    // the same catalogue is accepted.
    EXPECT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=Mis%20datos\r\nactiva=1"}}).ok);
    EXPECT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=Mis%20datos\r\nactiva=0"}}).ok);
    EXPECT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"catalogo", "Mis datos"}}).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT"), {{"tarea", "activa=1"}}).errnum, 30);
    // Decoded, this is ../../x, which breaks the name rule. The answer is therefore 30 and not the
    // 40 of an unknown catalogue.
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=..%2F..%2Fx"}}).errnum, 30);
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT")).errnum, 30);
}

} // namespace
