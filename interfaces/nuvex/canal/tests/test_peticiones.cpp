// The request channel end to end: the embedded service, and the real
// salvix-servidor on 127.0.0.1 over HTTP and over HTTPS with certificates
// made here. Also the plain web request of ClienteHTTP against the same
// server.
#include "nuvex/canal/ClienteHTTP.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/canal/TransporteHTTP.h"

#include "dao/Database.h"
#include "dao/Recordset.h"

#include "nuvex/tests/support/ServidorPrueba.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/CuentasPrueba.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <thread>
#include <vector>

using nuvex::ClientePeticiones;
using nuvex::ErrorComunicacion;
using nuvex::Host;
using nuvex::TransporteHTTP;

namespace {

using nuvex::prueba::ServidorPrueba;

const QString kUsuario = QStringLiteral("AB12");
const QString kClave = QStringLiteral("clave_de_prueba");
constexpr int kSinConexion = ErrorComunicacion::SinConexion;

// Creates the account or, when it is already there, sets its password again. CaducarSesiones
// relies on the second case.
void CrearCuenta(const QString &repositorio, const QString &clave = kClave)
{
    salvix::test::CuentasPrueba servicio(repositorio);
    QString error;
    ASSERT_TRUE(servicio.CrearOActualizarCuenta(kUsuario, clave, 1024LL * 1024 * 1024, &error)) << error.toStdString();
}

// Ends every open session of the account, as the account tool does when it
// sets the password again: the next request's token is no longer valid.
void CaducarSesiones(const QString &repositorio)
{
    CrearCuenta(repositorio);
}

// A piece is named by the SHA-256 of its bytes, written as 64 lower-case hex digits. The tests can
// therefore work out an id before anything is sent, and equal contents share one id.
QString IdDe(const QByteArray &datos)
{
    return QString::fromLatin1(QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex());
}

// A port on 127.0.0.1 where nothing listens.
int PuertoCerrado()
{
    // Listening on port 0 makes the system pick a free port, which is released again before
    // returning. A connection to it is then refused at once, so a test need not wait for a
    // time-out. It stays closed only while no other process takes it.
    QTcpServer servidor;
    if (!servidor.listen(QHostAddress::LocalHost, 0))
        return 1;
    const int puerto = servidor.serverPort();
    servidor.close();
    return puerto;
}

// The address is kept as the client takes it: bare, with its scheme in front, or the word local
// for the embedded service.
void Apuntar(const nuvex::HostPtr &host, const QString &ip, int puerto, const QString &app = QStringLiteral("salvix"))
{
    host->setIP(ip);
    host->setPuerto(puerto);
    host->setAppSM(app);
}

// --- Certificates for the HTTPS tests ---------------------------------------

struct LiberarClave
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
// Like the deleter above, it lets a unique_ptr own an OpenSSL object, so that it is freed even
// when an ASSERT leaves the function early.
struct LiberarX509
{
    void operator()(X509 *x) const { X509_free(x); }
};
using Clave = std::unique_ptr<EVP_PKEY, LiberarClave>;
using Certificado = std::unique_ptr<X509, LiberarX509>;

// Adds one extension to x, with its value in the text syntax of OpenSSL's configuration files. For
// a self-signed certificate emisor is x itself.
void Extension(X509 *x, X509 *emisor, int nid, const char *valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context gives the text parser both certificates: "hash" is computed from the key of x,
    // and "keyid" is copied from emisor. Both therefore need their public key, and emisor its key
    // identifier, before this call.
    X509V3_set_ctx(&ctx, emisor, x, nullptr, nullptr, 0);
    X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    ASSERT_NE(e, nullptr);
    // The position -1 appends at the end. X509_add_ext stores a copy, so e still belongs to this
    // function and has to be freed.
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
}

// A certificate for `clave`, signed by `emisor` (itself when null).
Certificado Emitir(EVP_PKEY *clave, const char *nombre, X509 *emisor, EVP_PKEY *claveEmisor, bool autoridad)
{
    // The counter runs across the whole process, so no two certificates made here share a serial
    // number. It has no lock: certificates are to be made from one thread.
    static long serie = 1;
    Certificado x(X509_new());
    // The version field counts from zero: 2 stands for X.509 version 3, the one that allows
    // extensions.
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serie++);
    // Valid from one hour ago until a day from now. The start lies in the past so that a
    // certificate used right after it is made is already valid.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 24 * 3600);
    X509_set_pubkey(x.get(), clave);
    X509_NAME *sujeto = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(sujeto, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(nombre), -1, -1, 0);
    // The issuer name is copied at this moment, so the subject must already be filled in: a
    // self-signed certificate takes its own.
    X509_set_issuer_name(x.get(), emisor ? X509_get_subject_name(emisor) : sujeto);
    X509 *firmante = emisor ? emisor : x.get();
    if (autoridad) {
        Extension(x.get(), firmante, NID_basic_constraints, "critical,CA:TRUE");
        Extension(x.get(), firmante, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The server certificate's "keyid" below is read from this identifier of its issuer, so a
        // CA made without it would leave nothing to copy.
        Extension(x.get(), firmante, NID_subject_key_identifier, "hash");
    } else {
        Extension(x.get(), firmante, NID_basic_constraints, "CA:FALSE");
        Extension(x.get(), firmante, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        Extension(x.get(), firmante, NID_ext_key_usage, "serverAuth");
        // The host a client connects to is checked against these names, so the tests can reach the
        // server by its loopback address or as localhost and still pass verification.
        Extension(x.get(), firmante, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        Extension(x.get(), firmante, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers every field and extension set above;
    // changing one afterwards would make it invalid. Without an issuer key the certificate signs
    // itself with its own.
    X509_sign(x.get(), claveEmisor ? claveEmisor : clave, EVP_sha256());
    return x;
}

void EscribirCertificado(const QString &ruta, X509 *x)
{
    BIO *bio = BIO_new_file(QFile::encodeName(ruta).constData(), "w");
    ASSERT_NE(bio, nullptr);
    PEM_write_bio_X509(bio, x);
    BIO_free(bio);
}

void EscribirClave(const QString &ruta, EVP_PKEY *k)
{
    BIO *bio = BIO_new_file(QFile::encodeName(ruta).constData(), "w");
    ASSERT_NE(bio, nullptr);
    // With no cipher and no passphrase the key is written as plain PEM, so a server can load it
    // without asking for anything.
    PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(bio);
}

// A CA, a server certificate it signed for 127.0.0.1, and an unrelated CA.
struct Certificados
{
    QString ca;
    QString otraCa;
    QString servidor;
    QString claveServidor;
};

// Gives its result through c because the ASSERT macros of GoogleTest need a function that returns
// void.
void CrearCertificados(const QString &carpeta, Certificados &c)
{
    Clave claveCa(EVP_EC_gen("P-256"));
    Clave claveOtra(EVP_EC_gen("P-256"));
    Clave claveServidor(EVP_EC_gen("P-256"));
    ASSERT_TRUE(claveCa && claveOtra && claveServidor);
    const Certificado ca = Emitir(claveCa.get(), "Autoridad de pruebas", nullptr, nullptr, true);
    // This CA signs nothing but itself. A client that trusts it alone has to refuse the server's
    // certificate, which is what the rejection tests use it for.
    const Certificado otra = Emitir(claveOtra.get(), "Autoridad ajena", nullptr, nullptr, true);
    const Certificado servidor = Emitir(claveServidor.get(), "127.0.0.1", ca.get(), claveCa.get(), false);
    c.ca = carpeta + QStringLiteral("/ca.pem");
    c.otraCa = carpeta + QStringLiteral("/otra-ca.pem");
    c.servidor = carpeta + QStringLiteral("/servidor.pem");
    c.claveServidor = carpeta + QStringLiteral("/servidor.key");
    EscribirCertificado(c.ca, ca.get());
    EscribirCertificado(c.otraCa, otra.get());
    EscribirCertificado(c.servidor, servidor.get());
    EscribirClave(c.claveServidor, claveServidor.get());
}

// --- Fixture -----------------------------------------------------------------

class NuvexPeticiones : public ::testing::Test
{
protected:
    // Leaves a fresh repository with one account for each test, so sessions and pieces from one
    // test are not seen by another.
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.valida());
        repositorio = carpeta.ruta(QStringLiteral("repositorio"));
        ASSERT_TRUE(QDir().mkpath(repositorio));
        // Nothing has to follow a failure here: GoogleTest does not run the test body once SetUp
        // has recorded a fatal one.
        CrearCuenta(repositorio);
    }

    // Fills in a client with the account of CrearCuenta and sends nothing. A test that needs
    // another password, CA, time-out or second host sets it on the returned object before its
    // first request.
    std::unique_ptr<ClientePeticiones> NuevoCliente(const QString &ip, int puerto)
    {
        auto cliente = std::make_unique<ClientePeticiones>();
        Apuntar(cliente->HostPrincipal(), ip, puerto);
        cliente->setUsuario(kUsuario);
        cliente->setClave(kClave);
        cliente->setRepositorioLocal(repositorio);
        return cliente;
    }
    std::unique_ptr<ClientePeticiones> ClienteLocal() { return NuevoCliente(QStringLiteral("local"), 0); }

    // Sets the code again on each call because a request uses it up. A failure is printed here
    // with its number and description, so callers can use a bare ASSERT_TRUE or EXPECT_TRUE.
    static bool Ejecutar(ClientePeticiones &cliente, const QString &comando)
    {
        cliente.setComando(comando);
        const bool ok = cliente.Ejecutar();
        if (!ok)
            std::cerr << comando.toStdString() << ": [" << cliente.Errores()->UltimoError()->Numero() << "] "
                      << cliente.Errores()->UltimoError()->Descripcion().toStdString() << '\n';
        return ok;
    }

    // Stores, finds and reads back one piece; answers through gtest.
    static void IdaYVueltaDePieza(ClientePeticiones &cliente)
    {
        // The prefix has 23 bytes, so the piece is 100023 bytes long, far above the small ones
        // sent together further down.
        const QByteArray datos = QByteArray("contenido de una pieza ") + QByteArray(100000, '\x7f');
        const QString id = IdDe(datos);
        ErrorComunicacion error;
        // Starts as true so that the false expected below must come from the call. The piece must
        // not be in the repository yet, so this helper can run only once on each repository.
        bool existe = true;
        ASSERT_TRUE(cliente.ExistePieza(id, existe, error)) << error.Descripcion().toStdString();
        EXPECT_FALSE(existe);
        ASSERT_TRUE(cliente.PonerPieza(id, datos, error)) << error.Descripcion().toStdString();
        ASSERT_TRUE(cliente.ExistePieza(id, existe, error)) << error.Descripcion().toStdString();
        EXPECT_TRUE(existe);
        QByteArray leidos;
        ASSERT_TRUE(cliente.ObtenerPieza(id, leidos, error)) << error.Descripcion().toStdString();
        EXPECT_EQ(leidos, datos);

        // The id of contents that were not sent is well formed but unknown. The service answers
        // with 40, which a caller can tell from the 91 of a lost connection.
        const QString otra = IdDe("no enviada");
        EXPECT_FALSE(cliente.ObtenerPieza(otra, leidos, error));
        EXPECT_EQ(error.Numero(), 40);

        // Small pieces asked for and sent together; each reads back alone.
        const QList<QByteArray> pequenas {"primera pequeña", QByteArray(3000, 's')};
        QStringList ids;
        QByteArray lote;
        for (const QByteArray &p : pequenas) {
            ids << IdDe(p);
            // An entry is a line with the id, a space and the length in decimal, followed by
            // exactly that many raw bytes and no separator. The second piece takes 64 + 1 + 4 + 1
            // bytes of header and 3000 of contents, 3070 in total.
            lote += IdDe(p).toLatin1() + ' ' + QByteArray::number(p.size()) + '\n' + p;
        }
        QStringList faltan;
        // The large piece is already stored, so only the two small ones may come back as missing.
        // Comparing whole lists also fixes their order as that of the question.
        ASSERT_TRUE(cliente.FaltanPiezas(ids + QStringList {id}, faltan, error)) << error.Descripcion().toStdString();
        EXPECT_EQ(faltan, ids);
        ASSERT_TRUE(cliente.PonerLote(lote, error)) << error.Descripcion().toStdString();
        ASSERT_TRUE(cliente.FaltanPiezas(ids, faltan, error)) << error.Descripcion().toStdString();
        EXPECT_TRUE(faltan.isEmpty());
        for (const QByteArray &p : pequenas) {
            ASSERT_TRUE(cliente.ObtenerPieza(IdDe(p), leidos, error)) << error.Descripcion().toStdString();
            EXPECT_EQ(leidos, p);
        }
        // One byte short: the last header still announces 3000 bytes but 2999 follow. The service
        // refuses the lote with 30, the same number a malformed id gets below.
        EXPECT_FALSE(cliente.PonerLote(lote.left(lote.size() - 1), error));
        EXPECT_EQ(error.Numero(), 30);
        EXPECT_FALSE(cliente.FaltanPiezas({QStringLiteral("no es un id")}, faltan, error));
        EXPECT_EQ(error.Numero(), 30);
    }

    // Counts the rows in the service's own database instead of asking the client, so a token the
    // client failed to reuse shows up as an extra row.
    qint64 SesionesAbiertas() const
    {
        const auto bd = dao::Database::Abrir(repositorio + QStringLiteral("/repositorio.db"), true);
        const auto filas = bd->AbrirRecordset(QStringLiteral("SELECT count(*) AS n FROM sesiones"));
        return filas->Campo(QStringLiteral("n")).toLongLong();
    }

    salvix::test::CarpetaTemporal carpeta;
    QString repositorio;
};

// --- Addresses ---------------------------------------------------------------

struct CasoUrl
{
    const char *direccion;
    int puerto;
    bool aceptada;
    // Compared only when the address is accepted, so the refused rows leave it empty.
    const char *esquema;
};
// GoogleTest finds this function by its name and uses it to show the row in a failure message,
// where it would otherwise print the raw bytes of the struct.
void PrintTo(const CasoUrl &c, std::ostream *os)
{
    *os << '"' << c.direccion << "\" " << c.puerto;
}

class NuvexPeticionesUrl : public ::testing::TestWithParam<CasoUrl>
{
};

TEST_P(NuvexPeticionesUrl, SoloHttpsSalvoHaciaLoopback)
{
    QUrl url;
    QString error;
    // The path is given without its leading slash, which ConstruirUrl adds: "salvix/peticion"
    // comes back as "/salvix/peticion".
    const bool ok = TransporteHTTP::ConstruirUrl(
        QString::fromLatin1(GetParam().direccion), GetParam().puerto, "salvix/peticion", url, error);
    EXPECT_EQ(ok, GetParam().aceptada) << error.toStdString();
    if (ok) {
        EXPECT_EQ(url.scheme().toStdString(), GetParam().esquema);
        EXPECT_EQ(url.path(), QStringLiteral("/salvix/peticion"));
        EXPECT_EQ(url.port(), GetParam().puerto);
    } else {
        EXPECT_FALSE(error.isEmpty());
    }
}

// The rows sit at the edges of the rules. An upper-case scheme is recognised, and the whole 127
// block counts as loopback. A name that merely begins with localhost does not, so plain HTTP to it
// is refused. A slash or an @ in the host is forbidden, and ports 0 and 70000 fall outside 1 to
// 65535. The cases are named by index because addresses hold characters that test names do not
// allow.
INSTANTIATE_TEST_SUITE_P(Tabla, NuvexPeticionesUrl,
    ::testing::Values(CasoUrl {"copias.example.net", 443, true, "https"},
        CasoUrl {"https://copias.example.net", 8443, true, "https"}, CasoUrl {"10.0.0.1", 443, true, "https"},
        CasoUrl {"http://127.0.0.1", 8080, true, "http"}, CasoUrl {"http://127.1.2.3", 8080, true, "http"},
        CasoUrl {"HTTP://localhost", 80, true, "http"}, CasoUrl {"http://[::1]", 8080, true, "http"},
        CasoUrl {"http://10.0.0.1", 80, false, ""}, CasoUrl {"http://192.168.1.10", 80, false, ""},
        CasoUrl {"http://copias.example.net", 80, false, ""}, CasoUrl {"http://localhost.example.net", 80, false, ""},
        CasoUrl {"", 443, false, ""}, CasoUrl {"host/otra", 443, false, ""}, CasoUrl {"usuario@host", 443, false, ""},
        CasoUrl {"copias.example.net", 0, false, ""}, CasoUrl {"copias.example.net", 70000, false, ""}),
    [](const auto &info) { return "Caso" + std::to_string(info.index); });

TEST_F(NuvexPeticiones, HttpSinCifrarHaciaOtraMaquinaSeRechazaCon91)
{
    // The host lies in a block reserved for documentation. The text looked for below is the one
    // ConstruirUrl gives when it turns plain HTTP down, which happens before a connection is
    // opened.
    auto cliente = NuevoCliente(QStringLiteral("http://192.0.2.10"), 8080);
    cliente->setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), kSinConexion);
    EXPECT_TRUE(cliente->Errores()->UltimoError()->Descripcion().contains(QStringLiteral("sin cifrar")))
        << cliente->Errores()->UltimoError()->Descripcion().toStdString();

    // Piece transfers report through the error passed in and not through Errores, so the same
    // refusal is checked on that way too.
    ErrorComunicacion error;
    EXPECT_FALSE(cliente->PonerPieza(IdDe("x"), "x", error));
    EXPECT_EQ(error.Numero(), kSinConexion);
}

TEST_F(NuvexPeticiones, SinServidoresOSinComandoNoSeEnviaNada)
{
    // A client with no endpoint has nobody to ask, which counts as no connection, 91.
    ClientePeticiones cliente;
    cliente.setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente.Ejecutar());
    EXPECT_EQ(cliente.Errores()->UltimoError()->Numero(), kSinConexion);

