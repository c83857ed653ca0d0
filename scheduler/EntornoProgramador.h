#pragma once

#include "nuvex/sistema/GestorServicios.h"
#include "plataforma/LanzadorProcesos.h"
#include "plataforma/Reloj.h"
#include "scheduler/MotorCopia.h"
#include "scheduler/RegistroEventos.h"

#include <QString>
#include <functional>
#include <memory>

// Everything the scheduler takes from the machine, so that a test can run it
// in process with its own folder, clock, tick count and interval.
struct EntornoProgramador
{
    QString carpetaPrograma; // holds slave.ini, log_serv.ini, ActualizaCentrales.ini
    QString ejecutable; // absolute path the hidden instances are started from
    QString version; // "major.minor.revision"
    std::shared_ptr<plataforma::Reloj> reloj;
    std::function<qint64()> ticks; // milliseconds since the boot
    qint64 idProceso = 0;
    int intervaloMs = 10000; // collection timer; 0 leaves the timer off
    int esperaFinalMs = 1000; // pause of an instance before "Finalizado"
    int esperaCompactacionMs = 500; // pause after the compaction
    std::shared_ptr<plataforma::LanzadorProcesos> lanzador;
    std::shared_ptr<RegistroEventos> eventos;
    FabricaMotor crearMotor; // nullptr: no engine in this build
    std::function<std::shared_ptr<nuvex::GestorServicios>()> crearGestor;
    // True once a stop arrived that the event loop has not delivered yet
    // (the program's signal host); nullptr: stops come only as EventoDetener.
    std::function<bool()> detencionPendiente;

    // The running program's own values.
    static EntornoProgramador Sistema();
};
