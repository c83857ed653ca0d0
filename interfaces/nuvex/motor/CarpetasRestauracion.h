#pragma once

#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/PeticionesMotor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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

    // The extended attributes a folder's piece names, or none with the
    // reason (a piece that cannot be had or does not read).
    using Extendidos = std::function<std::shared_ptr<const AtributosExtendidos::Lista>(const QString &, QString *)>;

    // Puts back `carpetas` below `destino`, each folder's mode (and, with
    // `extendidos`, the extended attributes it recorded) when `modos` and
    // moment when `fechas`; every one that cannot be made or given its
    // attributes is told to `alFallar` (its catalogue path and the reason),
    // one whose file system refused some extended attributes to `alAvisar`.
    // Answers how many were put back.
    static int Aplicar(const DestinoRestauracion &destino, const QList<Carpeta> &carpetas, bool modos, bool fechas,
        const std::function<void(const QString &, const QString &)> &alFallar, const Extendidos &extendidos = {},
        const std::function<void(const QString &, const QString &)> &alAvisar = {});
};

} // namespace nuvex
