// The request handler driven directly, as the embedded "local" endpoint and
// the server program drive it.
#include "ClienteServicio.h"

#include "dao/Database.h"

#include "server/LimiteIntentos.h"
#include "server/LimiteTextos.h"
#include "server/Servicio.h"
#include "server/TextoRegistro.h"
#include "testsupport/CarpetaTemporal.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <ctime>

#include <atomic>
#include <thread>

using prueba::ClienteServicio;
using prueba::Lista;
using prueba::Respuesta;
using servicio::Servicio;

namespace {

const QString kClaveAna = QStringLiteral("clave-ana-1");
const QString kClaveBeto = QStringLiteral("clave-beto-2");
constexpr qint64 kCuota = 10'000'000;

QString IdPieza(const QByteArray &datos)
{
    return QString::fromLatin1(QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex());
}

QString Registro(const QString &codigo, const QString &fecha, const QString &descripcion,
    const QString &usuario = QStringLiteral("ana"), const QString &equipo = QStringLiteral("PC-1"),
    const QStringList &entradas = {QStringLiteral("1\t2024-05-10 10:00:00\tinicio")})
{
    return servicio::TextoRegistro::Componer({codigo, fecha, usuario, equipo, descripcion, 0}, entradas);
}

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

std::vector<const char *> AntesDeCompactar(std::initializer_list<const char *> mas = {})
{
    std::vector<const char *> todas(std::begin(kAntesDeCompactar), std::end(kAntesDeCompactar));
    todas.insert(todas.end(), mas.begin(), mas.end());
    return todas;
}

class ServicioPrueba : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.valida());
        servicio = std::make_unique<Servicio>(carpeta.ruta(QStringLiteral("repo")));
        servicio->PonerReloj([this] { return ahora; });
        QString error;
        ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("ana"), kClaveAna, kCuota, &error))
            << qPrintable(error);
        ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("beto"), kClaveBeto, kCuota, &error));
        ana = std::make_unique<ClienteServicio>(*servicio, QStringLiteral("ana"), kClaveAna);
        beto = std::make_unique<ClienteServicio>(*servicio, QStringLiteral("beto"), kClaveBeto);
    }

    Respuesta Crudo(const QByteArray &cuerpo) { return ClienteServicio::Leer(servicio->AtenderPeticion(cuerpo)); }

    // Closes the service, runs `sentencias` on its database as an older
    // build would have left it, and opens the service again (ana's client
    // anew; beto's is gone).
    void ReabrirTras(const std::vector<const char *> &sentencias)
    {
        ana.reset();
        beto.reset();
        servicio.reset();
        {
            auto bd = dao::Database::Abrir(carpeta.ruta(QStringLiteral("repo/repositorio.db")));
            for (const char *sentencia : sentencias)
                bd->Ejecutar(QString::fromLatin1(sentencia));
        }
        servicio = std::make_unique<Servicio>(carpeta.ruta(QStringLiteral("repo")));
        servicio->PonerReloj([this] { return ahora; });
        ana = std::make_unique<ClienteServicio>(*servicio, QStringLiteral("ana"), kClaveAna);
    }

    // Stores a piece for the client's account and answers its identifier.
    QString Pieza(ClienteServicio &c, const QByteArray &datos)
    {
        const QString id = IdPieza(datos);
        const Servicio::Resultado r = servicio->PonerPieza(c.Sesion(), id, datos);
        EXPECT_TRUE(r.estado == 201 || r.estado == 200) << r.estado << " " << r.cuerpo.constData();
        return id;
    }

    QString Ibk(ClienteServicio &c, const QString &catalogo)
    {
        const Respuesta r = c.Pedir(QStringLiteral("IBK"), {{"nombre_catalogo", catalogo}});
        EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
        return r.Campo(QStringLiteral("id_backup"));
    }

    Respuesta SarCompleta(ClienteServicio &c, const QString &idBackup, const QString &ruta, const QStringList &piezas,
        const QString &tamano = QStringLiteral("100"))
    {
        return c.Pedir(QStringLiteral("SAR"),
            {{"id_backup", idBackup}, {"ruta", ruta}, {"tipo_copia", "Completa"}, {"id_clave", "k1"},
                {"algoritmo", "AES256"}, {"piezas", piezas.join(QLatin1Char('\n'))}, {"tamano_real", tamano},
                {"fh_modificado", "2024-05-01 08:30:00"}, {"fh_creacion", "2024-04-01 07:00:00"}, {"atributos", "420"},
                {"hash", "abc123"}});
    }

    Respuesta SarDiferencial(ClienteServicio &c, const QString &idBackup, const QString &ruta, const QString &base,
        const QStringList &piezas)
    {
        return c.Pedir(QStringLiteral("SAR"),
            {{"id_backup", idBackup}, {"ruta", ruta}, {"tipo_copia", "Diferencial"}, {"version_base", base},
                {"id_clave", "k1"}, {"algoritmo", "AES256"}, {"piezas", piezas.join(QLatin1Char('\n'))},
                {"tamano_real", "120"}, {"fh_modificado", "2024-05-02 08:30:00"}, {"hash", "def456"}});
    }

    Respuesta Fbk(ClienteServicio &c, const QString &idBackup, const QString &maximo = QStringLiteral("0"),
        const QString &resultado = QStringLiteral("0"))
    {
        return c.Pedir(QStringLiteral("FBK"),
            {{"id_backup", idBackup}, {"resultado", resultado}, {"maximo_copias", maximo},
                {"log",
                    Registro(QStringLiteral("1002"), ahora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                        QStringLiteral("Copia de seguridad"))}});
    }

    QStringList LineasOcb(ClienteServicio &c, const QString &idBackup, QString *frontera = nullptr)
    {
        const Respuesta r = c.Pedir(QStringLiteral("OCB"), {{"id_backup", idBackup}});
        EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
        if (frontera)
            *frontera = r.Campo(QStringLiteral("frontera"));
        const QString texto = r.Campo(QStringLiteral("catalogo"));
        return texto.isEmpty() ? QStringList() : texto.split(QStringLiteral("\r\n"));
    }

    QList<QStringList> FilasLc(ClienteServicio &c, const QString &desde = QStringLiteral("2024-01-01"),
        const QString &hasta = QStringLiteral("2024-12-31"))
    {
        const Respuesta r = c.Pedir(QStringLiteral("LC"), {{"fecha_desde", desde}, {"fecha_hasta", hasta}});
        EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
        const QString frontera = r.Campo(QStringLiteral("frontera"));
        const QString lista = r.Campo(QStringLiteral("lista_catalogos"));
        QList<QStringList> filas;
        if (lista.isEmpty())
            return filas;
        const QStringList elementos = lista.split(frontera);
        EXPECT_EQ(elementos.size() % 7, 0);
        for (int s = 0; s + 7 <= elementos.size(); s += 7)
            filas << elementos.mid(s, 7);
        return filas;
    }

    // Piece files on disk, whatever the folder layout (temporary files aside).
    int ArchivosDePiezas()
    {
        int n = 0;
        QDirIterator it(carpeta.ruta(QStringLiteral("repo/piezas")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (!it.next().contains(QStringLiteral("/piezas/tmp/")))
                ++n;
        }
        return n;
    }

    salvix::test::CarpetaTemporal carpeta;
    QDateTime ahora {QDate(2024, 5, 10), QTime(10, 0, 0)};
    std::unique_ptr<Servicio> servicio;
    std::unique_ptr<ClienteServicio> ana;
    std::unique_ptr<ClienteServicio> beto;
};

// --- authentication ------------------------------------------------------

struct CasoLogin
{
    const char *nombre;
    const char *comando;
    const char *usuario;
    const char *clave;
    bool ok;
    bool errcod; // refusal carries campos.errcod
};

TEST_F(ServicioPrueba, LoginConClaveCorrectaEIncorrecta)
{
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
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(r.sesion).hasMatch())
                << qPrintable(r.sesion);
        } else {
            EXPECT_EQ(r.errnum, 10);
            EXPECT_FALSE(r.errdesc.isEmpty());
            EXPECT_TRUE(r.sesion.isEmpty());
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
    auto intento = [&](const QString &usuario, const QString &clave, const QString &desde) {
        return ClienteServicio::Leer(
            servicio->AtenderPeticion(ClienteServicio::Cuerpo(QStringLiteral("CON"), {}, usuario, clave, {}), desde));
    };
    const QString casa = QStringLiteral("192.0.2.10");
    const QString intruso = QStringLiteral("198.51.100.7");
    const QString nuevo = QStringLiteral("203.0.113.5");
    ASSERT_TRUE(intento(QStringLiteral("ana"), kClaveAna, casa).ok);

    // Ten wrong guesses, each as soon as the service lets it in.
    int refusedUnchecked = 0;
    QDateTime inicio = ahora;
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
    EXPECT_GE(inicio.secsTo(ahora), 60) << "ten guesses took only " << inicio.secsTo(ahora) << " s";

    // After ten failures the guesser waits the longest: even the right
    // password is refused unchecked, from its address and for the account
    // from a workstation that never logged on to it.
    Respuesta r = intento(QStringLiteral("ana"), kClaveAna, intruso);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.errdesc.startsWith(QStringLiteral("Demasiados intentos"))) << qPrintable(r.errdesc);
    EXPECT_FALSE(intento(QStringLiteral("ANA "), kClaveAna, nuevo).ok);
    // Another account from that address waits as well (a guesser trying
    // many user codes); another account from elsewhere does not.
    EXPECT_FALSE(intento(QStringLiteral("beto"), kClaveBeto, intruso).ok);
    EXPECT_TRUE(intento(QStringLiteral("beto"), kClaveBeto, nuevo).ok);
    // The user's own workstation is never locked out by someone else's guesses.
    EXPECT_TRUE(intento(QStringLiteral("ana"), kClaveAna, casa).ok);

    // Sessions are not slowed, and the embedded endpoint (no address) neither.
    EXPECT_TRUE(ana->Pedir(QStringLiteral("CON")).ok);

    // The wait ends: a success then starts the count afresh.
    ahora = ahora.addSecs(servicio::LimiteIntentos::kEsperaMaxima);
    EXPECT_TRUE(intento(QStringLiteral("ana"), kClaveAna, intruso).ok);
    for (int i = 0; i < servicio::LimiteIntentos::kFallosLibres; ++i)
        EXPECT_EQ(intento(QStringLiteral("ana"), QStringLiteral("mala"), intruso).errdesc,
            QStringLiteral("Usuario o clave incorrectos"));
    EXPECT_TRUE(
        intento(QStringLiteral("ana"), kClaveAna, intruso).errdesc.startsWith(QStringLiteral("Demasiados intentos")));
}

