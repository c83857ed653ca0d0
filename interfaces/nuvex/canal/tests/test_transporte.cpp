// The sending again of a request whose connection the server closed before
// any byte of its answer, against a small peer on loopback that does to each
// connection what its script says: only a request that cannot have been
// acted upon twice is sent again, a bounded number of times, and a failure
// stays a failure.
#include "nuvex/canal/TransporteHTTP.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using nuvex::TransporteHTTP;

namespace {

// What the peer does with one connection.
enum class Accion {
    // The request read whole (head and body), then the connection closed:
    // whatever the request asked may have been done.
    CerrarTrasPeticion,
    // Only the head read, then closed: the body never arrived whole.
    CerrarTrasCabecera,
    // The request read whole, then the first bytes of an answer and the close.
    MediaRespuesta,
    // The request read whole and answered 200 "hecho".
    Responder,
};

// A loopback HTTP peer in a thread of its own. Connections past the end of
// the script are closed after their request, as CerrarTrasPeticion does.
class PuntoPrueba
{
public:
    explicit PuntoPrueba(std::vector<Accion> guion)
        : m_guion(std::move(guion))
    {
        m_escucha = ::socket(AF_INET, SOCK_STREAM, 0);
        // A small receive window: a large body cannot be taken by the
        // kernel before the peer closes after its head.
        const int ventana = 4096;
        ::setsockopt(m_escucha, SOL_SOCKET, SO_RCVBUF, &ventana, sizeof ventana);
        sockaddr_in direccion {};
        direccion.sin_family = AF_INET;
        direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        direccion.sin_port = 0;
        socklen_t largo = sizeof direccion;
        if (::bind(m_escucha, reinterpret_cast<sockaddr *>(&direccion), sizeof direccion) == 0
            && ::listen(m_escucha, 16) == 0
            && ::getsockname(m_escucha, reinterpret_cast<sockaddr *>(&direccion), &largo) == 0)
            m_puerto = ntohs(direccion.sin_port);
        m_hilo = std::thread([this] { Atender(); });
    }
    ~PuntoPrueba()
    {
        m_fin = true;
        m_hilo.join();
        ::close(m_escucha);
    }
    PuntoPrueba(const PuntoPrueba &) = delete;
    PuntoPrueba &operator=(const PuntoPrueba &) = delete;

    int Puerto() const { return m_puerto; }
    // Requests read whole.
    int PeticionesEnteras() const { return m_enteras; }

private:
    void Atender()
    {
        while (!m_fin) {
            pollfd espera {m_escucha, POLLIN, 0};
            if (::poll(&espera, 1, 50) <= 0)
                continue;
            const int conexion = ::accept(m_escucha, nullptr, nullptr);
            if (conexion < 0)
                continue;
            Servir(conexion);
            ::close(conexion);
        }
    }

    // Reads until `fin` is in `leido` or the peer's deadline passes.
    static bool Leer(int conexion, std::string &leido, const std::function<bool()> &fin)
    {
        char bloque[65536];
        while (!fin()) {
            pollfd espera {conexion, POLLIN, 0};
            if (::poll(&espera, 1, 20000) <= 0)
                return false;
            const ssize_t n = ::recv(conexion, bloque, sizeof bloque, 0);
            if (n <= 0)
                return false;
            leido.append(bloque, std::size_t(n));
        }
        return true;
    }

    // The script's steps go to connections that bring a request: Qt may open
    // one and close it unused.
    void Servir(int conexion)
    {
        std::string leido;
        std::size_t cabecera = std::string::npos;
        if (!Leer(conexion, leido, [&] { return (cabecera = leido.find("\r\n\r\n")) != std::string::npos; }))
            return;
        const std::size_t paso = std::size_t(m_conexiones++);
        const Accion accion = paso < m_guion.size() ? m_guion[paso] : Accion::CerrarTrasPeticion;
        if (accion == Accion::CerrarTrasCabecera)
            return;
        std::size_t longitud = 0;
        const std::size_t campo = leido.find("ontent-Length: ");
        if (campo != std::string::npos && campo < cabecera)
            longitud = std::stoul(leido.substr(campo + 15));
        if (!Leer(conexion, leido, [&] { return leido.size() >= cabecera + 4 + longitud; }))
            return;
        ++m_enteras;
        std::string respuesta;
        if (accion == Accion::MediaRespuesta)
            respuesta = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhe";
        else if (accion == Accion::Responder)
            respuesta = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhecho";
        if (!respuesta.empty())
            ::send(conexion, respuesta.data(), respuesta.size(), MSG_NOSIGNAL);
    }

