#pragma once

#include "nuvex/datos/AvisoCola.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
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
class EtapaParalela
{
public:
    struct Resultado
    {
        qint64 indice = 0; // place of the piece in the stream, from 0
        QString identificador;
        QByteArray datos;
        qint64 tamanoEntrada = 0;
    };
    // Called on a worker thread, several at once: it must not touch shared
    // state without its own locking.
    using Trabajo = std::function<Resultado(qint64 indice, QByteArray entrada)>;
    // Fills the next piece; false at the end of the stream.
    using Fuente = std::function<bool(QByteArray &pieza)>;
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
    bool Entregar(QByteArray entrada);
    // Hands a piece in only when there is room at once (then `entrada` is
    // taken and left empty); false otherwise.
    bool IntentarEntregar(QByteArray &entrada);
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
    void Admitir(QByteArray &&entrada);
    bool HayHueco() const; // under m_mutex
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
    std::deque<std::pair<qint64, QByteArray>> m_cola;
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

} // namespace nuvex
