/*
 * Encargar queues packaged tasks under a mutex, and the threads running Trabajar take them from
 * the front and run them outside the lock, so tasks can overlap.
 */
#include "nuvex/motor/EjecutorTareas.h"

namespace nuvex {

EjecutorTareas::EjecutorTareas(int hilos)
{
    m_hilos.reserve(std::size_t(hilos));
    for (int i = 0; i < hilos; ++i)
        m_hilos.emplace_back([this] { Trabajar(); });
}

EjecutorTareas::~EjecutorTareas()
{
    {
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        // Set under the mutex: otherwise a thread that has just found nothing to do could miss the
        // notify_all and sleep on, and join would never return.
        m_fin = true;
    }
    m_aviso.notify_all();
    for (std::thread &hilo : m_hilos)
        hilo.join();
}

std::future<void> EjecutorTareas::Encargar(std::function<void()> tarea)
{
    std::packaged_task<void()> encargo(std::move(tarea));
    std::future<void> hecho = encargo.get_future();
    {
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        m_tareas.push_back(std::move(encargo));
    }
    m_aviso.notify_one();
    return hecho;
}

void EjecutorTareas::Trabajar()
{
    for (;;) {
        std::packaged_task<void()> tarea;
        {
            std::unique_lock<std::mutex> bloqueo(m_mutex);
            m_aviso.wait(bloqueo, [this] { return m_fin || !m_tareas.empty(); });
            // Empty after the wait means m_fin is set; while tasks remain, the loop goes on even
            // then.
            if (m_tareas.empty())
                return;
            tarea = std::move(m_tareas.front());
            m_tareas.pop_front();
        }
        // What the task raises goes to its future.
        tarea();
    }
}

} // namespace nuvex
