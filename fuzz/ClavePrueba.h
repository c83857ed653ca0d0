#pragma once

#include "nuvex/datos/ClaveDerivada.h"

#include <memory>

namespace nuvex::fuzz {

// The fixed, cheap-to-derive key under which the piece seeds are written and the piece target decodes, so that
// the seeds are valid pieces the fuzzer can damage.
std::shared_ptr<const ClaveDerivada> ClavePrueba();

} // namespace nuvex::fuzz
