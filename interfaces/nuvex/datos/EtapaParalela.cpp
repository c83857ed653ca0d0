/*
 * Worker threads take numbered pieces from one queue and leave their outcomes in a map keyed by
 * that number, from which the consumer draws strictly in sequence. A piece goes through Entregar,
 * m_cola, Trabajar, m_hechos and Siguiente; one mutex guards this state and is not held while the
 * work itself runs. Occupancy is m_admitidos minus m_siguiente, so a place in the window comes
 * back when a result is taken, not when a worker finishes. Cerrar lets admitted pieces drain,
 * whereas m_detenida, set by Cancelar or a delivered failure, drops them.
 */
#include "nuvex/datos/EtapaParalela.h"

#include <algorithm>

namespace nuvex {

// The processor count may come back as 0 when unknown, which the lower bound turns into one
// thread. The inner max keeps the range valid for a `maximo` of 0 or less.
int EtapaParalela::HilosPorDefecto(int maximo)
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(maximo, 1));
}

EtapaParalela::EtapaParalela(Trabajo trabajo, int hilos, int maximoEnVuelo, int maximoEnCola)
    : m_trabajo(std::move(trabajo))
{
    if (hilos <= 0)
        hilos = HilosPorDefecto();
    // With 4 threads and no limit given, 6 pieces fit, so two can wait or sit finished while every
    // worker is busy.
    m_maximo = maximoEnVuelo > 0 ? maximoEnVuelo : hilos + 2;
    m_maximoEnCola = maximoEnCola > 0 ? std::min(maximoEnCola, m_maximo) : m_maximo;
    m_hilos.reserve(std::size_t(hilos));
    // A thread may enter Trabajar before the constructor ends; m_hilos is declared last, so the
    // mutex, conditions and queue already exist.
    for (int i = 0; i < hilos; ++i)
        m_hilos.emplace_back([this] { Trabajar(); });
}

EtapaParalela::~EtapaParalela()
{
    // Has to come before the joins, or idle workers would sleep on. A worker inside m_trabajo
    // finishes that piece first, so destruction can take as long.
    Cancelar();
    for (std::thread &h : m_hilos)
        h.join();
}

int EtapaParalela::EnVuelo() const
{
    std::lock_guard l(m_mutex);
    return int(m_admitidos - m_siguiente);
}

int EtapaParalela::PicoEnVuelo() const
{
    std::lock_guard l(m_mutex);
    return m_pico;
}

bool EtapaParalela::Cancelada() const
{
    std::lock_guard l(m_mutex);
    return m_cancelada;
}

// Runs under m_mutex, after the caller has found room. The count before the increment becomes the
// piece's number, so the first is 0.
void EtapaParalela::Admitir(QByteArray &&entrada)
{
    m_cola.emplace_back(m_admitidos, std::move(entrada));
    ++m_admitidos;
    m_pico = std::max(m_pico, int(m_admitidos - m_siguiente));
    m_aviso.Puesto(m_cola.size());
}

// With a window of 6 and a queue bound of 2, two queued pieces and one in work already leave no
// room.
bool EtapaParalela::HayHueco() const
{
    return m_admitidos - m_siguiente < m_maximo && qsizetype(m_cola.size()) < m_maximoEnCola;
}

bool EtapaParalela::HayHuecoAhora() const
{
    std::lock_guard l(m_mutex);
    return !m_detenida && !m_cerrada && HayHueco();
}

bool EtapaParalela::HayResultadoAhora() const
{
    std::lock_guard l(m_mutex);
    return !m_detenida && m_hechos.count(m_siguiente) > 0;
}

