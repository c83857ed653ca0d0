#pragma once

#include <QString>

namespace salvix::banco {

// The benchmark: backs a folder up into a fresh embedded service, backs it up
// again unchanged and restores it into a new folder, checking every byte and
// modification moment of the result; then does the same with restic and borg
// (installed from the distribution's packages by instalar-pares.sh when
// missing) on the same data in the same run. Prints a table of wall times and
// peak memory and, as its last line,
//   ratios: completa=A sin_cambios=B restauracion=C memoria_mb=D verificado=si|no
// each ratio our time over the faster peer's, memoria_mb our largest peak.
class BancoComparativo
{
public:
    struct Opciones
    {
        QString origen;
        QString trabajo;
        QString programa; // this executable, which runs our phases
        // When above 0, the source is a folder made in the work folder with
        // one file of this many MiB instead of `origen`.
        qint64 grandeMiB = 0;
    };

    static int Ejecutar(const Opciones &opciones);
};

} // namespace salvix::banco
