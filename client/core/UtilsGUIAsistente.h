#pragma once

#include <functional>

namespace UtilsGUI {

// Shows the first-run wizard modally. It either ends the process itself or
// returns once slave.ini exists. The set-up library puts the wizard in place
// at bqz's start (VentanasPreparacion); a program without it says that the
// wizard is not available and ends the process. A test may put another
// function in its place (nullptr restores the one that says so).
void MostrarAsistenteInicial();
void EstablecerAsistenteInicial(std::function<void()> asistente);

} // namespace UtilsGUI
