#pragma once

namespace nuvex {

// Numbers of the errors the backup engine and its cache raise, and of the
// failures its runs report per file in their log entries.
struct ErroresMotor
{
    // A call that needs the local database was made without one.
    static constexpr int SinBaseDatos = 7201;
    // The local database failed (the description carries its own number).
    static constexpr int BaseDatos = 7202;
    // A run was asked for while another one of the same object is going on.
    static constexpr int EnMarcha = 7203;
    // The cache folder or one of its files could not be read or written.
    static constexpr int Cache = 7204;
};

} // namespace nuvex
