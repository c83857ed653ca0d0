// End to end: the salvix-servidor program on 127.0.0.1, over HTTP and over
// HTTPS with a certificate the test makes, reached by a Qt Network client.
#include "CertificadoPrueba.h"
#include "ClienteServicio.h"

#include "server/LimiteIntentos.h"
#include "server/TextoRegistro.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/Lentitud.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

using prueba::ClienteServicio;
using prueba::Lista;
using prueba::Respuesta;

namespace {

// The password of the account "ana" that SetUp creates. Pedir sends it whenever a call names no
// session, so the two must stay the same.
const QString kClave = QStringLiteral("clave-red-1");
// The connections the server holds for one address.
constexpr int kPorOrigen = 64;

QString Programa()
{
    return salvix::test::CarpetaProgramas() + QStringLiteral("/salvix-servidor");
}

// Runs the program to its end with `entrada` on its standard input.
int Ejecutar(const QStringList &argumentos, const QByteArray &entrada, QByteArray *error = nullptr)
{
    // The negative results stand for a run with no exit code of its own: -1 did not start, -2
    // still running after 30 s, -3 crashed. Callers compare with 0, 1 or 2, so none of these can
    // pass for an expected code. With -1 and -2, `error` is left as the caller gave it.
    QProcess p;
    p.start(Programa(), argumentos);
    if (!p.waitForStarted(10000))
        return -1;
    p.write(entrada);
    // Closing the channel gives the program an end of input, so one that reads its standard input
    // to the end does not wait there until the 30 s run out.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return -2;
    if (error)
        *error = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// What came back over HTTP. `estado` stays 0 when no status line arrived, for instance after a
// failed handshake or a dropped connection. Qt also sets `error` for statuses such as 404, so
// tests that expect a refusal compare `estado`.
struct Contestacion
{
    int estado = 0;
    QByteArray cuerpo;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// The parameter chooses the transport: false is HTTP, true is HTTPS. Each test gets a folder, a
// repository, a server process and a port of its own, so nothing stored by one test is seen by
// another.
class ServidorPrueba : public ::testing::TestWithParam<bool>
{
protected:
    // The order matters: the account is made before the server starts, and the certificate before
    // Arrancar, which passes its paths on the command line.
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.valida());
        repositorio = carpeta.ruta(QStringLiteral("repo"));
        // The password goes in by standard input, ended by a line feed. As an argument it is
        // refused with code 2, which RefusesUnsafeOrWrongInvocations checks.
        ASSERT_EQ(Ejecutar({"cuenta", "--repositorio", repositorio, "--usuario", "ana", "--cuota", "100000000"},
                      kClave.toUtf8() + "\n"),
            0);
        if (Seguro()) {
            certificado = prueba::CertificadoPrueba::Crear(carpeta.ruta());
            ASSERT_FALSE(certificado.certificadoPem.isEmpty());
        }
        Arrancar();
    }

    // GoogleTest calls this even when SetUp stopped at a fatal failure, so a server that was never
    // started has to be passed over.
    void TearDown() override
    {
        if (servidor.state() != QProcess::NotRunning) {
            // Kept-alive connections would hold the server's workers until
            // their idle timeout.
            red.clearConnectionCache();
            // A request to end, not a kill: the server must close in an orderly way within 10 s
            // and return 0, so every test of this fixture also checks the shutdown.
            servidor.terminate();
            EXPECT_TRUE(servidor.waitForFinished(10000));
            EXPECT_EQ(servidor.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(servidor.exitCode(), 0) << servidor.readAllStandardError().constData();
        }
    }

    bool Seguro() const { return GetParam(); }

    // Starts the server on port 0, which lets the system pick a free port, and learns the port
    // from the line the server prints. Tests can thus run side by side without clashing over a
    // fixed number.
    void Arrancar()
    {
        QStringList argumentos {"serve", "--repositorio", repositorio, "--escuchar", "127.0.0.1:0"};
        if (Seguro())
            argumentos << "--certificado" << certificado.rutaCertificado << "--clave" << certificado.rutaClave;
        servidor.start(Programa(), argumentos);
        ASSERT_TRUE(servidor.waitForStarted(10000));
        QByteArray linea;
        QElapsedTimer reloj;
        reloj.start();
        // The line may come in pieces, so output is gathered until its line feed, for 15 s at
        // most. A server that ends meanwhile fails the test at once with its error output, without
        // waiting out the time.
        while (!linea.contains('\n') && reloj.elapsed() < 15000) {
            servidor.waitForReadyRead(500);
            linea += servidor.readAllStandardOutput();
            ASSERT_NE(servidor.state(), QProcess::NotRunning) << servidor.readAllStandardError().constData();
        }
        // toInt gives 0 for anything but a plain number, so additional text on standard output
        // before or after the port fails the check below.
        puerto = linea.trimmed().toInt();
        ASSERT_GT(puerto, 0) << linea.constData();
    }

    QUrl Url(const QString &ruta) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(Seguro() ? "https" : "http").arg(puerto).arg(ruta));
    }

