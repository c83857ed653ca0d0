/*
 * Adapts the library's Controlador to the MotorCopia interface. Setters and plain queries are
 * forwarded inline to the one engine held here; running the backup and reading the quotas need
 * more than a forward and are defined in the source file.
 */
#pragma once

#include "nuvex/motor/Controlador.h"
#include "scheduler/MotorCopia.h"

// The copy run's engine: the library's Controlador.
class MotorControlador : public MotorCopia
{
public:
    MotorControlador();

    void setBD(std::shared_ptr<dao::Database> bd) override { m_controlador.setBD(std::move(bd)); }
    void setCatalogo(nuvex::CatalogoCopiaPtr catalogo) override { m_controlador.setCatalogo(catalogo); }
    void setConfiguracion(nuvex::ConfiguracionPtr configuracion) override
    {
        m_controlador.setConfiguracion(configuracion);
    }
    void setCatalogoProceso(nuvex::CatalogoCopiaPtr catalogo) override { m_controlador.setCatalogoProceso(catalogo); }
    nuvex::CatalogoCopiaPtr CatalogoProceso() const override { return m_controlador.CatalogoProceso(); }
    nuvex::ClientePeticionesPtr Cliente() override { return m_controlador.Cliente(); }
    void setModoServicio(bool modo) override { m_controlador.setModoServicio(modo); }
    bool ProcesarCopia(const Progreso &progreso) override;
    void CancelarProceso() override { m_controlador.CancelarProceso(); }
    bool Cancelado() const override { return m_controlador.Cancelado(); }
    std::optional<double> CuotaTotal() const override;
    std::optional<double> CuotaUsada() const override;

private:
    // Held by value: the engine and what was set on it live as long as this adapter.
    nuvex::Controlador m_controlador;
};
