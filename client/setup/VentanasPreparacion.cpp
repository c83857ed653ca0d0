#include "client/setup/VentanasPreparacion.h"

#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/UtilsGUIAsistente.h"
#include "client/setup/frmAbout.h"
#include "client/setup/frmMiPrimeraVez.h"
#include "client/setup/frmOpciones.h"
#include "client/setup/frmRastrearAplicas.h"
#include "client/setup/frmSoporteTecnico.h"
#include "client/workspace/frm_Principal.h"

#include <memory>

namespace VentanasPreparacion {

// One line per window of this folder, in the order the windows were added.
void Registrar()
{
    Dialogos::Registrar(QStringLiteral("frmRastrearAplicas"), [](QWidget *propietario) {
        const frm_Principal *principal = frm_Principal::Instancia();
        return std::make_unique<frmRastrearAplicas>(
            propietario, principal ? principal->BD : nullptr, principal ? principal->AplicasInt : nullptr);
    });
    Dialogos::Registrar(QStringLiteral("frmAbout"), [](QWidget *p) { return std::make_unique<frmAbout>(p); });
    Dialogos::Registrar(
        QStringLiteral("frmSoporteTecnico"), [](QWidget *p) { return std::make_unique<frmSoporteTecnico>(p); });
    Dialogos::Registrar(QStringLiteral("frmOpciones"), [](QWidget *propietario) {
        const frm_Principal *principal = frm_Principal::Instancia();
        return std::make_unique<frmOpciones>(principal ? principal->BD : nullptr, propietario);
    });
    UtilsGUI::EstablecerAsistenteInicial([] {
        frmMiPrimeraVez asistente;
        Dialogos::Mostrar(asistente);
        if (asistente.ResultadoAsistente() != frmMiPrimeraVez::Salida::Continuar)
            MainMod::Terminar(0);
    });
}

} // namespace VentanasPreparacion
