// Log-on and sessions, the account tool, malformed requests, the account's
// data and the repository itself.
#include "ServicioPrueba.h"

#include "dao/Database.h"
#include "server/LimiteIntentos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace prueba;
using servicio::Servicio;

namespace {

// --- authentication ------------------------------------------------------

struct CasoLogin
{
    // Shown through SCOPED_TRACE, so a failing row of the table can be told from the others.
    const char *nombre;
    const char *comando;
    const char *usuario;
    const char *clave;
    bool ok;
    bool errcod; // refusal carries campos.errcod
};

// Each row goes out through Crudo as a complete request body, so the result depends only on the
// command, user and password in that row. Success has to bring a session token. Refusal has to
// bring number 10, a text and no token.
TEST_F(ServicioPrueba, LoginConClaveCorrectaEIncorrecta)
{
    // The second row sets the rule for user codes: "  ANA " logs on as "ana", so outer blanks and
    // letter case do not count. A wrong password and an unknown user share the same expected
    // result within CON and within IDC, so the answer does not tell which of the two was wrong.
    const CasoLogin casos[] = {
        {"CON correcto", "CON", "ana", "clave-ana-1", true, false},
        {"CON con blancos y mayúsculas", "CON", "  ANA ", "clave-ana-1", true, false},
        {"CON clave errónea", "CON", "ana", "clave-ana-X", false, false},
        {"CON clave de otra cuenta", "CON", "ana", "clave-beto-2", false, false},
        {"CON usuario desconocido", "CON", "nadie", "clave-ana-1", false, false},
        {"CON sin clave", "CON", "ana", "", false, false},
        {"CON sin usuario", "CON", "", "clave-ana-1", false, false},
        {"IDC correcto", "IDC", "ana", "clave-ana-1", true, false},
        {"IDC clave errónea", "IDC", "ana", "mala", false, true},
        {"IDC usuario desconocido", "IDC", "nadie", "mala", false, true},
        {"CLC clave errónea", "CLC", "ana", "mala", false, false},
    };
    for (const CasoLogin &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Respuesta r = Crudo(ClienteServicio::Cuerpo(
            QString::fromUtf8(c.comando), {}, QString::fromUtf8(c.usuario), QString::fromUtf8(c.clave), {}));
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            // A token is exactly 64 lower-case hexadecimal digits. The anchors matter, because
            // without them a longer string containing such a run would pass too.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(r.sesion).hasMatch())
                << qPrintable(r.sesion);
        } else {
            EXPECT_EQ(r.errnum, 10);
            EXPECT_FALSE(r.errdesc.isEmpty());
            EXPECT_TRUE(r.sesion.isEmpty());
            // Both sides are negated: for the two refused IDC rows errcod is true, so the field
            // must not be empty. For the refused CON and CLC rows it must be empty, which also
            // catches a field added where clients do not expect one.
            EXPECT_EQ(r.Campo(QStringLiteral("errcod")).isEmpty(), !c.errcod);
            if (c.errcod) {
                EXPECT_FALSE(r.Campo(QStringLiteral("errdesc")).isEmpty());
            }
        }
    }
}

