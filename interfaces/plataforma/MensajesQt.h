#pragma once

#include "plataforma/Mensajes.h"

namespace plataforma {

// The message box on the display: a modal QMessageBox over the active window,
// its text always shown as plain text (a message may quote a server's answer
// or a file name, which must never be read as markup).
class MensajesQt : public Mensajes
{
public:
    Respuesta Mostrar(const Mensaje &mensaje) override;
};

} // namespace plataforma
