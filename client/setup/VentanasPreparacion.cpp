#include "client/setup/VentanasPreparacion.h"

#include "client/core/Dialogos.h"
#include "client/setup/frmAbout.h"
#include "client/setup/frmOpciones.h"
#include "client/setup/frmRastrearAplicas.h"
#include "client/setup/frmSoporteTecnico.h"

#include <memory>

namespace VentanasPreparacion {

// One line per window of this folder, in the order the windows were added.
void Registrar()
{
    Dialogos::Registrar(QStringLiteral("frmRastrearAplicas"),
        [](QWidget *propietario) { return std::make_unique<frmRastrearAplicas>(propietario); });
    Dialogos::Registrar(QStringLiteral("frmAbout"), [](QWidget *p) { return std::make_unique<frmAbout>(p); });
    Dialogos::Registrar(
        QStringLiteral("frmSoporteTecnico"), [](QWidget *p) { return std::make_unique<frmSoporteTecnico>(p); });
    Dialogos::Registrar(
        QStringLiteral("frmOpciones"), [](QWidget *propietario) { return std::make_unique<frmOpciones>(propietario); });
}

} // namespace VentanasPreparacion
