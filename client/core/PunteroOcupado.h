#pragma once

#include "client/core/Puntero.h"

// The hourglass from construction to every way out.
class PunteroOcupado
{
public:
    PunteroOcupado() { Puntero::Ocupado(); }
    ~PunteroOcupado() { Puntero::Normal(); }
    PunteroOcupado(const PunteroOcupado &) = delete;
    PunteroOcupado &operator=(const PunteroOcupado &) = delete;
};