    // Here the endpoint is good but no code was set. The error must differ from 91, so that a
    // caller's mistake is not taken for a service that cannot be reached.
    auto local = ClienteLocal();
    EXPECT_FALSE(local->Ejecutar());
    EXPECT_NE(local->Errores()->UltimoError()->Numero(), 0);
    EXPECT_NE(local->Errores()->UltimoError()->Numero(), kSinConexion);
}

// --- The embedded service ----------------------------------------------------

TEST_F(NuvexPeticiones, ElServicioLocalAtiendeLasPeticiones)
{
    auto cliente = ClienteLocal();
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("CON")));
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("IDC")));
    EXPECT_EQ(cliente->Respuesta()->Valor(QStringLiteral("servidor")), QStringLiteral("local"));
    EXPECT_EQ(cliente->Respuesta()->Valor(QStringLiteral("appsufijo")), QStringLiteral("salvix"));
    EXPECT_FALSE(cliente->Respuesta()->Valor(QStringLiteral("cuota_total")).isEmpty());
    EXPECT_EQ(cliente->Respuesta()->Valor(QStringLiteral("campo_que_no_existe")), QString());
    EXPECT_FALSE(cliente->ConfigCambiada());
}

TEST_F(NuvexPeticiones, UnaClaveErroneaEsUnRechazoNoUnaFaltaDeConexion)
{
    auto cliente = ClienteLocal();
    // The service did answer, so the number is its own 10 and not 91: a wrong password must not
    // look like a broken connection.
    cliente->setClave(QStringLiteral("otra_clave"));
    cliente->setComando(QStringLiteral("IDC"));
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), 10);
    EXPECT_FALSE(cliente->Errores()->UltimoError()->Descripcion().isEmpty());
    // The refusal's own fields stay readable.
    EXPECT_FALSE(cliente->Respuesta()->Valor(QStringLiteral("errcod")).isEmpty());
}