TEST_F(ServicioPrueba, RequestWithoutAccountIsRefused)
{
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
    EXPECT_EQ(r.Campo("fecha_contratacion"), "2024-05-10 10:00:00");
    for (const char *campo : {"exceso_cuota", "exceso_cuota_max", "puerto_alt"}) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(r.Campo(QLatin1String(campo))).hasMatch());
    }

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
    auto conSesion = [&](const QString &token) {
        return Crudo(ClienteServicio::Cuerpo(QStringLiteral("CLC"), {}, {}, {}, token));
    };
    EXPECT_TRUE(conSesion(sesion).ok);
    // Used at minute 20 and 40: idle time, not age, ends a session.
    ahora = ahora.addSecs(20 * 60);
    EXPECT_TRUE(conSesion(sesion).ok);
    ahora = ahora.addSecs(20 * 60);
    EXPECT_TRUE(conSesion(sesion).ok);
    ahora = ahora.addSecs(31 * 60);
    Respuesta r = conSesion(sesion);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errnum, 11);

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
        const Respuesta r = Crudo(
            ClienteServicio::Cuerpo(QLatin1String(comando), {{"clave_servicio", "nueva-clave"}}, {}, {}, vieja));
        EXPECT_FALSE(r.ok) << comando;
        EXPECT_EQ(r.errnum, 10) << comando;
    }
    Respuesta r = ana->PedirConClave(QStringLiteral("MSS"), {{"clave_servicio", "abc"}});
    EXPECT_EQ(r.errnum, 30);
    r = ana->PedirConClave(QStringLiteral("MSS"), {{"clave_servicio", "nueva-clave"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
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
    otro.PonerReloj([this] { return ahora; });
    auto pedir = [](Servicio &s, const QString &token) {
        return ClienteServicio::Leer(
            s.AtenderPeticion(ClienteServicio::Cuerpo(QStringLiteral("CLC"), {}, {}, {}, token)));
    };
    const QString vieja = ana->Sesion();
    ASSERT_TRUE(pedir(*servicio, vieja).ok);
    ASSERT_TRUE(pedir(otro, vieja).ok);
    const Respuesta cambio = ClienteServicio::Leer(otro.AtenderPeticion(ClienteServicio::Cuerpo(
        QStringLiteral("MSS"), {{"clave_servicio", "nueva-clave"}}, QStringLiteral("ana"), kClaveAna, {})));
    ASSERT_TRUE(cambio.ok) << qPrintable(cambio.errdesc);
    EXPECT_EQ(pedir(*servicio, vieja).errnum, 11);
    EXPECT_EQ(servicio->ObtenerPieza(vieja, QString(64, QLatin1Char('a'))).estado, 401);

    // Seen valid by both handlers, then used through one of them only: the
    // other still holds its old last use, and takes the newer one.
    const QString nueva = cambio.sesion;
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
        qint64 cuota;
    } malos[] = {{"", "clave-larga", 1}, {"   ", "clave-larga", 1}, {"a\tb", "clave-larga", 1}, {"carla", "1234", 1},
        {"carla", "clave-larga", -1}};
    for (const Caso &c : malos) {
        QString error;
        EXPECT_FALSE(
            servicio->CrearOActualizarCuenta(QString::fromUtf8(c.usuario), QString::fromUtf8(c.clave), c.cuota, &error))
            << c.usuario;
        EXPECT_FALSE(error.isEmpty());
    }
    const QString sesion = ana->Sesion();
    QString error;
    // The same account whatever the letter case: password and quota change.
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("ANA"), QStringLiteral("otra-clave"), 5000, &error));
    EXPECT_EQ(Crudo(ClienteServicio::Cuerpo(QStringLiteral("CLC"), {}, {}, {}, sesion)).errnum, 11);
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
    const QByteArray s = sesion.toLatin1();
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
        if (documento.isObject() && c.cuerpo.size() <= Servicio::kMaximoPeticion) {
            const QJsonObject objeto = servicio->AtenderObjeto(documento.object());
            EXPECT_EQ(objeto.value(QStringLiteral("ok")), QJsonValue(false));
            EXPECT_EQ(objeto.value(QStringLiteral("errnum")).toInt(), c.errnum);
            EXPECT_FALSE(objeto.value(QStringLiteral("errdesc")).toString().isEmpty());
        }
    }
    EXPECT_TRUE(ana->Pedir(QStringLiteral("CLC")).ok);
}

// --- catalogues ------------------------------------------------------------

TEST_F(ServicioPrueba, CatalogueListIsJoinedByLfWithoutTrailingLf)
{
    Respuesta r = ana->Pedir(QStringLiteral("CLC"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Campo("listacats"), "");
    for (const char *nombre : {"beta", "Alfa", "gamma en SERVIDOR"}) {
        r = ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", nombre}, {"nuevo", "1"}, {"definicion", "{}"}});
        ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    }
    r = ana->Pedir(QStringLiteral("CLC"));
    EXPECT_EQ(r.Campo("listacats"), "Alfa\nbeta\ngamma en SERVIDOR");
}

TEST_F(ServicioPrueba, CatalogueNamesAreChecked)
{
    const char *malos[] = {"", "a/b", "a\\b", ".", "..", " delante", "detrás ", "con\nsalto", "con\ttab"};
    for (const char *nombre : malos) {
        const Respuesta r
            = ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", nombre}, {"nuevo", "1"}, {"definicion", "{}"}});
        EXPECT_EQ(r.errnum, 30) << nombre;
    }
    EXPECT_EQ(ana->Pedir(QStringLiteral("CLC")).Campo("listacats"), "");
    const QString largo(201, QLatin1Char('x'));
    EXPECT_EQ(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", largo}, {"nuevo", "1"}, {"definicion", "{}"}}).errnum,
        30);
}

TEST_F(ServicioPrueba, CatalogueDefinitionsRoundTripAndDeletion)
{
    const QString definicion = QStringLiteral("{\"carpetas\":[\"/srv/datos\"]}\r\nñandú € \u0001 <|x|>");
    Respuesta r = ana->Pedir(
        QStringLiteral("GCAT"), {{"nombre_catalogo", "Datos"}, {"nuevo", "1"}, {"definicion", definicion}});
    ASSERT_TRUE(r.ok);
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
    ASSERT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=Datos\nperiodicidad=0\nhora_inicio=23%3A59"}}).ok);
    ASSERT_TRUE(ana->Pedir(QStringLiteral("KC"), {{"nombre_catalogo", "Datos"}}).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("OCAT"), {{"nombre_catalogo", "Datos"}}).errnum, 40);
    EXPECT_EQ(ana->Pedir(QStringLiteral("KC"), {{"nombre_catalogo", "Datos"}}).errnum, 40);
    EXPECT_EQ(ana->Pedir(QStringLiteral("CLC")).Campo("listacats"), "Otro");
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
    EXPECT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=Mis%20datos\r\nactiva=1"}}).ok);
    EXPECT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=Mis%20datos\r\nactiva=0"}}).ok);
    EXPECT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"catalogo", "Mis datos"}}).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT"), {{"tarea", "activa=1"}}).errnum, 30);
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT"), {{"tarea", "nombre=..%2F..%2Fx"}}).errnum, 30);
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT")).errnum, 30);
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
    EXPECT_EQ(ana->Pedir(QStringLiteral("OCSM")).Campo("exceso_cuota"), "3");
}

