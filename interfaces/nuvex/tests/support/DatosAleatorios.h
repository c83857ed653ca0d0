#pragma once

#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace nuvex::prueba {

constexpr qsizetype MiB = qsizetype(1024) * 1024;

// Bytes that do not compress, the same for the same seed.
inline QByteArray BytesAleatorios(qsizetype n, quint64 semilla)
{
    std::mt19937_64 azar(semilla);
    QByteArray b(n, Qt::Uninitialized);
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        const quint64 v = azar();
        std::memcpy(b.data() + i, &v, 8);
    }
    for (; i < n; ++i)
        b[i] = char(azar());
    return b;
}

// Text that compresses well.
inline QByteArray TextoRepetido(qsizetype n)
{
    static const QByteArray frase = "Copia de seguridad de los documentos de la oficina. ";
    QByteArray b;
    b.reserve(n);
    while (b.size() < n)
        b.append(frase.left(n - b.size()));
    return b;
}

// zlib's own one-shot inflate, apart from the streaming code under test.
inline QByteArray InflarConZlib(const QByteArray &comprimido, qsizetype tamano)
{
    QByteArray salida(std::max<qsizetype>(tamano, 1), Qt::Uninitialized);
    uLongf largo = uLongf(salida.size());
    if (uncompress(reinterpret_cast<Bytef *>(salida.data()), &largo,
            reinterpret_cast<const Bytef *>(comprimido.constData()), uLong(comprimido.size()))
        != Z_OK)
        return "no es un flujo zlib";
    salida.truncate(qsizetype(largo));
    return salida;
}

} // namespace nuvex::prueba