TEST_F(NuvexPeticiones, CodigoYParametrosSirvenParaUnaSolaPeticion)
{
    auto cliente = ClienteLocal();
    // The parameter may come before the code.
    cliente->AgregarParametro(QStringLiteral("nombre_catalogo"), QStringLiteral("Contabilidad"));
    cliente->setComando(QStringLiteral("CNL"));
    ASSERT_TRUE(cliente->Ejecutar()) << cliente->Errores()->UltimoError()->Descripcion().toStdString();
    EXPECT_FALSE(cliente->Respuesta()->Valor(QStringLiteral("nombre_catalogo")).isEmpty());

    // Neither the code nor the parameter is still there.
    EXPECT_TRUE(cliente->Comando().isEmpty());
    // The first request used up the code, so running again without setting one fails.
    EXPECT_FALSE(cliente->Ejecutar());
    cliente->setComando(QStringLiteral("CNL"));
    EXPECT_FALSE(cliente->Ejecutar());
    // Had the parameter survived, this CNL would have succeeded like the first one; 30 shows that
    // it went out without it. The answer's fields are replaced as well, so the old catalogue name
    // is gone.
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), 30);
    EXPECT_TRUE(cliente->Respuesta()->Valor(QStringLiteral("nombre_catalogo")).isEmpty());
}

