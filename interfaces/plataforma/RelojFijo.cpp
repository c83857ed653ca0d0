/*
 * A settable clock whose moment and step per reading share one mutex, so that calls from different
 * threads never interleave.
 */
#include "plataforma/RelojFijo.h"

namespace plataforma {

RelojFijo::RelojFijo(const QDateTime &momento)
    : m_momento(momento)
{
}

QDateTime RelojFijo::Ahora() const
{
    std::lock_guard<std::mutex> guarda(m_mutex);
    // The answer is the moment before the step: from 10:00:00 with a step of 2, readings give :00,
    // then :02.
    const QDateTime momento = m_momento;
    m_momento = m_momento.addSecs(m_pasoPorLectura);
    return momento;
}

void RelojFijo::Fijar(const QDateTime &momento)
{
    std::lock_guard<std::mutex> guarda(m_mutex);
    m_momento = momento;
}

void RelojFijo::Avanzar(qint64 segundos)
{
    std::lock_guard<std::mutex> guarda(m_mutex);
    m_momento = m_momento.addSecs(segundos);
}

void RelojFijo::AvanzarEnCadaLectura(qint64 segundos)
{
    std::lock_guard<std::mutex> guarda(m_mutex);
    m_pasoPorLectura = segundos;
}

} // namespace plataforma
