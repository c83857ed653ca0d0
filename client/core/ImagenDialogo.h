#pragma once

#include "client/controls/LoadPNG.h"

#include <QString>

namespace controles {
class CajaImagen;
}

// Draws <program folder>/img/password.png into the picture box of a log-on
// dialog with the dialog's own loader; every step goes on after a failure,
// and a missing or damaged picture leaves the box empty.
void CargarImagenClave(controles::LoadPNG &cargador, controles::CajaImagen &caja, const QString &carpetaProgramas);
