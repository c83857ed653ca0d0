#pragma once

#include "client/core/SesionBqz.h"
#include "client/workspace/MonitorOperacion.h"

#include "dao/Database.h"
#include "nuvex/catalogo/CatalogoCopia.h"

class QCheckBox;

// The backup of the current catalogue, engine BQZ.
class frmBackupMonitor : public MonitorOperacion
{
    Q_OBJECT
public:
    explicit frmBackupMonitor(SesionBqz &sesion, QWidget *parent = nullptr);
    ~frmBackupMonitor() override;

    void setBD(std::shared_ptr<dao::Database> bd) { m_bd = std::move(bd); }
    void setCatalogo(nuvex::CatalogoCopiaPtr catalogo) { m_catalogo = std::move(catalogo); }
    // The box "Apagar el equipo tras finalizar la copia"; read when the run returns.
    void setApagarEquipo(bool apagar);

protected:
    std::unique_ptr<MotorOperacion> CrearMotor() override;
    QString Descripcion() const override;
    void Concluir(bool resultado, MotorOperacion &motor) override;
    QString PreguntaCierre() const override;

private:
    QCheckBox *m_apagar = nullptr;
    std::shared_ptr<dao::Database> m_bd;
    nuvex::CatalogoCopiaPtr m_catalogo;
};
