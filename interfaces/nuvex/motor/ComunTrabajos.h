#pragma once

#include <QString>

namespace nuvex {

// What the backup and the restore jobs both define: the kinds of version the
// service records, the events of their records, the stop after which a run cannot go on, which failures
// of the service and the channel mean it, the system's words for an errno
// and the moments as the service shows them.
class ComunTrabajos
{
public:
    static inline const QString Completa = QStringLiteral("Completa");
    static inline const QString Diferencial = QStringLiteral("Diferencial");
    // The event part of the code of a run's record in the event log (the
    // level digit goes before it).
    static inline const QString EventoCopia = QStringLiteral("002");
    static inline const QString EventoRestauracion = QStringLiteral("003");
    static inline const QString EventoEliminacion = QStringLiteral("004");

    // Thrown inside a job when nothing else can be done in this run.
    struct FalloFatal
    {
        QString texto;
    };

    // The channel is gone or the service no longer takes the account: no
    // request of this run can succeed. A backup also stops at a full quota.
    static bool SinServicio(int numero);
    static bool FatalEnCopia(int numero) { return SinServicio(numero) || numero == CuotaExcedida; }
    static constexpr int CuotaExcedida = 50;

    // The system's words for an errno (a full disk or quota in the run's own).
    static QString Sistema(int error);
    // The most a restore hands the system in one write. The page cache takes
    // a write's size as a hint for the size of its pages: with writes of a
    // whole 4 MiB piece, the first restore after a backup (memory left in
    // small free blocks) spent most of its time in the kernel gathering
    // large blocks, 18 to 27 s for a 2 GiB file against 3 to 6 s in 64 KiB
    // writes; with memory at hand both took about 2 s.
    static constexpr qint64 TramoEscritura = 64 * 1024;
    // Local wall-clock time to the second, as the service shows it.
    static QString TextoLocal(qint64 instanteNs);
};

} // namespace nuvex
