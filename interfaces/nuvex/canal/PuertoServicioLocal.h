#pragma once

#include "nuvex/canal/ServicioEmbebido.h"

#include <QString>

#include <functional>
#include <memory>

namespace nuvex {

// Where the request channel finds the service of the endpoint `local`. The
// library does not hold the service: a program that embeds it (bqz,
// Programador, the benchmark, the tests) installs the server library's
// opener once at start, before its first request. This is the library's one
// piece of process-wide state.
class PuertoServicioLocal
{
public:
    // Opens the service over a repository folder for an application name (the
    // endpoint's AppSM); throws std::exception when the folder cannot serve.
    using Apertura
        = std::function<std::shared_ptr<ServicioEmbebido>(const QString &carpetaRepositorio, const QString &appSM)>;

    static void Instalar(Apertura apertura);
    // Empty in a program that installed none: its endpoint `local` fails like
    // an unreachable host.
    static Apertura Instalada();
};

} // namespace nuvex
