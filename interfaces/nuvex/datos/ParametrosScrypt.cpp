#include "nuvex/datos/ParametrosScrypt.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"

namespace nuvex {

bool ParametrosScrypt::EnRango() const
{
    const bool potencia = N >= 2 && (N & (N - 1)) == 0;
    return potencia && N <= NMaximo && r >= 1 && r <= RMaximo && p >= 1 && p <= PMaximo
        && quint64(128) * N * r <= MemoriaMaxima;
}

void ParametrosScrypt::Validar() const
{
    if (!EnRango())
        throw Error(ErroresDatos::Clave,
            QStringLiteral("Parámetros de derivación de clave fuera de rango (N=%1, r=%2, p=%3)").arg(N).arg(r).arg(p));
}

quint64 ParametrosScrypt::Memoria() const
{
    // scrypt's working set is 128 * r * (N + p) bytes; the rest is slack for
    // the library's own accounting.
    return quint64(128) * r * (N + p + 2) + quint64(1024) * 1024;
}

} // namespace nuvex
