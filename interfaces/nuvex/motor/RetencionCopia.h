#pragma once

#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/motor/PeticionesMotor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace nuvex {

// The retention rules of a catalogue after a copy without errors: which of
// the files it has versions of are to be taken out of its stored copies
// (deleted from disk, or taken out of the selection), policy 3 only once
// they have been missing from as many copies as the catalogue says.
class RetencionCopia
{
public:
    struct Reglas
    {
        QString catalogo;
        qint16 politica = 1; // 2 and 3 retire files; the others keep all
        qint16 copias = 0; // policy 3: copies a file must be missing from
        bool borradosSistema = false;
        bool quitadosGrupo = false;
    };

    // The recorded paths (stored form) to retire. `raices`: the selection's
    // root entries; `rutas`: the catalogue paths the walk gave; `registradas`:
    // the stored paths the closed copy `idBackup` records.
    static QList<QString> Candidatos(const Reglas &reglas, const CatalogoCopia &catalogo,
        const QList<CatalogoCopia::EntradaEfectiva> &raices, const QStringList &rutas, const QSet<QString> &registradas,
        PeticionesMotor &peticiones, qint64 idBackup);
};

} // namespace nuvex
