#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace salvix::banco {

// Walks a tree by its names' bytes, one open folder at a time, so that names
// that are not UTF-8 and paths longer than the system's limit are reached as
// well; a link is an entry, never followed.
class RecorridoArbol
{
public:
    struct Entrada
    {
        int carpeta; // open descriptor of the entry's folder
        const char *nombre; // the entry's name inside `carpeta`
        const QByteArray &relativa; // path below the root, '/'-separated
        const struct stat &st;
    };
    using Visita = std::function<void(const Entrada &)>;

    // Visits every entry below `raiz` (not the root itself), a folder before
    // its contents, names in byte order. Answers false, with `error` naming
    // the first folder that could not be read, when any could not; the rest
    // is visited all the same.
    static bool Recorrer(const QByteArray &raiz, const Visita &visita, QString *error);

    // The names in the open folder `carpeta` (without "." and ".."), in byte
    // order; false when it cannot be read.
    static bool Nombres(int carpeta, std::vector<std::string> *nombres);
    // Opens the folder `nombre` inside `carpeta` (AT_FDCWD: a path) without
    // following a link; -1 when it cannot.
    static int AbrirCarpeta(int carpeta, const char *nombre);
    // Opens the regular file `nombre` inside `carpeta` for reading without
    // following a link and without blocking on a FIFO; -1 when it cannot.
    static int AbrirArchivo(int carpeta, const char *nombre);
    // The path below the root of the entry `nombre` in the folder `relativa`.
    static QByteArray Unir(const QByteArray &relativa, const std::string &nombre);
    // Removes the entry `nombre` inside `carpeta` (AT_FDCWD: a path) with all
    // it holds, whatever its depth and its names' bytes; true when it is gone
    // (or was never there).
    static bool Borrar(int carpeta, const char *nombre);
    // A name's bytes for a person to read: valid UTF-8 as it is, every other
    // byte (and every control character) as \xNN.
    static QString Legible(const QByteArray &bytes);
};

} // namespace salvix::banco
