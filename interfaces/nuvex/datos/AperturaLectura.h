#pragma once

#include <QString>

namespace nuvex {

// Opens a file of a backup for reading: never through a symbolic link and
// never waiting on a FIFO or a device (O_NOFOLLOW | O_NONBLOCK), and then
// only when the descriptor itself is a regular file (fstat), so a file
// swapped for something else after the walk is told apart instead of
// hanging the run or giving another file's bytes.
class AperturaLectura
{
public:
    enum class Estado { Abierto, NoRegular, Fallo };
    struct Resultado
    {
        Estado estado = Estado::Fallo;
        int fd = -1; // open, blocking reads again, close-on-exec; the caller closes it
        qint64 tamano = 0;
        QString motivo; // why not, in words for the run's entries
    };

    static Resultado Abrir(const QString &ruta);
};

} // namespace nuvex
