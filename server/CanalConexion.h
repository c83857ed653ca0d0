#pragma once

#include "server/PlazoTransferencia.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <array>
#include <string>

namespace servicio {

// One client connection as the HTTP library reads and writes it: a
// non-blocking socket, through TLS when `ssl` is given (neither is owned).
// Every read of a request and every write of an answer keeps to its time
// (PlazoTransferencia) and a request to a ceiling of bytes; once either is
// passed, reads and writes fail and the library gives the connection up.
class CanalConexion : public httplib::Stream
{
public:
    // The most a request may carry: the largest body and room for its head.
    static constexpr qint64 kMaximoPeticion = 8 * 1024 * 1024 + 64 * 1024;

    CanalConexion(int fd, SSL *ssl);

    // A new request: its time and its bytes start now.
    void EmpezarPeticion();
    // The TLS handshake, within the first request's time.
    bool Saludar();
    // Whether bytes of a next request are there, waiting at most `ms`.
    bool EsperarDatos(int ms);
    // A read failed (time or bytes used up, the client gone), or the head
    // declared a body longer than a request may carry or a length that is no
    // number: whatever the library answered, the connection ends, or what the
    // client sends next would be read as a new request.
    bool Roto() const { return m_roto; }
    // The head declared a body that is not read (see Roto).
    bool CuerpoRechazado() const { return m_cuerpoRechazado; }
    // Before a connection whose body was refused ends: its sending side is
    // closed and what the client still sends is read and dropped for a
    // moment. Closed at once with unread bytes, the socket would reset the
    // connection, and the client lose the refusal it has not read yet.
    void Despedir();

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return m_fd; }

    // The client's address as text ("192.0.2.1", "2001:db8::1"); an IPv4
    // client of an IPv6 socket is named by its IPv4 address.
    static std::string Direccion(int fd, bool remota, int *puerto = nullptr);
    static qint64 AhoraMs();

private:
    enum class Paso { Hecho, Leer, Escribir, Fallo };
    // Waits for `eventos` on the socket until `plazo` runs out.
    bool Esperar(short eventos, const PlazoTransferencia &plazo) const;
    // One read or write of the socket or the TLS layer; `n` gets the bytes.
    Paso LeerUnaVez(char *destino, size_t tamano, ssize_t &n);
    Paso EscribirUnaVez(const char *origen, size_t tamano, ssize_t &n);
    // What the result of one TLS call, or of one socket call, means.
    Paso PasoTls(int resultado, ssize_t &n) const;
    static Paso PasoSocket(ssize_t resultado, ssize_t &n, Paso siNoHayDatos);
    bool Pendiente() const;
    // Follows the head of the request as the library reads it; once it is
    // whole, a Content-Length past kMaximoPeticion or not a number ends the
    // connection, so that the library reads none of that body.
    void SeguirCabecera(const char *datos, size_t n);

    int m_fd;
    SSL *m_ssl;
    PlazoTransferencia m_lectura;
    PlazoTransferencia m_escritura;
    bool m_escribiendo = false;
    bool m_roto = false;
    qint64 m_leidos = 0;
    std::array<char, 16 * 1024> m_bufer {};
    size_t m_desde = 0;
    size_t m_hasta = 0;
    std::string m_cabecera;
    bool m_cabeceraLeida = false;
    bool m_cuerpoRechazado = false;
};

} // namespace servicio
