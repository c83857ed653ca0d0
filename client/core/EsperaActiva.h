#pragma once

#include "plataforma/Espera.h"

#include <functional>

// The window thread's wait for work that may take long (a request to the
// service, an outside program): the work runs on a thread of its own while
// this thread keeps turning its event loop, so every window stays painted
// and its timers run. Meanwhile the user's input to every window is held
// back (a click or a key is dropped, a close box refused: the window that
// asked cannot be used again or closed under the work) and the pointer is
// busy. Called on any other thread, the work simply runs there.
class EsperaActiva : public plataforma::Espera
{
public:
    void Ejecutar(const std::function<void()> &trabajo) override { Esperar(trabajo); }

    // Returns once `trabajo` ended, raising here what it raised.
    static void Esperar(const std::function<void()> &trabajo);
};
