/*
 * Shows a PNG in a dialog's picture box through the loader the caller supplies, with a shortcut
 * for the password picture.
 */
#include "client/core/ImagenDialogo.h"

#include "client/controls/CajaImagen.h"

#include "common/Utilidades.h"

void CargarImagenDialogo(controles::LoadPNG &cargador, controles::CajaImagen &caja, const QString &archivo)
{
    // Emptied before loading, so a failed read cannot leave an earlier picture showing.
    caja.VaciarImagen();
    // The target box and the drawing options are given to the loader before OpenPNG, whose
    // exceptions are swallowed below.
    cargador.PicBox(&caja);
    cargador.SetToBkgrnd(false, 0, 0);
    cargador.BackgroundPicture(&caja);
    cargador.SetAlpha(true);
    cargador.SetTrans(true);
    try {
        cargador.OpenPNG(archivo);
    } catch (...) {
        // A picture that cannot be read leaves the box empty.
    }
}

void CargarImagenClave(controles::LoadPNG &cargador, controles::CajaImagen &caja, const QString &carpetaProgramas)
{
    CargarImagenDialogo(cargador, caja,
        Utilidades::AgregarSeparador(carpetaProgramas, QLatin1Char('/')) + QStringLiteral("img/password.png"));
}
