#pragma once

#include "client/workspace/IVentanasPreparacion.h"

// The setup room's windows as the main window opens them: each built over
// the data it is handed, shown through the dialog seam and read back
// through its typed members.
class VentanasPreparacion : public IVentanasPreparacion
{
public:
    bool RastrearAplicaciones(QWidget *propietario, const Datos &datos, bool alActivar) override;
    bool Opciones(QWidget *propietario, const Datos &datos) override;
    void AcercaDe(QWidget *propietario) override;
    void SoporteTecnico(QWidget *propietario) override;

    // The first-run wizard, as the start-up shows it while no installation
    // is there (UtilsGUI::EstablecerAsistenteInicial); leaving it any way
    // but to its end ends the process.
    static void AsistenteInicial();
};
