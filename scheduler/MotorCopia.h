#pragma once

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/EntradaRegistro.h"

#include <functional>
#include <memory>
#include <optional>

// The backup engine as the copy run drives it, member by member in the order
// the run sets them. The program binds the library's engine (MotorControlador);
// tests may put a scripted engine in its place.
class MotorCopia
{
public:
    // A progress report: the entry and the percentage, both changeable by the
    // handler (a percentage above 100 is brought back to 100).
    using Progreso = std::function<void(nuvex::EntradaRegistro &, double &)>;

    virtual ~MotorCopia();

    virtual void setBD(std::shared_ptr<dao::Database> bd) = 0;
    virtual void setCatalogo(nuvex::CatalogoCopiaPtr catalogo) = 0;
    virtual void setConfiguracion(nuvex::ConfiguracionPtr configuracion) = 0;
    virtual void setCatalogoProceso(nuvex::CatalogoCopiaPtr catalogo) = 0;
    virtual nuvex::CatalogoCopiaPtr CatalogoProceso() const = 0;
    // The engine's own request client (made from the settings when none was
    // given); the same object at every call.
    virtual nuvex::ClientePeticionesPtr Cliente() = 0;
    virtual void setModoServicio(bool modo) = 0;
    // Runs the backup; True when it ended without errors.
    virtual bool ProcesarCopia(const Progreso &progreso) = 0;
    // Asks the running backup to stop as a user's cancel does (from a
    // progress handler or an event delivered during the run); the stored
    // copy is closed on the service as incomplete.
    virtual void CancelarProceso() = 0;
    // After a run: whether it was cancelled.
    virtual bool Cancelado() const = 0;
    // The account's quota and used space in bytes, only when the engine got
    // them from the service during the run.
    virtual std::optional<double> CuotaTotal() const = 0;
    virtual std::optional<double> CuotaUsada() const = 0;
};

using FabricaMotor = std::function<std::unique_ptr<MotorCopia>()>;
