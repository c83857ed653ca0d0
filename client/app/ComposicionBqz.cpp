#include "client/app/ComposicionBqz.h"

#include "client/core/MainMod.h"
#include "client/core/UtilsGUIAsistente.h"
#include "client/setup/VentanasPreparacion.h"
#include "client/workspace/frm_Principal.h"
#include "server/ServicioLocal.h"

#include <memory>

int ComposicionBqz::Main(int argc, char **argv)
{
    // The endpoint `local` of master.ini is the service embedded in bqz.
    servicio::ServicioLocal::Instalar();
    UtilsGUI::EstablecerAsistenteInicial(&VentanasPreparacion::AsistenteInicial);
    // The settings and the request client of the process: the start-up
    // fills them, every window below is handed them.
    SesionBqz sesion;
    return MainMod::Main(argc, argv, sesion, [&sesion] {
        return std::unique_ptr<QWidget>(
            frm_Principal::Abrir(sesion, std::make_unique<VentanasPreparacion>(sesion)).release());
    });
}
