#pragma once

#include <functional>
#include <memory>

namespace plataforma {

// How a thread waits for work that blocks it (an outside program run to its
// end). The system's instance runs the work right there; a program with
// windows puts one in its place that keeps them painted meanwhile.
class Espera
{
public:
    virtual ~Espera();
    // Returns once `trabajo` ended, raising here what it raised.
    virtual void Ejecutar(const std::function<void()> &trabajo) = 0;

    static std::shared_ptr<Espera> Actual();
    // nullptr puts the system's instance back.
    static void Establecer(std::shared_ptr<Espera> espera);
};

} // namespace plataforma
