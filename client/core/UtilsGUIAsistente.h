#pragma once

#include "client/core/SesionBqz.h"

#include <functional>

namespace UtilsGUI {

// Shows the first-run wizard modally. It either ends the process itself or
// returns once slave.ini exists. The set-up library puts the wizard in place
// at bqz's start (VentanasPreparacion); a program without it says that the
// wizard is not available and ends the process. A test may put another
// function in its place (nullptr restores the one that says so). The
// wizard is handed the process's settings and client: its server-held
// settings request may build the process's first client.
void MostrarAsistenteInicial(SesionBqz &sesion);
void EstablecerAsistenteInicial(std::function<void(SesionBqz &)> asistente);

} // namespace UtilsGUI
