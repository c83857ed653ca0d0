/*
 * Adapts the engine to the MotorOperacion interface: the operation fixed at construction decides
 * which engine run Procesar starts, and its result is returned unchanged. Cancelling and the quota
 * figures are forwarded straight to the same engine, whose signals are re-emitted as this object's
 * own. The engine pointer is used without a check, so it must not be null.
 */
#include "client/workspace/EjecucionControlador.h"

EjecucionControlador::EjecucionControlador(Operacion operacion, nuvex::ControladorPtr controlador, QObject *parent)
    : MotorOperacion(parent)
    , m_operacion(operacion)
    , m_controlador(std::move(controlador))
{
    // Connects through the member because the parameter has already been moved from. porcen is
    // passed on by reference, so a directly called slot can change the engine's own variable.
    connect(m_controlador.get(), &nuvex::Controlador::ProcesoCopia, this,
        [this](nuvex::EntradaRegistroPtr eLog, double &porcen) { emit ProcesoCopia(std::move(eLog), porcen); });
    connect(m_controlador.get(), &nuvex::Controlador::CallBackCancelado, this, &MotorOperacion::CallBackCancelado);
}

EjecucionControlador::~EjecucionControlador() = default;

bool EjecucionControlador::Procesar()
{
    switch (m_operacion) {
    case Operacion::Copia:
        return m_controlador->ProcesarCopia();
    case Operacion::Restauracion:
        return m_controlador->ProcesarRestauracion();
    case Operacion::Eliminacion:
        return m_controlador->ProcesarEliminacion();
    }
    return false;
}

void EjecucionControlador::CancelarProceso()
{
    m_controlador->CancelarProceso();
}

bool EjecucionControlador::Cancelado() const
{
    return m_controlador->Cancelado();
}

double EjecucionControlador::CuotaTotal() const
{
    return m_controlador->CuotaTotal();
}

double EjecucionControlador::CuotaUsada() const
{
    return m_controlador->CuotaUsada();
}
