#include "CosturasPrueba.h"

namespace espacio::prueba {

plataforma::Mensajes::Respuesta CosturasPrueba::MensajesGrabados::Mostrar(const Mensaje &mensaje)
{
    mostrados << mensaje;
    return RespuestaPorDefecto(mensaje);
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
