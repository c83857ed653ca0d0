#pragma once

#include "selector/ItemIdLista.h"

#include <QDateTime>
#include <QString>

namespace archpick {

// One item of the shell namespace as a folder describes it.
struct ElementoShell
{
    // The item within its folder (one component) and from the desktop.
    ItemIdLista relativa;
    ItemIdLista absoluta;
    // The name shown inside its folder.
    QString nombre;
    // The name that identifies it: its full path for an item of the file
    // system, "::Escritorio" or "::Equipo" for the virtual folders.
    QString nombreAnalisis;
    // A folder the namespace descends into. A symbolic link is never one,
    // whatever it points at.
    bool esCarpeta = false;
    // For folders read for the tree: whether it holds at least one folder.
    bool tieneSubcarpetas = false;
    bool esEnlace = false;
    // Neither a regular file, a folder nor a link (device, pipe, socket).
    bool esEspecial = false;
    // The item lies in the file system (it has a path).
    bool sistemaArchivos = false;
    // Size and date of last change as the file system gives them for the
    // item itself (a link's own); -1 and an invalid date when unknown.
    qint64 tamano = -1;
    QDateTime modificado;
};

} // namespace archpick
