/*
 * Supplies MonitorOperacion with what is particular to a catalogue backup: the engine, the texts
 * and the handling of the result. The setters only store the database and the catalogue;
 * CrearMotor passes them to a new controller, so they must be set before the engine is created.
 * When the run returns, Concluir chooses between a closing message and the shutdown.
 */
#include "client/workspace/frmBackupMonitor.h"

#include "client/core/MainMod.h"
#include "client/workspace/EjecucionControlador.h"
#include "common/Twips.h"
#include "common/Utilidades.h"

#include <QCheckBox>

using Utilidades::Indicadores::IconoAviso;
using Utilidades::Indicadores::IconoInformacion;

frmBackupMonitor::frmBackupMonitor(SesionBqz &sesion, QWidget *parent)
    : MonitorOperacion({QStringLiteral("Proceso de respaldo"), 11505, 7905, 750, true, 1815}, sesion, parent)
{
    setObjectName(QStringLiteral("frmBackupMonitor"));
    m_apagar = new QCheckBox(QStringLiteral("Apagar el equipo tras finalizar la copia"), Panel());
    m_apagar->setObjectName(QStringLiteral("chkApagar"));
    m_apagar->move(Twips::APixelesX(5865), 8);
    m_apagar->adjustSize();
}

frmBackupMonitor::~frmBackupMonitor() = default;

void frmBackupMonitor::setApagarEquipo(bool apagar)
{
    m_apagar->setChecked(apagar);
}

std::unique_ptr<MotorOperacion> frmBackupMonitor::CrearMotor()
{
    auto bqz = std::make_shared<nuvex::Controlador>();
    bqz->setBD(m_bd);
    bqz->setCatalogo(m_catalogo);
    bqz->setConfiguracion(m_sesion.objConfig);
    bqz->setCliente(m_sesion.objCom);
    return std::make_unique<EjecucionControlador>(EjecucionControlador::Operacion::Copia, bqz);
}

QString frmBackupMonitor::Descripcion() const
{
    // Without a catalogue the text is just "Copia de ".
    return QStringLiteral("Copia de ") + (m_catalogo ? m_catalogo->Nombre() : QString());
}

// Cancellation is tested before the shutdown box in both branches, so a cancelled backup does not
// lead to Apagar, while one that ended with errors does if the box is ticked. The quota is saved
// only after a successful run that was not cancelled.
void frmBackupMonitor::Concluir(bool resultado, MotorOperacion &motor)
{
    if (resultado) {
        BarrasAlMaximo();
        if (motor.Cancelado()) {
            Mensaje(QStringLiteral("Proceso de copia cancelado por el usuario"), IconoInformacion);
            return;
        }
        GuardarCuota(motor);
        if (m_apagar->isChecked())
            Apagar();
        else
            Mensaje(QStringLiteral("La copia ha finalizado correctamente"), IconoInformacion);
        return;
    }
    if (motor.Cancelado())
        Mensaje(QStringLiteral("El proceso de copia fue cancelado por el usuario"), IconoInformacion);
    else if (m_apagar->isChecked())
        Apagar();
    else
        Mensaje(QStringLiteral("Atención, la copia finalizó con errores. Puede que varios archivos no se hayan "
                               "respaldado correctamente. \r\n\r\nRevise el registro de la misma para ver qué "
                               "problemas ocurrieron"),
            IconoAviso);
}

QString frmBackupMonitor::PreguntaCierre() const
{
    return QStringLiteral("La copia todavía no ha finalizado. Si cancela este proceso la copia no se llevará a "
                          "cabo.\r\n\r\n¿Desea realmente cancelar esta copia de seguridad?");
}
