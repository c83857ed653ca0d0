#pragma once

#include "plataforma/AbridorUrl.h"
#include "plataforma/Mensajes.h"
#include "plataforma/RelojFijo.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace espacio::prueba {

// For the life of the object, the message boxes, the URL opener and the
// clock are test doubles: messages are recorded and answered with the next
// queued answer, else their default button, addresses are recorded and never
// opened, and the clock stands at the moment given. The system's own come
// back at destruction.
class CosturasPrueba
{
public:
    class MensajesGrabados : public plataforma::Mensajes
    {
    public:
        Respuesta Mostrar(const Mensaje &mensaje) override;
        QStringList Textos() const;
        QList<Mensaje> mostrados;
        QList<Respuesta> respuestas;
    };

    class AbridorGrabado : public plataforma::AbridorUrl
    {
    public:
        bool Entregar(const QUrl &url) override;
        QList<QUrl> entregadas;
    };

    explicit CosturasPrueba(const QDateTime &ahora);
    ~CosturasPrueba();
    CosturasPrueba(const CosturasPrueba &) = delete;
    CosturasPrueba &operator=(const CosturasPrueba &) = delete;

    const std::shared_ptr<MensajesGrabados> mensajes = std::make_shared<MensajesGrabados>();
    const std::shared_ptr<AbridorGrabado> abridor = std::make_shared<AbridorGrabado>();
    const std::shared_ptr<plataforma::RelojFijo> reloj;
};

} // namespace espacio::prueba
