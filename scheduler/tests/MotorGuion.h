#pragma once

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "scheduler/MotorCopia.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace prueba {

// A scripted engine for the copy run's own logic: it reports the progress
// entries of its script, answers its result and quota figures and, like the
// library's engine, hands the catalogue the settings' catalogue folder.
class MotorGuion : public MotorCopia
{
public:
    struct Guion
    {
        QList<std::pair<quint8, double>> progreso;
        bool resultado = true;
        std::optional<double> total;
        std::optional<double> usada;
        // An error entry with this text, reported after the progress entries.
        QString error;
        // Run inside ProcesarCopia, after the progress entries.
        std::function<void(MotorGuion &)> durante;
    };
    struct Observado
    {
        int copias = 0;
        bool modoServicio = false;
        QList<double> porcenDevueltos; // the percentage as the handler left it
    };

    MotorGuion(Guion guion, std::shared_ptr<Observado> observado)
        : m_guion(std::move(guion))
        , m_observado(std::move(observado))
    {
    }
    void setBD(std::shared_ptr<dao::Database>) override { }
    void setCatalogo(nuvex::CatalogoCopiaPtr) override { }
    void setConfiguracion(nuvex::ConfiguracionPtr c) override { m_config = std::move(c); }
    void setCatalogoProceso(nuvex::CatalogoCopiaPtr catalogo) override;
    nuvex::CatalogoCopiaPtr CatalogoProceso() const override { return m_proceso; }
    nuvex::ClientePeticionesPtr Cliente() override;
    void setModoServicio(bool modo) override { m_observado->modoServicio = modo; }
    // Like the library's engine, a cancel asked during the run ends it after
    // the entry being reported.
    bool ProcesarCopia(const Progreso &progreso) override;
    void CancelarProceso() override { m_cancelar = true; }
    bool Cancelado() const override { return m_cancelado; }
    std::optional<double> CuotaTotal() const override { return m_guion.total; }
    std::optional<double> CuotaUsada() const override { return m_guion.usada; }

    nuvex::ClientePeticionesPtr cliente;

private:
    Guion m_guion;
    std::shared_ptr<Observado> m_observado;
    nuvex::ConfiguracionPtr m_config;
    nuvex::CatalogoCopiaPtr m_proceso;
    bool m_cancelar = false;
    bool m_cancelado = false;
};

} // namespace prueba
