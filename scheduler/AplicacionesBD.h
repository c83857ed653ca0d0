#pragma once

#include "dao/Database.h"
#include "nuvex/AplicacionesIntegradas.h"

#include <memory>

namespace Utilidades {
// The registered integrated applications of table aplica_qz, in table order,
// each under its data folder (one trailing "/" removed). A database failure
// reaches the caller (dao::ErrorDao); so does a row whose data folder repeats
// another's (nuvex::Error).
nuvex::AplicacionesIntegradasPtr ObtenerAplicasInt(const std::shared_ptr<dao::Database> &bd);
} // namespace Utilidades
