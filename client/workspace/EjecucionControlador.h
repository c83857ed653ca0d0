#pragma once

#include "client/workspace/MotorOperacion.h"

#include "nuvex/motor/Controlador.h"

#include <memory>

// One run of the real engine: the monitor hands the engine its inputs, this
// class calls the run of the chosen operation and passes its events on.
class EjecucionControlador : public MotorOperacion
{
    Q_OBJECT
public:
    enum class Operacion { Copia, Restauracion, Eliminacion };

    EjecucionControlador(Operacion operacion, nuvex::ControladorPtr controlador, QObject *parent = nullptr);
    ~EjecucionControlador() override;

    nuvex::Controlador &Controlador() { return *m_controlador; }

    bool Procesar() override;
    void CancelarProceso() override;
    bool Cancelado() const override;
    double CuotaTotal() const override;
    double CuotaUsada() const override;

private:
    Operacion m_operacion;
    nuvex::ControladorPtr m_controlador;
};
