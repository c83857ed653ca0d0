/*
 * Gives the generic operation monitor what it needs to run a restore: an engine, a description,
 * the closing message and the question asked before cancelling. CrearMotor copies the catalogue,
 * options and backup id into a new controller, so these must be set before it runs.
 */
#include "client/workspace/frmRestoreMonitor.h"

#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/workspace/EjecucionControlador.h"
#include "client/workspace/PreguntaSobrescribir.h"
#include "client/workspace/frmSobrescribir.h"
#include "common/Utilidades.h"

using Utilidades::Indicadores::IconoAviso;
using Utilidades::Indicadores::IconoInformacion;

frmRestoreMonitor::frmRestoreMonitor(SesionBqz &sesion, QWidget *parent)
    : MonitorOperacion({QStringLiteral("Proceso de restauración"), 11505, 7515, 705, true, 1800}, sesion, parent)
{
    setObjectName(QStringLiteral("frmRestoreMonitor"));
}

frmRestoreMonitor::~frmRestoreMonitor() = default;

// Each call builds a fresh controller and a fresh overwrite question, so an answer given for all
// files does not carry over to another run. The question uses this window as parent, so the
// monitor must outlive the engine.
std::unique_ptr<MotorOperacion> frmRestoreMonitor::CrearMotor()
{
    auto rqz = std::make_shared<nuvex::Controlador>();
    rqz->setCatalogo(m_catalogo);
    rqz->setConfiguracion(m_sesion.objConfig);
    rqz->setOpcionesRestauracion(m_opciones);
    rqz->setCliente(m_sesion.objCom);
    rqz->setIdBackup(m_idBackup);
    // One question a file until the user answers for all the files left of this run.
    auto pregunta = std::make_shared<PreguntaSobrescribir>([this](const QString &ruta) {
        frmSobrescribir ventana(ruta, this);
        return frmSobrescribir::RespuestaDe(Dialogos::Mostrar(ventana));
    });
    // The callback holds its own share of pregunta, which keeps the remembered answer alive after
    // this method returns.
    rqz->setPreguntaSobrescribir([pregunta](const QString &ruta) { return pregunta->Sobrescribir(ruta); });
    return std::make_unique<EjecucionControlador>(EjecucionControlador::Operacion::Restauracion, rqz);
}

// Without a catalogue only the fixed prefix is returned.
QString frmRestoreMonitor::Descripcion() const
{
    return QStringLiteral("Restauración ") + (m_catalogo ? m_catalogo->Nombre() : QString());
}

// Cancellation is tested before the result, so a cancelled run is reported as cancelled even if it
// returned true.
void frmRestoreMonitor::Concluir(bool resultado, MotorOperacion &motor)
{
    if (resultado)
        BarrasAlMaximo();
    if (motor.Cancelado())
        Mensaje(QStringLiteral("Proceso de restauración cancelado por el usuario"), IconoInformacion);
    else if (resultado)
        Mensaje(QStringLiteral("La restauración ha finalizado correctamente"), IconoInformacion);
    else
        Mensaje(QStringLiteral("Atención, el proceso de restauración finalizó con errores. Puede que varios "
                               "archivos no se hayan restaurado correctamente. \r\n\r\nRevise el registro para ver "
                               "qué problemas ocurrieron"),
            IconoAviso);
}

QString frmRestoreMonitor::PreguntaCierre() const
{
    return QStringLiteral("El proceso de restauración todavía no ha finalizado. Si decide cancelarlo, algunos "
                          "archivos no serán restaurados.\r\n\r\n¿Desea realmente cancelar la restauración?");
}
