/*
 * Counts connections per address under one mutex; each Entrar that returns true needs one later
 * Salir, or the address keeps that place taken.
 */
#include "server/ContadorOrigenes.h"

namespace servicio {

bool ContadorOrigenes::Entrar(const QString &origen)
{
    std::lock_guard<std::mutex> guarda(m_cerrojo);
    int &abiertas = m_abiertas[origen];
    if (abiertas >= m_maximo)
        return false;
    ++abiertas;
    return true;
}

void ContadorOrigenes::Salir(const QString &origen)
{
    std::lock_guard<std::mutex> guarda(m_cerrojo);
    const auto it = m_abiertas.find(origen);
    if (it == m_abiertas.end())
        return;
    // Erasing at zero keeps addresses with nothing open from piling up.
    if (--*it <= 0)
        m_abiertas.erase(it);
}

int ContadorOrigenes::Abiertas(const QString &origen) const
{
    std::lock_guard<std::mutex> guarda(m_cerrojo);
    return m_abiertas.value(origen);
}

} // namespace servicio
