#include "nuvex/canal/PuertoServicioLocal.h"

#include <mutex>

namespace nuvex {

namespace {

// Reached through a function so that a program may install its opener while
// its own static objects are built.
struct Instalacion
{
    std::mutex mutex;
    PuertoServicioLocal::Apertura apertura;
};

Instalacion &Actual()
{
    static Instalacion instalacion;
    return instalacion;
}

} // namespace

void PuertoServicioLocal::Instalar(Apertura apertura)
{
    Instalacion &actual = Actual();
    std::lock_guard<std::mutex> cierre(actual.mutex);
    actual.apertura = std::move(apertura);
}

PuertoServicioLocal::Apertura PuertoServicioLocal::Instalada()
{
    Instalacion &actual = Actual();
    std::lock_guard<std::mutex> cierre(actual.mutex);
    return actual.apertura;
}

} // namespace nuvex
