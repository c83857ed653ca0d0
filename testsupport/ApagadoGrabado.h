#pragma once

#include "plataforma/Apagado.h"

#include <functional>

namespace salvix::test {

// The power-off of a test: counts the requests, powers nothing off and
// answers `acepta`.
class ApagadoGrabado : public plataforma::Apagado
{
public:
    bool Apagar() override;

    int peticiones = 0;
    bool acepta = true;
    // Called at each request once it is counted (to throw as a broken
    // service manager would).
    std::function<void()> alApagar;
};

} // namespace salvix::test