TEST_F(ServicioPrueba, ServiceDataAndSupportRequest)
{
    Respuesta r = ana->Pedir(QStringLiteral("ODS"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Campo("cuota_total"), QString::number(kCuota));
    EXPECT_EQ(r.Campo("cuota_usada"), "0");
    EXPECT_EQ(r.Campo("fecha_caducidad"), "2025-05-10 10:00:00");
    Pieza(*ana, QByteArray(1234, 'z'));
    EXPECT_EQ(ana->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"), "1234");
    EXPECT_EQ(beto->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"), "0");

    EXPECT_TRUE(
        ana->Pedir(QStringLiteral("FST"), {{"datos_frmsoporte", "600\r\n\r\na@x.es\r\nIT\r\nJuan\r\nNo va\nnada"}}).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("FST"), {{"datos_frmsoporte", "  "}}).errnum, 30);
    EXPECT_EQ(ana->Pedir(QStringLiteral("FST")).errnum, 30);
}

// --- stored copies and their layouts ------------------------------------------

TEST_F(ServicioPrueba, CopyListFieldsAndSeparator)
{
    // Names that hold the separator's usual look and partial forms of it.
    const QStringList nombres {QStringLiteral("a<|b"), QStringLiteral("x|>y"), QStringLiteral("<|AbCdEf|>"),
        QStringLiteral("||||"), QStringLiteral("<<||>>")};
    QStringList ids;
    const QString pieza = Pieza(*ana, "contenido");
    for (const QString &nombre : nombres) {
        const QString id = Ibk(*ana, nombre);
        ids << id;
        ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/datos/") + nombre, {pieza}).ok);
        ahora = ahora.addSecs(3600);
        ASSERT_TRUE(Fbk(*ana, id, QStringLiteral("0"), QString::number(ids.size() % 3)).ok);
    }
    const QString abierta = Ibk(*ana, QStringLiteral("abierta"));

    const Respuesta r
        = ana->Pedir(QStringLiteral("LC"), {{"fecha_desde", "2024-05-10"}, {"fecha_hasta", "2024-05-10"}});
    ASSERT_TRUE(r.ok);
    const QString frontera = r.Campo("frontera");
    ASSERT_FALSE(frontera.isEmpty());
    for (const QString &nombre : nombres) {
        EXPECT_FALSE(nombre.contains(frontera));
    }
    const QList<QStringList> filas = FilasLc(*ana, QStringLiteral("2024-05-10"), QStringLiteral("2024-05-10"));
    ASSERT_EQ(filas.size(), nombres.size() + 1);
    for (int i = 0; i < nombres.size(); ++i) {
        SCOPED_TRACE(qPrintable(nombres[i]));
        EXPECT_EQ(filas[i][0], nombres[i]);
        EXPECT_EQ(filas[i][1], QStringLiteral("2024-05-10 %1:00:00").arg(10 + i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(filas[i][2], "1");
        EXPECT_EQ(filas[i][3], "9");
        EXPECT_EQ(filas[i][4], ids[i]);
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
    const QByteArray zona = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14
    ::tzset();
    servicio->PonerReloj({});
    const QDateTime antes = QDateTime::currentDateTime();
    const Respuesta r = ana->Pedir(QStringLiteral("IBK"), {{"nombre_catalogo", "Local"}});
    const QDateTime despues = QDateTime::currentDateTime();
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    const QDateTime fecha
        = QDateTime::fromString(r.Campo(QStringLiteral("fecha")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(fecha.isValid()) << qPrintable(r.Campo(QStringLiteral("fecha")));
    EXPECT_GE(fecha.secsTo(despues), 0) << qPrintable(r.Campo(QStringLiteral("fecha")));
    EXPECT_LE(fecha.secsTo(antes), 1) << qPrintable(r.Campo(QStringLiteral("fecha")));
    if (zona.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zona);
    ::tzset();
}

TEST_F(ServicioPrueba, CopyContentsLinesAndFields)
{
    const QString p1 = Pieza(*ana, QByteArray(300, 'a'));
    const QString p2 = Pieza(*ana, QByteArray(200, 'b'));
    const QString p3 = Pieza(*ana, QByteArray(50, 'c'));
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    const QStringList rutas {QStringLiteral("/srv/datos/informe <|x|>.txt"),
        QStringLiteral("/srv/datos/tab\tcon ñ €.ods"), QStringLiteral("[:.ACCESS.:]/srv/app/base.mdb"),
        QStringLiteral("/srv/datos/|>|>|>")};
    const Respuesta completa = SarCompleta(*ana, id1, rutas[0], {p1, p2}, QStringLiteral("5000"));
    ASSERT_TRUE(completa.ok) << qPrintable(completa.errdesc);
    EXPECT_EQ(completa.Campo("numero"), "1");
    for (int i = 1; i < rutas.size(); ++i) {
        ASSERT_TRUE(SarCompleta(*ana, id1, rutas[i], {p3}).ok);
    }
    ASSERT_TRUE(Fbk(*ana, id1).ok);

    ahora = ahora.addDays(1);
    const QString id2 = Ibk(*ana, QStringLiteral("Datos"));
    const Respuesta dif = SarDiferencial(*ana, id2, rutas[0], completa.Campo("id_version"), {p3});
    ASSERT_TRUE(dif.ok) << qPrintable(dif.errdesc);
    EXPECT_EQ(dif.Campo("numero"), "2");
    ASSERT_TRUE(Fbk(*ana, id2).ok);

    QString frontera;
    const QStringList lineas1 = LineasOcb(*ana, id1, &frontera);
    ASSERT_EQ(lineas1.size(), rutas.size());
    QStringList vistas;
    for (const QString &linea : lineas1) {
        EXPECT_FALSE(linea.isEmpty());
        const QStringList campos = linea.split(frontera);
        ASSERT_EQ(campos.size(), 12) << qPrintable(linea);
        vistas << campos[0];
    }
    QStringList esperadas = rutas;
    esperadas.sort();
    EXPECT_EQ(vistas, esperadas);

    const QStringList lineas2 = LineasOcb(*ana, id2, &frontera);
    ASSERT_EQ(lineas2.size(), 1);
    const QStringList c = lineas2.first().split(frontera);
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

    EXPECT_EQ(ana->Pedir(QStringLiteral("OCB"), {{"id_backup", "999"}}).errnum, 40);
}

TEST_F(ServicioPrueba, CopyContentsComeInPagesInThePathOrderOfTheWholeListing)
{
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
    const QString vacia = Ibk(*ana, QStringLiteral("Vacia"));
    ASSERT_TRUE(Fbk(*ana, vacia).ok);

    QString fronteraEntera;
    const QStringList entera = LineasOcb(*ana, id, &fronteraEntera);
    ASSERT_EQ(entera.size(), rutas.size());
    QStringList orden;
    for (const QString &linea : entera)
        orden << linea.split(fronteraEntera).first();
    EXPECT_EQ(orden, rutas);

    // Page sizes below, at and past the listing's length.
    for (const int limite : {1, 3, 6, 7, 8}) {
        QStringList leidas;
        QString desde;
        int paginas = 0;
        for (;;) {
            Lista parametros {{"id_backup", id}, {"limite", QString::number(limite)}};
            if (!desde.isEmpty())
                parametros.append({"desde", desde});
            const Respuesta r = ana->Pedir(QStringLiteral("OCB"), parametros);
            ASSERT_TRUE(r.ok) << limite << ": " << qPrintable(r.errdesc);
            ASSERT_LE(++paginas, rutas.size() + 1);
            const QString texto = r.Campo(QStringLiteral("catalogo"));
            const QStringList lineas = texto.isEmpty() ? QStringList() : texto.split(QStringLiteral("\r\n"));
            EXPECT_LE(lineas.size(), limite);
            for (const QString &linea : lineas) {
                const QStringList campos = linea.split(r.Campo(QStringLiteral("frontera")));
                ASSERT_EQ(campos.size(), 12) << qPrintable(linea);
                leidas << campos.join(fronteraEntera);
            }
            if (r.Campo(QStringLiteral("mas")) != QLatin1String("1")) {
                EXPECT_EQ(r.Campo(QStringLiteral("mas")), "0");
                break;
            }
            ASSERT_EQ(lineas.size(), limite) << "a page with more after it is full";
            desde = lineas.last().split(r.Campo(QStringLiteral("frontera"))).first();
        }
        EXPECT_EQ(leidas, entera) << "pages of " << limite;
        EXPECT_EQ(paginas, (rutas.size() + limite - 1) / limite) << "pages of " << limite;
    }

    struct Caso
    {
        const char *nombre;
        QString idBackup;
        Lista extra;
        int errnum;
        QStringList rutas; // the page, when answered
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
    for (const Caso &c : casos) {
        const Respuesta r = ana->Pedir(QStringLiteral("OCB"), Lista {{"id_backup", c.idBackup}} + c.extra);
        EXPECT_EQ(r.errnum, c.errnum) << c.nombre << ": " << qPrintable(r.errdesc);
        if (c.errnum != 0) {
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

TEST_F(ServicioPrueba, ForeignOrMalformedParametersAreRefusedPlainly)
{
    const QString pieza = Pieza(*ana, QByteArray(100, 'a'));
    const QString propia = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, propia, QStringLiteral("/srv/a.txt"), {pieza}).ok);
    const QString ajena = Ibk(*beto, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*beto, ajena, QStringLiteral("/srv/a.txt"), {Pieza(*beto, QByteArray(100, 'b'))}).ok);
    ASSERT_TRUE(Fbk(*beto, ajena).ok);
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
    for (const Caso &c : casos) {
        const Respuesta r = ana->Pedir(c.comando, c.parametros);
        EXPECT_EQ(r.errnum, c.errnum) << c.nombre << ": " << qPrintable(r.errdesc);
        EXPECT_FALSE(r.errdesc.contains(QStringLiteral("SQL"), Qt::CaseInsensitive)) << c.nombre;
    }
    // The account's own copy still filters.
    const Respuesta r = ana->Pedir(QStringLiteral("LVC"), lvc + Lista {{"ausentes_de", propia}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_TRUE(r.Campo("lineas").isEmpty());
}

TEST_F(ServicioPrueba, EventLogUploadListAndDetail)
{
    const QString r1 = Registro(
        QStringLiteral("1006"), QStringLiteral("2024-05-09 09:00:00"), QStringLiteral("Edición de catálogo: Datos"));
    // Texts that would break the list unless the service cleans its fields:
    // an empty user, a description with line breaks.
    const QString r2 = Registro(QStringLiteral("2007"), QStringLiteral("2024-05-09T09:05:00"),
        QStringLiteral("Eliminación de catálogo\r\nDatos\r\n\r\n"), QString(), QStringLiteral("PC-2"));
    const QString r3 = Registro(QStringLiteral("3006"), QStringLiteral("2024-04-01 12:00:00"), QStringLiteral("viejo"));
    const QString datoslog = r1 + "\r\n\r\n" + r2 + "\r\n\r\n" + r3 + "\r\n\r\n";
    auto ccl = [&](const Lista &extra, const QString &info = "1", const QString &avisos = "1",
                   const QString &errores = "1") {
        Lista p = extra;
        p << qMakePair(QStringLiteral("fecha_desde"), QStringLiteral("2024-05-01"))
          << qMakePair(QStringLiteral("fecha_hasta"), QStringLiteral("2024-05-31"))
          << qMakePair(QStringLiteral("log_mostrar_info"), info)
          << qMakePair(QStringLiteral("log_mostrar_avisos"), avisos)
          << qMakePair(QStringLiteral("log_mostrar_errores"), errores);
        return ana->Pedir(QStringLiteral("CCL"), p);
    };
    Respuesta r = ccl({{"datoslog", datoslog}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // Sent again (the first answer was lost): no second copy.
    r = ccl({{"datoslog", datoslog}});
    ASSERT_TRUE(r.ok);
    const QString lista = r.Campo("listacablog");
    ASSERT_TRUE(lista.endsWith(QStringLiteral("\r\n\r\n")));
    const QStringList elementos = lista.split(QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(elementos.size(), 3); // two records and the empty tail
    EXPECT_TRUE(elementos.last().isEmpty());
    const QStringList a = elementos[0].split(QStringLiteral("\r\n"));
    const QStringList b = elementos[1].split(QStringLiteral("\r\n"));
    ASSERT_EQ(a.size(), 9);
    ASSERT_EQ(b.size(), 9);
    EXPECT_EQ(a[1], "Edición de catálogo: Datos");
    EXPECT_EQ(a[2], "1006");
    EXPECT_EQ(a[3], "PC-1");
    EXPECT_EQ(a[4], "ana");
    EXPECT_EQ(a[8], "2024-05-09 09:00:00");
    EXPECT_EQ(b[1], "Eliminación de catálogo  Datos    ");
    EXPECT_EQ(b[2], "2007");
    EXPECT_EQ(b[4], " ");
    EXPECT_EQ(b[8], "2024-05-09 09:05:00");

    r = ccl({}, "0", "1", "0");
    EXPECT_EQ(r.Campo("listacablog").split(QStringLiteral("\r\n\r\n")).size(), 2);
    r = ana->Pedir(QStringLiteral("CL"), {{"idlog", a[0]}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Campo("mclog"), r1);
    EXPECT_EQ(beto->Pedir(QStringLiteral("CL"), {{"idlog", a[0]}}).errnum, 40);
    EXPECT_EQ(ana->Pedir(QStringLiteral("CL"), {{"idlog", "987654"}}).errnum, 40);

    // One unreadable record refuses the whole upload; nothing of it is kept,
    // so the workstation keeps its records and sends them again later.
    const QString nuevo = Registro(
        QStringLiteral("1008"), QStringLiteral("2024-05-10 08:00:00"), QStringLiteral("Cambio en la clave de paso"));
    const char *malos[] = {"1006 sin tabuladores", "9006\t2024-05-10 08:00:00\tu\te\td",
        "1006\t2024-13-10 08:00:00\tu\te\td", "1006\t2024-05-10 08:00:00\tu\te"};
    for (const char *malo : malos) {
        r = ccl({{"datoslog", nuevo + "\r\n\r\n" + QString::fromUtf8(malo) + "\r\n\r\n"}});
        EXPECT_EQ(r.errnum, 30) << malo;
    }
    r = ccl({});
    EXPECT_FALSE(r.Campo("listacablog").contains(QStringLiteral("Cambio en la clave de paso")));
}

TEST_F(ServicioPrueba, EventLogUploadOfThousandsOfRecordsKeepsOneCopyOfEach)
{
    // Many records share a moment; each is still told apart by its text.
    constexpr int kRegistros = 8000;
    QString datoslog;
    for (int i = 0; i < kRegistros; ++i) {
        const QString fecha = QStringLiteral("2024-05-%1 10:%2:00")
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                  .arg(i % 4, 2, 10, QLatin1Char('0'));
        datoslog += Registro(QStringLiteral("1006"), fecha, QStringLiteral("Edición %1").arg(i)) + "\r\n\r\n";
    }
    const Lista ccl {{"fecha_desde", "2024-05-01"}, {"fecha_hasta", "2024-05-31"}, {"log_mostrar_info", "1"},
        {"log_mostrar_avisos", "0"}, {"log_mostrar_errores", "0"}};
    for (int vez = 0; vez < 2; ++vez) {
        const Respuesta r = ana->Pedir(QStringLiteral("CCL"), ccl + Lista {{"datoslog", datoslog}});
        ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
        EXPECT_EQ(r.Campo("listacablog").count(QStringLiteral("\r\n\r\n")), kRegistros) << "upload " << vez + 1;
    }
    EXPECT_TRUE(beto->Pedir(QStringLiteral("CCL"), ccl).Campo("listacablog").isEmpty());
}

// Texts besides the pieces have a ceiling per account; a refused save
// stores nothing, and what shrinks the account's texts is always taken.
TEST_F(ServicioPrueba, StoredTextsHaveAPerAccountCeiling)
{
    using servicio::LimiteTextos;
    constexpr qint64 kMiB = 1024 * 1024;
    const QString grande(7 * kMiB, QLatin1Char('d'));
    int guardados = 0;
    Respuesta r;
    for (int i = 0; i < 10; ++i) {
        r = ana->Pedir(QStringLiteral("GCAT"),
            {{"nombre_catalogo", QStringLiteral("C%1").arg(i)}, {"nuevo", "1"}, {"definicion", grande}});
        if (!r.ok)
            break;
        ++guardados;
    }
    EXPECT_EQ(guardados, LimiteTextos::Limite(LimiteTextos::Clase::Catalogos) / (7 * kMiB));
    EXPECT_EQ(r.errnum, 50) << qPrintable(r.errdesc);
    EXPECT_EQ(ana->Pedir(QStringLiteral("CLC")).Campo("listacats").split(QLatin1Char('\n')).size(), guardados);
    // A schedule counts as well; a smaller definition in place of a big one
    // is taken, and then there is room again.
    const QString tarea = QStringLiteral("nombre=C0\n") + QString(5 * kMiB, QLatin1Char('t'));
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT"), {{"tarea", tarea}}).errnum, 50);
    EXPECT_TRUE(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "C0"}, {"nuevo", "0"}, {"definicion", "x"}}).ok);
    EXPECT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"tarea", tarea}}).ok);
    // The ceiling is the account's own.
    EXPECT_TRUE(
        beto->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "C0"}, {"nuevo", "1"}, {"definicion", grande}}).ok);

    const QString consulta(60 * 1024, QLatin1Char('c'));
    int consultas = 0;
    while ((r = ana->Pedir(QStringLiteral("FST"), {{"datos_frmsoporte", consulta}})).ok && consultas < 100)
        ++consultas;
    EXPECT_EQ(consultas, LimiteTextos::Limite(LimiteTextos::Clase::Consultas) / (60 * 1024));
    EXPECT_EQ(r.errnum, 50);

    // Uploaded records: the upload that passes the ceiling is kept whole
    // out, so the workstation still holds it.
    const QString entrada = QStringLiteral("1\t2024-05-10 10:00:00\t") + QString(kMiB, QLatin1Char('e'));
    const Lista ccl {{"fecha_desde", "2024-05-01"}, {"fecha_hasta", "2024-05-31"}, {"log_mostrar_info", "1"},
        {"log_mostrar_avisos", "1"}, {"log_mostrar_errores", "1"}};
    int subidas = 0;
    for (int lote = 0; lote < 20; ++lote) {
        QString datoslog;
        for (int i = 0; i < 7; ++i)
            datoslog += Registro(QStringLiteral("1006"), QStringLiteral("2024-05-10 10:00:00"),
                            QStringLiteral("R%1-%2").arg(lote).arg(i), QStringLiteral("ana"), QStringLiteral("PC-1"),
                            {entrada})
                + "\r\n\r\n";
        r = ana->Pedir(QStringLiteral("CCL"), ccl + Lista {{"datoslog", datoslog}});
        if (!r.ok)
            break;
        ++subidas;
    }
    EXPECT_EQ(r.errnum, 50);
    EXPECT_EQ(subidas, LimiteTextos::Limite(LimiteTextos::Clase::Registros) / (7 * kMiB));
    EXPECT_EQ(
        ana->Pedir(QStringLiteral("CCL"), ccl).Campo("listacablog").count(QStringLiteral("\r\n\r\n")), subidas * 7);
}

// --- the engine's requests -------------------------------------------------------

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
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("ana"), QStringLiteral("otra-clave"), kCuota, &error));
    ClienteServicio nueva(*servicio, QStringLiteral("ana"), QStringLiteral("otra-clave"));
    EXPECT_EQ(nueva.Pedir(QStringLiteral("OSC")).Campo("sal_clave"), a1.Campo("sal_clave"));
}

// An opened copy says whether its catalogue holds any version, of this
// account: the engine compares nothing for a catalogue that holds none.
TEST_F(ServicioPrueba, AnOpenedCopySaysWhetherItsCatalogueHoldsVersions)
{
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
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/a"}}).ok);
    EXPECT_EQ(previas(*ana, "Datos"), "0") << "every version deleted";
}

TEST_F(ServicioPrueba, BackupAndRestoreRequestsRoundTrip)
{
    const QByteArray d1(4096, '1'), d2(1000, '2'), d3(10, '3');
    const QString p1 = Pieza(*ana, d1), p2 = Pieza(*ana, d2), p3 = Pieza(*ana, d3);

    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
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
    EXPECT_EQ(r.Campo("versiones").split(QLatin1Char('\n')).size(), 2);
    EXPECT_EQ(r.Campo("numeros"), "1\n1");

    // Refusals that leave the copy as it was.
    struct Caso
    {
        const char *nombre;
        Lista parametros;
        int errnum;
    };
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
    for (const Caso &c : malos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ana->Pedir(QStringLiteral("SAR"), c.parametros).errnum, c.errnum);
    }
    r = Fbk(*ana, id1);
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(LineasOcb(*ana, id1).size(), 3);
    EXPECT_EQ(r.Campo("cuota_usada"), QString::number(d1.size() + d2.size() + d3.size()));
    EXPECT_EQ(r.Campo("cuota_total"), QString::number(kCuota));
    EXPECT_EQ(ana->Pedir(QStringLiteral("CL"), {{"idlog", r.Campo("id_log")}}).Campo("mclog").left(4), "1002");
    EXPECT_EQ(Fbk(*ana, id1).errnum, 30); // closed already
    EXPECT_EQ(SarCompleta(*ana, id1, QStringLiteral("/srv/tarde"), {p3}).errnum, 30);

    // Second copy: a difference for a.txt, b.txt unchanged.
    ahora = ahora.addDays(1);
    const QString id2 = Ibk(*ana, QStringLiteral("Datos"));
    const QString p4 = Pieza(*ana, "delta");
    const Respuesta d = SarDiferencial(*ana, id2, QStringLiteral("/srv/a.txt"), f.Campo("id_version"), {p4});
    ASSERT_TRUE(d.ok) << qPrintable(d.errdesc);
    const Respuesta lvc0 = ana->Pedir(QStringLiteral("LVC"), {{"nombre_catalogo", "Datos"}, {"ruta", "/srv/b.txt"}});
    const QJsonArray ultimaB = QJsonDocument::fromJson(lvc0.Campo("versiones").toUtf8()).array();
    ASSERT_EQ(ultimaB.size(), 1);
    ASSERT_TRUE(ana->Pedir(QStringLiteral("SAR"),
                       {{"id_backup", id2}, {"ruta", "/srv/b.txt"},
                           {"id_version", ultimaB[0].toObject().value("id_version").toString()}})
                    .ok);
    ASSERT_TRUE(Fbk(*ana, id2).ok);

    const Respuesta lvc = ana->Pedir(QStringLiteral("LVC"), {{"nombre_catalogo", "Datos"}});
    ASSERT_TRUE(lvc.ok);
    const QJsonArray versiones = QJsonDocument::fromJson(lvc.Campo("versiones").toUtf8()).array();
    ASSERT_EQ(versiones.size(), 3);
    const QJsonObject a = versiones[0].toObject();
    EXPECT_EQ(a.value("ruta").toString(), "/srv/a.txt");
    EXPECT_EQ(a.value("tipo").toString(), "Diferencial");
    EXPECT_EQ(a.value("version_base").toString(), f.Campo("id_version"));
    EXPECT_EQ(a.value("id_completa").toString(), f.Campo("id_version"));
    EXPECT_EQ(a.value("diferenciales").toString(), "1");
    EXPECT_EQ(a.value("numero").toString(), "2");
    EXPECT_EQ(versiones[1].toObject().value("diferenciales").toString(), "0");

    // What a restore of a.txt from each copy needs.
    r = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id2}, {"ruta", "/srv/a.txt"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("num_versiones"), "2");
    EXPECT_EQ(r.Campo("tipo_1"), "Completa");
    EXPECT_EQ(r.Campo("piezas_1"), p1 + "\n" + p2);
    EXPECT_EQ(r.Campo("tipo_2"), "Diferencial");
    EXPECT_EQ(r.Campo("piezas_2"), p4);
    EXPECT_EQ(r.Campo("tamano_real_2"), "120");
    r = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id1}, {"id_version", f.Campo("id_version")}});
    EXPECT_EQ(r.Campo("num_versiones"), "1");
    EXPECT_EQ(r.Campo("ruta"), "/srv/a.txt");
    EXPECT_EQ(r.Campo("fh_creacion_1"), "2024-04-01 07:00:00");
    EXPECT_EQ(ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id1}, {"ruta", "/srv/nada"}}).errnum, 40);

    // Many files at once: per path, in the list's order, what the one-file
    // form answers, or why the copy has nothing for it.
    r = ana->Pedir(QStringLiteral("DAR"),
        {{"id_backup", id2}, {"archivos", QStringLiteral(R"(["/srv/nada","/srv/a.txt","/srv/b.txt"])")}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    const QJsonArray lista = QJsonDocument::fromJson(r.Campo("archivos").toUtf8()).array();
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[0].toObject().value("ruta").toString(), "/srv/nada");
    EXPECT_FALSE(lista[0].toObject().value("error").toString().isEmpty());
    const QJsonArray cadenaA = lista[1].toObject().value("versiones").toArray();
    ASSERT_EQ(cadenaA.size(), 2);
    EXPECT_EQ(cadenaA[0].toObject().value("tipo").toString(), "Completa");
    EXPECT_EQ(cadenaA[0].toObject().value("piezas").toString(), p1 + "\n" + p2);
    EXPECT_EQ(cadenaA[0].toObject().value("fh_creacion").toString(), "2024-04-01 07:00:00");
    EXPECT_EQ(cadenaA[1].toObject().value("tipo").toString(), "Diferencial");
    EXPECT_EQ(cadenaA[1].toObject().value("piezas").toString(), p4);
    EXPECT_EQ(cadenaA[1].toObject().value("tamano_real").toString(), "120");
    const QJsonArray cadenaB = lista[2].toObject().value("versiones").toArray();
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
    for (const Caso &c : listasMalas) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ana->Pedir(QStringLiteral("DAR"), c.parametros).errnum, c.errnum);
    }
    const Servicio::Resultado pieza = servicio->ObtenerPieza(ana->Sesion(), p1);
    EXPECT_EQ(pieza.estado, 200);
    EXPECT_EQ(pieza.cuerpo, d1);
}

