#pragma once

namespace nuvex {

// Numbers of the errors that the records of integrated applications, their
// templates and the set-up helpers raise.
struct ErroresAplicaciones
{
    // A keyed collection was asked for a key it does not hold (the number the
    // run time gave a collection look-up that failed).
    static constexpr int ClaveInexistente = 5;
    // A keyed collection was given a key it already holds.
    static constexpr int ClaveDuplicada = 457;
    // No database was given to a call that reads or writes table aplica_qz.
    static constexpr int SinBaseDatos = 7201;
    // The database refused a read or a write of table aplica_qz.
    static constexpr int BaseDatos = 7202;
    // A record without the data folder that identifies it.
    static constexpr int SinRutaDatos = 7203;
    // No template of that name in the templates folder.
    static constexpr int PlantillaInexistente = 7204;
    // A template file that cannot be read or does not follow the format.
    static constexpr int PlantillaDanada = 7205;
    // A resource's folder was asked before the resource was bound to an
    // application.
    static constexpr int RecursoSinAplicacion = 7206;
};

} // namespace nuvex