    // With `confiar` false the system's authorities stay in place; they do not know the test's
    // certificate, so the handshake must fail. Over HTTP the argument changes nothing.
    QNetworkRequest Peticion(const QString &ruta, bool confiar = true) const
    {
        QNetworkRequest r(Url(ruta));
        if (Seguro()) {
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            if (confiar)
                conf.setCaCertificates({QSslCertificate(certificado.certificadoPem)});
            r.setSslConfiguration(conf);
        }
        // Qt aborts a transfer that makes no progress for 20 s and finishes the reply with an
        // error, which ends the wait in Enviar.
        r.setTransferTimeout(20000);
        return r;
    }

    // Turns Qt's asynchronous reply into a plain call by running a local event loop until the
    // reply finishes or the hang guard fires. A reply cut by the guard is read as it stands, so
    // `estado` may be 0 while `error` is still NoError.
    Contestacion Enviar(QNetworkRequest peticion, const QByteArray &verbo, const QByteArray &cuerpo = {})
    {
        QNetworkReply *reply = red.sendCustomRequest(peticion, verbo, cuerpo);
        QEventLoop bucle;
        QObject::connect(reply, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
        // The loop is the timer's context object, so a guard that has not fired when this call
        // returns is dropped with the loop and cannot reach a destroyed one.
        QTimer::singleShot(30000 * salvix::test::kLentitud, &bucle, &QEventLoop::quit);
        // A quit sent before exec is lost, so a reply that has already finished must not enter the
        // loop; it would wait there for the guard.
        if (!reply->isFinished())
            bucle.exec();
        Contestacion c;
        c.estado = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        c.cuerpo = reply->readAll();
        c.error = reply->error();
        reply->deleteLater();
        return c;
    }

    // Without a session the command carries ana's user and password; with one it carries the
    // session alone. The HTTP status must be 200 even when the service refuses the command: the
    // refusal is in the body, as `ok` and `errnum`.
    Respuesta Pedir(const QString &comando, const Lista &parametros = {}, const QString &sesion = {})
    {
        QNetworkRequest r = Peticion(QStringLiteral("/salvix/peticion"));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const Contestacion c = Enviar(r, "POST",
            ClienteServicio::Cuerpo(comando, parametros, sesion.isEmpty() ? "ana" : QString(),
                sesion.isEmpty() ? kClave : QString(), sesion));
        EXPECT_EQ(c.estado, 200) << c.error;
        return ClienteServicio::Leer(c.cuerpo);
    }

    // A piece's body is its raw bytes, so the session travels in a header and not in the body as
    // it does for commands.
    Contestacion Pieza(const QByteArray &verbo, const QString &id, const QString &sesion, const QByteArray &datos = {})
    {
        QNetworkRequest r = Peticion(QStringLiteral("/salvix/piezas/") + id);
        r.setRawHeader("X-Salvix-Sesion", sesion.toLatin1());
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        return Enviar(r, verbo, datos);
    }

    // Sends each body to /salvix/peticion on a connection of its own, all at
    // once, from the address `origen`; answers each answer's JSON body in
    // the same order (empty where none came).
    QList<QByteArray> AlaVez(const QList<QByteArray> &cuerpos, const char *origen)
    {
        // Holds the sockets until the answers have been gathered; the handlers below keep plain
        // pointers to them, which stay good when the unique_ptr is moved in.
        std::vector<std::unique_ptr<QSslSocket>> conexiones;
        // Sized beforehand so each handler writes to the slot of its own request, whatever order
        // the answers come in.
        QList<QByteArray> recibido(cuerpos.size());
        int terminadas = 0;
        QEventLoop bucle;
        for (qsizetype i = 0; i < cuerpos.size(); ++i) {
            auto s = std::make_unique<QSslSocket>();
            s->setPeerVerifyMode(QSslSocket::VerifyNone);
            EXPECT_TRUE(s->bind(QHostAddress(QString::fromLatin1(origen))));
            // "Connection: close" makes the server end the connection after its answer, and that
            // end is how the code below knows an answer is complete; it does not read the answer's
            // length.
            const QByteArray peticion = "POST /salvix/peticion HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                        "Content-Type: application/json\r\nContent-Length: "
                + QByteArray::number(cuerpos[i].size()) + "\r\n\r\n" + cuerpos[i];
            // Over HTTPS the request waits for the end of the handshake, over HTTP just for the
            // connection.
            QSslSocket *t = s.get();
            QObject::connect(t, Seguro() ? &QSslSocket::encrypted : &QSslSocket::connected, t,
                [t, peticion] { t->write(peticion); });
            QObject::connect(t, &QSslSocket::readyRead, t, [t, &recibido, i] { recibido[i] += t->readAll(); });
            // A socket that never managed to connect does not emit this signal, so it is not
            // counted and the 120 s guard ends the wait.
            QObject::connect(t, &QSslSocket::disconnected, t, [&] {
                if (++terminadas == cuerpos.size())
                    bucle.quit();
            });
            if (Seguro())
                t->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(puerto));
            else
                t->connectToHost(QStringLiteral("127.0.0.1"), quint16(puerto));
            conexiones.push_back(std::move(s));
        }
        QTimer::singleShot(120000, &bucle, &QEventLoop::quit);
        // With no bodies, 0 < 0 is false and the loop is skipped; otherwise nothing would ever end
        // it but the guard.
        if (terminadas < cuerpos.size())
            bucle.exec();
        EXPECT_EQ(terminadas, cuerpos.size()) << "connections still open at the hang guard";
        for (QByteArray &r : recibido) {
            // Keeps what follows the blank line, four bytes past where it was found: in "HTTP/1.1
            // 200 OK\r\n\r\n{}" it is found at 15 and the body starts at 19. The bytes are taken
            // as sent, so a chunked answer would keep its chunk sizes.
            const qsizetype fin = r.indexOf("\r\n\r\n");
            r = fin < 0 ? QByteArray() : r.mid(fin + 4);
        }
        return recibido;
    }