TEST_F(ServicioPrueba, ARestoreListAnswersEveryPathAsItWasAskedWhateverItHolds)
{
    const QString pieza = Pieza(*ana, "contenido");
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
    pedidas.append(nombres[0]);
    pedidas.append(QStringLiteral("/d/no está"));
    const Respuesta r = ana->Pedir(
        QStringLiteral("DAR"), {{"id_backup", id}, {"archivos", QString::fromUtf8(QJsonDocument(pedidas).toJson())}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    QJsonParseError error {};
    const QJsonArray respuesta = QJsonDocument::fromJson(r.Campo("archivos").toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString());
    ASSERT_EQ(respuesta.size(), pedidas.size());
    for (qsizetype i = 0; i < respuesta.size(); ++i) {
        const QJsonObject o = respuesta[i].toObject();
        SCOPED_TRACE(pedidas[i].toString().toStdString());
        EXPECT_EQ(o.value("ruta").toString(), pedidas[i].toString());
        const QJsonArray versiones = o.value("versiones").toArray();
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
    auto version = [&](const char *ruta, const char *tamano, const char *instante, const char *huella,
                       const char *clave = "k1") {
        return QJsonObject {{"ruta", ruta}, {"tipo_copia", "Completa"}, {"id_clave", clave}, {"algoritmo", "AES256"},
            {"piezas", pieza}, {"tamano_real", tamano}, {"fh_modificado", "2024-05-01 00:00:00"},
            {"instante_modificado", instante}, {"huella", huella}};
    };
    auto guardar = [&](const QJsonArray &lote) {
        const QString id = Ibk(*ana, QStringLiteral("Datos"));
        const Respuesta r = ana->Pedir(
            QStringLiteral("SAR"), {{"id_backup", id}, {"archivos", QString::fromUtf8(QJsonDocument(lote).toJson())}});
        EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
        EXPECT_TRUE(Fbk(*ana, id).ok);
        return r.Campo("versiones").split(QLatin1Char('\n'));
    };
    guardar({version("/srv/igual", "10", "1000", "5:7"), version("/srv/huella", "20", "2000", "6:8"),
        version("/srv/clave", "30", "3000", "9:9"), version("/srv/nueva", "40", "4000", "1:1"),
        version("/srv/tab\tb", "50", "-5000", "-3:4"), version("/srv/hex", "60", "6000", "5:7", "ab12"),
        version("/srv/hexmayus", "60", "6000", "5:7", "ab12"), version("/srv/cero", "70", "7000", "05:7"),
        version("/srv/cerodistinta", "70", "7000", "05:7")});
    // A newer version of one file: only the newest one counts.
    guardar({version("/srv/nueva", "41", "4100", "1:1")});

    ahora = ahora.addDays(1);
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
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
    EXPECT_EQ(r.Campo("registrados"), "4");
    EXPECT_EQ(
        r.Campo("pendientes"), "/srv/huella\n/srv/clave\n/srv/nueva\n/srv/nunca\n/srv/hexmayus\n/srv/cerodistinta");
    // Asked again, the recorded ones are not recorded twice.
    r = ana->Pedir(QStringLiteral("SAR"), {{"id_backup", id}, {"candidatos", lineas[0]}, {"huellas", "1"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("registrados"), "0");
    EXPECT_EQ(r.Campo("pendientes"), "/srv/igual");
    // Without huellas the lines have no such field and it is not compared.
    r = ana->Pedir(QStringLiteral("SAR"),
        {{"id_backup", id}, {"candidatos", "20\t2000\tk1\t/srv/huella\n41\t4100\tk1\t/srv/nueva"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("registrados"), "2");
    EXPECT_EQ(r.Campo("pendientes"), "");
    ASSERT_TRUE(Fbk(*ana, id).ok);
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
    EXPECT_TRUE(LineasOcb(*ana, otra).isEmpty());
}

TEST_F(ServicioPrueba, RetentionKeepsTheFullVersionsKeptDifferencesNeed)
{
    const QByteArray base(2000, 'B'), solo(700, 'S');
    const QString pBase = Pieza(*ana, base), pSolo = Pieza(*ana, solo);
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    const Respuesta completa = SarCompleta(*ana, id1, QStringLiteral("/a"), {pBase});
    ASSERT_TRUE(SarCompleta(*ana, id1, QStringLiteral("/solo-en-la-primera"), {pSolo}).ok);
    ASSERT_TRUE(Fbk(*ana, id1, QStringLiteral("2")).ok);

    QStringList copias {id1};
    QStringList deltas;
    for (int i = 0; i < 3; ++i) {
        ahora = ahora.addDays(1);
        const QString id = Ibk(*ana, QStringLiteral("Datos"));
        const QString delta = Pieza(*ana, QByteArray("delta-") + QByteArray::number(i));
        deltas << delta;
        ASSERT_TRUE(SarDiferencial(*ana, id, QStringLiteral("/a"), completa.Campo("id_version"), {delta}).ok);
        const Respuesta r = Fbk(*ana, id, QStringLiteral("2"));
        ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
        EXPECT_EQ(r.Campo("copias_eliminadas"), i == 0 ? "0" : "1");
        copias << id;
    }
    // Another catalogue's copies are not counted.
    const QString otro = Ibk(*ana, QStringLiteral("Otro"));
    ASSERT_TRUE(Fbk(*ana, otro, QStringLiteral("1")).ok);

    QStringList quedan;
    for (const QStringList &fila : FilasLc(*ana))
        if (fila[0] == "Datos")
            quedan << fila[4];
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
    EXPECT_EQ(ana->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"),
        QString::number(base.size() + 2 * QByteArray("delta-0").size()));
    EXPECT_EQ(ArchivosDePiezas(), 3);
}

TEST_F(ServicioPrueba, DeletingFilesFromEveryCopyOfACatalogue)
{
    const QString compartida = Pieza(*ana, QByteArray(500, 'C'));
    const QString propia = Pieza(*ana, QByteArray(300, 'P'));
    QStringList ids;
    for (const char *catalogo : {"Datos", "Datos", "Otro"}) {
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
    EXPECT_EQ(r.Campo("eliminados"), "2");
    EXPECT_EQ(r.Campo("cuota_usada"), "800"); // "Otro" still names both pieces
    for (int i = 0; i < 2; ++i) {
        const QStringList lineas = LineasOcb(*ana, ids[i]);
        ASSERT_EQ(lineas.size(), 1);
        EXPECT_TRUE(lineas.first().startsWith(QStringLiteral("/x/queda")));
    }
    EXPECT_EQ(LineasOcb(*ana, ids[2]).size(), 2);
    r = ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/x/borrar"}});
    EXPECT_EQ(r.Campo("cuota_usada"), "500");
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), propia).estado, 404);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), compartida).estado, 200);
    EXPECT_EQ(ArchivosDePiezas(), 1);
    // A name of another account changes nothing here.
    EXPECT_TRUE(beto->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/queda"}}).ok);
    EXPECT_EQ(LineasOcb(*ana, ids[0]).size(), 1);
}

TEST_F(ServicioPrueba, CleanUpSparesPiecesOfACopyBeingMade)
{
    const QString id = Ibk(*ana, QStringLiteral("EnCurso"));
    ahora = ahora.addSecs(5);
    const QString pendiente = Pieza(*ana, "aún sin versión");
    // Another run's deletion cleans up meanwhile.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/nada"}}).ok);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), pendiente).estado, 200);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/f"), {pendiente}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), pendiente).estado, 200);

    // A piece that no version ever named goes at the first clean-up with no
    // copy open; so does one kept only by a copy abandoned for a day.
    const QString suelta = Pieza(*ana, "suelta");
    Ibk(*ana, QStringLiteral("Abandonada"));
    ahora = ahora.addSecs(25 * 3600);
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/nada"}}).ok);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), suelta).estado, 404);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), pendiente).estado, 200);
}

TEST_F(ServicioPrueba, ACleanUpLooksAtWhatCameSinceTheLastAndAtEverythingOnceAVersionGoes)
{
    const auto estado = [this](const QString &pieza) { return servicio->ObtenerPieza(ana->Sesion(), pieza).estado; };
    const QString nombrada = Pieza(*ana, "nombrada");
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id1, QStringLiteral("/a"), {nombrada}).ok);
    ahora = ahora.addSecs(10);
    ASSERT_TRUE(Fbk(*ana, id1).ok);

    // Arrived after the last clean-up: the next one sees it.
    ahora = ahora.addSecs(10);
    const QString suelta = Pieza(*ana, "suelta");
    ahora = ahora.addSecs(10);
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Otro"))).ok);
    EXPECT_EQ(estado(suelta), 404);
    EXPECT_EQ(estado(nombrada), 200);

    // Named until retention took its version: it arrived long before the
    // last clean-up, and still goes.
    ahora = ahora.addSecs(10);
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Datos")), QStringLiteral("1")).ok);
    EXPECT_EQ(estado(nombrada), 404);

    // Written while the clock stood before the last clean-up, and cleaned up
    // once it has passed it again.
    const QDateTime marca = ahora;
    ahora = marca.addSecs(-100);
    const QString atrasada = Pieza(*ana, "atrasada");
    ahora = marca.addSecs(100);
    ASSERT_TRUE(Fbk(*ana, Ibk(*ana, QStringLiteral("Otro"))).ok);
    EXPECT_EQ(estado(atrasada), 404);
}

// --- pieces ------------------------------------------------------------------

TEST_F(ServicioPrueba, PieceRequestsStatusesAndIsolation)
{
    const QByteArray datos("datos de ana");
    const QString id = IdPieza(datos);
    const QString sesion = ana->Sesion();
    struct Caso
    {
        const char *nombre;
        Servicio::Resultado resultado;
        int estado;
        int errnum;
    };
    const Caso casos[] = {
        {"nueva", servicio->PonerPieza(sesion, id, datos), 201, 0},
        {"repetida", servicio->PonerPieza(sesion, id, datos), 200, 0},
        {"existe", servicio->ExistePieza(sesion, id), 200, 0},
        {"no existe", servicio->ExistePieza(sesion, QString(64, QLatin1Char('0'))), 404, 40},
        {"id corto", servicio->PonerPieza(sesion, QStringLiteral("abc"), datos), 400, 30},
        {"id con barra", servicio->ObtenerPieza(sesion, QStringLiteral("../") + id.left(61)), 400, 30},
        {"id en mayúsculas", servicio->ObtenerPieza(sesion, id.toUpper()), 400, 30},
        {"demasiado grande", servicio->PonerPieza(sesion, id, QByteArray(5 * 1024 * 1024 + 1, 'x')), 413, 30},
        {"vacía", servicio->PonerPieza(sesion, QString(64, QLatin1Char('1')), QByteArray()), 400, 30},
        {"la vacía no quedó", servicio->ExistePieza(sesion, QString(64, QLatin1Char('1'))), 404, 40},
        {"sin sesión", servicio->ObtenerPieza(QString(), id), 401, 10},
        {"sesión desconocida", servicio->ObtenerPieza(QString(64, QLatin1Char('e')), id), 401, 11},
        {"otra cuenta", servicio->ObtenerPieza(beto->Sesion(), id), 404, 40},
        {"con clave", servicio->ObtenerPieza(servicio::Credenciales {{}, QStringLiteral("ana"), kClaveAna}, id), 200,
            0},
        {"clave errónea",
            servicio->ExistePieza(servicio::Credenciales {{}, QStringLiteral("ana"), QStringLiteral("mala")}, id), 401,
            10},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(c.resultado.estado, c.estado) << c.resultado.cuerpo.constData();
        if (c.errnum != 0) {
            EXPECT_EQ(ClienteServicio::Leer(c.resultado.cuerpo).errnum, c.errnum);
        }
    }
    EXPECT_EQ(servicio->ObtenerPieza(sesion, id).cuerpo, datos);
    // The same identifier in another account is that account's own piece.
    EXPECT_EQ(servicio->PonerPieza(beto->Sesion(), id, "otro contenido").estado, 201);
    EXPECT_EQ(servicio->ObtenerPieza(sesion, id).cuerpo, datos);
    EXPECT_EQ(servicio->ObtenerPieza(beto->Sesion(), id).cuerpo, "otro contenido");
}

TEST_F(ServicioPrueba, UploadsPastTheQuotaAreRefused)
{
    QString error;
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("ana"), kClaveAna, 1000, &error));
    ClienteServicio cliente(*servicio, QStringLiteral("ana"), kClaveAna);
    const QByteArray a(600, 'a'), b(600, 'b');
    EXPECT_EQ(servicio->PonerPieza(cliente.Sesion(), IdPieza(a), a).estado, 201);
    const Servicio::Resultado r = servicio->PonerPieza(cliente.Sesion(), IdPieza(b), b);
    EXPECT_EQ(r.estado, 507);
    EXPECT_EQ(ClienteServicio::Leer(r.cuerpo).errnum, 50);
    EXPECT_EQ(servicio->ExistePieza(cliente.Sesion(), IdPieza(b)).estado, 404);
    // A piece stored already takes no more room.
    EXPECT_EQ(servicio->PonerPieza(cliente.Sesion(), IdPieza(a), a).estado, 200);
    EXPECT_EQ(cliente.Pedir(QStringLiteral("ODS")).Campo("cuota_usada"), "600");
    // An authorised excess (in GB) lets it through.
    ASSERT_TRUE(cliente
                    .Pedir(QStringLiteral("GCSM"),
                        {{"grupoa_email", ""}, {"grupoa_prop_noti", "0"}, {"grupob_email", ""},
                            {"grupob_prop_noti", "0"}, {"exceso_cuota", "1"}})
                    .ok);
    EXPECT_EQ(servicio->PonerPieza(cliente.Sesion(), IdPieza(b), b).estado, 201);
}

