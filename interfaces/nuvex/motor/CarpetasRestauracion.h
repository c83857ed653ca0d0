#pragma once

#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/PeticionesMotor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace nuvex {

// The folders a restore puts back besides its files: of those the stored
// copy recorded, the ones a marked file lies below, and the empty ones (no
// file of the copy below them) whose nearest folder with files holds a
// marked file itself; every one when the whole copy is marked. They are made where missing and, once every file is
// in place, given their recorded mode and modification moment, the deepest
// first: writing into a folder changes its moment, and a folder without write
// permission takes no more files.
class CarpetasRestauracion
{
public:
    using Carpeta = PeticionesMotor::CarpetaCopia;
    // `todas` and `marcadas`: the recorded (stored form) paths of every file
    // of the copy and of those marked.
    static QList<Carpeta> Elegir(
        const QList<Carpeta> &registradas, const QStringList &todas, const QStringList &marcadas);

    // Puts back `carpetas` below `destino`, each folder's mode when `modos`
    // and moment when `fechas`; every one that cannot be made or given its
    // attributes is told to `alFallar` (its catalogue path and the reason).
    // Answers how many were put back.
    static int Aplicar(const DestinoRestauracion &destino, const QList<Carpeta> &carpetas, bool modos, bool fechas,
        const std::function<void(const QString &, const QString &)> &alFallar);
};

} // namespace nuvex
