/*
 * Reads the boot clock and derives from its tick count the uptime in milliseconds and seconds and
 * the boot time.
 */
#include "scheduler/Encendido.h"

#include <cmath>
#include <ctime>

qint64 Encendido::TicksSistema()
{
    timespec ts {};
    // A failed read gives 0, which MilisegundosEncendido treats as a very long uptime.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return 0;
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

qint32 Encendido::Ticks32(qint64 ticks)
{
    // Keeps the low 32 bits: 2147483648 ticks become -2147483648.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(ticks) & 0xFFFFFFFFu));
}

double Encendido::MilisegundosEncendido(qint64 ticks)
{
    const qint32 valor = Ticks32(ticks);
    if (valor < 1000)
        return 4294967297.0;
    return valor;
}

qint64 Encendido::SegundosEncendido(qint64 ticks)
{
    // 2500 ms give 2 seconds, 3500 ms give 4.
    return static_cast<qint64>(std::nearbyint(MilisegundosEncendido(ticks) / 1000.0));
}

QDateTime Encendido::FechaEncendido(qint64 ticks, const QDateTime &ahora)
{
    return ahora.addSecs(-SegundosEncendido(ticks));
}
