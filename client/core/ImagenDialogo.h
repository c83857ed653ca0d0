#pragma once

#include "client/controls/LoadPNG.h"

#include <QString>

namespace controles {
class CajaImagen;
}

// Draws <program folder>/<archivo> (a path such as "img/salvix.png") into the
// picture box of a dialog with the dialog's own loader, in the loader's call
// order; every step goes on after a failure, and a missing or damaged
// picture leaves the box empty.
void CargarImagenDialogo(
    controles::LoadPNG &cargador, controles::CajaImagen &caja, const QString &carpetaProgramas, const QString &archivo);
// The picture of the log-on dialogs, img/password.png.
void CargarImagenClave(controles::LoadPNG &cargador, controles::CajaImagen &caja, const QString &carpetaProgramas);
