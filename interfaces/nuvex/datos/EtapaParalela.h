#pragma once

#include "nuvex/datos/AvisoCola.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace nuvex {

// A pool of worker threads that turns a stream of pieces into results (for
// the engine: compress and encipher each piece) and hands the results back in
// the order the pieces came in.
//
// Memory stays bounded whatever the stream's length: at most `maximoEnVuelo`
// pieces are in the stage at once, counting those waiting for a worker, those
// being worked and those finished but not yet taken (a slow piece at the head
// holds the others back rather than letting them pile up). A producer that
// hands in more waits until the consumer takes a result. `maximoEnCola`
// further bounds the pieces waiting for a worker: a stage whose results hold
// little can then keep a wide window, so that one slow piece at the head
// does not leave the other workers idle, without the input piling up.
//
// A worker's exception reaches the consumer in its place in the order (the
// results before it are still delivered); the stage then stops. Cancelar
// stops everything at once and drops what was in flight. One stream per
// object; the destructor cancels and joins the workers.
//
// A result carries, beside its bytes, what the work made of the piece
// (`Extra`: its own type per stage), so that it reaches the consumer with
// the piece and never through a side table. What goes in is an `Entrada`
// (bytes, unless a stage's input says more than its bytes): whatever the
// work must know of a piece travels typed, never marked inside the bytes.
template <typename Extra = std::monostate, typename Entrada = QByteArray> class EtapaParalela
{
public:
    struct Resultado
    {
        qint64 indice = 0; // place of the piece in the stream, from 0
        QString identificador;
        QByteArray datos;
        qint64 tamanoEntrada = 0;
        Extra extra {};
    };
    // Called on a worker thread, several at once: it must not touch shared
    // state without its own locking.
    using Trabajo = std::function<Resultado(qint64 indice, Entrada entrada)>;
    // Fills the next piece; false at the end of the stream.
    using Fuente = std::function<bool(Entrada &pieza)>;
    using Destino = std::function<void(Resultado &&resultado)>;

    // The processor count, between 1 and `maximo`.
    static int HilosPorDefecto(int maximo = 8);

    // `hilos` 0 means HilosPorDefecto(); `maximoEnVuelo` 0 means hilos + 2;
    // `maximoEnCola` 0 means no bound beyond `maximoEnVuelo`.
    explicit EtapaParalela(Trabajo trabajo, int hilos = 0, int maximoEnVuelo = 0, int maximoEnCola = 0);
    ~EtapaParalela();
    EtapaParalela(const EtapaParalela &) = delete;
    EtapaParalela &operator=(const EtapaParalela &) = delete;

    // Hands a piece in, waiting while the stage is full. False when the stage
    // takes no more input (cancelled, failed or closed); the piece is dropped.
    bool Entregar(Entrada entrada);
    // Hands a piece in only when there is room at once (then `entrada` is
    // taken and left empty); false otherwise.
    bool IntentarEntregar(Entrada &entrada);
    // No more input: Siguiente answers nullopt after the last result.
    void Cerrar();
    // The next result in order, waiting for it. nullopt after the last result
    // of a closed stream, or once cancelled. Rethrows a worker's exception.
    std::optional<Resultado> Siguiente();
    // The next result in order (or its worker's failure) is in: Siguiente
    // will not wait.
    bool HayResultadoAhora() const;
    // Stops the workers and drops every piece in flight; a producer or
    // consumer waiting in another thread returns at once. Any thread may call it.
    void Cancelar();
    bool Cancelada() const;

    // Runs the whole stream on the calling thread: reads pieces from `fuente`
    // while there is room, and hands every result to `destino` in order, on
    // this thread (so `destino` may raise events or call Cancelar). An
    // exception from `fuente`, `destino` or a worker cancels the stage and
    // propagates.
    void Procesar(const Fuente &fuente, const Destino &destino);

    // Pieces handed in wait for a sleeping worker to be woken until `n` are
    // queued (the worker woken wakes the next while pieces remain), or until
    // this stage's producer or consumer waits itself. For a stream of small
    // pieces handed in one at a time, where a wake per piece costs the
    // handing thread more than the piece. 1 (the default): a wake per piece.
    void setAvisoTras(int n) { m_aviso.setAvisoTras(n); }

    int Hilos() const { return int(m_hilos.size()); }
    int MaximoEnVuelo() const { return m_maximo; }
    int EnVuelo() const;
    // The most pieces that were ever in the stage at once.
    int PicoEnVuelo() const;

private:
    struct Terminado
    {
        Resultado resultado;
        std::exception_ptr error;
    };

    void Trabajar();
    void Admitir(Entrada &&entrada);
    bool HayHueco() const; // under m_mutex
    // Stops the workers and drops every piece queued or finished, waking
    // whoever waits for work or room (under m_mutex).
    void Detener();
    bool HayHuecoAhora() const;
    // Waits for the next result or for room; true for the result.
    bool EsperarResultadoOHueco();

    Trabajo m_trabajo;
    int m_maximo;
    int m_maximoEnCola;
    mutable std::mutex m_mutex;
    std::condition_variable m_hayTrabajo;
    AvisoCola m_aviso {m_hayTrabajo};
    std::condition_variable m_hayHueco;
    std::condition_variable m_hayResultado;
    std::deque<std::pair<qint64, Entrada>> m_cola;
    std::map<qint64, Terminado> m_hechos;
    qint64 m_admitidos = 0;
    qint64 m_siguiente = 0;
    int m_pico = 0;
    bool m_cerrada = false;
    bool m_cancelada = false;
    bool m_detenida = false;
    std::exception_ptr m_fallo;
    std::vector<std::thread> m_hilos;
};

