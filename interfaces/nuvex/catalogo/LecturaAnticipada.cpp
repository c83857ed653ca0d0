/*
 * Keeps a pool of threads that list folders before the walk asks for them. Anticipar queues
 * folders, Trabajar moves each one from the queue to the in-progress set and then to the finished
 * listings, and Tomar hands a finished listing over or takes a queued folder back. A folder is in
 * at most one of these three places, and one mutex guards them all.
 */
#include "nuvex/catalogo/LecturaAnticipada.h"

#include <algorithm>

namespace nuvex {

LecturaAnticipada::LecturaAnticipada(Lector lector, int hilos, int ventana)
    : m_lector(std::move(lector))
    , m_ventana(std::max(1, ventana))
{
    for (int i = 0; i < hilos; ++i)
        m_hilos.emplace_back([this] { Trabajar(); });
}

LecturaAnticipada::~LecturaAnticipada()
{
    {
        std::lock_guard<std::mutex> guarda(m_mutex);
        m_fin = true;
        m_cola.clear();
    }
    m_aviso.notify_all();
    for (std::thread &h : m_hilos)
        h.join();
}

void LecturaAnticipada::Anticipar(const QStringList &carpetas)
{
    {
        std::lock_guard<std::mutex> guarda(m_mutex);
        // Taken backwards because each goes to the front: announcing A and B over a queue of C
        // leaves A, B, C.
        for (auto it = carpetas.crbegin(); it != carpetas.crend(); ++it) {
            if (m_enCola.contains(*it) || m_enCurso.contains(*it) || m_leidas.contains(*it))
                continue;
            m_enCola.insert(*it);
            m_cola.push_front(*it);
        }
    }
    m_aviso.notify_all();
}

std::optional<ExploradorCarpetas::Listado> LecturaAnticipada::Tomar(const QString &carpeta)
{
    std::unique_lock<std::mutex> guarda(m_mutex);
    if (m_enCola.remove(carpeta)) {
        m_cola.erase(std::find(m_cola.begin(), m_cola.end(), carpeta));
        return std::nullopt;
    }
    // The wait also ends when the read threw: the folder is then in none of the sets, and the
    // caller gets nothing.
    m_aviso.wait(guarda, [&] { return !m_enCurso.contains(carpeta); });
    const auto it = m_leidas.find(carpeta);
    if (it == m_leidas.end())
        return std::nullopt;
    ExploradorCarpetas::Listado listado = std::move(*it);
    m_leidas.erase(it);
    guarda.unlock();
    // A place in the window is free again.
    m_aviso.notify_all();
    return listado;
}

void LecturaAnticipada::Trabajar()
{
    std::unique_lock<std::mutex> guarda(m_mutex);
    for (;;) {
        // Listings not yet taken count as well: with a window of 4, one being read and three
        // finished hold the threads back until Tomar frees a place.
        m_aviso.wait(
            guarda, [this] { return m_fin || (!m_cola.empty() && m_enCurso.size() + m_leidas.size() < m_ventana); });
        if (m_fin)
            return;
        const QString carpeta = m_cola.front();
        m_cola.pop_front();
        m_enCola.remove(carpeta);
        m_enCurso.insert(carpeta);
        guarda.unlock();
        std::optional<ExploradorCarpetas::Listado> listado;
        try {
            listado = m_lector(carpeta);
        } catch (...) {
            // The walk reads it itself and meets the failure there.
        }
        guarda.lock();
        m_enCurso.remove(carpeta);
        if (listado)
            m_leidas.insert(carpeta, std::move(*listado));
        m_aviso.notify_all();
    }
}

} // namespace nuvex
