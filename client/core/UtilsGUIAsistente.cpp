/*
 * Keeps one replaceable function that shows the first-run wizard. EstablecerAsistenteInicial
 * stores it and MostrarAsistenteInicial calls it with the session; while none is stored, the user
 * gets a notice and MainMod::Terminar is called with 1.
 */
#include "client/core/UtilsGUIAsistente.h"

#include "client/core/MainMod.h"

#include "common/Utilidades.h"

namespace UtilsGUI {

namespace {

// Being local to the function, the static is built on first use, whatever the start-up order.
std::function<void(SesionBqz &)> &AsistenteEstablecido()
{
    static std::function<void(SesionBqz &)> asistente;
    return asistente;
}

void AsistenteNoDisponible()
{
    Utilidades::MostrarMensaje(
        QStringLiteral("El asistente de configuración inicial de Salvix no está disponible en esta versión.\r\n\r\n"
                       "Ejecute ./run.sh para preparar la instalación de este equipo."),
        Utilidades::Indicadores::IconoAviso | Utilidades::Indicadores::Aceptar);
    MainMod::Terminar(1);
}

} // namespace

void MostrarAsistenteInicial(SesionBqz &sesion)
{
    if (AsistenteEstablecido()) {
        AsistenteEstablecido()(sesion);
        return;
    }
    AsistenteNoDisponible();
}

void EstablecerAsistenteInicial(std::function<void(SesionBqz &)> asistente)
{
    AsistenteEstablecido() = std::move(asistente);
}

} // namespace UtilsGUI
