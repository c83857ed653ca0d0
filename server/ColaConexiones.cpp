/*
 * Hands each queued connection to a worker thread, starting another only when the idle workers
 * cannot cover the queue and the ceiling allows it. One mutex guards the queue, the threads and
 * the idle count; `m_esperando` is the atomic summary that HayEspera reads without it. shutdown
 * lets the queue drain before the threads end.
 */
#include "server/ColaConexiones.h"

namespace servicio {

ColaConexiones::ColaConexiones(size_t maximoHilos)
    : m_maximo(maximoHilos)
{
}

ColaConexiones::~ColaConexiones()
{
    shutdown();
}

void ColaConexiones::enqueue(std::function<void()> tarea)
{
    {
        std::lock_guard<std::mutex> guarda(m_cerrojo);
        m_tareas.push_back(std::move(tarea));
        if (m_libres < m_tareas.size() && m_hilos.size() < m_maximo) {
            ++m_libres; // the new worker takes the task at once
            m_hilos.emplace_back([this] { Trabajar(); });
        }
        Recontar();
    }
    m_aviso.notify_one();
}

void ColaConexiones::shutdown()
{
    // Swapped out under the lock but joined outside it, since workers need the lock to finish.
    std::vector<std::thread> hilos;
    {
        std::lock_guard<std::mutex> guarda(m_cerrojo);
        m_fin = true;
        hilos.swap(m_hilos);
    }
    m_aviso.notify_all();
    for (std::thread &hilo : hilos)
        hilo.join();
}

void ColaConexiones::Trabajar()
{
    for (;;) {
        std::function<void()> tarea;
        {
            std::unique_lock<std::mutex> guarda(m_cerrojo);
            m_aviso.wait(guarda, [this] { return m_fin || !m_tareas.empty(); });
            // Connections accepted before the stop are still served (and so
            // closed) by the worker that takes them.
            if (m_tareas.empty())
                return;
            tarea = std::move(m_tareas.front());
            m_tareas.pop_front();
            --m_libres;
            Recontar();
        }
        tarea();
        std::lock_guard<std::mutex> guarda(m_cerrojo);
        ++m_libres;
        Recontar();
    }
}

void ColaConexiones::Recontar()
{
    // 3 tasks and 1 free worker leave 2 waiting; the test keeps the unsigned subtraction from
    // wrapping.
    m_esperando = m_tareas.size() > m_libres ? m_tareas.size() - m_libres : 0;
}

} // namespace servicio
