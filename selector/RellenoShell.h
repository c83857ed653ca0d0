#pragma once

#include "selector/ElementoShell.h"
#include "selector/FilaSelector.h"
#include "selector/OrigenSelector.h"

#include <QHash>
#include <QList>
#include <QString>

namespace archpick {

class NucleoSelector;

// Fills the live tree and list from the shell namespace: the desktop as the
// root, a folder's sub-folders at its first expansion, a folder's items in
// the list when it is selected, and every box from the catalogue.
class RellenoShell : public OrigenSelector
{
public:
    explicit RellenoShell(NucleoSelector &nucleo);

    // Empties the tree, adds the desktop and selects and expands it.
    bool CargarRaiz();
    void Expandir(NodoSelector *nodo) override;
    void Listar(NodoSelector *nodo) override;

    // The list's size text of a file: kilobytes of 1024 bytes rounded up,
    // digits grouped ("0KB", "2KB" for 1025 bytes, "5.242.880KB" for 5 GiB).
    static QString TextoTamano(qint64 bytes);
    // The list's columns for a folder of the file system and for a virtual one.
    static QList<ColumnaLista> ColumnasSistemaArchivos();
    static QList<ColumnaLista> ColumnasVirtuales();

    // The tree state of a folder from the catalogue (no box for a path the
    // catalogue cannot hold).
    EstadoMarca EstadoCarpeta(const QString &etiqueta) const;

private:
    NodoSelector *AgregarNodo(NodoSelector *padre, const ElementoShell &e);
    // The node an item of the namespace becomes below `padre`.
    NodoSelector DatosNodo(const NodoSelector *padre, const ElementoShell &e) const;
    FilaSelector Fila(const ElementoShell &e, bool sistemaArchivos, const QString &carpeta);
    QString Tipo(const ElementoShell &e);

    NucleoSelector &m_nucleo;
    QHash<QString, QString> m_tiposPorExtension;
};

} // namespace archpick
