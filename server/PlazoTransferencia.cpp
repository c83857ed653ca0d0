/*
 * Works out a moving deadline: with 32768 bytes counted, RestanteMs reaches 0 at 12000 ms after
 * Empezar.
 */
#include "server/PlazoTransferencia.h"

namespace servicio {

void PlazoTransferencia::Empezar(qint64 ahoraMs)
{
    m_inicio = ahoraMs;
    m_bytes = 0;
}

void PlazoTransferencia::Contar(qint64 bytes)
{
    m_bytes += bytes;
}

qint64 PlazoTransferencia::RestanteMs(qint64 ahoraMs) const
{
    return m_inicio + kMargenMs + m_bytes * 1000 / kBytesPorSegundo - ahoraMs;
}

} // namespace servicio
