// The port through which the request channel reaches the service of the
// endpoint `local`: the channel talks to whatever service the program
// installed, over the repository folder it names, and fails like an
// unreachable host when the program installed none.
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/canal/PuertoServicioLocal.h"
#include "nuvex/canal/ServicioEmbebido.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using nuvex::ClientePeticiones;
using nuvex::ErrorComunicacion;
using nuvex::PuertoServicioLocal;
using nuvex::ServicioEmbebido;

namespace {

// Record shared between a test body and the fake service: the service writes down what reached it
// and reads from here what it must answer. It lives outside the service because the client opens
// the service itself, so the test never holds that object.
struct Llamadas
{
    QString carpeta;
    QString app;
    QJsonObject peticion;
    int aperturas = 0;
    // Handed back byte for byte, so a test can feed the client malformed answers as well as good
    // ones.
    QByteArray lectura; // the answer to a read of many pieces
    // Takes precedence over lectura while it is set.
    bool soloLaPrimera = false; // instead: an entry for the first id asked for only
    int lecturas = 0;
};

// Keeps only a reference to the record, so the Llamadas must outlive every service opened on it.
// The tests declare it before the client for that reason.
class ServicioFalso : public ServicioEmbebido
{
public:
    explicit ServicioFalso(Llamadas &llamadas)
        : m_llamadas(llamadas)
    {
    }

    QByteArray AtenderPeticion(const QByteArray &cuerpo) override
    {
        // A body that is not a JSON object yields an empty object here, which then shows up as a
        // missing "comando" in the test.
        m_llamadas.peticion = QJsonDocument::fromJson(cuerpo).object();
        return R"({"ok": true, "campos": {"servidor": "falso"}, "sesion": "s"})";
    }
    // The piece operations these tests do not exercise answer 500 with no body, so an unexpected
    // call cannot pass for a success.
    Resultado PonerPieza(const QString &, const QString &, const QByteArray &) override { return {500, {}}; }
    Resultado ObtenerPieza(const QString &, const QString &) override { return {500, {}}; }
    Resultado ExistePieza(const QString &, const QString &) override { return {500, {}}; }
    Resultado PonerLote(const QString &, const QByteArray &) override { return {500, {}}; }
    Resultado ObtenerPiezas(const QString &, const QByteArray &cuerpo) override
    {
        ++m_llamadas.lecturas;
        // The request body starts with the first id asked for, 64 characters long. The entry built
        // from it declares one byte, the id's own first character: for an id of 64 'a' the answer
        // is that id, " 1", a newline and "a".
        if (m_llamadas.soloLaPrimera)
            return {200, cuerpo.left(64) + " 1\n" + cuerpo.left(1)};
        return {200, m_llamadas.lectura};
    }

private:
    Llamadas &m_llamadas;
};

class NuvexPuertoLocal : public ::testing::Test
{
protected:
    // The test program installed the real service at start; every case puts
    // it back.
    void SetUp() override { m_anterior = PuertoServicioLocal::Instalada(); }
    // Runs even when an ASSERT leaves the test body early, so a fake opening never leaks into the
    // next test.
    void TearDown() override { PuertoServicioLocal::Instalar(m_anterior); }

    // Builds a client with everything a request needs. The opening is not touched here, so each
    // test installs its own before calling Ejecutar or ObtenerPiezas.
    static std::unique_ptr<ClientePeticiones> ClienteLocal()
    {
        auto cliente = std::make_unique<ClientePeticiones>();
        // This address selects the embedded service instead of a network host.
        cliente->HostPrincipal()->setIP(QStringLiteral("local"));
        cliente->HostPrincipal()->setAppSM(QStringLiteral("copias"));
        cliente->setUsuario(QStringLiteral("AB12"));
        cliente->setClave(QStringLiteral("clave"));
        cliente->setRepositorioLocal(QStringLiteral("/repositorio/de/prueba"));
        cliente->setComando(QStringLiteral("CON"));
        return cliente;
    }

private:
    PuertoServicioLocal::Apertura m_anterior;
};

TEST_F(NuvexPuertoLocal, LaPeticionLlegaAlServicioInstalado)
{
    Llamadas llamadas;
    PuertoServicioLocal::Instalar([&llamadas](const QString &carpeta, const QString &app) {
        ++llamadas.aperturas;
        llamadas.carpeta = carpeta;
        llamadas.app = app;
        return std::make_shared<ServicioFalso>(llamadas);
    });
    auto cliente = ClienteLocal();
    ASSERT_TRUE(cliente->Ejecutar()) << cliente->Errores()->UltimoError()->Descripcion().toStdString();
    EXPECT_EQ(cliente->Respuesta()->Valor(QStringLiteral("servidor")), QStringLiteral("falso"));
    EXPECT_EQ(llamadas.carpeta, QStringLiteral("/repositorio/de/prueba"));
    EXPECT_EQ(llamadas.app, QStringLiteral("copias"));
    EXPECT_EQ(llamadas.peticion.value(QLatin1String("comando")).toString(), QStringLiteral("CON"));

    // One service per repository folder and application for the client's life.
    cliente->setComando(QStringLiteral("CON"));
    ASSERT_TRUE(cliente->Ejecutar());
    // Still one after two executions: opening a service per request would have made it two.
    EXPECT_EQ(llamadas.aperturas, 1);
}

TEST_F(NuvexPuertoLocal, SinServicioInstaladoElExtremoLocalNoResponde)
{
    // An empty opening stands for a program without the service.
    PuertoServicioLocal::Instalar({});
    auto cliente = ClienteLocal();
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), ErrorComunicacion::SinConexion);
    EXPECT_TRUE(cliente->Errores()->UltimoError()->Descripcion().contains(
        QStringLiteral("Este programa no incluye el servicio local.")))
        << cliente->Errores()->UltimoError()->Descripcion().toStdString();
}

