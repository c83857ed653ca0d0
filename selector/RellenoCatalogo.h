#pragma once

#include "selector/FilaSelector.h"
#include "selector/OrigenSelector.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace archpick {

class NucleoSelector;

// Fills the tree and the list with the recorded files of a stored copy: the
// tree is built once from the recorded folder paths, the list shows a node's
// sub-folders and recorded files with their copy data, and every box comes
// from the marks the catalogue holds.
//
// Node keys and tags are the recorded paths up to each component, compared
// exactly; the catalogue of a stored copy takes them as they are for its
// look-ups and marks.
class RellenoCatalogo : public OrigenSelector
{
public:
    explicit RellenoCatalogo(NucleoSelector &nucleo);

    // Empties the tree and builds it from the catalogue's folders: the root
    // ("raiz", tag "") and one node per path component.
    void CargarArbol();
    // The nodes are all there once the tree is built.
    void Expandir(NodoSelector *nodo) override;
    void Listar(NodoSelector *nodo) override;

    static QList<ColumnaLista> Columnas();
    // The components of a path at every "/" (empty ones included), after a
    // leading "//" is dropped.
    static QStringList PartesRuta(const QString &ruta);
    // The keys of the tree nodes a recorded folder path goes through, from
    // the top down, and the text each node shows.
    static QList<QPair<QString, QString>> ClavesDeRuta(const QString &ruta);
    // The list's size text of a recorded size: "-" when it holds no number;
    // `soloInicio` reads only the number the text begins with.
    static QString TextoTamano(const QString &valor, bool soloInicio);

    static constexpr const char *ClaveRaiz = "raiz";
    static constexpr const char *TipoCarpeta = "Carpeta de archivos";

private:
    EstadoMarca EstadoNodo(const QString &clave) const;
    FilaSelector FilaCarpeta(const NodoSelector &hijo);
    FilaSelector FilaArchivo(const QString &carpeta, const QString &nombre);

    NucleoSelector &m_nucleo;
};

} // namespace archpick