// --- lotes of small pieces ------------------------------------------------------

namespace {

QByteArray Entrada(const QByteArray &datos)
{
    return IdPieza(datos).toLatin1() + ' ' + QByteArray::number(datos.size()) + '\n' + datos;
}

QByteArray Lote(const QList<QByteArray> &piezas)
{
    QByteArray cuerpo;
    for (const QByteArray &datos : piezas)
        cuerpo += Entrada(datos);
    return cuerpo;
}

// The header of a piece's entry in a pack: a marker, the id's 32 bytes and
// the length in 4 bytes, most significant first.
QByteArray CabeceraEnPaquete(const QByteArray &datos, qint64 longitud)
{
    QByteArray cabecera = '\x01' + QCryptographicHash::hash(datos, QCryptographicHash::Sha256);
    for (int desplazamiento = 24; desplazamiento >= 0; desplazamiento -= 8)
        cabecera.append(char((longitud >> desplazamiento) & 0xFF));
    return cabecera;
}

QByteArray EnPaquete(const QByteArray &datos)
{
    return CabeceraEnPaquete(datos, datos.size()) + datos;
}

} // namespace

class LotePrueba : public ServicioPrueba
{
protected:
    // Pack files of ana's account.
    QStringList Paquetes()
    {
        QDir carpetaPaquetes(carpeta.ruta(QStringLiteral("repo/piezas/1/paquetes")));
        return carpetaPaquetes.entryList(QDir::Files);
    }
    qint64 BytesPaquetes()
    {
        qint64 total = 0;
        for (const QString &nombre : Paquetes())
            total += QFileInfo(carpeta.ruta(QStringLiteral("repo/piezas/1/paquetes/") + nombre)).size();
        return total;
    }
    QString Usada() { return ana->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"); }
};

TEST_F(LotePrueba, EpzAnswersTheMissingPiecesInOrderAndChecksTheList)
{
    const QString a = Pieza(*ana, "a"), b = Pieza(*ana, "b");
    const QString x = IdPieza("x"), y = IdPieza("y");
    struct Caso
    {
        const char *nombre;
        QString lista;
        QString faltan; // the answer, or the position the refusal names
        bool ok;
    };
    const Caso casos[] = {
        {"todas guardadas", a + '\n' + b, QString(), true},
        {"mezcla en orden", y + '\n' + a + '\n' + x, y + '\n' + x, true},
        {"otra cuenta no cuenta", IdPieza("solo de beto"), IdPieza("solo de beto"), true},
        {"id mal formado", a + '\n' + a.toUpper(), QStringLiteral("2"), false},
        {"línea vacía", a + '\n' + '\n' + b, QStringLiteral("2"), false},
        {"lista vacía", QString(), QString(), false},
        {"demasiadas", QStringList(4097, a).join('\n'), QStringLiteral("4096"), false},
    };
    ASSERT_EQ(servicio->PonerPieza(beto->Sesion(), IdPieza("solo de beto"), "solo de beto").estado, 201);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Respuesta r = ana->Pedir(QStringLiteral("EPZ"), {{"piezas", c.lista}});
        ASSERT_EQ(r.ok, c.ok) << qPrintable(r.errdesc);
        if (c.ok) {
            EXPECT_EQ(r.Campo("faltan"), c.faltan);
        } else {
            EXPECT_EQ(r.errnum, 30);
            EXPECT_TRUE(r.errdesc.contains(c.faltan)) << qPrintable(r.errdesc);
        }
    }
}

