/*
 * Fills the environment from the running process; the QCoreApplication must already exist, because
 * the paths come from it. Fields not set here keep the defaults of the struct, so
 * detencionPendiente stays empty until the program supplies it.
 */
#include "scheduler/EntornoProgramador.h"

#include "scheduler/Encendido.h"
#include "scheduler/RegistroEventosSyslog.h"

#include <QCoreApplication>

#if PROGRAMADOR_CON_MOTOR
#include "scheduler/MotorControlador.h"
#endif

EntornoProgramador EntornoProgramador::Sistema()
{
    EntornoProgramador e;
    e.carpetaPrograma = QCoreApplication::applicationDirPath();
    e.ejecutable = QCoreApplication::applicationFilePath();
    e.version = QStringLiteral(PROGRAMADOR_VERSION);
    e.reloj = plataforma::Reloj::Actual();
    e.ticks = &Encendido::TicksSistema;
    e.idProceso = QCoreApplication::applicationPid();
    e.lanzador = plataforma::LanzadorProcesos::Actual();
    e.eventos = std::make_shared<RegistroEventosSyslog>();
#if PROGRAMADOR_CON_MOTOR
    // In a build without the engine the factory stays empty, and EjecucionCopia then fails with
    // ENOSYS.
    e.crearMotor = [] { return std::make_unique<MotorControlador>(); };
#endif
    e.crearGestor = [] { return std::make_shared<nuvex::GestorServicios>(); };
    return e;
}
