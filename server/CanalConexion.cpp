/*
 * Moves the bytes of one client connection between its socket, plain or under TLS, and the HTTP
 * library, with a time limit on the handshake, on reading and on writing. Each attempt to read or
 * write is reduced to a Paso, which tells read and write whether they are done, have failed, or
 * must wait in Esperar and for which direction. Reads go through m_bufer, and SeguirCabecera
 * checks the head as it passes. Once m_roto is set, every later read fails.
 */
#include "server/CanalConexion.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace servicio {

namespace {
// The longest one wait for the socket may last: the time left is checked
// again after it.
constexpr qint64 kTramoMs = 1000;
// The most one TLS read or write is asked to move (its length is an int).
constexpr size_t kTramoTls = 1 << 20;
} // namespace

// The time limits hold only on a non-blocking descriptor: a blocking recv or send could outlast
// them.
CanalConexion::CanalConexion(int fd, SSL *ssl)
    : m_fd(fd)
    , m_ssl(ssl)
{
    EmpezarPeticion();
}

qint64 CanalConexion::AhoraMs()
{
    // The steady clock keeps the limits unaffected when the system time is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Resets what belongs to one request. The bytes left in m_bufer stay, since they may be the start
// of the next request on the same connection, and m_roto stays too.
void CanalConexion::EmpezarPeticion()
{
    m_lectura.Empezar(AhoraMs());
    m_leidos = 0;
    m_escribiendo = false;
    m_cabecera.clear();
    m_cabeceraLeida = false;
}

// Closing a socket that still holds unread data can make TCP send a reset, which may destroy the
// answer before the client has read it. So only the sending side is closed here, and what still
// arrives is thrown away until the client closes, an error comes, or a limit is reached. The TLS
// closing notice has to be sent before SHUT_WR, as nothing can go out afterwards.
void CanalConexion::Despedir()
{
    // Bounded in time and bytes: a client that keeps sending is not waited for.
    constexpr qint64 kEsperaMs = 2000;
    constexpr qint64 kDescarteMaximo = 16 * 1024 * 1024;
    if (m_ssl)
        SSL_shutdown(m_ssl);
    ::shutdown(m_fd, SHUT_WR);
    const qint64 hasta = AhoraMs() + kEsperaMs;
    qint64 descartados = 0;
    while (descartados < kDescarteMaximo) {
        const qint64 resta = hasta - AhoraMs();
        pollfd p {m_fd, POLLIN, 0};
        if (resta <= 0 || ::poll(&p, 1, int(resta)) <= 0)
            return;
        // Read straight from the socket, still encrypted under TLS, since the bytes are only
        // discarded. This overwrites m_bufer, so no request can be read from the channel
        // afterwards.
        const ssize_t n = ::recv(m_fd, m_bufer.data(), m_bufer.size(), 0);
        if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
            return;
        descartados += std::max<ssize_t>(n, 0);
    }
}

void CanalConexion::SeguirCabecera(const char *datos, size_t n)
{
    // The library takes a head of at most 8 KiB a line; one longer than
    // this is refused by it anyway.
    constexpr size_t kCabeceraMaxima = 64 * 1024;
    if (m_cabeceraLeida)
        return;
    // The inner min keeps the unsigned subtraction from wrapping. With 65000 bytes stored and 1000
    // more coming, 536 are added; at 65536, none.
    m_cabecera.append(datos, std::min(n, kCabeceraMaxima - std::min(kCabeceraMaxima, m_cabecera.size())));
    const std::size_t fin = m_cabecera.find("\r\n\r\n");
    if (fin == std::string::npos) {
        m_cabeceraLeida = m_cabecera.size() >= kCabeceraMaxima;
        return;
    }
    m_cabeceraLeida = true;
    const std::string nombre = "content-length:";
    // The first line break found ends the request line, which is thus skipped. The loop goes on
    // after a match, so every Content-Length line is checked, not just the first.
    for (std::size_t linea = m_cabecera.find("\r\n"); linea < fin; linea = m_cabecera.find("\r\n", linea + 2)) {
        const std::size_t desde = linea + 2;
        // Later lines start even nearer the end, so none of them could hold the name either.
        if (m_cabecera.size() < desde + nombre.size())
            break;
        bool es = true;
        for (std::size_t i = 0; i < nombre.size() && es; ++i)
            es = char(std::tolower(static_cast<unsigned char>(m_cabecera[desde + i]))) == nombre[i];
        if (!es)
            continue;
        std::size_t i = desde + nombre.size();
        while (i < fin && (m_cabecera[i] == ' ' || m_cabecera[i] == '\t'))
            ++i;
        qint64 valor = 0;
        bool cifras = false;
        // Stops as soon as the value passes the limit, so a very long run of digits does not keep
        // multiplying it.
        for (; i < fin && m_cabecera[i] >= '0' && m_cabecera[i] <= '9' && valor <= kMaximoPeticion; ++i) {
            valor = valor * 10 + (m_cabecera[i] - '0');
            cifras = true;
        }
        while (i < fin && (m_cabecera[i] == ' ' || m_cabecera[i] == '\t'))
            ++i;
        // Only blanks may follow the digits: "12 " is accepted, while "12, 12" and "12x" are
        // refused here, and "-1" or an empty value for having no digits.
        const bool acaba = i >= fin || m_cabecera.compare(i, 2, "\r\n") == 0;
        // The read in progress still hands over its bytes; it is the next one that fails.
        if (!cifras || !acaba || valor > kMaximoPeticion)
            m_roto = m_cuerpoRechazado = true;
    }
}

bool CanalConexion::Esperar(short eventos, const PlazoTransferencia &plazo) const
{
    for (;;) {
        const qint64 resta = plazo.RestanteMs(AhoraMs());
        if (resta <= 0)
            return false;
        pollfd p {m_fd, eventos, 0};
        const int r = ::poll(&p, 1, int(std::min(resta, kTramoMs)));
        // A hang-up or socket error counts as ready, so that the following read or write meets it
        // and reports it. A poll that timed out or was interrupted goes round again and asks for
        // the time left.
        if (r > 0)
            return (p.revents & (eventos | POLLHUP | POLLERR)) != 0;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// The handshake is timed by m_lectura, already started in the constructor. Either direction may
// have to be waited for, whichever OpenSSL asks for.
bool CanalConexion::Saludar()
{
    if (!m_ssl)
        return true;
    for (;;) {
        const int r = SSL_accept(m_ssl);
        if (r == 1)
            return true;
        const int error = SSL_get_error(m_ssl, r);
        if (error == SSL_ERROR_WANT_READ) {
            if (!Esperar(POLLIN, m_lectura))
                return false;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            if (!Esperar(POLLOUT, m_lectura))
                return false;
        } else {
            return false;
        }
    }
}

bool CanalConexion::Pendiente() const
{
    // Poll cannot see bytes already taken off the socket, whether in m_bufer or decrypted inside
    // OpenSSL; without this check a wait could stall with data at hand.
    return m_desde < m_hasta || (m_ssl && SSL_pending(m_ssl) > 0);
}

bool CanalConexion::EsperarDatos(int ms)
{
    if (Pendiente())
        return true;
    pollfd p {m_fd, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// Sets n only when it answers Hecho, where 0 means the peer closed. Leer and Escribir name the
// direction to wait for, not the operation tried: a TLS read may need to send first, and a write
// to receive.
CanalConexion::Paso CanalConexion::PasoTls(int resultado, ssize_t &n) const
{
    if (resultado > 0) {
        n = resultado;
        return Paso::Hecho;
    }
    switch (SSL_get_error(m_ssl, resultado)) {
    case SSL_ERROR_WANT_READ:
        return Paso::Leer;
    case SSL_ERROR_WANT_WRITE:
        return Paso::Escribir;
    case SSL_ERROR_ZERO_RETURN: // the client closed the TLS session
        n = 0;
        return Paso::Hecho;
    default:
        return Paso::Fallo;
    }
}

CanalConexion::Paso CanalConexion::PasoSocket(ssize_t resultado, ssize_t &n, Paso siNoHayDatos)
{
    if (resultado >= 0) {
        n = resultado;
        return Paso::Hecho;
    }
    // An interrupted call is handled like one without data: the caller polls, which returns at
    // once if the socket is ready, and tries again.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? siNoHayDatos : Paso::Fallo;
}

CanalConexion::Paso CanalConexion::LeerUnaVez(char *destino, size_t tamano, ssize_t &n)
{
    if (m_ssl)
        return PasoTls(SSL_read(m_ssl, destino, int(std::min<size_t>(tamano, kTramoTls))), n);
    return PasoSocket(::recv(m_fd, destino, tamano, 0), n, Paso::Leer);
}

CanalConexion::Paso CanalConexion::EscribirUnaVez(const char *origen, size_t tamano, ssize_t &n)
{
    if (m_ssl)
        return PasoTls(SSL_write(m_ssl, origen, int(std::min<size_t>(tamano, kTramoTls))), n);
    // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE, which by
    // default ends the process.
    return PasoSocket(::send(m_fd, origen, tamano, MSG_NOSIGNAL), n, Paso::Escribir);
}

// Answers the bytes copied, 0 when the client closed, or -1 on failure, an expired time limit or a
// request over kMaximoPeticion. Either of the last two results sets m_roto, so after a 0 the next
// call gives -1.
ssize_t CanalConexion::read(char *ptr, size_t size)
{
    if (size == 0)
        return 0;
    if (m_roto || m_leidos >= kMaximoPeticion || m_lectura.RestanteMs(AhoraMs()) <= 0) {
        m_roto = true;
        return -1;
    }
    if (m_desde == m_hasta) {
        // The library reads the head a byte at a time: fill the buffer.
        for (;;) {
            ssize_t n = 0;
            const Paso paso = LeerUnaVez(m_bufer.data(), m_bufer.size(), n);
            if (paso == Paso::Hecho) {
                if (n == 0) {
                    m_roto = true;
                    return 0;
                }
                m_desde = 0;
                m_hasta = size_t(n);
                break;
            }
            if (paso == Paso::Fallo || !Esperar(paso == Paso::Leer ? POLLIN : POLLOUT, m_lectura)) {
                m_roto = true;
                return -1;
            }
        }
    }
    // May be fewer than asked for: with 300 bytes buffered and a size of 4096, the caller gets 300
    // and calls again.
    const size_t n = std::min({size, m_hasta - m_desde, size_t(kMaximoPeticion - m_leidos)});
    std::memcpy(ptr, m_bufer.data() + m_desde, n);
    SeguirCabecera(ptr, n);
    m_desde += n;
    m_leidos += qint64(n);
    m_lectura.Contar(qint64(n));
    // An answer's time starts at its first byte after the last one read (a
    // "100 Continue" goes out before the body comes in).
    m_escribiendo = false;
    return ssize_t(n);
}

ssize_t CanalConexion::write(const char *ptr, size_t size)
{
    if (!m_escribiendo) {
        m_escribiendo = true;
        m_escritura.Empezar(AhoraMs());
    }
    if (size == 0)
        return 0;
    for (;;) {
        if (m_escritura.RestanteMs(AhoraMs()) <= 0)
            return -1;
        ssize_t n = 0;
        // Retried with the same pointer and size, as OpenSSL requires after a write that had to
        // wait.
        const Paso paso = EscribirUnaVez(ptr, size, n);
        if (paso == Paso::Hecho) {
            // Nothing written: the peer ended the session.
            if (n == 0)
                return -1;
            m_escritura.Contar(qint64(n));
            // Can be less than size, so the caller has to send the rest.
            return n;
        }
        if (paso == Paso::Fallo || !Esperar(paso == Paso::Leer ? POLLIN : POLLOUT, m_escritura))
            return -1;
    }
}

// Waits until data comes or the reading time runs out, rather than just looking.
bool CanalConexion::is_readable() const
{
    return Pendiente() || Esperar(POLLIN, m_lectura);
}

bool CanalConexion::is_writable() const
{
    // Before the first write of an answer m_escritura has not been started for it, so the reading
    // limit applies.
    return Esperar(POLLOUT, m_escribiendo ? m_escritura : m_lectura);
}

std::string CanalConexion::Direccion(int fd, bool remota, int *puerto)
{
    sockaddr_storage direccion {};
    socklen_t longitud = sizeof(direccion);
    auto *sa = reinterpret_cast<sockaddr *>(&direccion);
    // On failure the text is empty and *puerto is left untouched.
    if ((remota ? ::getpeername(fd, sa, &longitud) : ::getsockname(fd, sa, &longitud)) != 0)
        return {};
    char texto[INET6_ADDRSTRLEN] = {};
    int numero = 0;
    if (direccion.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&direccion);
        ::inet_ntop(AF_INET, &v4->sin_addr, texto, sizeof(texto));
        numero = ntohs(v4->sin_port);
    } else if (direccion.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&direccion);
        // An IPv4 client on an IPv6 socket shows up as a mapped address. Its last four bytes are
        // written in IPv4 form, so the client has the same text on either kind of socket.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], texto, sizeof(texto));
        else
            ::inet_ntop(AF_INET6, &v6->sin6_addr, texto, sizeof(texto));
        numero = ntohs(v6->sin6_port);
    }
    if (puerto)
        *puerto = numero;
    return texto;
}

void CanalConexion::get_remote_ip_and_port(std::string &ip, int &port) const
{
    ip = Direccion(m_fd, true, &port);
}

void CanalConexion::get_local_ip_and_port(std::string &ip, int &port) const
{
    ip = Direccion(m_fd, false, &port);
}

} // namespace servicio
