#pragma once

#include "selector/ItemIdLista.h"
#include "selector/NodoSelector.h"

#include <QString>
#include <QStringList>

namespace archpick {

// One row of the selector's list.
struct FilaSelector
{
    // "@QZ@..." for the rows of the application branch; in a stored copy's
    // list, the sub-folder's key or the recorded name; "" for shell rows.
    QString clave;
    QString texto;
    // The item's own name within its folder.
    QString etiqueta;
    // The item's full path (catalogue form, "ED://" kept), "" for an item
    // that has none; a check writes this path, never one built from a text
    // shown to the user.
    QString ruta;
    // The folder the row lies in, as the catalogue takes it for a file.
    QString carpeta;
    // The list value: 1 no box, 2 unchecked, 3 partly checked, 4 checked.
    int estado = 1;
    // The texts of the columns after the first.
    QStringList columnas;
    IconoSelector icono = IconoSelector::Ninguno;
    // 0 none, 1 shared, 2 link.
    int superposicion = 0;
    // The namespace calls the item a folder.
    bool esCarpeta = false;
    // The item relative to the listed folder.
    ItemIdLista pidl;
};

// One column of the list.
struct ColumnaLista
{
    QString titulo;
    int ancho = 100;
    Qt::Alignment alineacion = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace archpick