// Password attempts from the network: `desde` is the address a server
// program would hand on.
TEST_F(ServicioPrueba, PasswordGuessingIsSlowedPerAccountAndAddress)
{
    // Sends one CON with a password and passes the caller's address as the second argument of
    // AtenderPeticion. Requests made elsewhere in these tests leave that argument out and so count
    // as embedded use.
    auto intento = [&](const QString &usuario, const QString &clave, const QString &desde) {
        return ClienteServicio::Leer(
            servicio->AtenderPeticion(ClienteServicio::Cuerpo(QStringLiteral("CON"), {}, usuario, clave, {}), desde));
    };
    const QString casa = QStringLiteral("192.0.2.10");
    const QString intruso = QStringLiteral("198.51.100.7");
    const QString nuevo = QStringLiteral("203.0.113.5");
    // This log-on has to come before the guessing. It makes `casa` an address that has already
    // entered the account, which is what lets the same address in further down while `nuevo` is
    // turned away.
    ASSERT_TRUE(intento(QStringLiteral("ana"), kClaveAna, casa).ok);

    // Ten wrong guesses, each as soon as the service lets it in.
    int refusedUnchecked = 0;
    QDateTime inicio = ahora;
    // The loop has no step of its own. A guess counts only when the password was really checked.
    // Both kinds of refusal carry number 10, so the start of the text tells them apart. An
    // unchecked refusal moves the clock one second and the same guess is tried again; without that
    // the wait would never run out and the loop would not end.
    for (int fallos = 0; fallos < 10;) {
        const Respuesta r = intento(QStringLiteral("ana"), QStringLiteral("adivina-%1").arg(fallos), intruso);
        ASSERT_FALSE(r.ok);
        ASSERT_EQ(r.errnum, 10);
        if (r.errdesc.startsWith(QStringLiteral("Demasiados intentos"))) {
            ++refusedUnchecked;
            ahora = ahora.addSecs(1);
        } else {
            ++fallos;
        }
    }
    EXPECT_GT(refusedUnchecked, 0);
    // The clock moves only in the unchecked branch, one second at a time, so the time elapsed
    // equals refusedUnchecked. Sixty such refusals spread over the ten guesses are the least that
    // passes.
    EXPECT_GE(inicio.secsTo(ahora), 60) << "ten guesses took only " << inicio.secsTo(ahora) << " s";

    // After ten failures the guesser waits the longest: even the right
    // password is refused unchecked, from its address and for the account
    // from a workstation that never logged on to it.
    Respuesta r = intento(QStringLiteral("ana"), kClaveAna, intruso);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.errdesc.startsWith(QStringLiteral("Demasiados intentos"))) << qPrintable(r.errdesc);
    // Written as "ANA " on purpose: another spelling of the code must fall under the same
    // account's wait. The address is new, so the refusal can only come from the account.
    EXPECT_FALSE(intento(QStringLiteral("ANA "), kClaveAna, nuevo).ok);
    // Another account from that address waits as well (a guesser trying
    // many user codes); another account from elsewhere does not.
    EXPECT_FALSE(intento(QStringLiteral("beto"), kClaveBeto, intruso).ok);
    // `nuevo` was refused a moment ago for ana, yet enters beto. Being turned away because of an
    // account's wait does not hold the address back for other accounts.
    EXPECT_TRUE(intento(QStringLiteral("beto"), kClaveBeto, nuevo).ok);
    // The user's own workstation is never locked out by someone else's guesses.
    EXPECT_TRUE(intento(QStringLiteral("ana"), kClaveAna, casa).ok);

    // Sessions are not slowed, and the embedded endpoint (no address) neither.
    EXPECT_TRUE(ana->Pedir(QStringLiteral("CON")).ok);

    // The wait ends: a success then starts the count afresh.
    ahora = ahora.addSecs(servicio::LimiteIntentos::kEsperaMaxima);
    EXPECT_TRUE(intento(QStringLiteral("ana"), kClaveAna, intruso).ok);
    // The clock stands still during these attempts. All kFallosLibres of them must reach the
    // password check, which shows that the success above cleared the ten earlier failures. The
    // next attempt is then refused even with the right password.
    for (int i = 0; i < servicio::LimiteIntentos::kFallosLibres; ++i)
        EXPECT_EQ(intento(QStringLiteral("ana"), QStringLiteral("mala"), intruso).errdesc,
            QStringLiteral("Usuario o clave incorrectos"));
    EXPECT_TRUE(
        intento(QStringLiteral("ana"), kClaveAna, intruso).errdesc.startsWith(QStringLiteral("Demasiados intentos")));
}

TEST_F(ServicioPrueba, RequestWithoutAccountIsRefused)
{
    // None of these bodies has a session, and none has both a user and a password with text in
    // them. They are written as raw JSON so that fields can be left out altogether, not just sent
    // empty.
    const QByteArray cuerpos[] = {
        R"({"comando":"CLC"})",
        R"({"comando":"CLC","usuario":"ana"})",
        R"({"comando":"CLC","clave":"clave-ana-1"})",
        R"({"comando":"CLC","usuario":"","clave":""})",
        R"({"comando":"IBK","parametros":{"nombre_catalogo":"X"}})",
    };
    for (const QByteArray &cuerpo : cuerpos) {
        SCOPED_TRACE(cuerpo.constData());
        const Respuesta r = Crudo(cuerpo);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errnum, 10);
    }
    // Nothing was created by the refused IBK.
    EXPECT_TRUE(FilasLc(*ana).isEmpty());
}

TEST_F(ServicioPrueba, IdcNamesTheConfiguredEndpoint)
{
    // IDC is sent with the password because a session alone is refused for this command, as the
    // password change test shows.
    Respuesta r = ana->PedirConClave(QStringLiteral("IDC"));
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("servidor"), "local");
    EXPECT_EQ(r.Campo("puerto"), "0");
    EXPECT_EQ(r.Campo("appsufijo"), "salvix");
    EXPECT_EQ(r.Campo("cuota_total"), QString::number(kCuota));
    const QRegularExpression fecha(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    for (const char *campo : {"fecha_contratacion", "fecha_renovacion", "fecha_caducidad"}) {
        EXPECT_TRUE(fecha.match(r.Campo(QLatin1String(campo))).hasMatch()) << campo;
    }
    // The start date is compared whole, not just by its format. The expiry that ODS reports in a
    // later test, 2025-05-10 10:00:00, lies exactly one year after it.
    EXPECT_EQ(r.Campo("fecha_contratacion"), "2024-05-10 10:00:00");
    for (const char *campo : {"exceso_cuota", "exceso_cuota_max", "puerto_alt"}) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(r.Campo(QLatin1String(campo))).hasMatch());
    }

    // The first endpoint is the main one and the second fills the fields ending in _alt. The same
    // handler must give the new values in its next answer, with no need to open the repository
    // again.
    servicio->PonerExtremos({QStringLiteral("copias.example.net"), 8443, QStringLiteral("salvix")},
        {QStringLiteral("alt.example.net"), 9443, QStringLiteral("otra")});
    r = ana->PedirConClave(QStringLiteral("IDC"));
    EXPECT_EQ(r.Campo("servidor"), "copias.example.net");
    EXPECT_EQ(r.Campo("puerto"), "8443");
    EXPECT_EQ(r.Campo("servidor_alt"), "alt.example.net");
    EXPECT_EQ(r.Campo("puerto_alt"), "9443");
    EXPECT_EQ(r.Campo("appsufijo_alt"), "otra");
}

