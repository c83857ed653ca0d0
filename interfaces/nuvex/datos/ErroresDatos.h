#pragma once

namespace nuvex {

// Numbers of the errors the data primitives raise (ciphers, digests, zlib,
// zip archives, deltas). The description says what went wrong in words the
// user can act on; the number lets the engine tell the cases apart.
struct ErroresDatos
{
    // No key given, or key-derivation parameters out of range.
    static constexpr int Clave = 7001;
    // A cipher, algorithm text or mode this library does not know.
    static constexpr int Algoritmo = 7002;
    // Authentication failed: the key is wrong or the data were altered.
    static constexpr int Integridad = 7003;
    // The piece was enciphered under another key (its header names that key).
    static constexpr int OtraClave = 7004;
    // Not one of our pieces or enciphered files, truncated, or out of bounds.
    static constexpr int Formato = 7005;
    // A piece larger than the largest piece allowed.
    static constexpr int Tamano = 7006;
    // A file could not be opened, read or written.
    static constexpr int Archivo = 7007;
    // A zlib stream is damaged or incomplete.
    static constexpr int Compresion = 7008;
    // The crypto library refused an operation.
    static constexpr int Cripto = 7009;
    // A zip archive could not be written.
    static constexpr int Zip = 7010;
    // A signature, delta or patch could not be made or applied.
    static constexpr int Delta = 7011;
    // What was opened for reading is not a regular file (any more).
    static constexpr int NoRegular = 7012;
};

} // namespace nuvex