TEST_F(LotePrueba, EpzRenewsTheHeldPiecesAgainstAClean)
{
    const QString suelta = Pieza(*ana, "aún sin versión");
    const QString id = Ibk(*ana, QStringLiteral("EnCurso"));
    ahora = ahora.addSecs(5);
    // Stored before the copy began: only the question renews it.
    ASSERT_EQ(ana->Pedir(QStringLiteral("EPZ"), {{"piezas", suelta}}).Campo("faltan"), "");
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/nada"}}).ok);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), suelta).estado, 200);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/f"), {suelta}).ok);
}

TEST_F(LotePrueba, ALoteIsStoredInOnePackAndEachPieceReadsBack)
{
    const QByteArray vieja("ya guardada como archivo");
    Pieza(*ana, vieja);
    const QList<QByteArray> piezas {"uno", QByteArray(70'000, 'd'), vieja, "tres", "uno"};
    const Servicio::Resultado r = servicio->PonerLote(ana->Sesion(), Lote(piezas));
    ASSERT_EQ(r.estado, 200) << r.cuerpo.constData();
    EXPECT_EQ(r.cuerpo, "3");
    EXPECT_EQ(Paquetes().size(), 1);
    for (const QByteArray &datos : piezas) {
        EXPECT_EQ(servicio->ExistePieza(ana->Sesion(), IdPieza(datos)).estado, 200);
        const Servicio::Resultado leida = servicio->ObtenerPieza(ana->Sesion(), IdPieza(datos));
        EXPECT_EQ(leida.estado, 200);
        EXPECT_EQ(leida.cuerpo, datos);
    }
    EXPECT_EQ(Usada(), QString::number(3 + 70'000 + vieja.size() + 4));
    // Sent again: nothing new, no pack left behind.
    const Servicio::Resultado otra = servicio->PonerLote(ana->Sesion(), Lote({"tres", "uno"}));
    EXPECT_EQ(otra.estado, 200);
    EXPECT_EQ(otra.cuerpo, "0");
    EXPECT_EQ(Paquetes().size(), 1);
    EXPECT_EQ(servicio->ObtenerPieza(beto->Sesion(), IdPieza("uno")).estado, 404);
}

TEST_F(LotePrueba, AFaultyLoteStoresNothing)
{
    QString error;
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("beto"), kClaveBeto, 1000, &error));
    ClienteServicio pequena(*servicio, QStringLiteral("beto"), kClaveBeto);
    const QByteArray buena = Entrada("buena");
    struct Caso
    {
        const char *nombre;
        ClienteServicio *cliente;
        QByteArray cuerpo;
        int estado;
        int errnum;
        const char *posicion;
    };
    const Caso casos[] = {
        {"vacío", ana.get(), QByteArray(), 400, 30, ""},
        {"cabecera sin fin de línea", ana.get(), buena + IdPieza("x").toLatin1() + " 1", 400, 30, "2"},
        {"id en mayúsculas", ana.get(), buena + IdPieza("x").toUpper().toLatin1() + " 1\nx", 400, 30, "2"},
        {"longitud cero", ana.get(), buena + IdPieza("").toLatin1() + " 0\n", 400, 30, "2"},
        {"longitud con signo", ana.get(), buena + IdPieza("x").toLatin1() + " +1\nx", 400, 30, "2"},
        {"faltan datos", ana.get(), buena + IdPieza("xyz").toLatin1() + " 3\nxy", 400, 30, "2"},
        {"demasiadas", ana.get(), QByteArray(buena).repeated(4097), 400, 30, "4097"},
        {"cuota", &pequena, Lote({QByteArray(600, 'a'), QByteArray(600, 'b')}), 507, 50, ""},
        {"sin sesión", nullptr, buena, 401, 10, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Servicio::Resultado r = servicio->PonerLote(c.cliente ? c.cliente->Sesion() : QString(), c.cuerpo);
        EXPECT_EQ(r.estado, c.estado) << r.cuerpo.constData();
        const Respuesta fallo = ClienteServicio::Leer(r.cuerpo);
        EXPECT_EQ(fallo.errnum, c.errnum);
        EXPECT_TRUE(fallo.errdesc.contains(QLatin1String(c.posicion))) << qPrintable(fallo.errdesc);
    }
    EXPECT_EQ(servicio->ExistePieza(ana->Sesion(), IdPieza("buena")).estado, 404);
    EXPECT_EQ(servicio->ExistePieza(pequena.Sesion(), IdPieza(QByteArray(600, 'a'))).estado, 404);
    EXPECT_EQ(Usada(), "0");
    EXPECT_EQ(ArchivosDePiezas(), 0);
    EXPECT_EQ(servicio->PonerLote(ana->Sesion(), QByteArray(Servicio::kMaximoLote + 1, 'x')).estado, 413);
}

TEST_F(LotePrueba, AReadOfManyPiecesAnswersEachInOrderAndOnlyTheAccountsOwn)
{
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({"uno", "dos"})).estado, 200);
    const QString suelta = Pieza(*ana, "suelta"); // a file of its own, not in a pack
    ASSERT_EQ(servicio->PonerPieza(beto->Sesion(), IdPieza("de beto"), "de beto").estado, 201);
    const QByteArray uno = IdPieza("uno").toLatin1(), dos = IdPieza("dos").toLatin1();
    auto ausente = [](const QByteArray &id) { return id + " -\n"; };
    struct Caso
    {
        const char *nombre;
        QString sesion;
        QByteArray cuerpo;
        int estado;
        QByteArray respuesta; // the answer, or the position a refusal names
    };
    const Caso casos[] = {
        {"en el orden pedido, repetidas", ana->Sesion(),
            dos + '\n' + suelta.toLatin1() + '\n' + uno + '\n' + dos + '\n', 200,
            Entrada("dos") + Entrada("suelta") + Entrada("uno") + Entrada("dos")},
        {"ausente y de otra cuenta", ana->Sesion(),
            IdPieza("x").toLatin1() + '\n' + IdPieza("de beto").toLatin1() + '\n' + uno, 200,
            ausente(IdPieza("x").toLatin1()) + ausente(IdPieza("de beto").toLatin1()) + Entrada("uno")},
        {"vacío", ana->Sesion(), QByteArray(), 400, ""},
        {"id en mayúsculas", ana->Sesion(), uno + '\n' + dos.toUpper(), 400, "2"},
        {"línea vacía", ana->Sesion(), uno + "\n\n" + dos, 400, "2"},
        {"fin de línea CRLF", ana->Sesion(), uno + "\r\n" + dos, 400, "1"},
        {"demasiadas", ana->Sesion(), QByteArray(uno + '\n').repeated(4097), 400, "4097"},
        {"sin sesión", QString(), uno, 401, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Servicio::Resultado r = servicio->ObtenerPiezas(c.sesion, c.cuerpo);
        ASSERT_EQ(r.estado, c.estado) << r.cuerpo.left(200).constData();
        if (c.estado == 200) {
            EXPECT_EQ(r.cuerpo, c.respuesta);
            continue;
        }
        const Respuesta fallo = ClienteServicio::Leer(r.cuerpo);
        EXPECT_EQ(fallo.errnum, c.estado == 400 ? 30 : 10);
        EXPECT_TRUE(fallo.errdesc.contains(QLatin1String(c.respuesta))) << qPrintable(fallo.errdesc);
    }
}

TEST_F(LotePrueba, AReadOfManyPiecesStopsAtItsByteBoundAndTheRestIsAskedAgain)
{
    QString error;
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("carla"), kClaveBeto, 1'000'000'000, &error));
    ClienteServicio carla(*servicio, QStringLiteral("carla"), kClaveBeto);
    QList<QByteArray> grandes;
    QByteArray lista;
    for (const char c : {'a', 'b', 'c', 'd'}) {
        grandes << QByteArray(5 * 1024 * 1024, c);
        ASSERT_EQ(servicio->PonerPieza(carla.Sesion(), IdPieza(grandes.last()), grandes.last()).estado, 201);
        lista += IdPieza(grandes.last()).toLatin1() + '\n';
    }
    const Servicio::Resultado r = servicio->ObtenerPiezas(carla.Sesion(), lista);
    ASSERT_EQ(r.estado, 200);
    EXPECT_LE(r.cuerpo.size(), Servicio::kMaximoLectura);
    EXPECT_EQ(r.cuerpo, Entrada(grandes[0]) + Entrada(grandes[1]) + Entrada(grandes[2]));
    const Servicio::Resultado resto = servicio->ObtenerPiezas(carla.Sesion(), IdPieza(grandes[3]).toLatin1());
    ASSERT_EQ(resto.estado, 200);
    EXPECT_EQ(resto.cuerpo, Entrada(grandes[3]));
}

// A pack whose entry does not hold what its row says (another piece's header
// there, another length, the data cut short) fails the read of that piece as
// damaged, one at a time or many at once, and never hands out the bytes
// that lie there instead; the pack's other pieces still read.
TEST_F(LotePrueba, APackEntryThatDisagreesWithItsRowIsNeverHandedOut)
{
    enum class Dano { OtraCabecera, OtraLongitud, Recortada };
    struct Caso
    {
        const char *nombre;
        Dano dano;
    };
    const Caso casos[] = {
        {"la cabecera de otra pieza", Dano::OtraCabecera},
        {"otra longitud en la cabecera", Dano::OtraLongitud},
        {"los datos recortados", Dano::Recortada},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case a pack of its own: the first piece is spoilt, the second
        // is whole, but for a cut at the end, which spoils the second.
        const char marca = char('0' + (&c - casos));
        const QByteArray uno = QByteArray(300, 'u') + marca, dos = QByteArray(200, 'd') + marca;
        const QByteArray cabecera = CabeceraEnPaquete(uno, uno.size());
        ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({uno, dos})).cuerpo, "2");
        QString ruta;
        QByteArray paquete;
        for (const QString &nombre : Paquetes()) {
            QFile f(carpeta.ruta(QStringLiteral("repo/piezas/1/paquetes/") + nombre));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray contenido = f.readAll();
            if (contenido.contains(cabecera)) {
                ruta = f.fileName();
                paquete = contenido;
            }
        }
        ASSERT_FALSE(ruta.isEmpty());
        const qsizetype en = paquete.indexOf(cabecera);
        ASSERT_GE(en, 0);
        QByteArray danada = uno, sana = dos;
        switch (c.dano) {
        case Dano::OtraCabecera:
            paquete.replace(en, cabecera.size(), CabeceraEnPaquete("otra", uno.size()));
            break;
        case Dano::OtraLongitud:
            paquete.replace(en, cabecera.size(), CabeceraEnPaquete(uno, uno.size() - 1));
            break;
        case Dano::Recortada:
            ASSERT_TRUE(paquete.endsWith(dos));
            paquete.chop(50);
            std::swap(danada, sana);
            break;
        }
        QFile archivo(ruta);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(archivo.write(paquete), paquete.size());
        archivo.close();

        const QByteArray id = IdPieza(danada).toLatin1();
        for (const Servicio::Resultado &r :
            {servicio->ObtenerPieza(ana->Sesion(), QString::fromLatin1(id)), servicio->ObtenerPiezas(ana->Sesion(), id),
                servicio->ObtenerPiezas(ana->Sesion(), IdPieza(sana).toLatin1() + '\n' + id)}) {
            EXPECT_EQ(r.estado, 500) << r.cuerpo.left(120).constData();
            EXPECT_EQ(ClienteServicio::Leer(r.cuerpo).errnum, 1);
            EXPECT_FALSE(r.cuerpo.contains(danada.left(20))) << "bytes of the spoilt entry went out";
        }
        const Servicio::Resultado entera = servicio->ObtenerPiezas(ana->Sesion(), IdPieza(sana).toLatin1());
        EXPECT_EQ(entera.estado, 200);
        EXPECT_EQ(entera.cuerpo, Entrada(sana));
    }
}

