/*
 * Keeps the process's power-off instance in a Costura: an ApagadoSistema created when Actual()
 * first needs one, unless Establecer has put another in place.
 */
#include "plataforma/Apagado.h"

#include "plataforma/ApagadoSistema.h"
#include "plataforma/Costura.h"

namespace plataforma {

namespace {

Costura<Apagado> &Holder()
{
    static Costura<Apagado> costura([] { return std::make_shared<ApagadoSistema>(); });
    return costura;
}

} // namespace

Apagado::~Apagado() = default;

std::shared_ptr<Apagado> Apagado::Actual()
{
    return Holder().Actual();
}

void Apagado::Establecer(std::shared_ptr<Apagado> apagado)
{
    Holder().Establecer(std::move(apagado));
}

} // namespace plataforma