// A stop or failure counts as a result, so the caller goes on to Siguiente, which reports it. Room
// is awaited on m_hayResultado too, which is why Trabajar signals that condition when it takes a
// piece.
bool EtapaParalela::EsperarResultadoOHueco()
{
    std::unique_lock l(m_mutex);
    const auto listo = [&] { return m_detenida || m_fallo || m_hechos.count(m_siguiente) > 0 || HayHueco(); };
    if (!listo()) {
        // Wakes may have been held back for queued pieces; without this the thread could sleep
        // waiting for work no worker has been told of.
        m_aviso.Avisar(m_cola.size());
        m_hayResultado.wait(l, listo);
    }
    return m_detenida || m_fallo || m_hechos.count(m_siguiente) > 0;
}

bool EtapaParalela::Entregar(QByteArray entrada)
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

// On refusal `entrada` is untouched, so the caller can offer it again.
bool EtapaParalela::IntentarEntregar(QByteArray &entrada)
{
    std::lock_guard l(m_mutex);
    if (m_detenida || m_cerrada || !HayHueco())
        return false;
    Admitir(std::move(entrada));
    entrada = QByteArray();
    return true;
}

void EtapaParalela::Cerrar()
{
    std::lock_guard l(m_mutex);
    m_cerrada = true;
    m_hayTrabajo.notify_all();
    m_hayHueco.notify_all();
    m_hayResultado.notify_all();
}

void EtapaParalela::Cancelar()
{
    std::lock_guard l(m_mutex);
    m_cancelada = true;
    m_detenida = true;
    m_cola.clear();
    m_aviso.Vaciada();
    m_hechos.clear();
    m_hayTrabajo.notify_all();
    m_hayHueco.notify_all();
    m_hayResultado.notify_all();
}

std::optional<EtapaParalela::Resultado> EtapaParalela::Siguiente()
{
    std::unique_lock l(m_mutex);
    // Tested before m_detenida, which a failure also sets: otherwise later calls would answer
    // nullopt, as if the stream had ended well.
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
        m_detenida = true;
        m_cola.clear();
        m_aviso.Vaciada();
        m_hechos.clear();
        m_hayTrabajo.notify_all();
        m_hayHueco.notify_all();
        std::rethrow_exception(t.error);
    }
    return std::move(t.resultado);
}

void EtapaParalela::Trabajar()
{
    for (;;) {
        std::unique_lock l(m_mutex);
        if (m_cola.empty() && !m_detenida && !m_cerrada)
            m_aviso.Buscar(l);
        // Closing alone does not end a worker: it keeps taking pieces until the queue is empty.
        m_hayTrabajo.wait(l, [&] { return m_detenida || m_cerrada || !m_cola.empty(); });
        if (m_detenida)
            return;
        if (m_cola.empty())
            return; // closed, nothing left to take
        auto [indice, entrada] = std::move(m_cola.front());
        m_cola.pop_front();
        m_aviso.Tomado(m_cola.size());
        // Taking a piece shortens the queue, which can make room under its bound before any result
        // is ready.
        m_hayHueco.notify_all();
        m_hayResultado.notify_all();
        l.unlock();

        Terminado t;
        try {
            t.resultado = m_trabajo(indice, std::move(entrada));
            t.resultado.indice = indice;
        } catch (...) {
            // An exception leaving a thread's function would end the process; stored under the
            // piece's number, it is rethrown by Siguiente in its turn.
            t.error = std::current_exception();
        }

        l.lock();
        // The stage stopped during the work and m_hechos was cleared, so this late outcome is
        // dropped.
        if (m_detenida)
            return;
        m_hechos.emplace(indice, std::move(t));
        m_hayResultado.notify_all();
    }
}

// Alternates between filling the window and draining results on one thread. Once the source ends,
// Cerrar makes the outer loop drain until Siguiente answers nullopt.
void EtapaParalela::Procesar(const Fuente &fuente, const Destino &destino)
{
    try {
        bool quedan = true;
        for (;;) {
            // Only this thread hands pieces in and takes results out, so room
            // seen here is still there when the piece goes in.
            while (quedan && !Cancelada() && HayHuecoAhora()) {
                QByteArray pieza;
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
                    // A result was seen just before, so nullopt here means the stage was cancelled
                    // in between.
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
