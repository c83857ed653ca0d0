#pragma once

#include "client/core/SesionBqz.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The start-up of bqz over the process's settings and request client
// (SesionBqz, which the composition root owns and hands in), and the answer
// of the password prompt.
namespace MainMod {

// The answer of the password prompt: 1 right, 2 attempts used up, 4 cancelled.
extern qint32 ResultadoClave;

inline constexpr int ClaveCorrecta = 1;
inline constexpr int ClaveIntentosAgotados = 2;
inline constexpr int ClaveCancelada = 4;

// The folder of the programs (slave.ini, the template master.ini, img/).
// Tests point it at a folder of their own; "" restores the executable's.
QString CarpetaProgramas();
void EstablecerCarpetaProgramas(const QString &carpeta);

// The program's version: major, minor and revision, each a plain decimal
// number, joined by ".".
QString VersionPrograma();

// Ends the process at once with `codigo`. Tests put a function in its place
// that records the call (the caller then returns as if the process ended);
// nullptr restores the real end.
void Terminar(int codigo);
void EstablecerTerminar(std::function<void(int)> terminar);

// Program entry: QApplication, the desktop's message box, pickers and URL
// opener, the start-up over `sesion`, then `crearPrincipal` makes, loads and
// shows the main window (nullptr when its load ended the process) and the
// event loop runs. Once it runs, Terminar ends that loop, so the windows are
// discarded without further events; the settings and the client are released
// after them. Answers the process's exit code.
int Main(int argc, char **argv, SesionBqz &sesion, const std::function<std::unique_ptr<QWidget>()> &crearPrincipal);

// The start-up in its fixed order, up to the showing of the main window
// (`mostrarPrincipal`). False when the process was ended on the way.
bool Arrancar(SesionBqz &sesion, const std::function<void()> &mostrarPrincipal);

// Nothing to switch off on this system: the data-execution prevention of the
// process is the system's and stays on.
void DesactivarDEP();
// Creates sesion.objConfig over the common master.ini named by slave.ini and loads
// it; shows the access message and ends the process (answering False) when
// that file cannot be opened, and likewise, naming the file at fault, when it
// opens but does not load (a damaged value, a missing or damaged salvix.key).
bool CargarConfiguracion(SesionBqz &sesion);
// Builds a new objCom from objConfig and the central hosts of the common
// master.ini. A host list that does not convert is left out.
void Config2Com(SesionBqz &sesion);
// Copies the endpoints and the known hosts of objCom back into objConfig;
// does not save.
void Com2Config(SesionBqz &sesion);
// The exit of the main window: changed endpoints are copied back and the
// settings saved. A refused save (settings that did not load) is reported
// and writes nothing.
void GuardarAlSalir(SesionBqz &sesion);

// The port of a settings text: its leading decimal number (blanks skipped,
// "." as decimal point), rounded half to even; 0 for an empty or
// non-numeric text and for a number outside -32768..65535.
int PuertoDeTexto(const QString &texto);

} // namespace MainMod
