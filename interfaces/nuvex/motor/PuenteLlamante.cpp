#include "nuvex/motor/PuenteLlamante.h"

#include "nuvex/base/Error.h"

#include <QCoreApplication>
#include <QThread>

namespace nuvex {

namespace {
// How often the calling thread looks at its own events while nothing comes
// from the job (and how often a waiting job looks again).
constexpr std::chrono::milliseconds kIntervaloEventos {5};
constexpr qint64 RetencionNs = std::chrono::duration_cast<std::chrono::nanoseconds>(PuenteLlamante::Retencion).count();

qint64 Ahora()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void PuenteLlamante::Ejecutar(const std::function<void()> &trabajo)
{
    {
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        if (m_enMarcha)
            throw Error(1, QStringLiteral("Ya hay un proceso en marcha en este objeto"));
        m_enMarcha = true;
        m_terminado = false;
        m_pendientes = 0;
        m_cola.clear();
        m_hiloLlamante = std::this_thread::get_id();
    }
    std::exception_ptr fallo;
    std::thread hilo([&] {
        try {
            trabajo();
        } catch (...) {
            fallo = std::current_exception();
        }
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        m_terminado = true;
        m_avisoLlamante.notify_all();
    });

    // Events of this thread are moved only where there is a loop to move them.
    const bool bombear = QCoreApplication::instance() != nullptr && QThread::currentThread()->eventDispatcher();
    {
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        m_llamanteMira = bombear;
    }
    for (;;) {
        std::deque<Pendiente> lote;
        bool fin = false;
        {
            std::unique_lock<std::mutex> bloqueo(m_mutex);
            const auto listo = [this] { return !m_cola.empty() || m_terminado; };
            if (bombear)
                m_avisoLlamante.wait_for(bloqueo, kIntervaloEventos, listo);
            else
                m_avisoLlamante.wait(bloqueo, listo);
            lote.swap(m_cola);
            fin = m_terminado && lote.empty() && m_pendientes == 0;
        }
        for (Pendiente &pendiente : lote) {
            if (pendiente.evento) {
                m_inicioEntrega.store(Ahora());
                m_entregando.store(true);
            }
            try {
                pendiente.tarea();
            } catch (...) {
                // Only an event can raise here (the other tasks keep their
                // failure for the job); a handler's fault stays with it.
            }
            const bool largo = pendiente.evento && Ahora() - m_inicioEntrega.load() > RetencionNs;
            m_entregando.store(false);
            bool avisar = false;
            {
                std::lock_guard<std::mutex> bloqueo(m_mutex);
                --m_pendientes;
                // The job waits only for a request it handed over, for room in
                // the queue, or behind an event that kept this thread.
                avisar = !pendiente.evento || largo || m_pendientes == MaximoPendientes - 1;
            }
            if (avisar)
                m_avisoTrabajo.notify_all();
        }
        if (fin)
            break;
        if (bombear)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    hilo.join();
    {
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        m_enMarcha = false;
        m_hiloLlamante = std::thread::id();
    }
    if (fallo)
        std::rethrow_exception(fallo);
}

bool PuenteLlamante::Retenido() const
{
    return m_entregando.load() && Ahora() - m_inicioEntrega.load() > RetencionNs;
}

void PuenteLlamante::Encolar(Tarea tarea)
{
    // An event's fault stays with its handler. The task is not wrapped for
    // that: one allocation more per event, freed on the other thread.
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    if (!m_enMarcha || std::this_thread::get_id() == m_hiloLlamante) {
        bloqueo.unlock();
        try {
            tarea();
        } catch (...) {
            // As on the calling thread's loop.
        }
        return;
    }
    while (m_pendientes >= MaximoPendientes || Retenido())
        m_avisoTrabajo.wait_for(bloqueo, kIntervaloEventos);
    // The calling thread waits only on an empty queue and then takes all of
    // it: waking it for each event of a burst would cost a switch per event.
    // One that moves its own events looks at the queue every few
    // milliseconds anyway, and an event can wait that long.
    const bool despertar = m_cola.empty() && !m_llamanteMira;
    m_cola.push_back({std::move(tarea), true});
    ++m_pendientes;
    if (despertar)
        m_avisoLlamante.notify_all();
}

void PuenteLlamante::Llamar(const Tarea &tarea)
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    if (!m_enMarcha || std::this_thread::get_id() == m_hiloLlamante) {
        // Not from a job: nothing to hand over.
        bloqueo.unlock();
        tarea();
        return;
    }
    bool hecha = false;
    std::exception_ptr fallo;
    {
        m_cola.push_back({[&] {
                              try {
                                  tarea();
                              } catch (...) {
                                  fallo = std::current_exception();
                              }
                              std::lock_guard<std::mutex> interno(m_mutex);
                              hecha = true;
                          },
            false});
        ++m_pendientes;
        m_avisoLlamante.notify_all();
        m_avisoTrabajo.wait(bloqueo, [&] { return hecha; });
    }
    bloqueo.unlock();
    if (fallo)
        std::rethrow_exception(fallo);
}

void PuenteLlamante::EsperarSiRetenido()
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    while (m_enMarcha && Retenido())
        m_avisoTrabajo.wait_for(bloqueo, kIntervaloEventos);
}

} // namespace nuvex

namespace nuvex {

void PuenteLlamante::Encargo::Esperar()
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    m_aviso.wait(bloqueo, [this] { return m_hecho; });
    if (m_fallo)
        std::rethrow_exception(m_fallo);
}

bool PuenteLlamante::Encargo::Hecho()
{
    std::lock_guard<std::mutex> bloqueo(m_mutex);
    return m_hecho;
}

std::shared_ptr<PuenteLlamante::Encargo> PuenteLlamante::Encargar(Tarea tarea)
{
    auto encargo = std::make_shared<Encargo>();
    auto ejecutar = [encargo, t = std::move(tarea)] {
        std::exception_ptr fallo;
        try {
            t();
        } catch (...) {
            fallo = std::current_exception();
        }
        std::lock_guard<std::mutex> bloqueo(encargo->m_mutex);
        encargo->m_fallo = fallo;
        encargo->m_hecho = true;
        encargo->m_aviso.notify_all();
    };
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    if (!m_enMarcha || std::this_thread::get_id() == m_hiloLlamante) {
        bloqueo.unlock();
        ejecutar();
        return encargo;
    }
    const bool despertar = m_cola.empty();
    m_cola.push_back({std::move(ejecutar), false});
    ++m_pendientes;
    if (despertar)
        m_avisoLlamante.notify_all();
    return encargo;
}

} // namespace nuvex
