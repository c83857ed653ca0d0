#include "plataforma/GrupoProcesos.h"

#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace plataforma::GrupoProcesos {

void Propio(QProcess &proceso)
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    proceso.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void Terminar(QProcess &proceso)
{
    const qint64 pid = proceso.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    proceso.kill();
    proceso.waitForFinished(-1);
}

} // namespace plataforma::GrupoProcesos