    // Declared first so that it is destroyed last: the folder is removed after the server process
    // and the network manager are gone.
    salvix::test::CarpetaTemporal carpeta;
    QString repositorio;
    prueba::CertificadoPrueba certificado;
    QProcess servidor;
    int puerto = 0;
    // Keeps connections open between a test's requests. Steps that make the server or the client
    // drop a connection clear this cache, so the next request opens a new one.
    QNetworkAccessManager red;
};

// Follows one session through a whole backup: log-on, endpoints, upload of a piece, catalog, copy
// and listing. Later steps use the session, the piece and the catalog left by earlier ones, so
// their order cannot be changed freely.
TEST_P(ServidorPrueba, RequestsAndPiecesOverTheNetwork)
{
    if (Seguro()) {
        // A client that cannot verify the server's certificate sends nothing.
        const Contestacion c = Enviar(Peticion(QStringLiteral("/salvix/peticion"), false), "POST",
            ClienteServicio::Cuerpo("CON", {}, "ana", kClave, {}));
        EXPECT_EQ(c.error, QNetworkReply::SslHandshakeFailedError);
        EXPECT_TRUE(c.cuerpo.isEmpty());
        // The next request then opens its own connection, with the configuration that trusts the
        // certificate.
        red.clearConnectionCache();
    }
    Respuesta r = Pedir(QStringLiteral("CON"));
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    const QString sesion = r.sesion;
    ASSERT_EQ(sesion.size(), 64);
    // A session of the right length that the server does not know is refused with its own number,
    // still under HTTP status 200.
    EXPECT_EQ(Pedir(QStringLiteral("CON"), {}, QString(64, QLatin1Char('0'))).errnum, 11);

    r = Pedir(QStringLiteral("IDC"));
    ASSERT_TRUE(r.ok);
    // Over HTTP the scheme is written out, because a workstation takes a bare address for HTTPS.
    EXPECT_EQ(r.Campo("servidor"), Seguro() ? "127.0.0.1" : "http://127.0.0.1");
    EXPECT_EQ(r.Campo("puerto"), QString::number(puerto));
    EXPECT_EQ(r.Campo("appsufijo"), "salvix");
    // A new user's log-on goes on at the endpoints IDC gave, read as a
    // workstation reads them: a bare address is HTTPS.
    for (const auto &[campoServidor, campoPuerto] :
        {std::pair {"servidor", "puerto"}, std::pair {"servidor_alt", "puerto_alt"}}) {
        const QString dado = r.Campo(campoServidor);
        const QString base = dado.contains(QStringLiteral("://")) ? dado : QStringLiteral("https://") + dado;
        // Peticion is used for its TLS settings and timeout; its address is then replaced by the
        // one IDC gave. The command carries the session alone, so the session must be good at both
        // endpoints.
        QNetworkRequest q = Peticion(QStringLiteral("/salvix/peticion"));
        q.setUrl(QUrl(QStringLiteral("%1:%2/salvix/peticion").arg(base, r.Campo(campoPuerto))));
        q.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const Contestacion c = Enviar(q, "POST", ClienteServicio::Cuerpo("CON", {}, {}, {}, sesion));
        EXPECT_EQ(c.estado, 200) << campoServidor << " " << c.error;
        EXPECT_TRUE(ClienteServicio::Leer(c.cuerpo).ok) << campoServidor;
    }
    // Read as plain JSON and not through ClienteServicio, to check the form of a refusal itself:
    // `ok` is false and `errcod`, inside `campos`, has text.
    const QJsonObject refusal = [&] {
        QNetworkRequest q = Peticion(QStringLiteral("/salvix/peticion"));
        q.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return QJsonDocument::fromJson(Enviar(q, "POST", ClienteServicio::Cuerpo("IDC", {}, "ana", "mala", {})).cuerpo)
            .object();
    }();
    EXPECT_FALSE(refusal.value("ok").toBool());
    EXPECT_FALSE(refusal.value("campos").toObject().value("errcod").toString().isEmpty());

    // 4 MiB and 100 bytes, 4194404 in all: a size the server takes, while the 6 MiB body further
    // down passes its limit. The id is the SHA-256 of the content, as 64 hexadecimal digits.
    const QByteArray datos(4 * 1024 * 1024 + 100, 'q');
    const QString id = QString::fromLatin1(QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex());
    // The four statuses depend on their order: absent is 404, the first upload creates the piece
    // with 201, the same upload again answers 200, and then HEAD finds it.
    EXPECT_EQ(Pieza("HEAD", id, sesion).estado, 404);
    EXPECT_EQ(Pieza("PUT", id, sesion, datos).estado, 201);
    EXPECT_EQ(Pieza("PUT", id, sesion, datos).estado, 200);
    EXPECT_EQ(Pieza("HEAD", id, sesion).estado, 200);
    const Contestacion leida = Pieza("GET", id, sesion);
    EXPECT_EQ(leida.estado, 200);
    EXPECT_EQ(leida.cuerpo, datos);
    EXPECT_EQ(Pieza("GET", id, QString()).estado, 401);
    // Three different refusals: no session above is 401, an id of 10 digits is 400, and a body
    // over the piece limit is 413.
    EXPECT_EQ(Pieza("PUT", id.left(10), sesion, "x").estado, 400);
    EXPECT_EQ(Pieza("PUT", QString(64, QLatin1Char('c')), sesion, QByteArray(6 * 1024 * 1024, 'x')).estado, 413);
    // Many pieces at once, by their own route.
    QNetworkRequest lectura = Peticion(QStringLiteral("/salvix/lote/leer"));
    lectura.setRawHeader("X-Salvix-Sesion", sesion.toLatin1());
    lectura.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    const QByteArray ausente(64, 'e');
    const Contestacion varias = Enviar(lectura, "POST", ausente + '\n' + id.toLatin1() + '\n');
    EXPECT_EQ(varias.estado, 200);
    // The answer has one line per id in the order asked, "-" for an absent piece or its size for a
    // stored one, and then the content with nothing between: here the second line ends in 4194404
    // and that many bytes follow.
    EXPECT_TRUE(
        varias.cuerpo == ausente + " -\n" + id.toLatin1() + ' ' + QByteArray::number(datos.size()) + '\n' + datos);
    EXPECT_EQ(Enviar(lectura, "POST", "no es un id").estado, 400);
    EXPECT_EQ(Enviar(lectura, "GET", {}).estado, 405);

    // A large request body, sent as Qt sends a body of no declared type.
    const QString definicion = QString(1024 * 1024, QLatin1Char('d'));
    QNetworkRequest sinTipo = Peticion(QStringLiteral("/salvix/peticion"));
    // The declared type is that of a form though the body is JSON; the server has to read it as
    // JSON all the same.
    sinTipo.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    r = ClienteServicio::Leer(Enviar(sinTipo, "POST",
        ClienteServicio::Cuerpo(
            "GCAT", {{"nombre_catalogo", "Red"}, {"nuevo", "1"}, {"definicion", definicion}}, {}, {}, sesion))
                                  .cuerpo);
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(Pedir(QStringLiteral("OCAT"), {{"nombre_catalogo", "Red"}}, sesion).Campo("definicion"), definicion);

    // The copy is opened by IBK, given a file by SAR, closed by FBK and read by DAR, all joined by
    // the `id_backup` that IBK returns.
    const QString copia = Pedir(QStringLiteral("IBK"), {{"nombre_catalogo", "Red"}}, sesion).Campo("id_backup");
    r = Pedir(QStringLiteral("SAR"),
        {{"id_backup", copia}, {"ruta", "/srv/grande.bin"}, {"tipo_copia", "Completa"}, {"id_clave", "k1"},
            {"algoritmo", "AES256"}, {"piezas", id}, {"tamano_real", "9000000"},
            {"fh_modificado", "2024-05-01 10:00:00"}},
        sesion);
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    const QString log = servicio::TextoRegistro::Componer(
        {QStringLiteral("1002"), QStringLiteral("2024-05-10 10:00:00"), "ana", "PC", "Copia", 0});
    r = Pedir(QStringLiteral("FBK"), {{"id_backup", copia}, {"resultado", "0"}, {"log", log}}, sesion);
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // The quota counts stored bytes: 4194404, not the 9000000 the file declares as its real size.
    // The second upload of the piece and the 1 MiB definition add nothing to it.
    EXPECT_EQ(r.Campo("cuota_usada"), QString::number(datos.size()));
    r = Pedir(QStringLiteral("DAR"), {{"id_backup", copia}, {"ruta", "/srv/grande.bin"}}, sesion);
    EXPECT_EQ(r.Campo("piezas_1"), id);
}

