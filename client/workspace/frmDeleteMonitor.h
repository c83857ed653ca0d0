#pragma once

#include "client/workspace/MonitorOperacion.h"

#include "dao/Database.h"
#include "nuvex/catalogo/CatalogoCopia.h"

// The deletion of the marked files from every stored copy of a catalogue,
// engine DQZ. It offers no cancel: the window stays until the run returned.
class frmDeleteMonitor : public MonitorOperacion
{
    Q_OBJECT
public:
    explicit frmDeleteMonitor(SesionBqz &sesion, QWidget *parent = nullptr);
    ~frmDeleteMonitor() override;

    void setBD(std::shared_ptr<dao::Database> bd) { m_bd = std::move(bd); }
    void setCatalogo(nuvex::CatalogoCopiaPtr catalogo) { m_catalogo = std::move(catalogo); }

protected:
    std::unique_ptr<MotorOperacion> CrearMotor() override;
    QString Descripcion() const override;
    void Concluir(bool resultado, MotorOperacion &motor) override;
    QString PreguntaCierre() const override { return QString(); }

private:
    std::shared_ptr<dao::Database> m_bd;
    nuvex::CatalogoCopiaPtr m_catalogo;
};
