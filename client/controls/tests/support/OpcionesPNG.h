#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace controles::prueba {

// How CreadorPNG writes a test picture.
struct OpcionesPNG
{
    bool entrelazado = false;
    // Filter of scanline r (counted per Adam7 pass): filtroFijo when it is 0 or more, else (filtroInicial + r) mod 5.
    int filtroInicial = 0;
    int filtroFijo = -1;
    // Chunks written before IDAT when not null.
    QByteArray plte;
    QByteArray trns;
    QByteArray bkgd;
    int nivel = 6;
    // Bytes of zlib data per IDAT chunk; 0 writes one IDAT.
    int trozoIdat = 0;
    // Chunks (type, data) written between consecutive IDAT chunks.
    QList<QPair<QByteArray, QByteArray>> entreIdat;
    // Chunks (type, data) written right after IHDR.
    QList<QPair<QByteArray, QByteArray>> tras;
};

} // namespace controles::prueba
