#pragma once

#include "plataforma/Reloj.h"

#include <mutex>

namespace plataforma {

// A clock that shows the moment it was given until it is moved on; for tests
// of anything that depends on the time (the clock's one fake, beside its seam
// because the benchmarks use it too). Safe to read from several threads.
class RelojFijo : public Reloj
{
public:
    explicit RelojFijo(const QDateTime &momento);

    QDateTime Ahora() const override;
    void Fijar(const QDateTime &momento);
    void Avanzar(qint64 segundos);
    // From now on each reading answers the moment and then moves it on by
    // `segundos` (0: it stands still again), so that every timed step spans
    // a known time.
    void AvanzarEnCadaLectura(qint64 segundos);

private:
    mutable std::mutex m_mutex;
    mutable QDateTime m_momento;
    qint64 m_pasoPorLectura = 0;
};

} // namespace plataforma