template <typename Extra, typename Entrada> int EtapaParalela<Extra, Entrada>::HilosPorDefecto(int maximo)
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(maximo, 1));
}

template <typename Extra, typename Entrada>
EtapaParalela<Extra, Entrada>::EtapaParalela(Trabajo trabajo, int hilos, int maximoEnVuelo, int maximoEnCola)
    : m_trabajo(std::move(trabajo))
{
    if (hilos <= 0)
        hilos = HilosPorDefecto();
    m_maximo = maximoEnVuelo > 0 ? maximoEnVuelo : hilos + 2;
    m_maximoEnCola = maximoEnCola > 0 ? std::min(maximoEnCola, m_maximo) : m_maximo;
    m_hilos.reserve(std::size_t(hilos));
    for (int i = 0; i < hilos; ++i)
        m_hilos.emplace_back([this] { Trabajar(); });
}

template <typename Extra, typename Entrada> EtapaParalela<Extra, Entrada>::~EtapaParalela()
{
    Cancelar();
    for (std::thread &h : m_hilos)
        h.join();
}

template <typename Extra, typename Entrada> int EtapaParalela<Extra, Entrada>::EnVuelo() const
{
    std::lock_guard l(m_mutex);
    return int(m_admitidos - m_siguiente);
}

template <typename Extra, typename Entrada> int EtapaParalela<Extra, Entrada>::PicoEnVuelo() const
{
    std::lock_guard l(m_mutex);
    return m_pico;
}

template <typename Extra, typename Entrada> bool EtapaParalela<Extra, Entrada>::Cancelada() const
{
    std::lock_guard l(m_mutex);
    return m_cancelada;
}

template <typename Extra, typename Entrada> void EtapaParalela<Extra, Entrada>::Admitir(Entrada &&entrada)
{
    m_cola.emplace_back(m_admitidos, std::move(entrada));
    ++m_admitidos;
    m_pico = std::max(m_pico, int(m_admitidos - m_siguiente));
    m_aviso.Puesto(m_cola.size());
}

template <typename Extra, typename Entrada> bool EtapaParalela<Extra, Entrada>::HayHueco() const
{
    return m_admitidos - m_siguiente < m_maximo && qsizetype(m_cola.size()) < m_maximoEnCola;
}

template <typename Extra, typename Entrada> bool EtapaParalela<Extra, Entrada>::HayHuecoAhora() const
{
    std::lock_guard l(m_mutex);
    return !m_detenida && !m_cerrada && HayHueco();
}

template <typename Extra, typename Entrada> bool EtapaParalela<Extra, Entrada>::HayResultadoAhora() const
{
    std::lock_guard l(m_mutex);
    return !m_detenida && m_hechos.count(m_siguiente) > 0;
}

template <typename Extra, typename Entrada> bool EtapaParalela<Extra, Entrada>::EsperarResultadoOHueco()
{
    std::unique_lock l(m_mutex);
    const auto listo = [&] { return m_detenida || m_fallo || m_hechos.count(m_siguiente) > 0 || HayHueco(); };
    if (!listo()) {
        m_aviso.Avisar(m_cola.size());
        m_hayResultado.wait(l, listo);
    }
    return m_detenida || m_fallo || m_hechos.count(m_siguiente) > 0;
}

template <typename Extra, typename Entrada> bool EtapaParalela<Extra, Entrada>::Entregar(Entrada entrada)
{
    std::unique_lock l(m_mutex);
    const auto listo = [&] { return m_detenida || m_cerrada || HayHueco(); };
    if (!listo()) {
        m_aviso.Avisar(m_cola.size());
        m_hayHueco.wait(l, listo);
    }
    if (m_detenida || m_cerrada)
        return false;
    Admitir(std::move(entrada));
    return true;
}

