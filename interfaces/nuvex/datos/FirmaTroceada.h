#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

namespace nuvex {

// The librsync signature of a file (rolling checksum with BLAKE2 block
// hashes, the format MotorDelta reads), made section by section: every block
// of a signature depends on that block alone, so with a block length that
// divides the section length the signatures of consecutive sections, joined
// in order (the header only once), are the signature of the whole file. The
// sections of a large file can then be signed on several threads at once.
class FirmaTroceada
{
public:
    struct Parametros
    {
        std::size_t bloque = 0;
        std::size_t fuerte = 0;
    };

    // Block length (a power of two between 2 KiB and 64 KiB, about the
    // square root of the size, so it divides any section of 4 MiB) and hash
    // length for a file of `tamano` bytes.
    static Parametros ParaTamano(qint64 tamano);
    // The signature of one section (a whole number of blocks, except the
    // file's last section); the format header is written only with
    // `cabecera`. Raises nuvex::Error (ErroresDatos::Delta) when librsync fails.
    static QByteArray Seccion(QByteArrayView datos, const Parametros &parametros, bool cabecera);
};

} // namespace nuvex