TEST_F(LotePrueba, DeletingAFileCompactsItsPackAndKeepsSharedPieces)
{
    const QByteArray propia(3000, 'p'), compartida(2000, 'c'), otra(1000, 'o');
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({propia, compartida, otra})).estado, 200);
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/borrar"), {IdPieza(propia), IdPieza(compartida)}).ok);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/queda"), {IdPieza(compartida), IdPieza(otra)}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    const QStringList antes = Paquetes();
    const qint64 bytesAntes = BytesPaquetes();
    ASSERT_EQ(antes.size(), 1);

    Respuesta r = ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/borrar"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("cuota_usada"), "3000");
    ASSERT_EQ(Paquetes().size(), 1);
    EXPECT_NE(Paquetes(), antes);
    EXPECT_EQ(bytesAntes - BytesPaquetes(), qint64(EnPaquete(propia).size()));
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(propia)).estado, 404);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(compartida)).cuerpo, compartida);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(otra)).cuerpo, otra);

    // The last file gone, so is the pack.
    r = ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/queda"}});
    EXPECT_EQ(r.Campo("cuota_usada"), "0");
    EXPECT_TRUE(Paquetes().isEmpty());
    EXPECT_EQ(ArchivosDePiezas(), 0);
}

TEST_F(LotePrueba, EntriesALoteSkippedAreDroppedAtTheNextClean)
{
    const QByteArray guardada(4000, 'g'), nueva(100, 'n');
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({guardada})).estado, 200);
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({guardada, nueva})).cuerpo, "1");
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/a"), {IdPieza(guardada), IdPieza(nueva)}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    EXPECT_EQ(BytesPaquetes(), qint64(EnPaquete(guardada).size() + EnPaquete(nueva).size()));
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(nueva)).cuerpo, nueva);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(guardada)).cuerpo, guardada);
}

// A pack kept as the lote's body came (text headers), as earlier builds kept
// them, reads as it did, and its compaction writes the pieces it keeps in
// the binary form.
TEST_F(LotePrueba, APackKeptAsTheLoteCameReadsAndCompactsAsBefore)
{
    const QByteArray uno(300, 'u'), dos(200, 'd');
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({uno, dos})).cuerpo, "2");
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/uno"), {IdPieza(uno)}).ok);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/dos"), {IdPieza(dos)}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    ASSERT_EQ(Paquetes().size(), 1);
    {
        QFile archivo(carpeta.ruta(QStringLiteral("repo/piezas/1/paquetes/") + Paquetes().first()));
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(archivo.write(Lote({uno, dos})), Lote({uno, dos}).size());
    }
    ReabrirTras(
        {"UPDATE piezas SET posicion = 0 WHERE tamano = 300", "UPDATE piezas SET posicion = 369 WHERE tamano = 200"});
    ASSERT_EQ(Entrada(uno).size(), 369);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(uno)).cuerpo, uno);
    EXPECT_EQ(servicio->ObtenerPiezas(ana->Sesion(), IdPieza(dos).toLatin1() + '\n' + IdPieza(uno).toLatin1()).cuerpo,
        Entrada(dos) + Entrada(uno));

    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/uno"}}).ok);
    EXPECT_EQ(BytesPaquetes(), EnPaquete(dos).size());
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(dos)).cuerpo, dos);
}

TEST_F(LotePrueba, ARepositoryFromBeforePacksOpensAndServes)
{
    const QString vieja = Pieza(*ana, "pieza de antes");
    ReabrirTras(AntesDeCompactar({"DROP INDEX piezas_paquete", "DROP TABLE paquetes",
        "ALTER TABLE piezas DROP COLUMN posicion", "ALTER TABLE piezas DROP COLUMN paquete"}));
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), vieja).cuerpo, "pieza de antes");
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({"nueva"})).estado, 200);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza("nueva")).cuerpo, "nueva");
    EXPECT_EQ(ana->Pedir(QStringLiteral("EPZ"), {{"piezas", vieja + '\n' + IdPieza("nueva")}}).Campo("faltan"), "");
}

TEST_F(LotePrueba, ARepositoryFromBeforeTheUsageTableCountsWhatItHolds)
{
    Pieza(*ana, QByteArray(700, 'a'));
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({QByteArray(300, 'b'), QByteArray(20, 'c')})).estado, 200);
    Pieza(*beto, QByteArray(50, 'z'));
    // Rebuilding the pieces' table took its triggers.
    ReabrirTras(AntesDeCompactar({"DROP TABLE uso_piezas"}));
    beto = std::make_unique<ClienteServicio>(*servicio, QStringLiteral("beto"), kClaveBeto);
    EXPECT_EQ(Usada(), "1020");
    EXPECT_EQ(beto->Pedir(QStringLiteral("ODS")).Campo("cuota_usada"), "50");
    // Kept from then on, a piece already held counting once.
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({QByteArray(300, 'b'), QByteArray(5, 'd')})).cuerpo, "1");
    EXPECT_EQ(Usada(), "1025");
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/nada"}}).ok);
    EXPECT_EQ(Usada(), "0");
}

TEST_F(ServicioPrueba, ARepositoryWhoseCopiesNamedTheirPathsKeepsEveryCopysFiles)
{
    const QString pa = Pieza(*ana, "a"), pb = Pieza(*ana, "b");
    const QString id1 = Ibk(*ana, QStringLiteral("Datos"));
    const Respuesta a = SarCompleta(*ana, id1, QStringLiteral("/x/a"), {pa});
    ASSERT_TRUE(SarCompleta(*ana, id1, QStringLiteral("/x/b"), {pb}).ok);
    ASSERT_TRUE(Fbk(*ana, id1).ok);
    ahora = ahora.addDays(1);
    const QString pb2 = Pieza(*ana, "b2");
    const QString id2 = Ibk(*ana, QStringLiteral("Datos"));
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
    const Respuesta r = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id2}, {"ruta", "/x/b"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("piezas_1"), pb2);

    // A path a copy holds is refused a second time, whichever way it comes.
    ahora = ahora.addDays(1);
    const QString id3 = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id3, QStringLiteral("/x/a"), {pa}).ok);
    const QString otraVez = QStringLiteral(R"([{"ruta":"/x/a","tipo_copia":"Completa","id_clave":"k1",)"
                                           R"("algoritmo":"AES256","piezas":"%1","tamano_real":"1",)"
                                           R"("fh_modificado":"2024-05-01 00:00:00"}])")
                                .arg(pa);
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
    EXPECT_EQ(LineasOcb(*ana, id3).size(), 1);
    ana.reset();
    servicio.reset();
    auto bd = dao::Database::Abrir(carpeta.ruta(QStringLiteral("repo/repositorio.db")));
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
    const QString parte = QStringLiteral("%1 10 50").arg(IdPieza(dos));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/b"), {IdPieza(uno), parte}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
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
    EXPECT_EQ(ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"ruta", "/x/b"}}).Campo("piezas_1"), piezasB);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), suelta).cuerpo, QByteArray(40, 's'));
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(dos)).cuerpo, dos);
    // Held pieces are known as held: nothing is stored twice.
    EXPECT_EQ(servicio->PonerPieza(ana->Sesion(), suelta, QByteArray(40, 's')).estado, 200);
    EXPECT_EQ(servicio->PonerLote(ana->Sesion(), Lote({dos, uno})).cuerpo, "0");
    EXPECT_EQ(Usada(), usada);
    // And the clean-up still finds which pieces no version names.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/a\n/x/b"}}).ok);
    EXPECT_EQ(Usada(), "0");
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), suelta).estado, 404);
    EXPECT_FALSE(QFileInfo::exists(carpeta.ruta(QStringLiteral("repo/piezas/1/%1/%2").arg(suelta.left(2), suelta))));
    EXPECT_TRUE(Paquetes().isEmpty());
}

