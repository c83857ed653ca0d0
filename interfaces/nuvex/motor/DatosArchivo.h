#pragma once

#include <QString>

namespace nuvex {

// What the file system says of a file of a backup, links not followed.
struct DatosArchivo
{
    qint64 tamano = 0;
    qint64 instanteNs = 0;
    qint64 creacionNs = 0;
    // The change moment and inode: an edit whose modification moment was put
    // back still changes them.
    qint64 cambioNs = 0;
    quint64 inodo = 0;
    QString Huella() const;
    // The permission bits; for a link or a FIFO the file type bits as well,
    // which is how the stored copy tells them from regular files.
    unsigned modo = 0;
    bool regular = false;
    bool enlace = false;
    bool fifo = false;
    // Something a backup keeps: a regular file, a link or a FIFO.
    bool Copiable() const { return regular || enlace || fifo; }

    // Of `ruta` now; false with the errno.
    static bool Consultar(const QString &ruta, DatosArchivo *datos, int *error);
    // Nothing is at `ruta` any more (links not followed).
    static bool Desaparecido(const QString &ruta);
    // From what a walk read already: the whole mode (type bits too), the
    // size and the moments in ns, as Consultar would answer them.
    static DatosArchivo Desde(
        unsigned modo, qint64 tamano, qint64 instanteNs, qint64 creacionNs, qint64 cambioNs, quint64 inodo);
};

} // namespace nuvex
