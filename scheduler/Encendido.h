#pragma once

#include <QDateTime>
#include <QtGlobal>

// The uptime of the system as the scheduler judges it, from the tick count
// (milliseconds since the boot). The count is read as a signed 32-bit number,
// so from about 24.9 days on it turns negative; a value below 1000 (the first
// second, or a negative count) stands for 2^32 + 1 milliseconds, an uptime no
// fresh-boot test ever takes for a recent boot.
class Encendido
{
public:
    // Milliseconds since the boot, from the boot clock (it runs on during a
    // suspend, as the tick count does).
    static qint64 TicksSistema();
    // The count as the signed 32-bit number the log keys carry.
    static qint32 Ticks32(qint64 ticks);
    static double MilisegundosEncendido(qint64 ticks);
    // Milliseconds / 1000, rounded to whole seconds with halves to even.
    static qint64 SegundosEncendido(qint64 ticks);
    static QDateTime FechaEncendido(qint64 ticks, const QDateTime &ahora);
};
