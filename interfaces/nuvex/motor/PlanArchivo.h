#pragma once

#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/AtributosExtendidos.h"
#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/PeticionesMotor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>
#include <optional>

namespace nuvex {

// One file of a restore, from its planning until it is in place or has
// failed: what the copy recorded of it, where it goes, and how far its
// writes are. The restore's planner makes it; the thread that hands pieces
// out is the only one that touches it (the writers that take a whole file
// get a copy of what they need, never the plan).
struct PlanArchivo
{
    // Where the bytes of one of its pieces go: its full version and the
    // difference on it (each to a file of its own, for a difference), or
    // the file itself.
    enum class Salida { Base, Delta, Final };

    // A file below this size is a piece of its own (or shares one with
    // other small files): such pieces are read ahead many at a time, and
    // such a file may go whole to one of the writers.
    static constexpr qint64 PiezaPequena = qint64(1) * 1024 * 1024;

    QString ruta; // as recorded (catalogue form), for the entries
    QString destino; // where it goes, for the entries
    QStringList carpetas; // components of its folder below the root
    QString nombre;
    PeticionesMotor::VersionCadena version; // the one the copy recorded
    PeticionesMotor::VersionCadena base; // its full version, for a difference
    bool diferencial = false;
    // A link (its data is its target's text) or a FIFO (no data), as the
    // type bits of its recorded mode say.
    bool enlace = false;
    bool fifo = false;
    QByteArray destinoEnlace;
    // The extended attributes it gets before it is put in place; none: none given.
    std::shared_ptr<const AtributosExtendidos::Lista> extendidos;
    // Open while it is written.
    DestinoRestauracion::Carpeta carpeta;
    std::optional<DestinoRestauracion::Temporal> temporal;
    std::unique_ptr<QTemporaryFile> archivoBase;
    std::unique_ptr<QTemporaryFile> archivoDelta;
    std::unique_ptr<ResumenContenido> resumen;
    qint64 escritos = 0;
    int pendientes = 0; // writes queued and not done
    qint64 ultimaEscritura = -1; // the piece of its last write queued (TurnoPiezas)
    bool cerrado = false; // every write queued
    bool delegado = false; // written whole by one of the writers
    bool fallido = false;
    QString error;
    qint64 peso = 0; // what it counts against the bound of the files planned ahead

    // Keeps the first reason.
    void Fallar(const QString &motivo)
    {
        if (!fallido) {
            fallido = true;
            error = motivo;
        }
    }
};

} // namespace nuvex
