#include "client/setup/VentanasPreparacion.h"

#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/UtilsGUIAsistente.h"
#include "client/setup/frmMiPrimeraVez.h"

namespace VentanasPreparacion {

// One line per window of this folder, in the order the windows were added.
void Registrar()
{
    UtilsGUI::EstablecerAsistenteInicial([] {
        frmMiPrimeraVez asistente;
        Dialogos::Mostrar(asistente);
        if (asistente.ResultadoAsistente() != frmMiPrimeraVez::Salida::Continuar)
            MainMod::Terminar(0);
    });
}

} // namespace VentanasPreparacion
