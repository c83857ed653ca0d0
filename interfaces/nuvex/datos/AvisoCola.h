#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace nuvex {

// How a pool of workers is woken for its queue of work, the same for every
// pool. A worker that has just finished looks for the next piece for a moment
// before it sleeps (EsperaBreve), one worker at a time, so that an idle pool
// burns at most one processor for that moment; a piece queued while one looks
// needs no wake. Where the handing thread puts work in one small piece at a
// time, it may leave the wake until a few pieces wait (setAvisoTras): the
// worker woken then wakes the next while pieces remain, and the handing
// thread calls Avisar before it waits for anything itself.
//
// Every member but the constructor is called with the pool's lock held, the
// queue's length as it stands; Buscar releases the lock while it looks.
class AvisoCola
{
public:
    explicit AvisoCola(std::condition_variable &hayTrabajo)
        : m_hayTrabajo(hayTrabajo)
    {
    }

    // Pieces queued before a sleeper is woken for them; 1: a wake per piece.
    void setAvisoTras(int n) { m_avisoTras = n < 1 ? 1 : n; }

    // A piece was queued.
    void Puesto(std::size_t enCola);
    // A worker took a piece: with the wake put off, it wakes the next one.
    void Tomado(std::size_t enCola);
    // The queue was emptied without the workers.
    void Vaciada();
    // Wakes a worker for the pieces queued, unless the one looking will take
    // the only one.
    void Avisar(std::size_t enCola);
    // What a worker does before it sleeps on an empty queue: unless another
    // one is looking already, it looks at the queue for a moment.
    void Buscar(std::unique_lock<std::mutex> &bloqueo);

private:
    std::condition_variable &m_hayTrabajo;
    int m_avisoTras = 1;
    bool m_buscando = false;
    // The queue's length, for the worker looking without the lock.
    std::atomic<qsizetype> m_enCola {0};
};

} // namespace nuvex