TEST_F(NuvexPeticiones, PiezasEnElServicioLocal)
{
    // No CON goes first: piece calls have to work on a client that has not logged on explicitly.
    auto cliente = ClienteLocal();
    IdaYVueltaDePieza(*cliente);
}

TEST_F(NuvexPeticiones, TrasElInicioLasPeticionesViajanConLaSesion)
{
    // Every request the service authenticates by password opens a session
    // (a row of its repository): once logged on, the client must reuse its
    // token instead of paying the slow password check again each time.
    auto cliente = ClienteLocal();
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("CON")));
    // The count is taken after the log-on and serves as the base for the comparisons below.
    // Requiring at least one row shows that sessions really are recorded, without which an
    // unchanged count would prove nothing.
    const qint64 sesiones = SesionesAbiertas();
    EXPECT_GE(sesiones, 1);
    for (const char *comando : {"ODS", "OCSM", "CLC"})
        ASSERT_TRUE(Ejecutar(*cliente, QString::fromLatin1(comando)));
    // Piece transfers, among them the ones the service refuses, must run on the same session: one
    // password check too many would raise the count.
    IdaYVueltaDePieza(*cliente);
    EXPECT_EQ(SesionesAbiertas(), sesiones);
    // The log-on itself is always checked against the password.
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("CON")));
    EXPECT_EQ(SesionesAbiertas(), sesiones + 1);
}

