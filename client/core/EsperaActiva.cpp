/*
 * Runs a job on a worker thread while the window thread turns a local event loop, then hands any
 * exception back to the caller.
 */
#include "client/core/EsperaActiva.h"

#include "client/core/PunteroOcupado.h"
#include "selector/BloqueoEntrada.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <thread>

void EsperaActiva::Esperar(const std::function<void()> &trabajo)
{
    QCoreApplication *aplicacion = QCoreApplication::instance();
    if (!aplicacion || QThread::currentThread() != aplicacion->thread()) {
        trabajo();
        return;
    }
    const PunteroOcupado ocupado;
    archpick::BloqueoEntrada bloqueo;
    bloqueo.Activar({});
    QEventLoop bucle;
    std::exception_ptr fallo;
    std::thread hilo([&] {
        try {
            trabajo();
        } catch (...) {
            // An exception that escaped a std::thread would end the program, so it is kept for the
            // waiting thread.
            fallo = std::current_exception();
        }
        // Posted: it ends the loop even when it comes before the loop runs.
        QMetaObject::invokeMethod(
            &bucle, [&bucle] { bucle.quit(); }, Qt::QueuedConnection);
    });
    bucle.exec();
    // Joining first guarantees that the worker has finished with the captured locals and that
    // fallo can be read.
    hilo.join();
    if (fallo)
        std::rethrow_exception(fallo);
}
