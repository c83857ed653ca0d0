/*
 * Checks that the executor runs each task handed to it once and passes its outcome through the
 * future Encargar returns. The tests count runs in an atomic declared before the executor, so it
 * outlives the worker threads that use it.
 */
#include "nuvex/motor/EjecutorTareas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using nuvex::EjecutorTareas;

namespace {

TEST(EjecutorTareas, EachTaskRunsOnceAndWhatItRaisesGoesToItsOwnFuture)
{
    std::atomic<int> hechas {0};
    std::vector<std::future<void>> futuros;
    {
        EjecutorTareas ejecutor(2);
        for (int i = 0; i < 200; ++i) {
            futuros.push_back(ejecutor.Encargar([i, &hechas] {
                ++hechas;
                // Thrown after the count, so the four failing tasks (7, 57, 107 and 157) still
                // make 200.
                if (i % 50 == 7)
                    throw std::runtime_error("tarea fallida");
            }));
        }
        for (int i = 0; i < 200; ++i) {
            if (i % 50 == 7) {
                EXPECT_THROW(futuros[std::size_t(i)].get(), std::runtime_error) << i;
            } else {
                EXPECT_NO_THROW(futuros[std::size_t(i)].get()) << i;
            }
        }
    }
    EXPECT_EQ(hechas.load(), 200);
}

TEST(EjecutorTareas, TheEndRunsEveryTaskStillWaiting)
{
    std::atomic<int> hechas {0};
    std::vector<std::future<void>> futuros;
    {
        // One worker for 500 tasks makes it likely that some still wait when the destructor
        // starts.
        EjecutorTareas ejecutor(1);
        for (int i = 0; i < 500; ++i)
            futuros.push_back(ejecutor.Encargar([&hechas] { ++hechas; }));
    }
    EXPECT_EQ(hechas.load(), 500);
    // A wait of zero only looks: each future must be ready already.
    for (std::future<void> &f : futuros)
        EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

} // namespace
