#pragma once

#include "client/controls/LoadPNG.h"

#include <QString>

namespace controles {
class CajaImagen;
}

// Draws the PNG file `archivo` into the picture box of a dialog with the
// dialog's own loader, over the box's background; every step goes on after
// a failure, and a missing or damaged picture leaves the box empty.
void CargarImagenDialogo(controles::LoadPNG &cargador, controles::CajaImagen &caja, const QString &archivo);

// Draws <program folder>/img/password.png into the picture box of a log-on
// dialog, as CargarImagenDialogo.
void CargarImagenClave(controles::LoadPNG &cargador, controles::CajaImagen &caja, const QString &carpetaProgramas);
