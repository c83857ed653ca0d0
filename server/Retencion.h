#pragma once

#include <QString>
#include <QStringList>

namespace servicio {

struct Contexto;

// Removal of stored data of one catalogue: old stored copies beyond the
// catalogue's maximum, files deleted from every copy, and the versions that
// are left without a file record. A full version stays while any kept
// differential version is built on it.
class Retencion
{
public:
    // Keeps the `maximo` newest closed stored copies of the catalogue (0 keeps
    // all); copies still open are never touched. Answers how many went.
    static int AplicarMaximo(Contexto &ctx, const QString &catalogo, int maximo);
    // Deletes the file records of `rutas` from every stored copy of the
    // catalogue, and the files' versions. Answers the records removed.
    static int EliminarArchivos(Contexto &ctx, const QString &catalogo, const QStringList &rutas);
    // Deletes the versions of the catalogue that no file record names and no
    // remaining version is built on. Answers how many went.
    static int PodarVersiones(Contexto &ctx, const QString &catalogo);
};

} // namespace servicio
