#pragma once

#include <QtGlobal>

namespace nuvex {

// Cost of the slow key derivation (scrypt): N (a power of two), r and p.
// The defaults cost about 32 MiB and a tenth of a second; the bounds keep a
// hostile or mistyped setting from asking for gigabytes or minutes.
struct ParametrosScrypt
{
    static constexpr quint64 NMaximo = quint64(1) << 20;
    static constexpr quint32 RMaximo = 32;
    static constexpr quint32 PMaximo = 16;
    // Upper bound of the memory scrypt may take (128 * N * r bytes).
    static constexpr quint64 MemoriaMaxima = quint64(256) * 1024 * 1024;

    quint64 N = quint64(1) << 15;
    quint32 r = 8;
    quint32 p = 1;

    // Whether every value is within the bounds above.
    bool EnRango() const;
    // Raises nuvex::Error (ErroresDatos::Clave) when a value is out of range.
    void Validar() const;
    // Bytes scrypt needs for these values, with room for its bookkeeping.
    quint64 Memoria() const;

    friend bool operator==(const ParametrosScrypt &, const ParametrosScrypt &) = default;
};

} // namespace nuvex
