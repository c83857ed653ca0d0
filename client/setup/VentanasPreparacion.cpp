#include "client/setup/VentanasPreparacion.h"

#include "client/core/Dialogos.h"

namespace VentanasPreparacion {

// One line per window of this folder, in the order the windows were added.
void Registrar()
{
}

} // namespace VentanasPreparacion
