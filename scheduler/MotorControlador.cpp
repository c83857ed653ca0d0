/*
 * Runs a backup on the wrapped Controlador with its progress signal wired to the caller's handler,
 * and turns the engine's quota figures into optionals.
 */
#include "scheduler/MotorControlador.h"

MotorControlador::MotorControlador() = default;

bool MotorControlador::ProcesarCopia(const Progreso &progreso)
{
    // The engine raises its reports on this thread, inside the call.
    const QMetaObject::Connection conexion = QObject::connect(&m_controlador, &nuvex::Controlador::ProcesoCopia,
        [&progreso](nuvex::EntradaRegistroPtr entrada, double &porcen) {
            if (entrada && progreso)
                progreso(*entrada, porcen);
        });
    const bool ok = m_controlador.ProcesarCopia();
    // The lambda holds a reference to progreso, so the connection must not outlive this call.
    QObject::disconnect(conexion);
    return ok;
}

std::optional<double> MotorControlador::CuotaTotal() const
{
    // An empty result means unknown, so zero remains a real figure.
    if (!m_controlador.CuotaConocida())
        return std::nullopt;
    return m_controlador.CuotaTotal();
}

std::optional<double> MotorControlador::CuotaUsada() const
{
    if (!m_controlador.CuotaConocida())
        return std::nullopt;
    return m_controlador.CuotaUsada();
}
