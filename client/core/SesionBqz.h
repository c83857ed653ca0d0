#pragma once

#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"

// The settings object and the request client of one bqz process. bqz's
// composition root owns the one of the process and hands it to every window
// and procedure that reads or replaces either; each reads the current object
// at the moment of use, since both are replaced whole (the settings dialog's
// committed copy, every MainMod::Config2Com).
struct SesionBqz
{
    // The settings, created by MainMod::CargarConfiguracion.
    nuvex::ConfiguracionPtr objConfig;
    // The request client, built by MainMod::Config2Com (or, with none yet,
    // by UtilsGUI::GuardarConfigServidor).
    nuvex::ClientePeticionesPtr objCom;
};
