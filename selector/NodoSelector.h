#pragma once

#include "selector/EstadoMarca.h"
#include "selector/ItemIdLista.h"

#include <QString>

#include <memory>
#include <vector>

namespace archpick {

// The pictures a node or a row asks the view for; the view chooses the
// icon itself.
enum class IconoSelector {
    Ninguno,
    Escritorio,
    Personal,
    Equipo,
    Volumen,
    Carpeta,
    Archivo,
    Enlace,
    // The application branch and the contents tree of a stored copy.
    RaizCatalogo,
    RaizAplicaciones,
    Aplicacion,
    Recurso,
    BaseDatos,
    DocumentoExterno,
};

// One node of the selector's tree.
struct NodoSelector
{
    // The key of a node that the selector looks up ("@QZ@..." for the
    // application branch, the recorded path in a stored copy's tree); ""
    // for the nodes of the shell namespace, which are found by their tag.
    QString clave;
    QString texto;
    // The shell namespace: the folder's path ("::Escritorio", "::Equipo" for
    // the virtual folders). Elsewhere what the branch that made it says.
    QString etiqueta;
    EstadoMarca estado = MarcaSinCasilla;
    // The node shows an expand button before its children were read.
    bool tieneHijos = false;
    // Its children were read (a folder is read once).
    bool hijosCargados = false;
    bool negrita = false;
    IconoSelector icono = IconoSelector::Ninguno;
    // A picture file relative to the control library's folder that shows
    // instead, when it can be read (a template resource's own icon).
    QString archivoIcono;
    // Its item of the shell namespace; null for the other branches.
    ItemIdLista pidl;

    NodoSelector *padre = nullptr;
    // Its position among its siblings, kept by the model.
    int fila = 0;
    std::vector<std::unique_ptr<NodoSelector>> hijos;

    bool EsSuperior() const { return padre == nullptr; }
};

} // namespace archpick
