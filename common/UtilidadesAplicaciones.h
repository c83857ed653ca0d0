#pragma once

#include "dao/Database.h"
#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"

namespace dao {
class Recordset;
}

namespace Utilidades {

// The holder of every application of table aplica_qz, in table order, each
// under its data folder without one trailing "/" (so two rows whose folders
// differ only by it collide). Nothing is caught: a database failure, a
// column with no value (Utilidades::ErrorEjecucion) or a second row of one
// data folder (nuvex::Error) reaches the caller and nothing is returned.
nuvex::AplicacionesIntegradasPtr ObtenerAplicasInt(dao::Database &bd);

// A new application from the current row of a recordset of aplica_qz, the
// data folder as stored. Raises Utilidades::ErrorEjecucion for a column
// with no value.
nuvex::AplicacionIntegradaPtr AplicacionDeFila(const dao::Recordset &filas);

} // namespace Utilidades