TEST_F(NuvexPuertoLocal, UnServicioQueNoAbreEsUnaFaltaDeConexion)
{
    // The return type is spelled out because a lambda that only throws would deduce void, which
    // does not convert to the opening's result.
    PuertoServicioLocal::Instalar([](const QString &, const QString &) -> std::shared_ptr<ServicioEmbebido> {
        throw std::runtime_error("carpeta ilegible");
    });
    auto cliente = ClienteLocal();
    EXPECT_FALSE(cliente->Ejecutar());
    EXPECT_EQ(cliente->Errores()->UltimoError()->Numero(), ErrorComunicacion::SinConexion);
    // The exception must not escape Ejecutar; its text has to survive in the error's description.
    EXPECT_TRUE(cliente->Errores()->UltimoError()->Descripcion().contains(QStringLiteral("carpeta ilegible")))
        << cliente->Errores()->UltimoError()->Descripcion().toStdString();
}

TEST_F(NuvexPuertoLocal, UnaLecturaDeVariasPiezasSoloSeAceptaEntera)
{
    Llamadas llamadas;
    PuertoServicioLocal::Instalar(
        [&llamadas](const QString &, const QString &) { return std::make_shared<ServicioFalso>(llamadas); });
    auto cliente = ClienteLocal();
    // Ids are 64 characters, the width the fake cuts from the request body.
    const QString a(64, QLatin1Char('a')), b(64, QLatin1Char('b'));
    const QByteArray ea = a.toLatin1(), eb = b.toLatin1();
    struct Caso
    {
        const char *nombre;
        QByteArray respuesta;
        bool ok;
    };
    // An entry is the id, a space, the length in decimal, a newline and that many bytes; " -" in
    // place of the length marks a piece that is absent. Entries follow the order of the request,
    // so the swapped answer is refused although both ids were asked for.
    const Caso casos[] = {
        {"entera", ea + " 3\nxyz" + eb + " -\n", true},
        {"otra pieza en su lugar", eb + " 3\nxyz" + ea + " -\n", false},
        {"faltan bytes", ea + " 3\nxy", false},
        {"longitud no numérica", ea + " 3a\nxyz" + eb + " -\n", false},
        {"longitud cero", ea + " 0\n" + eb + " -\n", false},
        {"sin fin de cabecera", ea + " 3", false},
        {"sobran bytes", ea + " 3\nxyz" + eb + " -\nmas", false},
        {"vacía", QByteArray(), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        llamadas.lectura = c.respuesta;
        // Fresh for each case, so pieces from an earlier answer cannot hide what this one left
        // behind.
        QList<std::optional<QByteArray>> piezas;
        ErrorComunicacion error;
        ASSERT_EQ(cliente->ObtenerPiezas({a, b}, piezas, error), c.ok) << error.Descripcion().toStdString();
        if (c.ok) {
            ASSERT_EQ(piezas.size(), 2);
            EXPECT_EQ(piezas[0], QByteArray("xyz"));
            // An absent piece is a valid result, kept in its position as an empty optional, not an
            // error.
            EXPECT_FALSE(piezas[1].has_value());
        } else {
            // All or nothing: with "sobran bytes" both entries are well formed, yet the extra
            // "mas" discards them too.
            EXPECT_TRUE(piezas.isEmpty());
            EXPECT_NE(error.Numero(), 0);
        }
    }
    // A bounded answer: the rest is asked for again.
    llamadas.soloLaPrimera = true;
    llamadas.lecturas = 0;
    QList<std::optional<QByteArray>> piezas;
    ErrorComunicacion error;
    ASSERT_TRUE(cliente->ObtenerPiezas({a, b}, piezas, error)) << error.Descripcion().toStdString();
    EXPECT_EQ(piezas, (QList<std::optional<QByteArray>> {QByteArray("a"), QByteArray("b")}));
    // The first answer brings only a, so the client asks again for b alone, which then heads the
    // second request.
    EXPECT_EQ(llamadas.lecturas, 2);
}

} // namespace
