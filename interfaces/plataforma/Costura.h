#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace plataforma {

// The holder of one replaceable facility (a seam): the instance every caller
// uses, the system's own unless a test put another in its place. Each seam
// keeps exactly one holder, reached through its class's Actual/Establecer.
// Callers get a shared_ptr, so an instance replaced meanwhile stays alive
// until they are done with it.
template <class T> class Costura
{
public:
    explicit Costura(std::function<std::shared_ptr<T>()> porDefecto)
        : m_porDefecto(std::move(porDefecto))
    {
    }

    std::shared_ptr<T> Actual()
    {
        std::lock_guard<std::mutex> guarda(m_mutex);
        if (!m_actual)
            m_actual = m_porDefecto();
        return m_actual;
    }

    // nullptr puts the system's own instance back.
    void Establecer(std::shared_ptr<T> nueva)
    {
        std::lock_guard<std::mutex> guarda(m_mutex);
        m_actual = std::move(nueva);
    }

private:
    std::mutex m_mutex;
    std::function<std::shared_ptr<T>()> m_porDefecto;
    std::shared_ptr<T> m_actual;
};

} // namespace plataforma