TEST_F(NuvexPeticiones, TrasCaducarLaSesionSeVuelveAEntrarConLaClave)
{
    auto cliente = ClienteLocal();
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("CON")));
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("ODS")));
    CaducarSesiones(repositorio);
    EXPECT_TRUE(Ejecutar(*cliente, QStringLiteral("ODS")));
    // Ends the session a second time because the ODS above has just renewed it. Without this the
    // piece would travel with a valid token and its own way of entering again would go untested.
    CaducarSesiones(repositorio);
    const QByteArray datos = "tras caducar";
    ErrorComunicacion error;
    EXPECT_TRUE(cliente->PonerPieza(IdDe(datos), datos, error)) << error.Descripcion().toStdString();
}

TEST_F(NuvexPeticiones, ServicioLocalSinRepositorio)
{
    // No repository named anywhere: the embedded service cannot be reached.
    auto cliente = ClienteLocal();
    cliente->setRepositorioLocal(QString());
    // Makes sure that the folder of the test program names no repository either; otherwise the
    // client could find one there and the failure expected below would have another cause.
    ASSERT_TRUE(ClientePeticiones::RepositorioLocalDe(QCoreApplication::applicationDirPath()).isEmpty());
    cliente->setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), kSinConexion);

    // A repository that cannot be opened: the service answers with its own
    // failure, never a success.
    const QString archivo = carpeta.ruta(QStringLiteral("no-es-carpeta"));
    salvix::test::EscribirArchivo(archivo, "x");
    cliente->setRepositorioLocal(archivo + QStringLiteral("/dentro"));
    cliente->setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_NE(cliente->Errores()->UltimoError()->Numero(), 0);
    EXPECT_FALSE(cliente->Errores()->UltimoError()->Descripcion().isEmpty());
}

struct CasoRepositorio
{
    const char *nombre;
    const char *plantilla; // RepositorioLocal of the template beside the programs ("": no key)
    const char *comun; // of the common master.ini named by slave.ini (nullptr: no slave.ini)
    const char *esperado; // relative to the program folder, or absolute when it starts with "/"
};
void PrintTo(const CasoRepositorio &c, std::ostream *os)
{
    *os << c.nombre;
}

class NuvexPeticionesRepositorioLocal : public ::testing::TestWithParam<CasoRepositorio>
{
};

TEST_P(NuvexPeticionesRepositorioLocal, SeTomaDelMasterEnUso)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString programas = carpeta.ruta(QStringLiteral("programas"));
    const QString datos = carpeta.ruta(QStringLiteral("datos"));
    // An empty valor writes a master.ini without the Controlador section: the file exists and is
    // readable, but the key is absent. That is not the same as having no file, which a null comun
    // stands for.
    const auto escribir = [](const QString &archivo, const char *valor) {
        QByteArray texto = "[HOSTS]\nMAX_HOSTS=1\n";
        if (*valor)
            texto += QByteArray("[Controlador]\nRepositorioLocal=") + valor + '\n';
        salvix::test::EscribirArchivo(archivo, texto);
    };
    escribir(programas + QStringLiteral("/master.ini"), GetParam().plantilla);
    // A slave.ini makes the master.ini of the folder it names the common one. Without it only the
    // template beside the programs is there.
    if (GetParam().comun) {
        salvix::test::EscribirArchivo(
            programas + QStringLiteral("/slave.ini"), "[BACKUPQZ]\nRutaMaster=" + datos.toUtf8() + "/\n");
        escribir(datos + QStringLiteral("/master.ini"), GetParam().comun);
    }
    const QString esperado = QString::fromLatin1(GetParam().esperado);
    // cleanPath works on the text alone, so the folder need not exist: programas/../repo becomes
    // repo beside programas. An absolute value is expected back unchanged.
    const QString ruta = esperado.isEmpty() ? QString()
        : esperado.startsWith('/')          ? esperado
                                            : QDir::cleanPath(programas + QLatin1Char('/') + esperado);
    EXPECT_EQ(ClientePeticiones::RepositorioLocalDe(programas), ruta);
}

