#pragma once

#include <QtGlobal>

#include <chrono>
#include <thread>

namespace nuvex {

// A worker that has just finished a piece of work looks for the next one for
// a moment before it sleeps. Where work comes in small pieces one at a time
// (the small files of a restore), the next usually comes within that moment,
// and the thread handing it out then needs no system call to wake a sleeper:
// on a virtual machine that wake cost the handing thread more than the piece.
// Only where there are processors to spare (on two, the looking would take
// turns with the work itself); AvisoCola lets one worker of a pool at a time
// look, so an idle pool burns at most one processor, for the moment.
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
