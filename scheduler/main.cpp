#include "scheduler/Programador.h"
#include "scheduler/SenalesServicio.h"
#include "server/ServicioLocal.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The endpoint `local` of master.ini is the service embedded in Programador.
    servicio::ServicioLocal::Instalar();
    QCoreApplication app(argc, argv);
    QStringList argumentos = QCoreApplication::arguments();
    argumentos.removeFirst();

    const ArgumentosProgramador elegidos = ArgumentosProgramador::Analizar(argumentos);
    EntornoProgramador entorno = EntornoProgramador::Sistema();
    entorno.detencionPendiente = &SenalesServicio::DetencionRecibida;
    Programador programador(entorno);
    if (elegidos.rol == ArgumentosProgramador::Rol::Copia) {
        // A copy instance told to stop (a shutdown, a kill, Ctrl+C) cancels
        // its run, which closes the stored copy as incomplete; the engine
        // delivers the signal's event while it runs.
        SenalesServicio senales;
        SenalesServicio::IgnorarControles();
        QObject::connect(&senales, &SenalesServicio::Detener, &programador, &Programador::CancelarCopia);
        return programador.Iniciar(argumentos);
    }
    if (elegidos.rol == ArgumentosProgramador::Rol::Basurero)
        SenalesServicio::IgnorarControles();
    if (elegidos.rol != ArgumentosProgramador::Rol::Servicio)
        return programador.Iniciar(argumentos);

    // The service runs in the foreground, under the service manager or by
    // hand: its controls arrive as signals, and its start as soon as the
    // event loop runs.
    SenalesServicio senales;
    QObject::connect(&senales, &SenalesServicio::Detener, &programador, &Programador::EventoDetener);
    QObject::connect(&senales, &SenalesServicio::Pausar, &programador, &Programador::EventoPausa);
    QObject::connect(&senales, &SenalesServicio::Continuar, &programador, &Programador::EventoContinuar);
    QObject::connect(&senales, &SenalesServicio::Control, &programador, &Programador::EventoControl);
    QObject::connect(&programador, &Programador::Terminado, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    const int codigo = programador.Iniciar(argumentos);
    if (codigo != Programador::SigueEnEjecucion)
        return codigo;
    std::fputs(qPrintable(programador.LineaEnMarcha() + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
    QTimer::singleShot(0, &programador, &Programador::EventoInicio);
    return app.exec();
}