TEST_F(ServicioPrueba, SessionTokensExpireWhenIdle)
{
    const QString sesion = ana->Sesion();
    ASSERT_FALSE(sesion.isEmpty());
    // Sends the token with neither user nor password, so the answer depends on the session alone.
    auto conSesion = [&](const QString &token) {
        return Crudo(ClienteServicio::Cuerpo(QStringLiteral("CLC"), {}, {}, {}, token));
    };
    EXPECT_TRUE(conSesion(sesion).ok);
    // Used at minute 20 and 40: idle time, not age, ends a session.
    ahora = ahora.addSecs(20 * 60);
    EXPECT_TRUE(conSesion(sesion).ok);
    ahora = ahora.addSecs(20 * 60);
    EXPECT_TRUE(conSesion(sesion).ok);
    // The last use was at minute 40, so this request comes at minute 71 after 31 idle minutes. The
    // earlier gaps of 20 minutes passed, although at minute 40 the token was already older than
    // the 31 minutes that end it here.
    ahora = ahora.addSecs(31 * 60);
    Respuesta r = conSesion(sesion);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errnum, 11);

    // A well-formed token that was never issued, one of the wrong length and one in capitals all
    // get number 11, the same as an expired session. A client can therefore handle them in one
    // way: log on again.
    const QString otros[] = {QString(64, QLatin1Char('a')), QStringLiteral("corto"), sesion.toUpper()};
    for (const QString &token : otros) {
        r = conSesion(token);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errnum, 11) << qPrintable(token);
    }
    // The password still works and gives a new token.
    r = ana->PedirConClave(QStringLiteral("CON"));
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.sesion, sesion);
    EXPECT_TRUE(conSesion(r.sesion).ok);
}

