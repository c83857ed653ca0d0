// The bridge between a job's thread and the calling thread: a fault in an
// event handler stays there, while a task the job waits for gives its fault
// back to the job.
#include "nuvex/motor/PuenteLlamante.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using nuvex::PuenteLlamante;

namespace {

TEST(PuenteLlamante, UnManejadorQueFallaNoDetieneNiOcultaLosDemas)
{
    // From the job's thread (events go through the queue) and with no job
    // running (the event runs at once on the caller's thread).
    for (const bool conTrabajo : {true, false}) {
        SCOPED_TRACE(conTrabajo ? "desde el trabajo" : "sin trabajo");
        PuenteLlamante puente;
        std::vector<int> vistos;
        std::vector<std::thread::id> hilos;
        bool falloDevuelto = false;
        const auto trabajo = [&] {
            for (int i = 0; i < 5; ++i) {
                puente.Encolar([&, i] {
                    hilos.push_back(std::this_thread::get_id());
                    if (i % 2 == 0)
                        throw std::runtime_error("fallo del manejador");
                    vistos.push_back(i);
                });
            }
            try {
                puente.Llamar([] { throw std::runtime_error("fallo de la tarea"); });
            } catch (const std::runtime_error &) {
                falloDevuelto = true;
            }
        };
        if (conTrabajo)
            ASSERT_NO_THROW(puente.Ejecutar(trabajo));
        else
            ASSERT_NO_THROW(trabajo());
        EXPECT_EQ(vistos, (std::vector<int> {1, 3}));
        EXPECT_TRUE(falloDevuelto);
        ASSERT_EQ(hilos.size(), 5u);
        for (const std::thread::id &hilo : hilos)
            EXPECT_EQ(hilo, std::this_thread::get_id());
    }
}

} // namespace
