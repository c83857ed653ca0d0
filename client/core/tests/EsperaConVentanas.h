#pragma once

#include "client/core/EsperaActiva.h"
#include "plataforma/Espera.h"

#include <memory>

namespace salvix::test {

// While it lives, requests and outside programs are awaited as bqz awaits
// them (EsperaActiva: the windows painted, their input held back); the
// system's wait is put back afterwards.
class EsperaConVentanas
{
public:
    EsperaConVentanas() { plataforma::Espera::Establecer(std::make_shared<EsperaActiva>()); }
    ~EsperaConVentanas() { plataforma::Espera::Establecer(nullptr); }
    EsperaConVentanas(const EsperaConVentanas &) = delete;
    EsperaConVentanas &operator=(const EsperaConVentanas &) = delete;
};

} // namespace salvix::test