TEST_F(ServicioPrueba, PasswordChangeNeedsThePasswordAndEndsOtherSessions)
{
    const QString vieja = ana->Sesion();
    // A session alone cannot change the password nor validate.
    for (const char *comando : {"MSS", "IDC"}) {
        // The session is valid here, so number 10 and not 11 is expected: what the request lacks
        // is the password.
        const Respuesta r = Crudo(
            ClienteServicio::Cuerpo(QLatin1String(comando), {{"clave_servicio", "nueva-clave"}}, {}, {}, vieja));
        EXPECT_FALSE(r.ok) << comando;
        EXPECT_EQ(r.errnum, 10) << comando;
    }
    // A new password of three characters is refused as a bad parameter, with 30. The next request
    // still signs in with the old password, so the refused change must have left it in force.
    Respuesta r = ana->PedirConClave(QStringLiteral("MSS"), {{"clave_servicio", "abc"}});
    EXPECT_EQ(r.errnum, 30);
    r = ana->PedirConClave(QStringLiteral("MSS"), {{"clave_servicio", "nueva-clave"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // The answer to MSS carries a fresh session. The caller has to adopt it, because the change
    // ends the sessions opened before, including its own.
    const QString nueva = r.sesion;
    EXPECT_EQ(Crudo(ClienteServicio::Cuerpo(QStringLiteral("CLC"), {}, {}, {}, vieja)).errnum, 11);
    EXPECT_TRUE(Crudo(ClienteServicio::Cuerpo(QStringLiteral("CLC"), {}, {}, {}, nueva)).ok);
    EXPECT_EQ(
        Crudo(ClienteServicio::Cuerpo(QStringLiteral("CON"), {}, QStringLiteral("ana"), kClaveAna, {})).errnum, 10);
    EXPECT_TRUE(Crudo(
        ClienteServicio::Cuerpo(QStringLiteral("CON"), {}, QStringLiteral("ana"), QStringLiteral("nueva-clave"), {}))
                    .ok);
}

// A session this handler has just seen valid is still checked whole by each
// request: ended through another handler of the same repository (another
// process), or idle too long since, it is refused, and the password works.
TEST_F(ServicioPrueba, ASessionSeenValidIsRefusedOnceItHasEnded)
{
    Servicio otro(carpeta.ruta(QStringLiteral("repo")));
    // Both handlers must read the same `ahora`. Idle time is judged by whichever handler answers,
    // so two different clocks would make the minutes below meaningless.
    otro.PonerReloj([this] { return ahora; });
    auto pedir = [](Servicio &s, const QString &token) {
        return ClienteServicio::Leer(
            s.AtenderPeticion(ClienteServicio::Cuerpo(QStringLiteral("CLC"), {}, {}, {}, token)));
    };
    const QString vieja = ana->Sesion();
    // Both handlers have to accept the token first. Otherwise the refusals below would say nothing
    // about a session that a handler already knows.
    ASSERT_TRUE(pedir(*servicio, vieja).ok);
    ASSERT_TRUE(pedir(otro, vieja).ok);
    const Respuesta cambio = ClienteServicio::Leer(otro.AtenderPeticion(ClienteServicio::Cuerpo(
        QStringLiteral("MSS"), {{"clave_servicio", "nueva-clave"}}, QStringLiteral("ana"), kClaveAna, {})));
    ASSERT_TRUE(cambio.ok) << qPrintable(cambio.errdesc);
    EXPECT_EQ(pedir(*servicio, vieja).errnum, 11);
    // Pieces are fetched by another route with HTTP-like states, and it must notice the ended
    // session as well. The piece id is made up; 401 rather than 404 shows that the session is
    // judged before the piece is looked for.
    EXPECT_EQ(servicio->ObtenerPieza(vieja, QString(64, QLatin1Char('a'))).estado, 401);

    // Seen valid by both handlers, then used through one of them only: the
    // other still holds its old last use, and takes the newer one.
    const QString nueva = cambio.sesion;
    // Counting from this request as minute 0, `otro` is used at minute 25 and `servicio` again at
    // minute 50. For `servicio` alone that would be 50 idle minutes, too many, but the last use
    // anywhere is only 25 minutes old. The final request comes 31 minutes after that and fails in
    // both views.
    ASSERT_TRUE(pedir(*servicio, nueva).ok);
    ahora = ahora.addSecs(25 * 60);
    ASSERT_TRUE(pedir(otro, nueva).ok);
    ahora = ahora.addSecs(25 * 60);
    EXPECT_TRUE(pedir(*servicio, nueva).ok);
    // Idle too long everywhere.
    ahora = ahora.addSecs(31 * 60);
    EXPECT_EQ(pedir(*servicio, nueva).errnum, 11);
    EXPECT_TRUE(ClienteServicio::Leer(servicio->AtenderPeticion(ClienteServicio::Cuerpo(QStringLiteral("CON"), {},
                                          QStringLiteral("ana"), QStringLiteral("nueva-clave"), {})))
                    .ok);
}

TEST_F(ServicioPrueba, AccountToolChecksAndUpdates)
{
    struct Caso
    {
        const char *usuario;
        const char *clave;
        // Bytes. A negative quota is refused; the accepted change below sets 5000.
        qint64 cuota;
    } malos[] = {{"", "clave-larga", 1}, {"   ", "clave-larga", 1}, {"a\tb", "clave-larga", 1}, {"carla", "1234", 1},
        {"carla", "clave-larga", -1}};
    // The rows cover an empty user, a blank one, one with a control character, a password of four
    // characters and a negative quota. Each must fail with a text, since the caller gets only
    // false and that text.
    for (const Caso &c : malos) {
        QString error;
        EXPECT_FALSE(
            servicio->CrearOActualizarCuenta(QString::fromUtf8(c.usuario), QString::fromUtf8(c.clave), c.cuota, &error))
            << c.usuario;
        EXPECT_FALSE(error.isEmpty());
    }
    // Taken before the update, so that it can be shown to end with the old password even though
    // the change came from the account tool and not from MSS.
    const QString sesion = ana->Sesion();
    QString error;
    // The same account whatever the letter case: password and quota change.
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("ANA"), QStringLiteral("otra-clave"), 5000, &error));
    EXPECT_EQ(Crudo(ClienteServicio::Cuerpo(QStringLiteral("CLC"), {}, {}, {}, sesion)).errnum, 11);
    // A new client is needed because `ana` still holds the password that was just replaced.
    ClienteServicio nueva(*servicio, QStringLiteral("ana"), QStringLiteral("otra-clave"));
    const Respuesta r = nueva.Pedir(QStringLiteral("ODS"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Campo("cuota_total"), "5000");
}

// --- malformed input --------------------------------------------------------

TEST_F(ServicioPrueba, MalformedRequestsGetAnErrorAnswer)
{
    const QString sesion = ana->Sesion();
    struct Caso
    {
        const char *nombre;
        QByteArray cuerpo;
        int errnum;
    };
    // Rows that test a parameter or a command name carry a valid session. Without it they could be
    // refused for lack of an account, and the fault they are meant to test would not be reached.
    const QByteArray s = sesion.toLatin1();
    // Number 30 stands for a request that is badly formed, 20 for a command that is not known and
    // 40 for a name that is not found. Command names are case-sensitive, so "con" gets 20. The
    // quoted SQL gets 40 because it is looked up as an ordinary catalogue name and matches none.
    const Caso casos[] = {
        {"vacío", "", 30},
        {"no JSON", "esto no es json", 30},
        {"JSON truncado", R"({"comando":"CON","usuario":"ana")", 30},
        {"lista", "[1,2,3]", 30},
        {"texto", "\"CON\"", 30},
        {"sin comando", "{}", 30},
        {"comando numérico", R"({"comando":5})", 30},
        {"comando desconocido", R"({"comando":"BORRATODO","sesion":")" + s + "\"}", 20},
        {"comando en minúsculas", R"({"comando":"con","sesion":")" + s + "\"}", 20},
        {"parametros lista", R"({"comando":"CLC","parametros":[],"sesion":")" + s + "\"}", 30},
        {"parámetro numérico", R"({"comando":"OCB","parametros":{"id_backup":1},"sesion":")" + s + "\"}", 30},
        {"usuario numérico", R"({"comando":"CON","usuario":1,"clave":"x"})", 30},
        {"sesión numérica", R"({"comando":"CON","sesion":12})", 30},
        {"bytes no UTF-8", QByteArray("{\"comando\":\"\xff\xfe\"}"), 30},
        {"anidado hondo", QByteArray(200000, '[') + QByteArray(200000, ']'), 30},
        {"cuerpo de 9 MiB", "{\"comando\":\"CON\",\"x\":\"" + QByteArray(9 * 1024 * 1024, 'a') + "\"}", 30},
        {"falta fecha_hasta", R"({"comando":"LC","parametros":{"fecha_desde":"2024-01-01"},"sesion":")" + s + "\"}",
            30},
        {"fecha imposible",
            R"({"comando":"LC","parametros":{"fecha_desde":"2024-02-30","fecha_hasta":"2024-03-01"},"sesion":")" + s
                + "\"}",
            30},
        {"id no numérico", R"({"comando":"OCB","parametros":{"id_backup":"1 OR 1=1"},"sesion":")" + s + "\"}", 30},
        {"id negativo", R"({"comando":"OCB","parametros":{"id_backup":"-1"},"sesion":")" + s + "\"}", 30},
        {"bandera no 1/0",
            R"({"comando":"GCAT","parametros":{"nombre_catalogo":"A","nuevo":"si","definicion":"x"},"sesion":")" + s
                + "\"}",
            30},
        {"SQL en el nombre",
            R"({"comando":"OCAT","parametros":{"nombre_catalogo":"x' OR '1'='1"},"sesion":")" + s + "\"}", 40},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QByteArray respuesta = servicio->AtenderPeticion(c.cuerpo);
        const Respuesta r = ClienteServicio::Leer(respuesta);
        EXPECT_FALSE(r.ok) << respuesta.left(300).constData();
        EXPECT_EQ(r.errnum, c.errnum);
        EXPECT_FALSE(r.errdesc.isEmpty());
        // The same request handed over as an object, as a program that embeds
        // the service hands it, is refused alike.
        const QJsonDocument documento = QJsonDocument::fromJson(c.cuerpo);
        // Bodies that do not parse, or whose top level is a list, cannot be handed over as an
        // object and are skipped. So is the 9 MiB one: it is a valid object, and its fault is its
        // length in bytes, which exists only in the text form.
        if (documento.isObject() && c.cuerpo.size() <= Servicio::kMaximoPeticion) {
            const QJsonObject objeto = servicio->AtenderObjeto(documento.object());
            EXPECT_EQ(objeto.value(QStringLiteral("ok")), QJsonValue(false));
            EXPECT_EQ(objeto.value(QStringLiteral("errnum")).toInt(), c.errnum);
            EXPECT_FALSE(objeto.value(QStringLiteral("errdesc")).toString().isEmpty());
        }
    }
    // After all the bad requests the same handler and account must still answer a normal one.
    EXPECT_TRUE(ana->Pedir(QStringLiteral("CLC")).ok);
}

