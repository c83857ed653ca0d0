#include "common/ShutDown.h"

#include "plataforma/Apagado.h"

#include <atomic>

namespace ShutDown {

namespace {
// Written once per process with the same value; readers on any thread.
std::atomic<int> esNT {0};
} // namespace

void DetectarNT()
{
    esNT.store(1);
}

int EsNT()
{
    return esNT.load();
}

void HabilitarPrivilegioApagado() { }

void ApagarWindows()
{
    DetectarNT();
    if (EsNT() == 1)
        HabilitarPrivilegioApagado();
    try {
        if (const auto apagado = plataforma::Apagado::Actual())
            (void)apagado->Apagar(); // a refused power-off changes nothing for the caller
    } catch (...) {
        // Power-off never fails its caller.
    }
}

} // namespace ShutDown
