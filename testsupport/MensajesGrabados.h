#pragma once

#include "plataforma/Mensajes.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace salvix::test {

// The message boxes of a test: every message is recorded and answered for the
// user with the next of `respuestas`; once they ran out, by `sinGuion` or,
// without one, by the message's default button.
class MensajesGrabados : public plataforma::Mensajes
{
public:
    Respuesta Mostrar(const Mensaje &mensaje) override;
    // The texts shown, in order.
    QStringList Textos() const;

    QList<Mensaje> mostrados;
    QList<Respuesta> respuestas;
    std::function<Respuesta(const Mensaje &)> sinGuion;
    // Called once the message is recorded, before it is answered: to look at
    // the program while its box is up, or to throw as a broken display would.
    std::function<void(const Mensaje &)> alMostrar;
};

} // namespace salvix::test