// --- account data ------------------------------------------------------------

TEST_F(ServicioPrueba, ServerHeldSettingsRoundTrip)
{
    Respuesta r = ana->Pedir(QStringLiteral("OCSM"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Campo("exceso_cuota"), "0");
    EXPECT_EQ(r.Campo("exceso_cuota_max"), "10");
    EXPECT_EQ(r.Campo("grupoa_email"), "");
    EXPECT_EQ(r.Campo("grupoa_prop_noti"), "0");
    ASSERT_TRUE(ana->Pedir(QStringLiteral("GCSM"),
                       {{"grupoa_email", "a@x.es;b@x.es"}, {"grupoa_prop_noti", "6"}, {"grupob_email", ""},
                           {"grupob_prop_noti", "1"}, {"exceso_cuota", "3"}})
                    .ok);
    r = ana->Pedir(QStringLiteral("OCSM"));
    EXPECT_EQ(r.Campo("grupoa_email"), "a@x.es;b@x.es");
    EXPECT_EQ(r.Campo("grupoa_prop_noti"), "6");
    EXPECT_EQ(r.Campo("grupob_prop_noti"), "1");
    EXPECT_EQ(r.Campo("exceso_cuota"), "3");
    EXPECT_EQ(beto->Pedir(QStringLiteral("OCSM")).Campo("grupoa_email"), "");

    // Each list breaks one rule: a notification value of 8, an excess of 11 when the maximum is
    // 10, a line break in the address, and a missing grupob_email. An empty grupob_email is
    // allowed, as the save above shows, but leaving it out is not.
    const Lista malos[] = {
        {{"grupoa_email", "a"}, {"grupoa_prop_noti", "8"}, {"grupob_email", ""}, {"grupob_prop_noti", "0"},
            {"exceso_cuota", "0"}},
        {{"grupoa_email", "a"}, {"grupoa_prop_noti", "1"}, {"grupob_email", ""}, {"grupob_prop_noti", "0"},
            {"exceso_cuota", "11"}},
        {{"grupoa_email", "a\nb"}, {"grupoa_prop_noti", "1"}, {"grupob_email", ""}, {"grupob_prop_noti", "0"},
            {"exceso_cuota", "0"}},
        {{"grupoa_email", "a"}, {"grupoa_prop_noti", "1"}, {"grupob_prop_noti", "0"}, {"exceso_cuota", "0"}},
    };
    for (const Lista &p : malos) {
        EXPECT_EQ(ana->Pedir(QStringLiteral("GCSM"), p).errnum, 30);
    }
    // The refused lists carried 0 or 11 for the excess. Still reading 3 proves that a refused GCSM
    // does not save part of its values.
    EXPECT_EQ(ana->Pedir(QStringLiteral("OCSM")).Campo("exceso_cuota"), "3");
}

TEST_F(ServicioPrueba, ServiceDataAndSupportRequest)
{
    Respuesta r = ana->Pedir(QStringLiteral("ODS"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Campo("cuota_total"), QString::number(kCuota));
    EXPECT_EQ(r.Campo("cuota_usada"), "0");
    EXPECT_EQ(r.Campo("fecha_caducidad"), "2025-05-10 10:00:00");
    // Storing a piece of 1234 bytes must raise the used quota by exactly 1234, and only for the
    // account that stored it.
    Pieza(*ana, QByteArray(1234, 'z'));
    EXPECT_EQ(ana->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"), "1234");
    EXPECT_EQ(beto->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"), "0");

    EXPECT_TRUE(
        ana->Pedir(QStringLiteral("FST"), {{"datos_frmsoporte", "600\r\n\r\na@x.es\r\nIT\r\nJuan\r\nNo va\nnada"}}).ok);
    // A text of blanks counts as missing, so both requests get 30.
    EXPECT_EQ(ana->Pedir(QStringLiteral("FST"), {{"datos_frmsoporte", "  "}}).errnum, 30);
    EXPECT_EQ(ana->Pedir(QStringLiteral("FST")).errnum, 30);
}

TEST_F(ServicioPrueba, KeyDerivationSaltIsPerAccountAndStable)
{
    const Respuesta a1 = ana->Pedir(QStringLiteral("OSC"));
    const Respuesta a2 = ana->Pedir(QStringLiteral("OSC"));
    const Respuesta b = beto->Pedir(QStringLiteral("OSC"));
    ASSERT_TRUE(a1.ok);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(a1.Campo("sal_clave")).hasMatch());
    EXPECT_EQ(a1.Campo("sal_clave"), a2.Campo("sal_clave"));
    EXPECT_NE(a1.Campo("sal_clave"), b.Campo("sal_clave"));
    // Changing the password keeps the salt: the backups stay readable.
    QString error;
    // Goes through the account tool with the same quota, so the password is the only thing that
    // changes. If the salt changed with it, keys derived from it would no longer match the data
    // already stored.
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("ana"), QStringLiteral("otra-clave"), kCuota, &error));
    ClienteServicio nueva(*servicio, QStringLiteral("ana"), QStringLiteral("otra-clave"));
    EXPECT_EQ(nueva.Pedir(QStringLiteral("OSC")).Campo("sal_clave"), a1.Campo("sal_clave"));
}

// --- the repository ------------------------------------------------------------

TEST_F(ServicioPrueba, SeveralInstancesShareOneRepository)
{
    // Two handlers over the same folder stand for two processes (their own
    // database connections); each runs backups from its own threads.
    Servicio otro(carpeta.ruta(QStringLiteral("repo")));
    otro.PonerReloj([this] { return ahora; });
    const QString sesion = ana->Sesion();
    // Atomic because the four threads below add to it at the same time.
    std::atomic<int> fallos {0};
    // One thread's work: five complete backups in a catalogue of its own. Each opens with IBK,
    // stores a piece, records a file that refers to it with SAR and closes with FBK. The id_backup
    // from IBK links the later requests, so the order cannot change.
    auto trabajo = [&](Servicio *s, int hilo) {
        for (int i = 0; i < 5; ++i) {
            const QString catalogo = QStringLiteral("C%1").arg(hilo);
            auto pedir = [&](const QString &comando, const Lista &p) {
                return ClienteServicio::Leer(s->AtenderPeticion(ClienteServicio::Cuerpo(comando, p, {}, {}, sesion)));
            };
            const Respuesta ibk = pedir(QStringLiteral("IBK"), {{"nombre_catalogo", catalogo}});
            // Gives different content to each backup: thread 2 in round 3 stores "203". The piece
            // id is derived from the content, so the piece is new each time and 201 is the
            // expected state.
            const QByteArray datos = QByteArray::number(hilo * 100 + i);
            const QString id = IdPieza(datos);
            const bool pieza = s->PonerPieza(sesion, id, datos).estado == 201;
            const Respuesta sar = pedir(QStringLiteral("SAR"),
                {{"id_backup", ibk.Campo("id_backup")}, {"ruta", "/f"}, {"tipo_copia", "Completa"}, {"id_clave", "k"},
                    {"algoritmo", "AES256"}, {"piezas", id}, {"tamano_real", "1"},
                    {"fh_modificado", "2024-05-01 00:00:00"}});
            // maximo_copias is 3, so of the five backups a thread makes only three remain in its
            // catalogue. The row count at the end relies on this.
            const Respuesta fbk = pedir(QStringLiteral("FBK"),
                {{"id_backup", ibk.Campo("id_backup")}, {"resultado", "0"}, {"maximo_copias", "3"},
                    {"log", Registro("1002", "2024-05-10 10:00:00", "copia")}});
            if (!ibk.ok || !pieza || !sar.ok || !fbk.ok) {
                ++fallos;
                ADD_FAILURE() << qPrintable(ibk.errdesc + " / " + sar.errdesc + " / " + fbk.errdesc) << " " << pieza;
            }
        }
    };
    std::vector<std::thread> hilos;
    // Threads 0 and 2 use `servicio`, 1 and 3 use `otro`, so there is competition both within a
    // handler and between the two.
    for (int h = 0; h < 4; ++h)
        hilos.emplace_back(trabajo, h % 2 ? &otro : servicio.get(), h);
    // The threads must end before the results are read. They also use local variables by
    // reference, and destroying a std::thread that was not joined ends the program.
    for (auto &h : hilos)
        h.join();
    EXPECT_EQ(fallos.load(), 0);
    const QList<QStringList> filas = FilasLc(*ana);
    // Four catalogues with three remaining backups each give 12 rows.
    EXPECT_EQ(filas.size(), 4 * 3);
    QSet<QString> ids;
    for (const QStringList &f : filas)
        ids.insert(f[4]);
    // The set drops duplicates, so equal sizes mean that no two backups were given the same id,
    // even when they were started through different handlers.
    EXPECT_EQ(ids.size(), filas.size());
}

TEST_F(ServicioPrueba, DataOutliveTheHandlerObject)
{
    ASSERT_TRUE(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "Datos"}, {"nuevo", "1"}, {"definicion", "d"}}).ok);
    const QString pieza = Pieza(*ana, "persistente");
    const QString sesion = ana->Sesion();
    // The clients were built on the old handler, so they go first. From here on requests use Crudo
    // with the saved token.
    ana.reset();
    beto.reset();
    servicio = std::make_unique<Servicio>(carpeta.ruta(QStringLiteral("repo")));
    // A new handler does not inherit the clock. Without this the saved session would not be judged
    // by the time at which it was opened.
    servicio->PonerReloj([this] { return ahora; });
    // Sessions live in the repository: another process can take them over.
    const Respuesta r
        = Crudo(ClienteServicio::Cuerpo(QStringLiteral("OCAT"), {{"nombre_catalogo", "Datos"}}, {}, {}, sesion));
    EXPECT_EQ(r.Campo("definicion"), "d");
    EXPECT_EQ(servicio->ObtenerPieza(sesion, pieza).cuerpo, "persistente");
}

