/*
 * Answers HTTP requests on the loopback address with JSON prepared by the test. Aceptar, Rechazar
 * and Responder queue answers; Atender, on its own thread, serves one connection at a time,
 * records the request and uses up one answer in queue order. The queue, the recorded requests and
 * the callback are shared between threads and guarded by m_mutex.
 */
#include "ServicioEnlatado.h"

#include <QJsonDocument>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace salvix::test {

ServicioEnlatado::ServicioEnlatado()
{
    m_escucha = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in dir {};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below for m_puerto.
    dir.sin_port = 0;
    ::bind(m_escucha, reinterpret_cast<sockaddr *>(&dir), sizeof dir);
    ::listen(m_escucha, 8);
    socklen_t largo = sizeof dir;
    ::getsockname(m_escucha, reinterpret_cast<sockaddr *>(&dir), &largo);
    m_puerto = ntohs(dir.sin_port);
    m_hilo = std::thread([this] { Atender(); });
}

ServicioEnlatado::~ServicioEnlatado()
{
    // The thread must end before the listening socket is closed, because Atender still polls it.
    // An idle thread notices the flag within about 50 ms.
    m_fin = true;
    m_hilo.join();
    ::close(m_escucha);
}

void ServicioEnlatado::Aceptar(const QJsonObject &campos)
{
    QMutexLocker bloqueo(&m_mutex);
    m_respuestas.append(QJsonDocument(QJsonObject {{"ok", true}, {"campos", campos}}).toJson(QJsonDocument::Compact));
}

void ServicioEnlatado::Rechazar(int numero, const QString &descripcion)
{
    QMutexLocker bloqueo(&m_mutex);
    m_respuestas.append(QJsonDocument(QJsonObject {{"ok", false}, {"errnum", numero}, {"errdesc", descripcion}})
                            .toJson(QJsonDocument::Compact));
}

void ServicioEnlatado::Responder(const QJsonObject &respuesta)
{
    QMutexLocker bloqueo(&m_mutex);
    m_respuestas.append(QJsonDocument(respuesta).toJson(QJsonDocument::Compact));
}

void ServicioEnlatado::AlRecibir(std::function<void(const QJsonObject &)> accion)
{
    QMutexLocker bloqueo(&m_mutex);
    m_alRecibir = std::move(accion);
}

QList<QJsonObject> ServicioEnlatado::Peticiones()
{
    QMutexLocker bloqueo(&m_mutex);
    return m_peticiones;
}

void ServicioEnlatado::Atender()
{
    while (!m_fin) {
        pollfd p {m_escucha, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int s = ::accept(m_escucha, nullptr, nullptr);
        if (s < 0)
            continue;
        QByteArray datos;
        char buffer[4096];
        qsizetype finCabecera = -1;
        qsizetype largo = 0;
        while (true) {
            pollfd q {s, POLLIN, 0};
            // Five seconds without data end the reading; whatever arrived is still parsed,
            // recorded and answered.
            if (::poll(&q, 1, 5000) <= 0)
                break;
            const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            datos.append(buffer, n);
            if (finCabecera < 0) {
                // The search covers everything received so far, so a blank line split between two
                // reads is still found.
                finCabecera = datos.indexOf("\r\n\r\n");
                if (finCabecera >= 0) {
                    const QByteArray cabecera = datos.left(finCabecera).toLower();
                    const qsizetype i = cabecera.indexOf("content-length:");
                    // The 15 skipped below is the length of "content-length:", and the header was
                    // lowercased so that any capitalisation matches.
                    if (i >= 0)
                        largo = cabecera.mid(i + 15, cabecera.indexOf('\r', i) - i - 15).trimmed().toLongLong();
                }
            }
            // The 4 is the blank line's "\r\n\r\n": with the header ending at 100 and a length of
            // 20, reading stops at 124 bytes.
            if (finCabecera >= 0 && datos.size() >= finCabecera + 4 + largo)
                break;
        }
        const QJsonObject peticion
            = finCabecera >= 0 ? QJsonDocument::fromJson(datos.mid(finCabecera + 4)).object() : QJsonObject();
        std::function<void(const QJsonObject &)> alRecibir;
        {
            QMutexLocker bloqueo(&m_mutex);
            // Copied under the lock but run outside it, so the callback may itself call Aceptar or
            // Peticiones. It runs before an answer is taken, so one it queues can serve this very
            // request, which is not yet in Peticiones.
            alRecibir = m_alRecibir;
        }
        if (alRecibir)
            alRecibir(peticion);
        QByteArray respuesta;
        {
            QMutexLocker bloqueo(&m_mutex);
            m_peticiones.append(peticion);
            // With nothing queued the client gets a refusal with errnum 1 rather than a hang.
            respuesta = m_respuestas.isEmpty() ? QByteArray(R"({"ok":false,"errnum":1,"errdesc":"sin respuesta"})")
                                               : m_respuestas.takeFirst();
        }
        const QByteArray http = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                "Content-Length: "
            + QByteArray::number(respuesta.size()) + "\r\n\r\n" + respuesta;
        ::send(s, http.constData(), static_cast<size_t>(http.size()), MSG_NOSIGNAL);
        ::close(s);
    }
}

} // namespace salvix::test
