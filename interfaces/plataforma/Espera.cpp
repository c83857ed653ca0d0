/*
 * Keeps the replaceable way of waiting behind one holder, whose default runs the work in the
 * calling thread.
 */
#include "plataforma/Espera.h"

#include "plataforma/Costura.h"

namespace plataforma {

namespace {

class EsperaEnElSitio : public Espera
{
public:
    // A direct call: Ejecutar returns when the work has ended, and an exception passes through to
    // the caller.
    void Ejecutar(const std::function<void()> &trabajo) override { trabajo(); }
};

Costura<Espera> &Holder()
{
    static Costura<Espera> costura([] { return std::make_shared<EsperaEnElSitio>(); });
    return costura;
}

} // namespace

Espera::~Espera() = default;

std::shared_ptr<Espera> Espera::Actual()
{
    return Holder().Actual();
}

void Espera::Establecer(std::shared_ptr<Espera> espera)
{
    Holder().Establecer(std::move(espera));
}

} // namespace plataforma