    std::vector<Accion> m_guion;
    int m_escucha = -1;
    int m_puerto = 0;
    std::atomic<bool> m_fin {false};
    std::atomic<int> m_conexiones {0};
    std::atomic<int> m_enteras {0};
    std::thread m_hilo;
};

struct CasoReenvio
{
    const char *nombre;
    QByteArray metodo;
    qsizetype cuerpo; // bytes of the request body
    bool repetible; // the caller's word for a POST
    std::vector<Accion> guion;
    bool respondida; // the call ends with "hecho"
    // Requests the peer read whole, at least and at most: Qt's HTTP layer
    // itself sends a request that may go twice once more on a closed
    // connection, which the bound counts.
    int enteras;
    int enterasMaximo;
};

void PrintTo(const CasoReenvio &c, std::ostream *os)
{
    *os << c.nombre;
}

using enum Accion;

const CasoReenvio kCasos[] = {
    // A read is sent again until it is answered.
    {"lectura_respondida_al_tercer_intento", "GET", 0, false, {CerrarTrasPeticion, CerrarTrasPeticion, Responder}, true,
        3, 3},
    // A piece stored again is stored once: PUT is sent again.
    {"pieza_respondida_al_segundo_intento", "PUT", 1000, false, {CerrarTrasPeticion, Responder}, true, 2, 2},
    // A request the caller says may come twice, as a read of the service.
    {"peticion_repetible", "POST", 200, true, {CerrarTrasPeticion, Responder}, true, 2, 2},
    // Bounded: after the last pause the failure is reported, never success.
    {"lectura_que_nunca_se_responde", "GET", 0, false, {}, false, 4, 8},
    // A request that may have been acted upon is not sent twice.
    {"peticion_unica_entera", "POST", 200, false, {CerrarTrasPeticion, Responder}, false, 1, 1},
    // ... but one whose body never arrived whole cannot have been.
    {"peticion_unica_cortada", "POST", 7 << 20, false, {CerrarTrasCabecera, Responder}, true, 1, 1},
    // Part of an answer came: nothing is sent again, whatever the request.
    {"lectura_con_media_respuesta", "GET", 0, false, {MediaRespuesta, Responder}, false, 1, 1},
};

class TransporteReenvio : public testing::TestWithParam<CasoReenvio>
{
};

TEST_P(TransporteReenvio, SoloSeReenviaLoQueNoPudoHacerseDosVeces)
{
    const CasoReenvio &caso = GetParam();
    PuntoPrueba punto(caso.guion);
    ASSERT_GT(punto.Puerto(), 0);
    QUrl url;
    QString error;
    ASSERT_TRUE(TransporteHTTP::ConstruirUrl(
        QStringLiteral("http://127.0.0.1"), punto.Puerto(), QStringLiteral("salvix/peticion"), url, error));
    // The wait is a hang guard only: every answer here comes or fails at once.
    const TransporteHTTP transporte(nullptr, QString(), 60000);
    const TransporteHTTP::Resultado r = transporte.Enviar(caso.metodo, url, QByteArray(caso.cuerpo, 'x'),
        {{"Content-Type", "application/octet-stream"}}, 1024, caso.repetible);
    EXPECT_EQ(r.respondio, caso.respondida) << r.error.toStdString();
    if (caso.respondida) {
        EXPECT_EQ(r.estado, 200);
        EXPECT_EQ(r.cuerpo, "hecho");
    } else {
        EXPECT_FALSE(r.error.isEmpty());
    }
    EXPECT_GE(punto.PeticionesEnteras(), caso.enteras);
    EXPECT_LE(punto.PeticionesEnteras(), caso.enterasMaximo);
}

INSTANTIATE_TEST_SUITE_P(Casos, TransporteReenvio, testing::ValuesIn(kCasos),
    [](const testing::TestParamInfo<CasoReenvio> &i) { return std::string(i.param.nombre); });

} // namespace
