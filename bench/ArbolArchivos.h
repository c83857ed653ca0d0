#pragma once

#include <QString>

namespace salvix::banco {

// Compares two whole trees as a user judges a restore: the same entries by
// their paths as bytes (names that are not UTF-8 included), each of the same
// kind (folder, empty ones too, file, link, FIFO, socket, device) with the
// same permission bits; a file with the same bytes and modification moment
// to the nanosecond, a link with the same target text (never followed).
// Anything dropped, added or changed is a difference.
class ArbolArchivos
{
public:
    struct Comparacion
    {
        bool iguales = false;
        qint64 archivos = 0; // entries compared, of every kind
        qint64 bytes = 0;
        QString diferencia; // the first one found
    };
    static Comparacion Comparar(const QString &original, const QString &copia);
    // Reads every file once (so that every tool finds them in the page cache).
    static qint64 Leer(const QString &raiz);
};

} // namespace salvix::banco