// What other processes write to the repository must be seen by the running server without a
// restart: first a contract text, then an account.
TEST_P(ServidorPrueba, ContractTextAndASecondProcessOnTheRepository)
{
    // Asked before there is a text, so the 200 further down can only come from what the contract
    // tool stores in between.
    EXPECT_EQ(Enviar(Peticion(QStringLiteral("/contratos/salvix.php?ver=1.0.0")), "GET").estado, 404);
    // The account tool and the contract tool work on the repository while
    // the server has it open.
    ASSERT_EQ(
        Ejecutar({"contrato", "--repositorio", repositorio}, QStringLiteral("Contrato de servicio ñ\n").toUtf8()), 0);
    const Contestacion c = Enviar(Peticion(QStringLiteral("/contratos/salvix.php?ver=1.0.0")), "GET");
    EXPECT_EQ(c.estado, 200);
    // The "ñ" takes two bytes in UTF-8, so the comparison would fail if the text were converted to
    // another encoding on the way.
    EXPECT_EQ(QString::fromUtf8(c.cuerpo), "Contrato de servicio ñ\n");
    ASSERT_EQ(
        Ejecutar({"cuenta", "--repositorio", repositorio, "--usuario", "luis", "--cuota", "5"}, "clave-luis\n"), 0);
    QNetworkRequest q = Peticion(QStringLiteral("/salvix/peticion"));
    const Respuesta r
        = ClienteServicio::Leer(Enviar(q, "POST", ClienteServicio::Cuerpo("ODS", {}, "luis", "clave-luis", {})).cuerpo);
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_EQ(r.Campo("cuota_total"), "5");
}