template <typename Extra, typename Entrada> bool EtapaParalela<Extra, Entrada>::IntentarEntregar(Entrada &entrada)
{
    std::lock_guard l(m_mutex);
    if (m_detenida || m_cerrada || !HayHueco())
        return false;
    Admitir(std::move(entrada));
    entrada = Entrada();
    return true;
}

template <typename Extra, typename Entrada> void EtapaParalela<Extra, Entrada>::Cerrar()
{
    std::lock_guard l(m_mutex);
    m_cerrada = true;
    m_hayTrabajo.notify_all();
    m_hayHueco.notify_all();
    m_hayResultado.notify_all();
}

template <typename Extra, typename Entrada> void EtapaParalela<Extra, Entrada>::Cancelar()
{
    std::lock_guard l(m_mutex);
    m_cancelada = true;
    Detener();
    m_hayResultado.notify_all();
}

template <typename Extra, typename Entrada> void EtapaParalela<Extra, Entrada>::Detener()
{
    m_detenida = true;
    m_cola.clear();
    m_aviso.Vaciada();
    m_hechos.clear();
    m_hayTrabajo.notify_all();
    m_hayHueco.notify_all();
}

template <typename Extra, typename Entrada>
std::optional<typename EtapaParalela<Extra, Entrada>::Resultado> EtapaParalela<Extra, Entrada>::Siguiente()
{
    std::unique_lock l(m_mutex);
    if (m_fallo)
        std::rethrow_exception(m_fallo);
    const auto listo
        = [&] { return m_detenida || m_hechos.count(m_siguiente) > 0 || (m_cerrada && m_siguiente == m_admitidos); };
    if (!listo()) {
        m_aviso.Avisar(m_cola.size());
        m_hayResultado.wait(l, listo);
    }
    if (m_detenida)
        return std::nullopt;
    auto it = m_hechos.find(m_siguiente);
    if (it == m_hechos.end())
        return std::nullopt; // closed and drained
    Terminado t = std::move(it->second);
    m_hechos.erase(it);
    ++m_siguiente;
    m_hayHueco.notify_all();
    if (t.error) {
        // The stream cannot go on past a piece that failed: stop the workers
        // and drop the rest, as a cancel would, but keep answering the error.
        m_fallo = t.error;
        Detener();
        std::rethrow_exception(t.error);
    }
    return std::move(t.resultado);
}

template <typename Extra, typename Entrada> void EtapaParalela<Extra, Entrada>::Trabajar()
{
    for (;;) {
        std::unique_lock l(m_mutex);
        if (m_cola.empty() && !m_detenida && !m_cerrada)
            m_aviso.Buscar(l);
        m_hayTrabajo.wait(l, [&] { return m_detenida || m_cerrada || !m_cola.empty(); });
        if (m_detenida)
            return;
        if (m_cola.empty())
            return; // closed, nothing left to take
        auto [indice, entrada] = std::move(m_cola.front());
        m_cola.pop_front();
        m_aviso.Tomado(m_cola.size());
        m_hayHueco.notify_all();
        m_hayResultado.notify_all();
        l.unlock();

        Terminado t;
        try {
            t.resultado = m_trabajo(indice, std::move(entrada));
            t.resultado.indice = indice;
        } catch (...) {
            t.error = std::current_exception();
        }

        l.lock();
        if (m_detenida)
            return;
        m_hechos.emplace(indice, std::move(t));
        m_hayResultado.notify_all();
    }
}

template <typename Extra, typename Entrada>
void EtapaParalela<Extra, Entrada>::Procesar(const Fuente &fuente, const Destino &destino)
{
    try {
        bool quedan = true;
        for (;;) {
            // Only this thread hands pieces in and takes results out, so room
            // seen here is still there when the piece goes in.
            while (quedan && !Cancelada() && HayHuecoAhora()) {
                Entrada pieza;
                if (!fuente(pieza)) {
                    quedan = false;
                    Cerrar();
                } else if (!Entregar(std::move(pieza))) {
                    quedan = false;
                }
                // Results already in go out between pieces, not once the
                // window is full: what they finish (the files a lote
                // completes) is then dealt with while the source reads on.
                while (HayResultadoAhora()) {
                    std::optional<Resultado> r = Siguiente();
                    if (!r)
                        return;
                    destino(std::move(*r));
                }
            }
            // With a bound on the queue, room can come before the next result:
            // the workers must not run dry while the head piece is slow.
            if (quedan && !EsperarResultadoOHueco())
                continue;
            std::optional<Resultado> r = Siguiente();
            if (!r)
                break;
            destino(std::move(*r));
        }
    } catch (...) {
        Cancelar();
        throw;
    }
}

} // namespace nuvex
