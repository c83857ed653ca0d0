#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace nuvex {

class InformeMotor;
class PeticionesMotor;

// The files of a backup run that name an existing version (unchanged ones,
// and those whose copy failed, which keep naming their previous version so
// that no retention takes it), recorded in the stored copy together, many a
// request. A request refused is an error entry for each unchanged file it
// held; a lost service is a fatal stop of the run (ComunTrabajos::FalloFatal).
class RegistroReferencias
{
public:
    // `alRegistrar` is told each file recorded: its stored and catalogue
    // paths, and whether it is a failed copy.
    RegistroReferencias(PeticionesMotor &peticiones, InformeMotor &informe, qint64 idBackup,
        std::function<void(const QString &, const QString &, bool)> alRegistrar);

    // Adds a file (`ruta` its catalogue path, for the entries); sends the
    // batch once it is full.
    void Anadir(const QString &almacenada, qint64 idVersion, const QString &ruta, bool fallido);
    // Sends what is waiting.
    void Vaciar();

private:
    PeticionesMotor &m_peticiones;
    InformeMotor &m_informe;
    qint64 m_idBackup;
    std::function<void(const QString &, const QString &, bool)> m_alRegistrar;
    QList<QPair<QString, qint64>> m_referencias;
    QList<QPair<QString, bool>> m_rutas; // catalogue path, failed copy
    qint64 m_coste = 0; // what the batch takes in its request
};

} // namespace nuvex
