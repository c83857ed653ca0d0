/*
 * Holds two slots for derivations, each run on its own thread; joining that thread is what makes
 * its key or its exception readable here, so no lock is needed.
 */
#include "nuvex/motor/ClaveAnticipada.h"

namespace nuvex {

ClaveAnticipada::ClaveAnticipada(const QString &claveCifrado, const QString &rutaCache, const QString &usuario)
    : m_claveCifrado(claveCifrado)
    , m_usuario(usuario)
{
    m_cache.setRutaCache(rutaCache);
    m_salGuardada = m_cache.SalCuenta(usuario);
    if (!m_salGuardada.isEmpty())
        Empezar(m_adelantada, m_salGuardada);
}

ClaveAnticipada::~ClaveAnticipada()
{
    Esperar(m_adelantada);
    Esperar(m_otra);
}

void ClaveAnticipada::Empezar(Derivacion &d, const QByteArray &sal)
{
    // The salt is copied into the thread; the slot and this object are borrowed, which holds
    // because the destructor joins.
    d.hilo = std::thread([this, &d, sal] {
        try {
            d.clave = ClaveDerivada::DesdeTexto(m_claveCifrado, sal);
        } catch (...) {
            // An exception leaving a thread's function would end the process.
            d.fallo = std::current_exception();
        }
    });
}

void ClaveAnticipada::Esperar(Derivacion &d)
{
    if (d.hilo.joinable())
        d.hilo.join();
}

void ClaveAnticipada::ConSal(const QByteArray &sal)
{
    m_sal = sal;
    if (sal != m_salGuardada && !m_otra.hilo.joinable())
        Empezar(m_otra, sal);
}

std::shared_ptr<const ClaveDerivada> ClaveAnticipada::Clave()
{
    // Both are joined, even the one whose salt turned out stale.
    Esperar(m_adelantada);
    Esperar(m_otra);
    const bool guardada = m_sal == m_salGuardada;
    Derivacion &d = guardada ? m_adelantada : m_otra;
    if (d.fallo)
        std::rethrow_exception(d.fallo);
    if (!guardada)
        m_cache.GuardarSalCuenta(m_usuario, m_sal);
    return d.clave;
}

} // namespace nuvex
