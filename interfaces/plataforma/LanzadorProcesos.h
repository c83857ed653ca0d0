#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace plataforma {

// What a program run to its end left behind.
struct ResultadoProceso
{
    enum class Estado {
        NoIniciado, // refused or could not start; `error` says why
        Terminado, // ended by itself; `codigoSalida` holds its code
        Interrumpido, // ended by a signal (a crash, a kill)
        TiempoAgotado, // still running when the wait ran out; it was killed
    };
    Estado estado = Estado::NoIniciado;
    int codigoSalida = -1;
    QByteArray salida; // standard output
    QByteArray errores; // standard error
    QString error;

    bool Exito() const { return estado == Estado::Terminado && codigoSalida == 0; }
};

// Starts programs. A program is named by its absolute path and gets its
// arguments as a list: no shell ever parses a command line and no search path
// picks the program, so neither a planted program nor an argument with blanks
// or quotes can change what runs. Tests put a fake in place with Establecer.
class LanzadorProcesos
{
public:
    virtual ~LanzadorProcesos();

    // Starts the program and does not wait for it. False when the program is
    // not an absolute path or could not be started; `pid` receives its id.
    [[nodiscard]] virtual bool IniciarSeparado(const QString &programa, const QStringList &argumentos,
        const QString &carpetaTrabajo = QString(), qint64 *pid = nullptr)
        = 0;
    // Runs the program to its end, or for at most `esperaMs` milliseconds (-1:
    // no limit) after which it is killed. `entrada` is written to its standard
    // input, which is then closed: the way to hand it a secret, which must
    // never travel in the arguments.
    virtual ResultadoProceso Ejecutar(const QString &programa, const QStringList &argumentos, int esperaMs = 30000,
        const QByteArray &entrada = QByteArray())
        = 0;

    // True when `programa` names a program by absolute path.
    static bool EsProgramaAbsoluto(const QString &programa);

    static std::shared_ptr<LanzadorProcesos> Actual();
    // nullptr puts the system launcher back.
    static void Establecer(std::shared_ptr<LanzadorProcesos> lanzador);
    // The launcher that really starts processes, whatever Actual() holds.
    static std::shared_ptr<LanzadorProcesos> Sistema();
};

} // namespace plataforma
