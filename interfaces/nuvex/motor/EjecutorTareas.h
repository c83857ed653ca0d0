#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace nuvex {

// A few threads of its own that take tasks in the order they were handed,
// each task with a future to wait on (which raises what the task raised).
// The destructor runs every task still waiting before it joins the threads:
// a task handed over is never dropped.
class EjecutorTareas
{
public:
    explicit EjecutorTareas(int hilos);
    ~EjecutorTareas();
    EjecutorTareas(const EjecutorTareas &) = delete;
    EjecutorTareas &operator=(const EjecutorTareas &) = delete;

    std::future<void> Encargar(std::function<void()> tarea);

private:
    void Trabajar();

    std::mutex m_mutex;
    std::condition_variable m_aviso;
    std::deque<std::packaged_task<void()>> m_tareas;
    bool m_fin = false;
    // Last: the threads start once everything they use exists.
    std::vector<std::thread> m_hilos;
};

} // namespace nuvex
