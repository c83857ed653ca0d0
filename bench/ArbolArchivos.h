#pragma once

#include <QString>
#include <QStringList>

namespace salvix::banco {

// Compares a tree with its restored copy entry by entry, names as bytes: the
// same entries of the same kinds, the same permission bits, links with the
// same target text, regular files with the same bytes and the same
// modification moment to the nanosecond, empty folders included. Hard links
// may come back as equal files. The root's own attributes are not compared.
class ArbolArchivos
{
public:
    struct Comparacion
    {
        bool iguales = false;
        qint64 archivos = 0;
        qint64 bytes = 0;
        qint64 carpetas = 0;
        qint64 enlaces = 0;
        qint64 otros = 0; // FIFOs, sockets, devices
        qint64 numeroDiferencias = 0;
        QStringList diferencias; // the first ones found, in walk order
    };
    static constexpr int MaximoDiferencias = 20;

    static Comparacion Comparar(const QString &original, const QString &copia);
    // Reads every regular file once (so that every tool finds them in the
    // page cache); answers the bytes read, or -1 when any entry could not be read.
    static qint64 Leer(const QString &raiz);
    // The bytes of the regular files below `raiz`, as stored (apparent size), or -1
    // when any folder could not be read.
    static qint64 Tamano(const QString &raiz);
};

} // namespace salvix::banco
