#pragma once

#include "plataforma/Mensajes.h"

#include <QStringList>

#include <memory>

namespace controles::prueba {

// A message seam that keeps the texts shown and answers each with its default button.
class MensajesGrabados : public plataforma::Mensajes
{
public:
    // A new one, put in place of the programs' message seam.
    static std::shared_ptr<MensajesGrabados> Instalar();

    Respuesta Mostrar(const Mensaje &mensaje) override;

    QStringList textos;
};

} // namespace controles::prueba
