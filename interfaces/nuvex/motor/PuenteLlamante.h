#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QtGlobal>

namespace nuvex {

// Runs a long job on a worker thread while the calling thread waits for it
// inside the call, running the tasks the job hands it (the engine's events
// and the requests that must go through the caller's own request client) in
// the order they were handed, and keeping its own events moving in between
// (a window stays responsive while the job works).
//
// A task that keeps the calling thread for longer than a moment (a Pause
// button whose handler waits inside the event) holds the job as well: the
// job asks `EsperarSiRetenido` between its files and pieces and waits there
// until the task returns. The queue of tasks not yet run is bounded too.
class PuenteLlamante
{
public:
    using Tarea = std::function<void()>;

    static constexpr int MaximoPendientes = 8192;
    static constexpr std::chrono::milliseconds Retencion {20};

    PuenteLlamante() = default;
    PuenteLlamante(const PuenteLlamante &) = delete;
    PuenteLlamante &operator=(const PuenteLlamante &) = delete;

    // Runs `trabajo` on a new thread and returns once it has ended and every
    // task it handed over has run. An exception of `trabajo` is raised here
    // afterwards. Only one job at a time.
    void Ejecutar(const std::function<void()> &trabajo);

    // From the job: hands a task to the calling thread and returns at once,
    // unless too many are waiting or the calling thread is held. An
    // exception a task raises is dropped (an event handler's fault must not
    // stop the job).
    void Encolar(Tarea tarea);
    // From the job: runs `tarea` on the calling thread and returns when it
    // has run, raising here what it raised. Called on the calling thread
    // itself (or with no job running) it simply runs the task.
    void Llamar(const Tarea &tarea);
    // From the job: waits while a task has kept the calling thread longer
    // than Retencion.
    void EsperarSiRetenido();

    // A task handed over to run on the calling thread while the job goes on.
    class Encargo
    {
    public:
        // Waits until the task has run; raises here what it raised.
        void Esperar();
        // True once the task has run.
        bool Hecho();

    private:
        friend class PuenteLlamante;
        std::mutex m_mutex;
        std::condition_variable m_aviso;
        bool m_hecho = false;
        std::exception_ptr m_fallo;
    };
    // From the job: hands `tarea` to the calling thread and returns at once.
    // Called on the calling thread itself (or with no job running) it runs
    // the task there and then.
    std::shared_ptr<Encargo> Encargar(Tarea tarea);

private:
    bool Retenido() const;

    std::mutex m_mutex;
    std::condition_variable m_avisoLlamante;
    std::condition_variable m_avisoTrabajo;
    struct Pendiente
    {
        Tarea tarea;
        // An event for the caller's handlers: a handler that keeps it long
        // holds the job (a request that takes long does not).
        bool evento = false;
    };
    std::deque<Pendiente> m_cola;
    int m_pendientes = 0;
    bool m_enMarcha = false;
    bool m_terminado = false;
    // The calling thread moves its own events: it looks at the queue every
    // few milliseconds without being woken.
    bool m_llamanteMira = false;
    // An event being delivered now, and since when (steady clock, ns): read
    // by the job without the lock.
    std::atomic<bool> m_entregando {false};
    std::atomic<qint64> m_inicioEntrega {0};
    std::thread::id m_hiloLlamante;
};

} // namespace nuvex