// ComunAbsoluta shows that the common file wins over the template, and ComunSinClave that a common
// file without the key lets the template's value through. With the key nowhere, the result is
// empty.
INSTANTIATE_TEST_SUITE_P(Tabla, NuvexPeticionesRepositorioLocal,
    ::testing::Values(CasoRepositorio {"SoloPlantilla", "servicio", nullptr, "servicio"},
        CasoRepositorio {"ComunAbsoluta", "servicio", "/srv/repositorio", "/srv/repositorio"},
        CasoRepositorio {"ComunRelativa", "servicio", "../repo", "../repo"},
        CasoRepositorio {"ComunSinClave", "servicio", "", "servicio"}, CasoRepositorio {"Ninguna", "", nullptr, ""}),
    [](const auto &info) { return std::string(info.param.nombre); });

// --- salvix-servidor over HTTP ---------------------------------------------

TEST_F(NuvexPeticiones, ServidorPorHttpEnLoopback)
{
    ServidorPrueba servidor;
    // A fatal failure inside a helper returns only from that helper. The macro ends the test as
    // well, which would otherwise go on against a server that is not running.
    ASSERT_NO_FATAL_FAILURE(servidor.Iniciar(repositorio));
    // The scheme has to be written out, since an address without one means HTTPS.
    auto cliente = NuevoCliente(QStringLiteral("http://127.0.0.1"), servidor.Puerto());
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("CON")));
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("ODS")));
    EXPECT_FALSE(cliente->Respuesta()->Valor(QStringLiteral("cuota_total")).isEmpty());
    IdaYVueltaDePieza(*cliente);

    // The same account seen by another process: a session that ended there
    // is renewed with the password without the caller noticing.
    CaducarSesiones(repositorio);
    EXPECT_TRUE(Ejecutar(*cliente, QStringLiteral("ODS")));
    CaducarSesiones(repositorio);
    bool existe = false;
    ErrorComunicacion error;
    EXPECT_TRUE(cliente->ExistePieza(IdDe("nada"), existe, error)) << error.Descripcion().toStdString();
    EXPECT_FALSE(existe);
}

TEST_F(NuvexPeticiones, SiElPrincipalNoRespondeSeUsaElAlternativo)
{
    ServidorPrueba servidor;
    ASSERT_NO_FATAL_FAILURE(servidor.Iniciar(repositorio));
    // The main endpoint refuses connections at once, so whatever succeeds below has gone through
    // the alternative.
    auto cliente = NuevoCliente(QStringLiteral("http://127.0.0.1"), PuertoCerrado());
    Apuntar(cliente->HostAlternativo(), QStringLiteral("http://127.0.0.1"), servidor.Puerto());
    EXPECT_TRUE(Ejecutar(*cliente, QStringLiteral("CON")));
    // Requests and piece transfers are separate calls on the client, and both have to move on to
    // the alternative.
    const QByteArray datos = "por el alternativo";
    ErrorComunicacion error;
    EXPECT_TRUE(cliente->PonerPieza(IdDe(datos), datos, error)) << error.Descripcion().toStdString();

    // While HostActual is set it is the only endpoint tried.
    auto actual = std::make_shared<Host>();
    Apuntar(actual, QStringLiteral("http://127.0.0.1"), PuertoCerrado());
    cliente->setHostActual(actual);
    // Main and alternative now both lead to the running server, so a client that fell back from
    // HostActual would succeed. The failure expected below shows that it does not.
    Apuntar(cliente->HostPrincipal(), QStringLiteral("http://127.0.0.1"), servidor.Puerto());
    cliente->setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), kSinConexion);
    // Null brings back the usual choice between main and alternative.
    cliente->setHostActual(nullptr);
    EXPECT_TRUE(Ejecutar(*cliente, QStringLiteral("CON")));
}

TEST_F(NuvexPeticiones, NingunServidorRespondeEs91)
{
    const int cerrado = PuertoCerrado();
    auto cliente = NuevoCliente(QStringLiteral("http://127.0.0.1"), cerrado);
    // Same closed port under another host name, so that the two attempts can be told apart in the
    // description.
    Apuntar(cliente->HostAlternativo(), QStringLiteral("http://localhost"), cerrado);
    cliente->setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente->Ejecutar());
    const auto error = cliente->Errores()->UltimoError();
    EXPECT_EQ(error->Numero(), kSinConexion);
    // Both attempts are named, so the log tells what was tried.
    EXPECT_TRUE(error->Descripcion().contains(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(error->Descripcion().contains(QStringLiteral("http://localhost:")));
}

TEST_F(NuvexPeticiones, UnServidorQueNoContestaAgotaLaEspera)
{
    // Takes the connection and never answers.
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    auto cliente = NuevoCliente(QStringLiteral("http://127.0.0.1"), mudo.serverPort());
    // Keeps the test short: the wait is 300 ms. The system completes connections for a listening
    // socket by itself, so it is the wait for the answer that runs out and not the connecting.
    cliente->setTiempoEspera(300);
    cliente->setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), kSinConexion);
    // This wording is the one TransporteHTTP puts in place of Qt's own text when a request times
    // out or is cancelled.
    EXPECT_TRUE(cliente->Errores()->UltimoError()->Descripcion().contains(QStringLiteral("tiempo de espera")))
        << cliente->Errores()->UltimoError()->Descripcion().toStdString();
}

TEST_F(NuvexPeticiones, UnaRespuestaQueNoEsDelServicioEs91)
{
    // The server is there, but the application suffix names nothing it
    // serves: what comes back is no answer of the service.
    ServidorPrueba servidor;
    ASSERT_NO_FATAL_FAILURE(servidor.Iniciar(repositorio));
    auto cliente = NuevoCliente(QStringLiteral("http://127.0.0.1"), servidor.Puerto());
    cliente->HostPrincipal()->setAppSM(QStringLiteral("otra"));
    cliente->setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente->Ejecutar());
    // An HTTP answer is not enough to count as a connection: when it does not come from the
    // service, the caller gets the same 91 as for a host that is down.
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), kSinConexion);
}

