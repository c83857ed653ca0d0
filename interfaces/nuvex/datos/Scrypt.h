#pragma once

#include "nuvex/datos/ParametrosScrypt.h"

#include <QByteArrayView>

#include <cstddef>

namespace nuvex {

// scrypt (RFC 7914) as OpenSSL's EVP_PBE_scrypt computes it, bit for bit, in
// about half the time on x86-64: the mixing works on four words at a time
// and its 128 * N * r bytes sit on huge pages where the system allows them
// (the derivation is the whole start of a run that has nothing to copy, so
// every millisecond of it is the user's). Elsewhere it is OpenSSL's.
class Scrypt
{
public:
    // Writes `longitud` bytes of key to `salida`. Raises nuvex::Error
    // (ErroresDatos::Clave) for parameters out of range and
    // (ErroresDatos::Cripto) when the memory or a digest cannot be had.
    static void Derivar(QByteArrayView secreto, QByteArrayView sal, const ParametrosScrypt &parametros,
        unsigned char *salida, std::size_t longitud);

    // OpenSSL's own derivation, for platforms without the fast mixing and for
    // checking it.
    static void DerivarConOpenSsl(QByteArrayView secreto, QByteArrayView sal, const ParametrosScrypt &parametros,
        unsigned char *salida, std::size_t longitud);
};

} // namespace nuvex