namespace {
// Rows of the service's database, each as its values quoted, one line per row.
QStringList Filas(const QString &ruta, const QString &sql)
{
    auto bd = dao::Database::Abrir(ruta, false, dao::Database::Diario::Wal);
    QStringList filas;
    for (auto rs = bd->AbrirRecordset(sql); !rs->Fin(); rs->MoverSiguiente()) {
        QStringList valores;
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
    const QString base = sar.Campo("versiones").section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(SarDiferencial(*ana, id2, QStringLiteral("/x/hex"), base, {IdPieza(uno)}).ok);
    ASSERT_TRUE(Fbk(*ana, id2).ok);

    const QString rutas = QStringLiteral(R"(["/x/hex","/x/texto","/x/impar","/x/enorme","/x/sin","/x/nada"])");
    const auto respuestas = [&] {
        QStringList todo;
        for (const QString &id : {id1, id2}) {
            QString frontera;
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
    const QStringList antes = respuestas();
    // What was sent is what is answered, whatever form it is kept in.
    QString frontera;
    QHash<QString, QStringList> ocb;
    for (const QString &linea : LineasOcb(*ana, id1, &frontera)) {
        const QStringList campos = linea.split(frontera);
        ocb.insert(campos.first(), campos);
    }
    ASSERT_EQ(ocb.size(), int(std::size(versiones)));
    for (const auto &v : versiones) {
        SCOPED_TRACE(v.ruta);
        const QStringList campos = ocb.value(QLatin1String(v.ruta));
        ASSERT_EQ(campos.size(), 12);
        EXPECT_EQ(campos[5], QLatin1String(v.hash));
        EXPECT_EQ(campos[7], QLatin1String(v.modificado));
        EXPECT_EQ(campos[8], QLatin1String(v.creado));
    }
    const QString archivo = carpeta.ruta(QStringLiteral("repo/repositorio.db"));
    const QString formas = QStringLiteral(
        "SELECT id_version, quote(id_clave_c), quote(hash_c), quote(fh_modificado_c), quote(fh_creacion_c),"
        " quote(fecha_copia_c), quote(huella_ns), quote(huella_inodo), tipo FROM versiones ORDER BY id_version");
    const QString listas = QStringLiteral("SELECT vp.id_version, vp.orden, hex(p.id_pieza), vp.desplazamiento,"
                                          " vp.longitud, quote(p.paquete) FROM version_piezas vp JOIN piezas p"
                                          " ON p.n = vp.pieza ORDER BY vp.id_version, vp.orden");
    const QStringList formasNuevas = Filas(archivo, formas), listasNuevas = Filas(archivo, listas);
    EXPECT_TRUE(formasNuevas.first().contains(QStringLiteral("X'0123456789ABCDEF0123456789ABCDEF'")))
        << qPrintable(formasNuevas.join('\n'));
    const QString usada = Usada();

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
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/rota"), {IdPieza(uno), IdPieza(dos)}).ok);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/sana"), {IdPieza(dos)}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    {
        auto bd = dao::Database::Abrir(
            carpeta.ruta(QStringLiteral("repo/repositorio.db")), false, dao::Database::Diario::Wal);
        ASSERT_EQ(bd->Ejecutar(QStringLiteral("DELETE FROM piezas WHERE id_pieza = unhex(?)"), {IdPieza(uno)}), 1);
    }
    const Respuesta una = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"ruta", "/x/rota"}});
    EXPECT_EQ(una.errnum, 1);
    EXPECT_TRUE(una.errdesc.contains(QStringLiteral("Falta en el repositorio una pieza"))) << qPrintable(una.errdesc);

    const Respuesta lista
        = ana->Pedir(QStringLiteral("DAR"), {{"id_backup", id}, {"archivos", R"(["/x/rota","/x/sana"])"}});
    ASSERT_TRUE(lista.ok) << qPrintable(lista.errdesc);
    const QJsonArray archivos = QJsonDocument::fromJson(lista.Campo("archivos").toUtf8()).array();
    ASSERT_EQ(archivos.size(), 2);
    EXPECT_TRUE(archivos[0].toObject().value("error").toString().contains(QStringLiteral("Falta en el repositorio")));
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
    ReabrirTras(AntesDeCompactar({"DELETE FROM piezas"}));
    const Respuesta r = ana->Pedir(QStringLiteral("CON"));
    EXPECT_EQ(r.errnum, 1);
    EXPECT_TRUE(r.errdesc.contains(QStringLiteral("no se puede poner al día"))) << qPrintable(r.errdesc);
    ana.reset();
    servicio.reset();
    const QString archivo = carpeta.ruta(QStringLiteral("repo/repositorio.db"));
    EXPECT_EQ(Filas(archivo, QStringLiteral("SELECT COUNT(*) FROM version_piezas WHERE typeof(id_pieza) = 'blob'")),
        QStringList {QStringLiteral("1")});
}

// --- the repository ------------------------------------------------------------

TEST_F(ServicioPrueba, SeveralInstancesShareOneRepository)
{
    // Two handlers over the same folder stand for two processes (their own
    // database connections); each runs backups from its own threads.
    Servicio otro(carpeta.ruta(QStringLiteral("repo")));
    otro.PonerReloj([this] { return ahora; });
    const QString sesion = ana->Sesion();
    std::atomic<int> fallos {0};
    auto trabajo = [&](Servicio *s, int hilo) {
        for (int i = 0; i < 5; ++i) {
            const QString catalogo = QStringLiteral("C%1").arg(hilo);
            auto pedir = [&](const QString &comando, const Lista &p) {
                return ClienteServicio::Leer(s->AtenderPeticion(ClienteServicio::Cuerpo(comando, p, {}, {}, sesion)));
            };
            const Respuesta ibk = pedir(QStringLiteral("IBK"), {{"nombre_catalogo", catalogo}});
            const QByteArray datos = QByteArray::number(hilo * 100 + i);
            const QString id = IdPieza(datos);
            const bool pieza = s->PonerPieza(sesion, id, datos).estado == 201;
            const Respuesta sar = pedir(QStringLiteral("SAR"),
                {{"id_backup", ibk.Campo("id_backup")}, {"ruta", "/f"}, {"tipo_copia", "Completa"}, {"id_clave", "k"},
                    {"algoritmo", "AES256"}, {"piezas", id}, {"tamano_real", "1"},
                    {"fh_modificado", "2024-05-01 00:00:00"}});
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
    for (int h = 0; h < 4; ++h)
        hilos.emplace_back(trabajo, h % 2 ? &otro : servicio.get(), h);
    for (auto &h : hilos)
        h.join();
    EXPECT_EQ(fallos.load(), 0);
    const QList<QStringList> filas = FilasLc(*ana);
    EXPECT_EQ(filas.size(), 4 * 3);
    QSet<QString> ids;
    for (const QStringList &f : filas)
        ids.insert(f[4]);
    EXPECT_EQ(ids.size(), filas.size());
}

TEST_F(ServicioPrueba, DataOutliveTheHandlerObject)
{
    ASSERT_TRUE(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "Datos"}, {"nuevo", "1"}, {"definicion", "d"}}).ok);
    const QString pieza = Pieza(*ana, "persistente");
    const QString sesion = ana->Sesion();
    ana.reset();
    beto.reset();
    servicio = std::make_unique<Servicio>(carpeta.ruta(QStringLiteral("repo")));
    servicio->PonerReloj([this] { return ahora; });
    // Sessions live in the repository: another process can take them over.
    const Respuesta r
        = Crudo(ClienteServicio::Cuerpo(QStringLiteral("OCAT"), {{"nombre_catalogo", "Datos"}}, {}, {}, sesion));
    EXPECT_EQ(r.Campo("definicion"), "d");
    EXPECT_EQ(servicio->ObtenerPieza(sesion, pieza).cuerpo, "persistente");
}

TEST_F(ServicioPrueba, AnUnusableRepositoryAnswersErrors)
{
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
    EXPECT_EQ(roto.PonerPieza(QString(64, QLatin1Char('a')), IdPieza("x"), "x").estado, 500);
}

TEST_F(ServicioPrueba, ContractText)
{
    EXPECT_EQ(servicio->ObtenerContrato(QStringLiteral("1.0.0")).estado, 404);
    QString error;
    ASSERT_TRUE(servicio->PonerContrato(QStringLiteral("Condiciones del servicio: ñ"), &error));
    const Servicio::Resultado r = servicio->ObtenerContrato(QStringLiteral("1.0.0"));
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(QString::fromUtf8(r.cuerpo), "Condiciones del servicio: ñ");
    EXPECT_EQ(servicio->ObtenerContrato(QStringLiteral("1.0;rm")).estado, 400);
}

} // namespace

// The folders of a copy are a list of their own: recorded whole or not at
// all while the copy is open, listed with their exact moments, the account's
// only, and gone with the copy when retention deletes it.
TEST_F(ServicioPrueba, FoldersOfACopyAreRecordedListedAndRetired)
{
    const QString id1 = Ibk(*ana, QStringLiteral("Carpetas"));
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
    EXPECT_EQ(beto->Pedir(QStringLiteral("SCB"), {{"id_backup", id1}, {"carpetas", "493\t0\t/x"}}).errnum, 40);
    EXPECT_EQ(beto->Pedir(QStringLiteral("LCB"), {{"id_backup", id1}}).errnum, 40);

    // A refused list recorded nothing of itself.
    const Respuesta lcb = ana->Pedir(QStringLiteral("LCB"), {{"id_backup", id1}});
    ASSERT_TRUE(lcb.ok) << qPrintable(lcb.errdesc);
    EXPECT_EQ(lcb.Campo("carpetas"), lineas);
    ASSERT_TRUE(Fbk(*ana, id1, QStringLiteral("1")).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("SCB"), {{"id_backup", id1}, {"carpetas", "493\t0\t/x"}}).errnum, 30);

    // A copy without folder records lists none; retention takes the records with the copy.
    ahora = ahora.addDays(1);
    const QString id2 = Ibk(*ana, QStringLiteral("Carpetas"));
    const Respuesta vacia = ana->Pedir(QStringLiteral("LCB"), {{"id_backup", id2}});
    ASSERT_TRUE(vacia.ok);
    EXPECT_EQ(vacia.Campo("carpetas"), "");
    ASSERT_TRUE(Fbk(*ana, id2, QStringLiteral("1")).ok);
    EXPECT_EQ(ana->Pedir(QStringLiteral("LCB"), {{"id_backup", id1}}).errnum, 40);
    auto bd = dao::Database::Abrir(carpeta.ruta(QStringLiteral("repo/repositorio.db")), true);
    EXPECT_TRUE(bd->AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM carpetas_copia"))->Fin());
}
