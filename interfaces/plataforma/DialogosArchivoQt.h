#pragma once

#include "plataforma/DialogosArchivo.h"

namespace plataforma {

// The pickers on the display: Qt's file dialog, modal over the owner (the
// active window when the caller named none), opening in the requested folder
// or the user's home.
class DialogosArchivoQt : public DialogosArchivo
{
public:
    QStringList Elegir(const Peticion &peticion) override;
};

} // namespace plataforma
