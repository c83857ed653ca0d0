#pragma once

#include <QString>

namespace nuvex {

// What the backup and the restore jobs both define: the kinds of version the
// service records, the stop after which a run cannot go on, which failures
// of the service and the channel mean it, the system's words for an errno
// and the moments as the service shows them.
class ComunTrabajos
{
public:
    static inline const QString Completa = QStringLiteral("Completa");
    static inline const QString Diferencial = QStringLiteral("Diferencial");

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

    static QString Sistema(int error);
    // Local wall-clock time to the second, as the service shows it.
    static QString TextoLocal(qint64 instanteNs);
};

} // namespace nuvex
