/*
 * Spawns a program with its output sent to a temporary file, waits for it and fills a Resultado
 * from its exit state and resource usage. A failure up to and including the spawn leaves `lanzado`
 * false and `codigo` at -1. With a file instead of a pipe, the parent can block in wait4 without
 * having to drain the output meanwhile.
 */
#include "MedidaProceso.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace salvix::banco {

MedidaProceso::Resultado MedidaProceso::Ejecutar(
    const QString &programa, const QStringList &argumentos, const QProcessEnvironment &entorno, const QString &carpeta)
{
    Resultado r;
    const QString ruta = programa.contains(QLatin1Char('/')) ? programa : QStandardPaths::findExecutable(programa);
    if (ruta.isEmpty()) {
        r.salida = QStringLiteral("no se encuentra %1").arg(programa);
        return r;
    }
    QTemporaryFile registro;
    if (!registro.open())
        return r;

    std::vector<QByteArray> args {QFile::encodeName(ruta)};
    for (const QString &a : argumentos)
        args.push_back(a.toLocal8Bit());
    // posix_spawn takes null-terminated arrays of pointers. These point into `args`, which must
    // therefore stay alive and unchanged until the spawn.
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env;
    for (const QString &v : entorno.toStringList())
        env.push_back(v.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    // Both streams share one open file and its offset, so each write lands after the last instead
    // of over it.
    posix_spawn_file_actions_adddup2(&acciones, registro.handle(), 1);
    posix_spawn_file_actions_adddup2(&acciones, registro.handle(), 2);
    const QByteArray dir = QFile::encodeName(carpeta);
    if (!carpeta.isEmpty())
        posix_spawn_file_actions_addchdir_np(&acciones, dir.constData());

    const auto inicio = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int e = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acciones);
    if (e != 0) {
        r.salida = QStringLiteral("no se pudo lanzar %1").arg(ruta);
        return r;
    }
    r.lanzado = true;
    int estado = 0;
    struct rusage uso
    {
    };
    // Asks again when a signal interrupts the wait. The usage is that of this child, not a maximum
    // over the children run before.
    while (::wait4(pid, &estado, 0, &uso) < 0) { }
    r.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    // A child ended by signal 9 gives 137, as a shell would report it.
    r.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    // Linux counts ru_maxrss in KiB: 204800 becomes 200.
    r.memoriaMB = double(uso.ru_maxrss) / 1024.0;
    // The child's writes moved the offset it shares with this descriptor, so go back to the start.
    registro.seek(0);
    r.salida = QString::fromLocal8Bit(registro.readAll().right(4000));
    return r;
}

} // namespace salvix::banco
