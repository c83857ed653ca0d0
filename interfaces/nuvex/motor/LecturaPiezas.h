#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace nuvex {

class ClientePeticiones;

// Reads ahead, many at a time, the small pieces a restore is about to ask
// for one by one: a request per piece costs the service more than the piece
// itself. It is told the pieces in the order they will be asked for, fetches
// them on a thread of its own and keeps at most about `maximoBytes` of them;
// a piece it does not hold (never told, gone past, or the reading failed) is
// for the caller to fetch alone, so that every failure reads as it always
// did.
class LecturaPiezas
{
public:
    LecturaPiezas(ClientePeticiones &cliente, qint64 maximoBytes, int maximoPorLectura);
    ~LecturaPiezas();
    LecturaPiezas(const LecturaPiezas &) = delete;
    LecturaPiezas &operator=(const LecturaPiezas &) = delete;

    // Pieces (id, the bytes each may take at most) in the order they will be
    // asked for; one told already and not yet taken is not told twice.
    void Anunciar(const QList<std::pair<QString, qint64>> &piezas);

    enum class Respuesta {
        Tenida, // in `datos`
        Falta, // the service does not hold it
        NoLeida, // to be fetched alone
    };
    // Waits for the piece while it is on its way. Callable from any thread.
    Respuesta Tomar(const QString &id, QByteArray &datos);

private:
    enum class Estado { Pendiente, EnCamino, Llegada, Falta, Hecha };
    struct Entrada
    {
        QString id;
        qint64 bytes = 0; // estimated until it arrives
        Estado estado = Estado::Pendiente;
        QByteArray datos;
    };

    void Leer();
    Entrada &En(qint64 numero) { return m_cola[std::size_t(numero - m_primera)]; }
    void Terminar(qint64 numero);
    void Podar();

    ClientePeticiones &m_cliente;
    const qint64 m_maximoBytes;
    const int m_maximoPorLectura;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    std::deque<Entrada> m_cola;
    qint64 m_primera = 0; // number of the first entry of m_cola
    qint64 m_siguiente = 0; // the next entry to ask for
    QHash<QString, qint64> m_porId; // entries not taken yet
    qint64 m_retenidos = 0; // bytes of the entries on their way or held
    bool m_parar = false;
    bool m_fallo = false; // a reading failed: no more are made
    std::thread m_hilo;
};

} // namespace nuvex
