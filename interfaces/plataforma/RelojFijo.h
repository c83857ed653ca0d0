#pragma once

#include "plataforma/Reloj.h"

#include <mutex>

namespace plataforma {

// A clock that shows the moment it was given until it is moved on; for tests
// of anything that depends on the time. Safe to read from several threads.
class RelojFijo : public Reloj
{
public:
    explicit RelojFijo(const QDateTime &momento);

    QDateTime Ahora() const override;
    void Fijar(const QDateTime &momento);
    void Avanzar(qint64 segundos);

private:
    mutable std::mutex m_mutex;
    QDateTime m_momento;
};

} // namespace plataforma
