#pragma once

#include <memory>

namespace plataforma {

// Powers the computer off. The system's instance is an ApagadoSistema; tests
// put a fake in place so that nothing ever powers their machine off.
class Apagado
{
public:
    virtual ~Apagado();
    // Starts the power-off and does not wait for it; true when it started.
    [[nodiscard]] virtual bool Apagar() = 0;

    static std::shared_ptr<Apagado> Actual();
    // nullptr puts the system's instance back.
    static void Establecer(std::shared_ptr<Apagado> apagado);
};

} // namespace plataforma
