#pragma once

#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/PlantillaAplicacion.h"
#include "nuvex/aplicaciones/RecursoPlantilla.h"
#include "selector/EstadoMarca.h"
#include "selector/FilaSelector.h"
#include "selector/OrigenSelector.h"

#include <QHash>
#include <QList>
#include <QString>

namespace archpick {

class NucleoSelector;

// Fills the live tree's branch "Aplicaciones Integradas": one node per
// integrated application the host hands over, and below it one node per
// resource of the application's template (a folder of its data). The
// catalogue holds a resource as the entry "ED://" + its folder, and what lies
// in it as "ED://" + folder + "/" + name.
//
// Keys: the root "@QZ@RAIZ_APLICA"; an application "@QZ@" + its program
// folder; a resource the application's key + "@" + the resource's name.
// Two applications may share a program folder: the second gets its data
// folder added to its key, so that neither replaces the other's node and
// every node leads back to its own application.
class RellenoAplicaciones : public OrigenSelector
{
public:
    explicit RellenoAplicaciones(NucleoSelector &nucleo);

    // Adds one application (and the root, the first time) and leaves the
    // root selected with the applications listed. The application joins the
    // selector's holder, which is the catalogue's. Raises nuvex::Error when
    // its template cannot be read; the nodes added so far stay.
    bool CargarAplicaInt(const nuvex::AplicacionIntegradaPtr &aplicacion);
    // Forgets the applications of an earlier load.
    void Olvidar();

    // The branch's nodes are all made when an application is added.
    void Expandir(NodoSelector *nodo) override;
    void Listar(NodoSelector *nodo) override;

    // A tree box of the branch was set to `estado`: the catalogue learns it;
    // an application passes it on to each of its resources.
    void MarcarNodo(NodoSelector *nodo, EstadoMarca estado);
    // True for a node of the branch that stands for an application.
    static bool EsNodoAplicacion(const NodoSelector *nodo);
    // The application a node of the branch (application or resource) belongs
    // to; nullptr for the root.
    nuvex::AplicacionIntegradaPtr AplicacionDe(const NodoSelector *nodo) const;
    // The template resource a resource node stands for, bound to its
    // application.
    nuvex::RecursoPlantillaPtr RecursoDe(const NodoSelector *nodo) const;

    static constexpr const char *ClaveRaiz = "@QZ@RAIZ_APLICA";
    static QList<ColumnaLista> ColumnasRecurso();

private:
    NodoSelector *CrearRaizAplicaciones();
    nuvex::PlantillaAplicacionPtr PlantillaDe(const nuvex::AplicacionIntegradaPtr &aplicacion) const;
    EstadoMarca EstadoRecurso(const QString &etiqueta) const;
    void ListarAplicaciones();
    void ListarRecursos(NodoSelector *nodo);
    void ListarContenidoRecurso(NodoSelector *nodo);
    QString ClaveLibre(const nuvex::AplicacionIntegrada &aplicacion) const;

    NucleoSelector &m_nucleo;
    // Application node key -> its application, in the order added.
    QHash<QString, nuvex::AplicacionIntegradaPtr> m_porClave;
    QList<QString> m_claves;
};

} // namespace archpick
