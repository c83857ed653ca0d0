#pragma once

#include "server/ColaConexiones.h"
#include "server/ContadorOrigenes.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <memory>
#include <string>

namespace servicio {

class CanalConexion;

// The HTTP(S) server of salvix-servidor: the library's request parsing and
// routing, with the connections handled here so that misbehaving clients
// cannot stop the service for the others:
// - each connection has its own worker (ColaConexiones), up to a ceiling;
// - each client address holds at most kConexionesPorOrigen connections;
//   one more is closed at once. A workstation's engine opens one connection
//   per worker, each request on a new one from a worker thread, and the
//   server counts a connection until it has seen it closed: a backup beside
//   another (the client's window and the scheduler, or workstations behind
//   one router) took a shared address past 16 and had requests closed;
//   four engines of twelve workers fit;
// - the TLS handshake and the whole of each request must arrive, and each
//   answer leave, within its time (PlazoTransferencia), which also bounds
//   a request's bytes;
// - a kept-alive connection waits at most kEsperaInactivaMs for its next
//   request, serves at most kPeticionesPorConexion, and gives its worker up
//   as soon as other connections wait for one.
class ServidorProtegido : public httplib::Server
{
public:
    static constexpr int kConexionesPorOrigen = 64;
    static constexpr size_t kHilosMaximos = 256;
    static constexpr int kPeticionesPorConexion = 100;
    static constexpr int kEsperaInactivaMs = 5000;

    ServidorProtegido();
    ~ServidorProtegido() override;

    // Serves TLS (1.2 or later) with the PEM certificate chain and key; false
    // with the reason in `error` when they cannot be used.
    bool UsarTls(const std::string &certificado, const std::string &clave, std::string *error);

private:
    bool process_and_close_socket(socket_t sock) override;
    // Waits for the next request of a kept-alive connection.
    bool EsperarSiguiente(CanalConexion &canal);
    bool HayEspera() const;

    struct LiberarTls
    {
        void operator()(SSL_CTX *ctx) const { SSL_CTX_free(ctx); }
    };
    std::unique_ptr<SSL_CTX, LiberarTls> m_tls;
    ContadorOrigenes m_origenes {kConexionesPorOrigen};
    std::atomic<ColaConexiones *> m_cola {nullptr};
};

} // namespace servicio