TEST_F(NuvexPeticiones, LasPiezasSePuedenMoverDesdeOtrosHilos)
{
    ServidorPrueba servidor;
    ASSERT_NO_FATAL_FAILURE(servidor.Iniciar(repositorio));
    auto cliente = NuevoCliente(QStringLiteral("http://127.0.0.1"), servidor.Puerto());
    // Logs on before the threads start, so they begin with a session already open.
    ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("CON")));
    constexpr int kHilos = 4;
    // Each thread writes only its own element, and the array is read after the joins, so no lock
    // is needed. A vector<bool> would not do, as its neighbouring elements share bytes.
    bool bien[kHilos] = {};
    std::vector<std::thread> hilos;
    for (int i = 0; i < kHilos; ++i) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before those variables
        // go out of scope.
        hilos.emplace_back([&, i] {
            // Contents that differ by thread give different ids, so no thread can read back a
            // piece another one stored.
            const QByteArray datos = QByteArray("pieza del hilo ") + QByteArray::number(i);
            ErrorComunicacion error;
            QByteArray leidos;
            bien[i] = cliente->PonerPieza(IdDe(datos), datos, error)
                && cliente->ObtenerPieza(IdDe(datos), leidos, error) && leidos == datos;
        });
    }
    // The joins must come before any EXPECT that could leave the test: destroying a thread that is
    // still joinable ends the program.
    for (auto &h : hilos)
        h.join();
    for (int i = 0; i < kHilos; ++i)
        EXPECT_TRUE(bien[i]) << "hilo " << i;
}

// --- salvix-servidor over HTTPS ---------------------------------------------

class NuvexPeticionesHttps : public NuvexPeticiones
{
protected:
    void SetUp() override
    {
        NuvexPeticiones::SetUp();
        // The order matters: the base SetUp makes the folder, the certificates are written into
        // it, and only then does the server start with their paths.
        ASSERT_NO_FATAL_FAILURE(CrearCertificados(carpeta.ruta(), certificados));
        ASSERT_NO_FATAL_FAILURE(servidor.Iniciar(repositorio,
            {QStringLiteral("--certificado"), certificados.servidor, QStringLiteral("--clave"),
                certificados.claveServidor}));
    }

    Certificados certificados;
    // Members of this class are destroyed before those of its base, so the server object goes away
    // while the temporary folder still exists.
    ServidorPrueba servidor;
};

TEST_F(NuvexPeticionesHttps, ConElCertificadoDeLaAutoridadSeAtiende)
{
    // An address without a scheme and one with https in front must behave alike.
    for (const QString &ip : {QStringLiteral("127.0.0.1"), QStringLiteral("https://127.0.0.1")}) {
        auto cliente = NuevoCliente(ip, servidor.Puerto());
        cliente->setCertificadoCA(certificados.ca);
        ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("CON"))) << ip.toStdString();
        ASSERT_TRUE(Ejecutar(*cliente, QStringLiteral("ODS")));
    }
    // A new client that has sent no CON, so the piece calls start without a session over TLS too.
    auto cliente = NuevoCliente(QStringLiteral("127.0.0.1"), servidor.Puerto());
    cliente->setCertificadoCA(certificados.ca);
    IdaYVueltaDePieza(*cliente);
    // A request that must not be done twice travels with a body read once.
    cliente->setComando(QStringLiteral("IBK"));
    cliente->AgregarParametro(QStringLiteral("nombre_catalogo"), QStringLiteral("Cifrado"));
    ASSERT_TRUE(cliente->Ejecutar()) << cliente->Errores()->UltimoError()->Descripcion().toStdString();
    // toLongLong gives 0 for a missing or non-numeric field, so a value above 0 shows that an id
    // really came back.
    EXPECT_GT(cliente->Respuesta()->Valor(QStringLiteral("id_backup")).toLongLong(), 0);
}

struct CasoRechazoTls
{
    const char *nombre;
    const char *ip;
    int certificado; // 0 none (the system's store), 1 the unrelated CA, 2 a file that is no certificate
};
void PrintTo(const CasoRechazoTls &c, std::ostream *os)
{
    *os << c.nombre;
}

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in Test a second time as a base.
class NuvexPeticionesRechazoTls : public NuvexPeticionesHttps, public ::testing::WithParamInterface<CasoRechazoTls>
{
};

TEST_P(NuvexPeticionesRechazoTls, UnServidorNoVerificadoEs91)
{
    auto cliente = NuevoCliente(QString::fromLatin1(GetParam().ip), servidor.Puerto());
    // Value 0 sets nothing, which leaves the system's store. The CA behind the server's
    // certificate is made anew for the test, so that store cannot know it.
    if (GetParam().certificado == 1)
        cliente->setCertificadoCA(certificados.otraCa);
    if (GetParam().certificado == 2) {
        // The file exists but holds no PEM certificate. The exchange must fail for that reason and
        // not carry on with the system's authorities in its place.
        salvix::test::EscribirArchivo(carpeta.ruta(QStringLiteral("roto.pem")), "esto no es un certificado");
        cliente->setCertificadoCA(carpeta.ruta(QStringLiteral("roto.pem")));
    }
    cliente->setComando(QStringLiteral("CON"));
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), kSinConexion)
        << cliente->Errores()->UltimoError()->Descripcion().toStdString();
    // Pieces carry the account's data, so an unverified server must be refused there as well as
    // for requests.
    ErrorComunicacion error;
    EXPECT_FALSE(cliente->PonerPieza(IdDe("y"), "y", error));
    EXPECT_EQ(error.Numero(), kSinConexion);
}

