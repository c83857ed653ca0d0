/*
 * Turns Unix signals into Qt signals through a pipe. The handler writes the signal number as one
 * byte, the notifier wakes the event loop, and Leer emits the matching event there. A stop also
 * sets a static flag, so code that has not returned to the event loop can still see it. The pipe
 * outlives the object, while the handlers last only as long as it does.
 */
#include "scheduler/SenalesServicio.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler can reach only static data: the pipe is the one bit of
// process-wide state, made once and kept for the life of the process.
int g_tuberia[2] = {-1, -1};
// Set by the handler alone; read by the start between its steps.
volatile sig_atomic_t g_detencion = 0;

void AlRecibir(int senal)
{
    // write may change errno, and the interrupted code must find its own value again.
    const int guardado = errno;
    if (senal == SIGTERM || senal == SIGINT)
        g_detencion = 1;
    const unsigned char byte = static_cast<unsigned char>(senal);
    // The pipe does not block, so a full one drops the byte instead of hanging the handler; a stop
    // stays recorded in g_detencion.
    [[maybe_unused]] const ssize_t escrito = write(g_tuberia[1], &byte, 1);
    errno = guardado;
}

constexpr int ControlesTiempoReal = 8;

QList<int> Senales()
{
    QList<int> senales {SIGTERM, SIGINT, SIGUSR1, SIGUSR2};
    for (int n = 0; n < ControlesTiempoReal && SIGRTMIN + n <= SIGRTMAX; ++n)
        senales.append(SIGRTMIN + n);
    return senales;
}

} // namespace

SenalesServicio::SenalesServicio(QObject *parent)
    : QObject(parent)
{
    // The pipe must exist before any handler is installed; a later object reuses it.
    if (g_tuberia[0] < 0) {
        if (pipe2(g_tuberia, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
    }
    struct sigaction accion
    {
    };
    accion.sa_handler = AlRecibir;
    sigemptyset(&accion.sa_mask);
    accion.sa_flags = SA_RESTART;
    for (int senal : Senales())
        sigaction(senal, &accion, nullptr);
    m_notificador = std::make_unique<QSocketNotifier>(g_tuberia[0], QSocketNotifier::Read);
    connect(m_notificador.get(), &QSocketNotifier::activated, this, &SenalesServicio::Leer);
    m_instalada = true;
}

SenalesServicio::~SenalesServicio()
{
    if (!m_instalada)
        return;
    struct sigaction accion
    {
    };
    accion.sa_handler = SIG_DFL;
    sigemptyset(&accion.sa_mask);
    for (int senal : Senales())
        sigaction(senal, &accion, nullptr);
}

bool SenalesServicio::DetencionRecibida()
{
    return g_detencion != 0;
}

void SenalesServicio::IgnorarControles()
{
    for (int senal : {SIGUSR1, SIGUSR2, SIGHUP})
        std::signal(senal, SIG_IGN);
}

void SenalesServicio::Leer()
{
    unsigned char byte = 0;
    // One activation can cover several signals, so it reads until the empty pipe returns an error.
    while (read(g_tuberia[0], &byte, 1) == 1) {
        const int senal = byte;
        if (senal == SIGTERM || senal == SIGINT)
            emit Detener();
        else if (senal == SIGUSR1)
            emit Pausar();
        else if (senal == SIGUSR2)
            emit Continuar();
        else if (senal >= SIGRTMIN && senal < SIGRTMIN + ControlesTiempoReal)
            emit Control(128 + senal - SIGRTMIN);
    }
}
