#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace servicio {

// The server's workers: one per open connection, started as connections
// come, up to a ceiling. A fixed small pool would let a handful of slow or
// silent clients take every worker; here they only take their own, and the
// ceiling (with the per-address limit) bounds what a crowd of them costs.
// Whether connections wait for a worker tells a kept-alive connection to
// give its worker up.
class ColaConexiones : public httplib::TaskQueue
{
public:
    explicit ColaConexiones(size_t maximoHilos);
    ~ColaConexiones() override;
    ColaConexiones(const ColaConexiones &) = delete;
    ColaConexiones &operator=(const ColaConexiones &) = delete;

    void enqueue(std::function<void()> tarea) override;
    void shutdown() override;

    // Some connection waits for a worker (every worker is busy and the
    // ceiling is reached).
    bool HayEspera() const { return m_esperando.load() > 0; }

private:
    void Trabajar();
    // With the lock held: how many tasks no free worker will take.
    void Recontar();

    const size_t m_maximo;
    std::mutex m_cerrojo;
    std::condition_variable m_aviso;
    std::deque<std::function<void()>> m_tareas;
    std::vector<std::thread> m_hilos;
    size_t m_libres = 0;
    bool m_fin = false;
    std::atomic<size_t> m_esperando {0};
};

} // namespace servicio
