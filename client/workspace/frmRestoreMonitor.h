/*
 * Holds the options, the catalogue and the stored copy's number for a restore, and fills in the
 * hooks of MonitorOperacion that make the engine, describe the work and deal with its end.
 */
#pragma once

#include "client/workspace/MonitorOperacion.h"

#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/motor/OpcionesRestauracion.h"

// The restore of the marked files of a stored copy, engine RQZ.
class frmRestoreMonitor : public MonitorOperacion
{
    Q_OBJECT
public:
    explicit frmRestoreMonitor(SesionBqz &sesion, QWidget *parent = nullptr);
    ~frmRestoreMonitor() override;

    nuvex::OpcionesRestauracionPtr RestoreConfig() const { return m_opciones; }
    void setRestoreConfig(nuvex::OpcionesRestauracionPtr objRestoreConfig) { m_opciones = std::move(objRestoreConfig); }
    void setCatalogo(nuvex::CatalogoCopiaPtr catalogo) { m_catalogo = std::move(catalogo); }
    void setIdBackup(qint32 id) { m_idBackup = id; }

protected:
    std::unique_ptr<MotorOperacion> CrearMotor() override;
    QString Descripcion() const override;
    void Concluir(bool resultado, MotorOperacion &motor) override;
    QString PreguntaCierre() const override;
    int Bombeos() const override { return 2; }
    // From here on RestoreConfig() returns an empty pointer until new options are set, so read
    // them before this runs.
    void AlPedirCierre() override { m_opciones.reset(); }

private:
    nuvex::OpcionesRestauracionPtr m_opciones;
    nuvex::CatalogoCopiaPtr m_catalogo;
    qint32 m_idBackup = 0;
};
