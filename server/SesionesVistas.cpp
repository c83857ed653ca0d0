/*
 * A mutex-guarded hash from session to account and last use, kept bounded by emptying it whole
 * rather than evicting single entries.
 */
#include "server/SesionesVistas.h"

namespace servicio {

std::optional<SesionesVistas::Vista> SesionesVistas::Buscar(const QString &sesion) const
{
    std::lock_guard<std::mutex> guarda(m_mutex);
    const auto it = m_vistas.constFind(sesion);
    if (it == m_vistas.cend())
        return std::nullopt;
    return *it;
}

void SesionesVistas::Recordar(const QString &sesion, qint64 cuenta, qint64 uso)
{
    std::lock_guard<std::mutex> guarda(m_mutex);
    // Refreshing a session already held never empties the table; only a new one arriving at 4096
    // entries does.
    if (m_vistas.size() >= kMaximo && !m_vistas.contains(sesion))
        m_vistas.clear();
    m_vistas.insert(sesion, {cuenta, uso});
}

void SesionesVistas::Olvidar(const QString &sesion)
{
    std::lock_guard<std::mutex> guarda(m_mutex);
    m_vistas.remove(sesion);
}

} // namespace servicio
