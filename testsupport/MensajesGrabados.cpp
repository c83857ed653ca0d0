/*
 * Plays the user's part in message boxes by recording each message and answering it from a script.
 */
#include "testsupport/MensajesGrabados.h"

namespace salvix::test {

plataforma::Mensajes::Respuesta MensajesGrabados::Mostrar(const Mensaje &mensaje)
{
    mostrados.append(mensaje);
    if (alMostrar)
        alMostrar(mensaje);
    // alMostrar has already run, so it may still queue the answer to this message.
    if (!respuestas.isEmpty())
        return respuestas.takeFirst();
    return sinGuion ? sinGuion(mensaje) : RespuestaPorDefecto(mensaje);
}

QStringList MensajesGrabados::Textos() const
{
    QStringList textos;
    for (const Mensaje &m : mostrados)
        textos.append(m.texto);
    return textos;
}

} // namespace salvix::test