TEST_F(ServicioPrueba, AnUnusableRepositoryAnswersErrors)
{
    // The repository path names an ordinary file, so nothing can be created or opened beneath it.
    const QString archivo = carpeta.ruta(QStringLiteral("no-es-carpeta"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    Servicio roto(archivo);
    const Respuesta r = ClienteServicio::Leer(
        roto.AtenderPeticion(ClienteServicio::Cuerpo(QStringLiteral("CON"), {}, QStringLiteral("ana"), kClaveAna, {})));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errnum, 1);
    QString error;
    EXPECT_FALSE(roto.CrearOActualizarCuenta(QStringLiteral("ana"), kClaveAna, 1, &error));
    EXPECT_FALSE(error.isEmpty());
    // The session is invented, yet the state is 500 and not 401: a repository that cannot be
    // opened is reported before the session is judged.
    EXPECT_EQ(roto.PonerPieza(QString(64, QLatin1Char('a')), IdPieza("x"), "x").estado, 500);
}

TEST_F(ServicioPrueba, ContractText)
{
    // A well-formed version with no text stored gives 404, while "1.0;rm" at the end gives 400
    // because of its characters, even though a text exists by then.
    EXPECT_EQ(servicio->ObtenerContrato(QStringLiteral("1.0.0")).estado, 404);
    QString error;
    ASSERT_TRUE(servicio->PonerContrato(QStringLiteral("Condiciones del servicio: ñ"), &error));
    const Servicio::Resultado r = servicio->ObtenerContrato(QStringLiteral("1.0.0"));
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(QString::fromUtf8(r.cuerpo), "Condiciones del servicio: ñ");
    EXPECT_EQ(servicio->ObtenerContrato(QStringLiteral("1.0;rm")).estado, 400);
}

// A database whose index no longer agrees with its table reads page by page
// (a quick check passes it): the check before serving reads it whole and
// refuses it with the way to recover, and so does the embedded service when
// it opens one that a process left without closing.
TEST_F(ServicioPrueba, ADamagedIndexIsFoundBeforeServing)
{
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Datos"))).ok);
    // All connections must be closed before the file is altered from outside, and the clients go
    // before the handler they use.
    ana.reset();
    beto.reset();
    servicio.reset();
    const QString repo = carpeta.ruta(QStringLiteral("repo"));
    {
        // The database layer refuses to write the schema; the library itself does not.
        sqlite3 *bd = nullptr;
        ASSERT_EQ(
            sqlite3_open(QFile::encodeName(repo + QStringLiteral("/repositorio.db")).constData(), &bd), SQLITE_OK);
        // A failed ASSERT leaves the test at once, and the guard closes the connection in that
        // case too. In the normal case it closes at the end of the block, before the file is
        // opened again.
        const auto cerrar = qScopeGuard([bd] { sqlite3_close(bd); });
        // Only the stored definition of the index changes; its pages keep the entries built for
        // the old columns. The statements go in one call on one connection because writable_schema
        // applies only to the connection that sets it.
        ASSERT_EQ(sqlite3_exec(bd,
                      "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE INDEX registros_fecha"
                      " ON registros (id_cuenta, codigo)' WHERE name = 'registros_fecha'",
                      nullptr, nullptr, nullptr),
            SQLITE_OK)
            << sqlite3_errmsg(bd);
    }
    {
        auto bd = dao::Database::Abrir(repo + QStringLiteral("/repositorio.db"));
        auto rs = bd->AbrirRecordset(QStringLiteral("SELECT quick_check AS e FROM pragma_quick_check"));
        // Confirms the starting point: quick_check does not compare index contents with the table,
        // so it must still say ok. Any other answer would mean damage of another kind, and the
        // refusal below would prove nothing about the full check.
        ASSERT_EQ(rs->Campo(QStringLiteral("e")).toString(), QStringLiteral("ok")) << "not the damage meant";
    }
    QString error;
    // The temporary handler is destroyed at the end of this statement, so the repository is closed
    // again before the next step opens it.
    EXPECT_FALSE(Servicio(repo).Comprobar(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("dañada"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("recover"))) << qPrintable(error);

    // A copy of the folder taken while a process has it open holds a
    // write-ahead log with pages in it: what a crash leaves.
    const QString copia = carpeta.ruta(QStringLiteral("copia"));
    {
        // This handler opens the same damaged database and still answers CON, because the previous
        // one closed it normally. The copy has to be made while it is open: SQLite normally
        // empties and removes the log when the last connection closes.
        Servicio abierto(repo);
        ClienteServicio cliente(abierto, QStringLiteral("ana"), kClaveAna);
        ASSERT_TRUE(cliente.Pedir(QStringLiteral("CON")).ok);
        ASSERT_TRUE(QDir().mkpath(copia));
        for (const char *sufijo : {"", "-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(repo + QStringLiteral("/repositorio.db") + QLatin1String(sufijo),
                copia + QStringLiteral("/repositorio.db") + QLatin1String(sufijo)));
    }
    // A precondition, not a result: with an empty log the copy would look like a database that was
    // closed normally.
    ASSERT_GT(QFileInfo(copia + QStringLiteral("/repositorio.db-wal")).size(), 0);
    Servicio recuperado(copia);
    const Respuesta r = ClienteServicio::Leer(recuperado.AtenderPeticion(
        ClienteServicio::Cuerpo(QStringLiteral("CON"), {}, QStringLiteral("ana"), kClaveAna, {})));
    EXPECT_FALSE(r.ok);
    // Number 1 is the answer for a repository that cannot be used. The user and password are the
    // ones accepted by `abierto`, so the refusal comes from the check on opening and not from the
    // log-on.
    EXPECT_EQ(r.errnum, 1);
}

} // namespace
