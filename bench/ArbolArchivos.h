#pragma once

#include <QString>

namespace salvix::banco {

// Compares two trees of regular files: the same relative paths, the same
// bytes and the same modification moment to the nanosecond. Links and other
// special files are left out on both sides.
class ArbolArchivos
{
public:
    struct Comparacion
    {
        bool iguales = false;
        qint64 archivos = 0;
        qint64 bytes = 0;
        QString diferencia; // the first one found
    };
    static Comparacion Comparar(const QString &original, const QString &copia);
    // Reads every file once (so that every tool finds them in the page cache).
    static qint64 Leer(const QString &raiz);
};

} // namespace salvix::banco
