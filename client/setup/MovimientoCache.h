#pragma once

#include "dao/Database.h"

#include <QString>

#include <memory>

// The move of the file cache's content after the settings named another
// cache folder. Folders are compared as the file system sees them, so the
// same folder written with a trailing "/" or reached through a link is no
// change, and a folder inside the other (either way round) is never moved:
// its content would be moved into itself.
class MovimientoCache
{
public:
    enum class Relacion {
        Misma, // the same folder: nothing to ask
        Distinta, // two separate folders: the content may move
        Anidada, // one inside the other: refused
    };

    static Relacion Comparar(const QString &anterior, const QString &nueva);

    // Asks whether to move the content from `anterior` to `nueva` and, on
    // Yes, moves it (a rename per entry; across file systems a copy and
    // then the removal) and re-bases the cache records of `bd` on the new
    // folder, reporting the outcome. Nothing is asked for the same folder.
    static void Proponer(const QString &anterior, const QString &nueva, const std::shared_ptr<dao::Database> &bd);

    static QString TextoPregunta();
    static QString TextoMovida();
    static QString TextoFallo();
};
