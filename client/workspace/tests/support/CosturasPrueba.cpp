/*
 * Puts the three fakes in place through static setters on construction and clears them with null
 * on destruction, so two overlapping objects would undo each other.
 */
#include "CosturasPrueba.h"

namespace espacio::prueba {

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