TEST_P(ServidorPrueba, HostileRequestsLeaveTheServerAnswering)
{
    // Taken before the bad requests and used again after them: the session must outlive them, not
    // just the server.
    const QString sesion = Pedir(QStringLiteral("CON")).sesion;
    const QByteArray s = sesion.toLatin1();
    // In order: text that is no JSON, JSON that is no object, commands without credentials,
    // unknown or lacking their parameters, unknown and overlong sessions, a long run of open
    // braces, and an id of 20 digits, which does not fit in 64 bits. Each must be a refusal in the
    // body, under status 200.
    const QByteArray cuerpos[] = {
        "",
        "{",
        "null",
        "[]",
        "{\"comando\":\"CON\"}",
        "{\"comando\":\"NADA\",\"sesion\":\"" + s + "\"}",
        "{\"comando\":\"OCB\",\"sesion\":\"" + s + "\"}",
        "{\"comando\":\"CLC\",\"sesion\":\"" + QByteArray(64, 'f') + "\"}",
        "{\"comando\":\"CLC\",\"sesion\":\"" + s + "x\"}",
        QByteArray(100000, '{'),
        "{\"comando\":\"SAR\",\"sesion\":\"" + s + "\",\"parametros\":{\"id_backup\":\"99999999999999999999\"}}",
    };
    QElapsedTimer reloj;
    reloj.start();
    // The time is looked at only between rounds, so one round is sure to run and a slow machine
    // merely does fewer.
    for (int vuelta = 0; vuelta < 3 && reloj.elapsed() < 60000; ++vuelta) {
        for (const QByteArray &cuerpo : cuerpos) {
            const Contestacion c = Enviar(Peticion(QStringLiteral("/salvix/peticion")), "POST", cuerpo);
            EXPECT_EQ(c.estado, 200);
            EXPECT_FALSE(ClienteServicio::Leer(c.cuerpo).ok) << cuerpo.left(80).constData();
        }
        // Bodies far above the limit are refused before they are read whole.
        const Contestacion grande
            = Enviar(Peticion(QStringLiteral("/salvix/peticion")), "POST", QByteArray(20 * 1024 * 1024, 'a'));
        // The exact status is left open: the client may read the refusal, or see the connection
        // end while it is still sending and get 0. What must not happen is acceptance.
        EXPECT_NE(grande.estado, 200);
        const Contestacion grandePieza
            = Pieza("PUT", QString(64, QLatin1Char('d')), sesion, QByteArray(20 * 1024 * 1024, 'b'));
        EXPECT_NE(grandePieza.estado, 201);
        EXPECT_NE(grandePieza.estado, 200);
        // The server ends the connections it refused mid-body; a pooled one
        // the client has not yet seen closed is not what is tested here.
        red.clearConnectionCache();
        // The id is the one of the refused upload just above, so 404 also shows that nothing of it
        // was kept.
        const Contestacion cabecera = Pieza("HEAD", QString(64, QLatin1Char('d')), sesion);
        EXPECT_EQ(cabecera.estado, 404) << cabecera.error;
        const Contestacion otra = Enviar(Peticion(QStringLiteral("/otra/cosa")), "GET");
        EXPECT_EQ(otra.estado, 404) << otra.error;
        // Raw bytes that are no HTTP at all, then a connection closed halfway.
        for (const QByteArray &basura : {QByteArray("\x16\x03\x01\x00\x05hello\r\n\r\n"), QByteArray("GET /\r\n\r\n"),
                 QByteArray("POST /salvix/peticion HTTP/1.1\r\nContent-Length: 999999\r\n\r\n{")}) {
            QTcpSocket crudo;
            crudo.connectToHost(QStringLiteral("127.0.0.1"), quint16(puerto));
            ASSERT_TRUE(crudo.waitForConnected(5000));
            crudo.write(basura);
            crudo.waitForBytesWritten(2000);
            // A short chance for the server to react; whether it answers does not matter. abort
            // then drops the connection at once, which leaves the last case with 1 byte sent of
            // the 999999 it declared.
            crudo.waitForReadyRead(300);
            crudo.abort();
        }
    }
    const Respuesta r = Pedir(QStringLiteral("CLC"), {}, sesion);
    EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
    EXPECT_TRUE(Pedir(QStringLiteral("CON")).ok);
}

