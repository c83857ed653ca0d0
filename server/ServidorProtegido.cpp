/*
 * Serves HTTP connections through httplib, over TLS once UsarTls has succeeded.
 * process_and_close_socket holds an accepted socket until it is closed: it counts it toward its
 * address, does the handshake and answers its requests through one CanalConexion. Between requests
 * EsperarSiguiente frees the worker when others wait or the server stops. UsarTls belongs before
 * listening, since connections read m_tls without a lock.
 */
#include "server/ServidorProtegido.h"

#include "server/CanalConexion.h"

#include <QString>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace servicio {

namespace {
// How often a kept-alive connection waiting for its next request looks
// whether others wait for a worker.
constexpr int kTramoEsperaMs = 200;

// Frees the TLS object on every return path; the descriptor given to SSL_set_fd stays open and is
// left to Conexion.
struct LiberarSsl
{
    void operator()(SSL *ssl) const { SSL_free(ssl); }
};

// Closes the accepted socket however the connection ends.
class Conexion
{
public:
    explicit Conexion(int fd)
        : m_fd(fd)
    {
    }
    ~Conexion()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
    }
    Conexion(const Conexion &) = delete;
    Conexion &operator=(const Conexion &) = delete;

private:
    int m_fd;
};

// Counts the connection toward its address while it is open.
class Presencia
{
public:
    Presencia(ContadorOrigenes &contador, QString origen)
        : m_contador(contador)
        , m_origen(std::move(origen))
        , m_dentro(m_contador.Entrar(m_origen))
    {
    }
    ~Presencia()
    {
        // A connection that Entrar turned away must not be taken out again on leaving.
        if (m_dentro)
            m_contador.Salir(m_origen);
    }
    Presencia(const Presencia &) = delete;
    Presencia &operator=(const Presencia &) = delete;
    bool Dentro() const { return m_dentro; }

private:
    ContadorOrigenes &m_contador;
    QString m_origen;
    bool m_dentro;
};
} // namespace

ServidorProtegido::ServidorProtegido()
{
    // The library owns the queue it asks for (and ends it when it stops
    // listening); this server only looks at it while it listens.
    new_task_queue = [this]() -> httplib::TaskQueue * {
        auto *cola = new ColaConexiones(kHilosMaximos);
        m_cola = cola;
        return cola;
    };
}

ServidorProtegido::~ServidorProtegido() = default;

// The context is built aside and moved into m_tls only once every step has succeeded, so a failed
// call leaves the earlier setting in place. The key is checked against the certificate after both
// are loaded.
bool ServidorProtegido::UsarTls(const std::string &certificado, const std::string &clave, std::string *error)
{
    std::unique_ptr<SSL_CTX, LiberarTls> ctx(SSL_CTX_new(TLS_server_method()));
    const bool bien = ctx && SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) == 1
        && SSL_CTX_use_certificate_chain_file(ctx.get(), certificado.c_str()) == 1
        && SSL_CTX_use_PrivateKey_file(ctx.get(), clave.c_str(), SSL_FILETYPE_PEM) == 1
        && SSL_CTX_check_private_key(ctx.get()) == 1;
    if (!bien) {
        if (error)
            *error = "no se pudo cargar el certificado o su clave";
        return false;
    }
    SSL_CTX_set_options(ctx.get(), SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    m_tls = std::move(ctx);
    return true;
}

bool ServidorProtegido::HayEspera() const
{
    const ColaConexiones *cola = m_cola;
    return cola && cola->HayEspera();
}

bool ServidorProtegido::EsperarSiguiente(CanalConexion &canal)
{
    // Waits in short slices so that a stop or a waiting connection is noticed between them. The
    // total rounds up to whole slices: a limit of 500 ms would give three, 600 ms.
    for (int esperado = 0; esperado < kEsperaInactivaMs; esperado += kTramoEsperaMs) {
        if (svr_sock_ == INVALID_SOCKET || HayEspera())
            return false;
        if (canal.EsperarDatos(kTramoEsperaMs))
            return true;
    }
    return false;
}

bool ServidorProtegido::process_and_close_socket(socket_t sock)
{
    // Declared first so that it is destroyed last: the channel, the TLS object and the address
    // count all go before the descriptor is closed.
    const Conexion conexion(sock);
    const int banderas = ::fcntl(sock, F_GETFL, 0);
    if (banderas < 0 || ::fcntl(sock, F_SETFL, banderas | O_NONBLOCK) < 0)
        return false;
    const Presencia presencia(m_origenes, QString::fromStdString(CanalConexion::Direccion(sock, true)));
    if (!presencia.Dentro())
        return false;
    std::unique_ptr<SSL, LiberarSsl> ssl;
    if (m_tls) {
        ssl.reset(SSL_new(m_tls.get()));
        if (!ssl || SSL_set_fd(ssl.get(), sock) != 1)
            return false;
    }
    CanalConexion canal(sock, ssl.get());
    if (!canal.Saludar())
        return false;
    // Stays true when the wait for a next request runs out, which is a normal end.
    bool bien = true;
    for (int n = 0; n < kPeticionesPorConexion; ++n) {
        if (n > 0) {
            if (!EsperarSiguiente(canal))
                break;
            canal.EmpezarPeticion();
        }
        // Decided before the request is read, so that its answer says so.
        const bool ultima = n + 1 == kPeticionesPorConexion || HayEspera() || svr_sock_ == INVALID_SOCKET;
        bool cerrada = false;
        bien = process_request(canal, ultima, cerrada, nullptr);
        if (!bien || cerrada || ultima || canal.Roto())
            break;
    }
    // SSL_shutdown must not follow a fatal TLS error, so it is kept for connections whose last
    // request went well. It is called once, without waiting for the peer's own closing notice.
    if (canal.CuerpoRechazado())
        canal.Despedir();
    else if (ssl && bien)
        SSL_shutdown(ssl.get());
    return bien;
}

} // namespace servicio
