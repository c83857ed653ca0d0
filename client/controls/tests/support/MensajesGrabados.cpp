/*
 * Keeps each message's text and gives the default answer; the test shares ownership of the
 * installed object, so it can read textos.
 */
#include "MensajesGrabados.h"

namespace controles::prueba {

std::shared_ptr<MensajesGrabados> MensajesGrabados::Instalar()
{
    auto mensajes = std::make_shared<MensajesGrabados>();
    plataforma::Mensajes::Establecer(mensajes);
    return mensajes;
}

plataforma::Mensajes::Respuesta MensajesGrabados::Mostrar(const Mensaje &mensaje)
{
    textos << mensaje.texto;
    return RespuestaPorDefecto(mensaje);
}

} // namespace controles::prueba