// One address holds a bounded number of connections, and a connection that
// sends too slowly (or nothing, or never starts its TLS handshake) is ended
// within the time a request may take, while other clients are answered.
TEST_P(ServidorPrueba, MisbehavingConnectionsAreBoundedPerAddressAndInTime)
{
    // Opens a connection from the given address and waits until it can carry a request, handshake
    // included under HTTPS. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    auto abrir = [this](const char *origen) {
        auto s = std::make_unique<QSslSocket>();
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        EXPECT_TRUE(s->bind(QHostAddress(QString::fromLatin1(origen))));
        if (Seguro())
            s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(puerto));
        else
            s->connectToHost(QStringLiteral("127.0.0.1"), quint16(puerto));
        EXPECT_TRUE(Seguro() ? s->waitForEncrypted(10000) : s->waitForConnected(10000)) << origen;
        return s;
    };
    // Silent connections from one address, up to its limit: a plain TCP
    // connection that never starts the handshake, under HTTPS.
    std::vector<std::unique_ptr<QTcpSocket>> callados;
    for (int i = 0; i < kPorOrigen; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        s->connectToHost(QStringLiteral("127.0.0.1"), quint16(puerto));
        ASSERT_TRUE(s->waitForConnected(10000));
        // Kept in the vector because a destroyed socket closes its connection, and the address
        // would then never reach its limit.
        callados.push_back(std::move(s));
    }
    // The server takes them up before the next one comes.
    EXPECT_TRUE(Pedir(QStringLiteral("CON")).ok);
    QTcpSocket demas;
    ASSERT_TRUE(demas.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    demas.connectToHost(QStringLiteral("127.0.0.1"), quint16(puerto));
    // This succeeds even past the limit: the system completes a TCP connection before the server
    // takes it up. The refusal shows only as the disconnection awaited next.
    ASSERT_TRUE(demas.waitForConnected(10000));
    // The state is looked at first because waitForDisconnected returns false on a socket that is
    // already closed.
    EXPECT_TRUE(demas.state() == QAbstractSocket::UnconnectedState || demas.waitForDisconnected(10000))
        << "the connection past the address's limit stays open";
    int abiertos = 0;
    for (const auto &s : callados)
        abiertos += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    EXPECT_EQ(abiertos, kPorOrigen) << "the silent ones were ended with the one past the limit, not on their own time";

    // A request trickled a header line a second, from another address.
    const std::unique_ptr<QSslSocket> goteo = abrir("127.0.0.3");
    goteo->write("POST /salvix/peticion HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    int lineas = 0;
    // waitForDisconnected doubles as the one-second pause and returns early if the server ends the
    // connection. Since data keeps arriving, a limit on idle time alone would not end this
    // request; 60 lines give the server about 60 s.
    for (; lineas < 60 && goteo->state() == QAbstractSocket::ConnectedState; ++lineas) {
        goteo->write(QByteArray("X-Goteo-") + QByteArray::number(lineas) + ": a\r\n");
        goteo->flush();
        goteo->waitForDisconnected(1000);
    }
    EXPECT_NE(goteo->state(), QAbstractSocket::ConnectedState) << "a request trickled for " << lineas << " s";
    EXPECT_TRUE(Pedir(QStringLiteral("CON")).ok);
    // By then the silent ones have run out of time as well.
    for (const auto &s : callados)
        EXPECT_TRUE(s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(30000));
}

// A body longer than a request may carry, or a length that is no number, is
// refused on the length its head declares: the answer comes before that body
// has been sent (the server reads none of it), and the connection ends.
TEST_P(ServidorPrueba, ABodyPastTheCeilingIsRefusedOnItsDeclaredLength)
{
    // 20000000 is over 16 MiB (16777216). The second length does not fit in 64 bits but is still a
    // number, so it is also too large, 413. A negative value and one with letters are no lengths
    // at all, 400.
    const struct
    {
        const char *longitud;
        int estado;
    } casos[] = {{"20000000", 413}, {"99999999999999999999999", 413}, {"-5", 400}, {"12abc", 400}};
    // The most body this test is willing to send: 64 chunks of 256 KiB. Reaching it means the
    // server went on taking the body without answering.
    constexpr qint64 kTope = 16 * 1024 * 1024;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.longitud);
        QSslSocket s;
        s.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (Seguro())
            s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(puerto));
        else
            s.connectToHost(QStringLiteral("127.0.0.1"), quint16(puerto));
        ASSERT_TRUE(Seguro() ? s.waitForEncrypted(10000) : s.waitForConnected(10000));
        s.write(QByteArray("POST /salvix/peticion HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: ")
            + c.longitud + "\r\n\r\n");
        // The body is sent as fast as the server takes it, until the answer
        // comes: a server that read the body would take it all first.
        const QByteArray tramo(256 * 1024, '{');
        QByteArray respuesta;
        qint64 enviados = 0;
        // Ends at whichever comes first: a complete answer head, the ceiling on bytes sent, a
        // closed connection or 4000 turns.
        for (int vuelta = 0; vuelta < 4000 && !respuesta.contains("\r\n\r\n") && enviados < kTope
             && s.state() == QAbstractSocket::ConnectedState;
             ++vuelta) {
            respuesta += s.readAll();
            // The next chunk is queued only once the previous one has left Qt's buffer. Otherwise
            // `enviados` would grow in this process's memory and say nothing about what the server
            // lets through.
            if (s.bytesToWrite() == 0) {
                s.write(tramo);
                enviados += tramo.size();
            }
            s.waitForBytesWritten(50);
            s.waitForReadyRead(0);
        }
        // Picks up what arrived in the last turn, or just before the connection closed and ended
        // the loop.
        respuesta += s.readAll();
        EXPECT_TRUE(respuesta.startsWith("HTTP/1.1 " + QByteArray::number(c.estado)))
            << respuesta.left(100).constData() << " after " << enviados << " bytes of body";
        EXPECT_LT(enviados, kTope);
        EXPECT_TRUE(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(30000))
            << "the connection stays open after the refusal";
    }
    EXPECT_TRUE(Pedir(QStringLiteral("CON")).ok);
}

