#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nuvex {

// Reads folders for the selection walks of a catalogue: the regular files of
// a folder with their sizes and its sub-folders. Symbolic links are never
// followed (neither files nor folders), special files are left out, pseudo
// file systems (/proc, /sys, /dev, /run and kernel mounts anywhere) are never
// read, and a name that does not survive the trip through the file-name
// encoding is left out, since no path built from it would reach the file.
//
// With a cache, every folder is read once for the explorer's life.
class ExploradorCarpetas
{
public:
    struct Archivo
    {
        QString nombre;
        qint64 tamano = 0;
    };
    struct Listado
    {
        bool existe = false;
        QList<Archivo> archivos;
        QStringList subcarpetas;
    };

    explicit ExploradorCarpetas(bool conCache);

    // The folder's content; an empty listing when it is missing, unreadable
    // or on a pseudo file system. The reference stays valid until the next
    // call (with the cache: until Vaciar).
    const Listado &Leer(const QString &carpeta);
    void Vaciar();

    // The size of a regular file that is not a link, or -1.
    static qint64 TamanoArchivo(const QString &ruta);

private:
    bool EsVirtual(const QString &carpeta);
    static Listado LeerDisco(const QString &carpeta);

    bool m_conCache;
    QHash<QString, Listado> m_cache;
    Listado m_ultimo;
    std::optional<QStringList> m_puntosVirtuales;
};

} // namespace nuvex
