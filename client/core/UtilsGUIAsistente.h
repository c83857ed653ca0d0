#pragma once

#include <functional>

namespace UtilsGUI {

// Shows the first-run wizard modally. It either ends the process itself or
// returns once slave.ini exists. Until the wizard is part of the program the
// window in place says that it is not available and ends the process; a
// test or the wizard's own module puts another function in its place
// (nullptr restores that one).
void MostrarAsistenteInicial();
void EstablecerAsistenteInicial(std::function<void()> asistente);

} // namespace UtilsGUI
