/*
 * Publishes the queue's length in an atomic, so one worker can watch it with the lock released
 * while others sleep on the condition variable.
 */
#include "nuvex/datos/AvisoCola.h"

#include "nuvex/datos/EsperaBreve.h"

namespace nuvex {

void AvisoCola::Puesto(std::size_t enCola)
{
    m_enCola.store(qsizetype(enCola), std::memory_order_release);
    if (enCola >= std::size_t(m_avisoTras))
        Avisar(enCola);
}

void AvisoCola::Tomado(std::size_t enCola)
{
    m_enCola.store(qsizetype(enCola), std::memory_order_release);
    if (m_avisoTras > 1)
        Avisar(enCola);
}

void AvisoCola::Vaciada()
{
    m_enCola.store(0, std::memory_order_release);
}

void AvisoCola::Avisar(std::size_t enCola)
{
    // With one worker looking, a length of 1 wakes nobody and 2 wakes one.
    if (enCola > (m_buscando ? 1U : 0U))
        m_hayTrabajo.notify_one();
}

void AvisoCola::Buscar(std::unique_lock<std::mutex> &bloqueo)
{
    if (m_buscando)
        return;
    m_buscando = true;
    bloqueo.unlock();
    EsperaBreve::Hasta([this] { return m_enCola.load(std::memory_order_acquire) > 0; });
    bloqueo.lock();
    // The queue may still be empty here, so the caller checks it again.
    m_buscando = false;
}

} // namespace nuvex
