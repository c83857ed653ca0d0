/*
 * Fetches pieces ahead of their use on a background thread. Anunciar appends entries to a queue,
 * Leer asks for them in batches and fills them in, and Tomar waits for its entry and removes it.
 * The mutex guards the queue, the index by id and the byte count, and is not held during the
 * request to the service. Entries keep an absolute number: with m_primera at 5, number 7 sits at
 * m_cola[2].
 */
#include "nuvex/motor/LecturaPiezas.h"

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/canal/ErrorComunicacion.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace nuvex {

LecturaPiezas::LecturaPiezas(ClientePeticiones &cliente, qint64 maximoBytes, int maximoPorLectura)
    : m_cliente(cliente)
    , m_maximoBytes(maximoBytes)
    , m_maximoPorLectura(maximoPorLectura)
{
    // Started in the body, when the members the thread reads are already built.
    m_hilo = std::thread([this] { Leer(); });
}

LecturaPiezas::~LecturaPiezas()
{
    {
        // Set under the mutex so that a waiter cannot check the flag, miss the notification and
        // sleep on. The join then lasts until a request already under way returns.
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        m_parar = true;
    }
    m_cambio.notify_all();
    m_hilo.join();
}

void LecturaPiezas::Anunciar(const QList<std::pair<QString, qint64>> &piezas)
{
    {
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        if (m_fallo || m_parar)
            return;
        for (const auto &[id, bytes] : piezas) {
            if (m_porId.contains(id))
                continue;
            m_porId.insert(id, m_primera + qint64(m_cola.size()));
            m_cola.push_back({id, bytes, Estado::Pendiente, {}});
        }
    }
    m_cambio.notify_all();
}

LecturaPiezas::Respuesta LecturaPiezas::Tomar(const QString &id, QByteArray &datos)
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    for (;;) {
        // Looked up afresh on each turn, since a failed reading may have removed the entry during
        // the wait.
        const auto encontrada = m_porId.constFind(id);
        if (encontrada == m_porId.cend() || m_parar)
            return Respuesta::NoLeida;
        const qint64 numero = *encontrada;
        Entrada &e = En(numero);
        if (e.estado == Estado::Llegada || e.estado == Estado::Falta) {
            const bool llegada = e.estado == Estado::Llegada;
            datos = std::move(e.datos);
            Terminar(numero);
            bloqueo.unlock();
            m_cambio.notify_all();
            return llegada ? Respuesta::Tenida : Respuesta::Falta;
        }
        if (e.estado == Estado::Pendiente && m_retenidos >= m_maximoBytes) {
            // The reader waits for room that pieces asked for before this
            // one would give back; those not taken by now never will be
            // (files the restore let go), or come a moment late from another
            // thread and are fetched alone.
            for (qint64 n = m_primera; n < numero; ++n) {
                // Terminar may prune several entries and move m_primera past n, and En must not
                // get a number below it.
                if (n >= m_primera && (En(n).estado == Estado::Llegada || En(n).estado == Estado::Falta))
                    Terminar(n);
            }
            m_cambio.notify_all();
        }
        m_cambio.wait(bloqueo);
    }
}

void LecturaPiezas::Terminar(qint64 numero)
{
    Entrada &e = En(numero);
    // A pending entry is not yet counted in m_retenidos, so it has no bytes to give back.
    if (e.estado != Estado::Pendiente)
        m_retenidos -= e.bytes;
    e.estado = Estado::Hecha;
    e.datos = QByteArray();
    m_porId.remove(e.id);
    Podar();
}

void LecturaPiezas::Podar()
{
    // An entry finished out of order stays as Hecha until those before it finish, which keeps the
    // numbers in m_porId valid.
    while (!m_cola.empty() && m_cola.front().estado == Estado::Hecha) {
        m_cola.pop_front();
        ++m_primera;
    }
    m_siguiente = std::max(m_siguiente, m_primera);
}

void LecturaPiezas::Leer()
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    for (;;) {
        m_cambio.wait(bloqueo, [this] {
            return m_parar || (m_siguiente < m_primera + qint64(m_cola.size()) && m_retenidos < m_maximoBytes);
        });
        if (m_parar)
            return;
        const qint64 desde = m_siguiente;
        QStringList ids;
        while (m_siguiente < m_primera + qint64(m_cola.size()) && ids.size() < m_maximoPorLectura) {
            Entrada &e = En(m_siguiente);
            // The first piece goes in whatever its size, or one larger than the limit would block
            // the queue. With a limit of 100 and 90 held, a piece of 30 takes the count to 120 and
            // the next one waits.
            if (!ids.isEmpty() && m_retenidos + e.bytes > m_maximoBytes)
                break;
            e.estado = Estado::EnCamino;
            m_retenidos += e.bytes;
            ids << e.id;
            ++m_siguiente;
        }
        bloqueo.unlock();
        QList<std::optional<QByteArray>> piezas;
        ErrorComunicacion error;
        const bool leidas = m_cliente.ObtenerPiezas(ids, piezas, error);
        bloqueo.lock();
        // The entries of this reading are still there: only Tomar and a
        // failure end an entry, and Tomar waits while one is on its way.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const qint64 numero = desde + i;
            if (numero < m_primera || En(numero).estado != Estado::EnCamino)
                continue;
            if (!leidas) {
                Terminar(numero);
                continue;
            }
            Entrada &e = En(numero);
            // The estimate gives way to the real size: 64 announced and 10 received lowers the
            // count by 54.
            m_retenidos -= e.bytes;
            e.datos = piezas[i].value_or(QByteArray());
            e.bytes = e.datos.size();
            m_retenidos += e.bytes;
            e.estado = piezas[i] ? Estado::Llegada : Estado::Falta;
        }
        if (!leidas) {
            // Whatever went wrong, each piece fetched alone tells it as a
            // restore always has: the service gone, or one piece.
            m_fallo = true;
            // Entries not yet asked for are dropped too, so that whoever waits for them gets
            // NoLeida.
            for (qint64 n = m_siguiente; n < m_primera + qint64(m_cola.size()); ++n)
                Terminar(n);
            m_siguiente = m_primera + qint64(m_cola.size());
        }
        m_cambio.notify_all();
        if (m_fallo) {
            m_cambio.wait(bloqueo, [this] { return m_parar; });
            return;
        }
    }
}

} // namespace nuvex
