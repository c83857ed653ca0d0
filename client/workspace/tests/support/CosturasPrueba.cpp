#include "CosturasPrueba.h"

namespace espacio::prueba {

plataforma::Mensajes::Respuesta CosturasPrueba::MensajesGrabados::Mostrar(const Mensaje &mensaje)
{
    mostrados << mensaje;
    return respuestas.isEmpty() ? RespuestaPorDefecto(mensaje) : respuestas.takeFirst();
}

QStringList CosturasPrueba::MensajesGrabados::Textos() const
{
    QStringList textos;
    for (const Mensaje &m : mostrados)
        textos << m.texto;
    return textos;
}

bool CosturasPrueba::AbridorGrabado::Entregar(const QUrl &url)
{
    entregadas << url;
    return true;
}

CosturasPrueba::CosturasPrueba(const QDateTime &ahora)
    : reloj(std::make_shared<plataforma::RelojFijo>(ahora))
{
    plataforma::Mensajes::Establecer(mensajes);
    plataforma::AbridorUrl::Establecer(abridor);
    plataforma::Reloj::Establecer(reloj);
}

CosturasPrueba::~CosturasPrueba()
{
    plataforma::Mensajes::Establecer(nullptr);
    plataforma::AbridorUrl::Establecer(nullptr);
    plataforma::Reloj::Establecer(nullptr);
}

} // namespace espacio::prueba
