#pragma once

#include "selector/ElementoShell.h"
#include "selector/ItemIdLista.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace archpick {

// The shell namespace of this system: a virtual desktop "Escritorio" that
// holds "Carpeta personal" (the home folder) and "Equipo" (the computer),
// whose items are "/" and the mount points of the other volumes of real file
// systems; below those, the folders and files of the file system.
//
// Pseudo file systems (/proc, /sys, /dev, /run and the mounts of kernel file
// systems anywhere) are never listed nor read, and a symbolic link is listed
// as a link, never as a folder, so nothing descends through one. Names that
// do not survive the trip through the file-name encoding are left out, as no
// path built from them would reach the file.
//
// The mount table is read once per object (and again after Refrescar), so a
// listing costs no more than reading the folder.
class EspacioNombres
{
public:
    static inline const QString NombreEscritorio = QStringLiteral("Escritorio");
    static inline const QString NombrePersonal = QStringLiteral("Carpeta personal");
    static inline const QString NombreEquipo = QStringLiteral("Equipo");
    static inline const QString AnalisisEscritorio = QStringLiteral("::Escritorio");
    static inline const QString AnalisisEquipo = QStringLiteral("::Equipo");

    EspacioNombres();

    // Forgets the mount table and the home folder read so far.
    void Refrescar();

    // The home folder this object works with.
    QString CarpetaPersonal() const { return m_personal; }

    // The file-system path of an item, "" for the virtual folders, for a null
    // list and for a list that names nothing.
    QString RutaDe(const ItemIdLista &absoluta) const;
    // The item itself, as its parent folder would describe it; nothing for a
    // list that names no item.
    std::optional<ElementoShell> Describir(const ItemIdLista &absoluta);

    // The items of a folder: its folders (with tieneSubcarpetas) when
    // `incluirArchivos` is false, else its folders, files, links and special
    // files. Items come sorted by name, letter case ignored. Nothing when the
    // folder cannot be opened or is no folder of the namespace: such a folder
    // has no content, never another folder's. `avance`, when given, is called
    // every thousand items or so while a large folder is read.
    std::optional<QList<ElementoShell>> Enumerar(
        const ItemIdLista &carpeta, bool incluirArchivos, const std::function<void()> &avance = {});

    // True for a path that lies on a pseudo file system.
    bool EsVirtual(const QString &ruta);

private:
    QStringList Volumenes();
    std::optional<QList<ElementoShell>> EnumerarDisco(
        const ItemIdLista &carpeta, const QString &ruta, bool incluirArchivos, const std::function<void()> &avance);
    bool TieneSubcarpetas(const QString &ruta);
    const QStringList &PuntosVirtuales();

    QString m_personal;
    std::optional<QStringList> m_puntosVirtuales;
    std::optional<QStringList> m_volumenes;
};

} // namespace archpick
