#pragma once

#include "nuvex/catalogo/EntradaRegistro.h"
#include "scheduler/ContextoProgramador.h"
#include "scheduler/MotorCopia.h"

#include <QString>
#include <functional>

// One scheduled backup of the catalogue named like its task, through the
// engine in service mode. While it runs, keys Cat and Porcen of section
// PROGRAMADOR of the common master.ini name the catalogue and its total
// progress for the tray monitor; afterwards FHUltimaCopia, the quota figures
// and, when the service moved them, the endpoints are stored.
class EjecucionCopia
{
public:
    // `detencion` answers True once the process was asked to stop (SIGTERM,
    // SIGINT) and that was not delivered yet; it may be empty.
    EjecucionCopia(ContextoProgramador &contexto, FabricaMotor crearMotor, std::function<bool()> detencion = {});

    // True when the engine ran the backup without errors. Never raises: a
    // failure is logged as "Error en EjecutarCopia: <n>: <description>".
    // Whatever the failure, its reason goes where a user looks for it: a
    // service-log line "Motivo del fallo de <task>: <reason>" and an error
    // entry of the event log.
    bool Ejecutar(const QString &tarea);

    // The engine's progress report: only entries with the total flag (4) and
    // a percentage above 0 are published, at most 100.
    void AlProgreso(nuvex::EntradaRegistro &entrada, double &porcen);

    // The process is asked to stop: the backup under way is cancelled as a
    // user's cancel would (closed on the service as incomplete), one not yet
    // begun never begins, and Cat and Porcen are cleared for the tray.
    void Cancelar();

private:
    bool Correr(const QString &tarea);
    void Com2Config(MotorCopia &motor);
    void EscribirClave(const QString &clave, const QString &valor);
    void AnotarFallo(const QString &tarea, const QString &motivo) const;

    ContextoProgramador &m_ctx;
    FabricaMotor m_crearMotor;
    QString m_ultimoError; // the text of the last error entry the engine reported
    std::function<bool()> m_detencion;
    MotorCopia *m_motor = nullptr; // while the engine runs
    bool m_cancelada = false;
};
