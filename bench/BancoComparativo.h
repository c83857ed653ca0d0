#pragma once

#include "ConjuntoDatos.h"

#include <QString>

namespace salvix::banco {

// The benchmark: backs a data set up into a fresh embedded service, backs it
// up again unchanged and restores it into a new folder, comparing the whole
// restored tree with the source (see ArbolArchivos); then does the same with
// restic and borg (installed from the distribution's packages by
// instalar-pares.sh when missing) on the same data in the same run. Then one
// file in a hundred is edited (CambiosConjunto) and every tool backs the set
// up once more (`cambios`); the edits are undone afterwards so that the set
// stays reusable. Prints a table of wall times and peak memory and of each
// tool's repository size and, as its last line,
//   ratios: completa=A sin_cambios=B restauracion=C cambios=E memoria_mb=D almacen=F monitor=G verificado=si|no
// each time ratio our time over the faster peer's, memoria_mb our largest
// peak, almacen our stored bytes over the smaller peer repository, monitor
// the larger of a backup's and a restore's time through the operation
// monitors over the engine's alone (salvix-bench-monitor, run last).
class BancoComparativo
{
public:
    struct Opciones
    {
        ConjuntoDatos::Especificacion conjunto;
        QString datos; // where the data sets are kept between runs
        QString trabajo;
        QString programa; // this executable, which runs our phases
    };

    static int Ejecutar(const Opciones &opciones);
};

} // namespace salvix::banco