// Guesses that come at once on connections of their own wait as they would
// one after another: each is counted before its password is checked, so of
// many only the free ones and those whose waits ran out meanwhile are checked.
TEST_P(ServidorPrueba, ConcurrentPasswordGuessesWaitAsSequentialOnes)
{
    QList<QByteArray> cuerpos;
    for (int i = 0; i < 12; ++i)
        cuerpos << ClienteServicio::Cuerpo("CON", {}, "ana", QStringLiteral("adivina-%1").arg(i), {});
    QElapsedTimer reloj;
    reloj.start();
    const QList<QByteArray> respuestas = AlaVez(cuerpos, "127.0.0.5");
    // Rounded up to whole seconds, so 2.3 s counts as 3 and the bound below is never too strict.
    const qint64 segundos = reloj.elapsed() / 1000 + 1;
    int comprobadas = 0;
    int frenadas = 0;
    for (const QByteArray &cuerpo : respuestas) {
        const Respuesta r = ClienteServicio::Leer(cuerpo);
        EXPECT_FALSE(r.ok);
        comprobadas += r.errdesc == QStringLiteral("Usuario o clave incorrectos") ? 1 : 0;
        frenadas += r.errdesc.startsWith(QStringLiteral("Demasiados intentos")) ? 1 : 0;
    }
    // Every answer must be one of the two refusals, so a lost or empty answer, or another error,
    // fails here.
    EXPECT_EQ(comprobadas + frenadas, cuerpos.size());
    // After the free failures the waits double from a second: in `segundos`
    // at most log2(segundos + 1) more can have come due.
    int debidas = 0;
    // `suma` is the total wait after each further guess: 1, 3, 7, 15 seconds. With `segundos` at 2
    // the limit is 3, so 1 and 3 fit and 7 does not: two more guesses may have been checked.
    for (qint64 suma = 1; suma <= segundos + 1; suma = 2 * suma + 1)
        ++debidas;
    EXPECT_LE(comprobadas, servicio::LimiteIntentos::kFallosLibres + debidas)
        << comprobadas << " of " << cuerpos.size() << " guesses checked in " << segundos << " s";
    // The lower bound keeps the test from passing when the server simply holds back everything:
    // the free failures must really be checked.
    EXPECT_GE(comprobadas, servicio::LimiteIntentos::kFallosLibres);
}

