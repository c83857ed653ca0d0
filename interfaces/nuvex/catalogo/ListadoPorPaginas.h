#pragma once

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/CatalogoCopia.h"

namespace nuvex {

// A stored copy's contents read from its listing (OCB) a page at a time, so
// that neither the service nor the client ever holds the whole listing's
// text: what stays is the catalogue alone. Each page goes through
// ListadoCopia's reader.
class ListadoPorPaginas
{
public:
    // Lines asked for per page.
    static constexpr int Pagina = 2000;

    // The copy's files (all marked with `marcar`), or null when a page was
    // refused or its answer is not a page of the listing; the client's
    // Errores then tell why. Must run on the client's thread.
    static CatalogoCopiaPtr Leer(ClientePeticiones &cliente, qint64 idBackup, bool marcar, int pagina = Pagina);
};

} // namespace nuvex
