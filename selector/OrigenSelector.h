#pragma once

#include "selector/NodoSelector.h"

namespace archpick {

// What fills a branch of the selector's tree and the list: the shell
// namespace, the recorded folders of a stored copy, the integrated
// applications. Each reads a node's children once, when the node first
// expands, and fills the list with a node's content when it is selected.
class OrigenSelector
{
public:
    virtual ~OrigenSelector() = default;

    // Reads the node's children unless it did before.
    virtual void Expandir(NodoSelector *nodo) = 0;
    // Empties the list and fills it with the node's content; sets the
    // instance's count of checked rows.
    virtual void Listar(NodoSelector *nodo) = 0;
};

} // namespace archpick
