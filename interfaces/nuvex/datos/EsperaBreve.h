#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace nuvex {

// A worker that has just finished a piece of work looks for the next one for
// a moment before it sleeps. Where work comes in small pieces one at a time
// (the small files of a restore), the next usually comes within that moment,
// and the thread handing it out then needs no system call to wake a sleeper:
// on a virtual machine that wake cost the handing thread more than the piece.
// The pools let one worker at a time do this, so an idle pool burns at most
// one processor, for the moment, and only where there are processors to
// spare (on two, the looking would take turns with the work itself).
class EsperaBreve
{
public:
    static constexpr std::chrono::microseconds Momento {150};

    // Pauses until `listo()` or the moment is over; what `listo()` said last.
    template <typename Listo> static bool Hasta(Listo listo)
    {
        static const bool sobran = std::thread::hardware_concurrency() >= 4;
        if (!sobran)
            return listo();
        const auto fin = std::chrono::steady_clock::now() + Momento;
        for (;;) {
            for (int i = 0; i < 16; ++i) {
                if (listo())
                    return true;
                Pausa();
            }
            if (std::chrono::steady_clock::now() >= fin)
                return listo();
        }
    }

    // What a worker of a pool does before it sleeps on an empty queue:
    // unless another one is looking already (`buscando`), it looks for a
    // moment at the queue's length (`enCola`, kept without the lock), then
    // goes on. Called and returns with `bloqueo` held.
    static void Buscar(std::unique_lock<std::mutex> &bloqueo, bool &buscando, const std::atomic<qsizetype> &enCola)
    {
        if (buscando)
            return;
        buscando = true;
        bloqueo.unlock();
        Hasta([&enCola] { return enCola.load(std::memory_order_acquire) > 0; });
        bloqueo.lock();
        buscando = false;
    }

private:
    static void Pausa()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
};

} // namespace nuvex
