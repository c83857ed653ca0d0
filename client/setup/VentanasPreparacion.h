#pragma once

#include "client/core/SesionBqz.h"
#include "client/workspace/IVentanasPreparacion.h"

// The setup room's windows as the main window opens them: each built over
// the data it is handed, shown through the dialog seam and read back
// through its typed members.
class VentanasPreparacion : public IVentanasPreparacion
{
public:
    // `sesion`: the process's settings and client, which the windows read
    // and the settings dialog replaces; it outlives this object.
    explicit VentanasPreparacion(SesionBqz &sesion)
        : m_sesion(sesion)
    {
    }

    bool RastrearAplicaciones(QWidget *propietario, const Datos &datos, bool alActivar) override;
    bool Opciones(QWidget *propietario, const Datos &datos) override;
    void AcercaDe(QWidget *propietario) override;
    void SoporteTecnico(QWidget *propietario) override;

    // The first-run wizard, as the start-up shows it while no installation
    // is there (UtilsGUI::EstablecerAsistenteInicial); leaving it any way
    // but to its end ends the process.
    static void AsistenteInicial(SesionBqz &sesion);

private:
    SesionBqz &m_sesion;
};
