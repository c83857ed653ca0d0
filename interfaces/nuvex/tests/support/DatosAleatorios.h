#pragma once

#include <QByteArray>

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

} // namespace nuvex::prueba
