/*
 * Supplies the deletion-specific parts of MonitorOperacion: the engine, the description and the
 * closing message. setBD and setCatalogo have to come before CrearMotor, which hands the engine
 * the pointers as they are at that moment. Concluir receives the outcome and that engine's quota
 * figures.
 */
#include "client/workspace/frmDeleteMonitor.h"

#include "client/core/MainMod.h"
#include "client/workspace/EjecucionControlador.h"
#include "common/Utilidades.h"

#include <algorithm>

using Utilidades::Indicadores::IconoAviso;
using Utilidades::Indicadores::IconoInformacion;

frmDeleteMonitor::frmDeleteMonitor(SesionBqz &sesion, QWidget *parent)
    : MonitorOperacion({QStringLiteral("Eliminación de archivos"), 10560, 6345, 645, false, 0}, sesion, parent)
{
    setObjectName(QStringLiteral("frmDeleteMonitor"));
}

frmDeleteMonitor::~frmDeleteMonitor() = default;

std::unique_ptr<MotorOperacion> frmDeleteMonitor::CrearMotor()
{
    auto dqz = std::make_shared<nuvex::Controlador>();
    dqz->setBD(m_bd);
    dqz->setCatalogo(m_catalogo);
    dqz->setConfiguracion(m_sesion.objConfig);
    dqz->setCliente(m_sesion.objCom);
    // The wrapper receives the shared controller together with the operation to run, here the
    // deletion.
    return std::make_unique<EjecucionControlador>(EjecucionControlador::Operacion::Eliminacion, dqz);
}

QString frmDeleteMonitor::Descripcion() const
{
    // Without a catalogue the text ends after the prefix instead of dereferencing a null pointer.
    return QStringLiteral("Eliminación archivos de ") + (m_catalogo ? m_catalogo->Nombre() : QString());
}

void frmDeleteMonitor::Concluir(bool resultado, MotorOperacion &motor)
{
    // A failed run leaves here, so the bars are not filled up and the quota is not stored.
    if (!resultado) {
        Mensaje(QStringLiteral("Atención, el proceso de eliminación de archivos terminó con errores. Puede que "
                               "varios archivos no se hayan podido eliminar. \r\n\r\nRevise el registro generado "
                               "para obtener información más detallada."),
            IconoAviso);
        return;
    }
    BarrasAlMaximo();
    GuardarCuota(motor);
    // An account over its quota has no free space left, not a negative one.
    const double libre = std::max(0.0, motor.CuotaTotal() - motor.CuotaUsada());
    // With a quota of 100 and 130 in use, libre is 0 and not -30, so the message reports zero
    // space.
    Mensaje(QStringLiteral("El proceso ha finalizado. Se han eliminado los archivos seleccionados en todas las "
                           "copias del catálogo.\r\nSu cuenta dispone ahora de ")
            + Utilidades::FormatearTamano(libre, 2, 2, true) + QStringLiteral(" libres."),
        IconoInformacion);
}