INSTANTIATE_TEST_SUITE_P(Casos, NuvexPeticionesRechazoTls,
    ::testing::Values(CasoRechazoTls {"AlmacenDelSistema", "127.0.0.1", 0},
        CasoRechazoTls {"OtraAutoridad", "127.0.0.1", 1}, CasoRechazoTls {"ArchivoNoValido", "127.0.0.1", 2},
        // Plain HTTP to a TLS port gets no valid answer.
        CasoRechazoTls {"HttpContraTls", "http://127.0.0.1", 1}),
    [](const auto &info) { return std::string(info.param.nombre); });

// --- ClienteHTTP ---------------------------------------------------------------

TEST_F(NuvexPeticionesHttps, ClienteHttpTraeElTextoDelContrato)
{
    {
        // The inner block ends the direct use of the repository before the running server is asked
        // for the text.
        salvix::test::CuentasPrueba servicio(repositorio);
        QString error;
        ASSERT_TRUE(servicio.PonerContrato(QStringLiteral("Condiciones del servicio: ñandú."), &error))
            << error.toStdString();
    }
    nuvex::ClienteHTTP http;
    http.setServidor(QStringLiteral("127.0.0.1:%1").arg(servidor.Puerto()));
    http.setOpcionConexion(true);
    http.setCertificadoCA(certificados.ca);
    EXPECT_TRUE(http.Peticion(QStringLiteral("contratos/salvix.php?ver=1.0.0"), QString(), QStringLiteral("GET"), true))
        << http.UltimoError().toStdString();
    // The accented letters take two bytes each in UTF-8, so this comparison also fails if the text
    // is decoded with another encoding.
    EXPECT_EQ(http.TextoRespuesta(), QStringLiteral("Condiciones del servicio: ñandú."));

    // An unverified host gives nothing, and so does a path it does not serve.
    http.setCertificadoCA(certificados.otraCa);
    EXPECT_FALSE(http.Peticion(QStringLiteral("contratos/salvix.php?ver=1.0.0")));
    // The text of the successful request before must not survive a failed one, or a caller could
    // show an old contract as if it had just arrived.
    EXPECT_TRUE(http.TextoRespuesta().isEmpty());
    http.setCertificadoCA(certificados.ca);
    EXPECT_FALSE(http.Peticion(QStringLiteral("/no/existe")));
    EXPECT_TRUE(http.TextoRespuesta().isEmpty());
}

TEST_F(NuvexPeticiones, ClienteHttpDelServicioLocalSirveSoloElContrato)
{
    nuvex::ClienteHTTP http;
    http.setServidor(QStringLiteral("local"));
    http.setRepositorioLocal(repositorio);
    // A repository without a contract has nothing to give.
    EXPECT_FALSE(http.Peticion(QStringLiteral("contratos/salvix.php?ver=1.0.0")));
    EXPECT_TRUE(http.TextoRespuesta().isEmpty());
    {
        salvix::test::CuentasPrueba servicio(repositorio);
        QString error;
        ASSERT_TRUE(servicio.PonerContrato(QStringLiteral("Condiciones: ñandú."), &error)) << error.toStdString();
    }
    // The path has a leading slash here and none in the request before the contract was stored;
    // both forms must name the same text.
    EXPECT_TRUE(http.Peticion(QStringLiteral("/contratos/salvix.php?ver=1.0.0"))) << http.UltimoError().toStdString();
    EXPECT_EQ(http.TextoRespuesta(), QStringLiteral("Condiciones: ñandú."));
    // The first path belongs to the request channel, which this client does not reach on the
    // embedded service; the second asks for a version that is not a number.
    for (const QString &ruta : {QStringLiteral("salvix/peticion"), QStringLiteral("contratos/salvix.php?ver=x")}) {
        EXPECT_FALSE(http.Peticion(ruta)) << ruta.toStdString();
        EXPECT_TRUE(http.TextoRespuesta().isEmpty());
    }
    // The contract can only be fetched: a POST to its path fails even though the contract is
    // stored by now.
    EXPECT_FALSE(http.Peticion(QStringLiteral("contratos/salvix.php"), QStringLiteral("x"), QStringLiteral("POST")));
}

TEST_F(NuvexPeticiones, ClienteHttpRechazaHttpHaciaOtraMaquina)
{
    nuvex::ClienteHTTP http;
    http.setServidor(QStringLiteral("http://192.0.2.10:8080"));
    EXPECT_FALSE(http.Peticion(QStringLiteral("contratos/salvix.php?ver=1.0.0")));
    // The refusal carries the same words as in the request channel.
    EXPECT_TRUE(http.UltimoError().contains(QStringLiteral("sin cifrar")));
    http.setServidor(QStringLiteral("127.0.0.1:8080"));
    // TransporteHTTP knows GET, HEAD, PUT and POST, so DELETE has to be turned down.
    EXPECT_FALSE(http.Peticion(QStringLiteral("x"), QString(), QStringLiteral("DELETE")));
}

} // namespace
