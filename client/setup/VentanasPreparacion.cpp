#include "client/setup/VentanasPreparacion.h"

#include "client/core/Dialogos.h"
#include "client/setup/frmOpciones.h"

namespace VentanasPreparacion {

// One line per window of this folder, in the order the windows were added.
void Registrar()
{
    Dialogos::Registrar(
        QStringLiteral("frmOpciones"), [](QWidget *propietario) { return std::make_unique<frmOpciones>(propietario); });
}

} // namespace VentanasPreparacion
