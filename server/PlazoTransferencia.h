#pragma once

#include <QtGlobal>

namespace servicio {

// How long one request may take to arrive, or one answer to leave: a fixed
// allowance plus a share for every byte moved. A client on a slow line
// sending a large piece keeps going as long as its bytes keep coming at a
// modest rate; one that trickles a line every few seconds, or falls silent
// half-way, runs out of time within the allowance, and so cannot hold a
// worker of the server for long. Times are milliseconds of a monotonic clock
// the caller reads.
class PlazoTransferencia
{
public:
    static constexpr qint64 kMargenMs = 10'000;
    static constexpr qint64 kBytesPorSegundo = 16 * 1024;

    void Empezar(qint64 ahoraMs);
    void Contar(qint64 bytes);
    // Milliseconds left; 0 or less when the time is up.
    qint64 RestanteMs(qint64 ahoraMs) const;

private:
    qint64 m_inicio = 0;
    qint64 m_bytes = 0;
};

} // namespace servicio
