#include "client/setup/VentanasPreparacion.h"

#include "client/core/Dialogos.h"
#include "client/setup/frmOpciones.h"
#include "client/setup/frmRastrearAplicas.h"

#include <memory>

namespace VentanasPreparacion {

// One line per window of this folder, in the order the windows were added.
void Registrar()
{
    Dialogos::Registrar(QStringLiteral("frmRastrearAplicas"),
        [](QWidget *propietario) { return std::make_unique<frmRastrearAplicas>(propietario); });
    Dialogos::Registrar(
        QStringLiteral("frmOpciones"), [](QWidget *propietario) { return std::make_unique<frmOpciones>(propietario); });
}

} // namespace VentanasPreparacion