// Backups side by side from one address (the client beside the scheduler,
// or workstations behind one router): four engines of twelve workers, each
// request on a connection of its own, are all answered.
TEST_P(ServidorPrueba, EnginesSideBySideFromOneAddressAreAllAnswered)
{
    const QString sesion = Pedir(QStringLiteral("CON")).sesion;
    ASSERT_FALSE(sesion.isEmpty());
    // 48 connections at once, below the 64 the server holds for an address, all using one session.
    const QList<QByteArray> cuerpos(4 * 12, ClienteServicio::Cuerpo("CLC", {}, {}, {}, sesion));
    // AlaVez returns when its connections have ended, so rounds do not overlap. The server must
    // also stop counting the ended ones in time: two rounds counted together would be 96, over the
    // limit of 64.
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        SCOPED_TRACE(vuelta);
        int bien = 0;
        for (const QByteArray &cuerpo : AlaVez(cuerpos, "127.0.0.6"))
            bien += ClienteServicio::Leer(cuerpo).ok ? 1 : 0;
        EXPECT_EQ(bien, cuerpos.size());
    }
}

// Runs every TEST_P of the fixture twice, and names the runs so that a failure shows its
// transport.
INSTANTIATE_TEST_SUITE_P(ServicioRed, ServidorPrueba, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "HTTPS" : "HTTP"; });

// Code 2 is for a command line that is refused as such: listening beyond this machine without a
// certificate, a password given as an argument, or no arguments. Code 1 is for a well-formed one
// that fails on what it is given: a short password or certificate files that do not exist.
TEST(ServicioPrograma, RefusesUnsafeOrWrongInvocations)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString repo = carpeta.ruta(QStringLiteral("repo"));
    struct Caso
    {
        QStringList argumentos;
        QByteArray entrada;
        int codigo;
    } casos[] = {
        {{"serve", "--repositorio", repo, "--escuchar", "0.0.0.0:0"}, {}, 2},
        {{"cuenta", "--repositorio", repo, "--usuario", "ana", "--cuota", "10", "--clave", "secreta"}, {}, 2},
        {{"cuenta", "--repositorio", repo, "--usuario", "ana", "--cuota", "10"}, "123\n", 1}, // too short
        {{"serve", "--repositorio", repo, "--escuchar", "127.0.0.1:0", "--certificado", "/nada", "--clave", "/nada"},
            {}, 1},
        {{}, {}, 2},
    };
    for (const Caso &c : casos) {
        QByteArray error;
        EXPECT_EQ(Ejecutar(c.argumentos, c.entrada, &error), c.codigo) << qPrintable(c.argumentos.join(' '));
        // Every refusal must explain itself on standard error, yet never repeat the password given
        // on the command line, since error output often ends up in logs.
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains("secreta"));
    }
}

// Three repositories that cannot be used: a path that is a file, a damaged database, and folders
// that cannot be written. Each must end the program with code 1; a server that went on to listen
// would keep running, and Ejecutar would return -2.
TEST(ServicioPrograma, ServeChecksItsRepositoryBeforeListening)
{
    salvix::test::CarpetaTemporal carpeta;
    ASSERT_TRUE(carpeta.valida());
    const QString archivo = carpeta.ruta(QStringLiteral("archivo"));
    salvix::test::EscribirArchivo(archivo, "no soy una carpeta");
    const QString danado = carpeta.ruta(QStringLiteral("danado"));
    ASSERT_TRUE(QDir().mkpath(danado + QStringLiteral("/piezas/tmp")));
    // The file starts with the 16 bytes that mark an SQLite database and goes on with filler, so
    // looking at the mark alone does not reveal the damage. The folders beside it exist, which
    // leaves the database as the only fault.
    salvix::test::EscribirArchivo(danado + QStringLiteral("/repositorio.db"),
        QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(8000, 'x'));
    const QString soloLectura = carpeta.ruta(QStringLiteral("lectura"));
    // Made by the program itself so that it is complete and sound; only the permissions taken away
    // below make it unusable.
    ASSERT_EQ(
        Ejecutar({"cuenta", "--repositorio", soloLectura, "--usuario", "ana", "--cuota", "10"}, kClave.toUtf8() + "\n"),
        0);
    QStringList repositorios {archivo, danado};
    // The superuser writes whatever the modes say.
    if (::geteuid() != 0) {
        // Reading and entering stay allowed, so the folders can still be found and opened and only
        // writing fails.
        for (const QString &c :
            {soloLectura + QStringLiteral("/piezas/tmp"), soloLectura + QStringLiteral("/piezas"), soloLectura})
            ASSERT_TRUE(QFile::setPermissions(c, QFile::ReadOwner | QFile::ExeOwner));
        repositorios << soloLectura;
    }
    for (const QString &repo : repositorios) {
        QByteArray error;
        EXPECT_EQ(Ejecutar({"serve", "--repositorio", repo, "--escuchar", "127.0.0.1:0"}, {}, &error), 1)
            << qPrintable(repo);
        EXPECT_TRUE(error.contains("repositorio")) << error.constData();
    }
    // Without write permission on its folders the temporary folder could not be emptied at the
    // end. The loop above uses EXPECT, which does not leave the test, so this runs even after a
    // failed check there.
    for (const QString &c :
        {soloLectura, soloLectura + QStringLiteral("/piezas"), soloLectura + QStringLiteral("/piezas/tmp")})
        QFile::setPermissions(c, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
