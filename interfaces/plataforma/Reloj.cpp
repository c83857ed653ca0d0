/*
 * Keeps the process-wide clock in one holder built on first use: Actual() and Establecer() both
 * forward to it, and its factory makes the clock that reads the system time.
 */
#include "plataforma/Reloj.h"

#include "plataforma/Costura.h"

namespace plataforma {

namespace {

class RelojSistema : public Reloj
{
public:
    QDateTime Ahora() const override { return QDateTime::currentDateTime(); }
};

Costura<Reloj> &Holder()
{
    static Costura<Reloj> costura([] { return std::make_shared<RelojSistema>(); });
    return costura;
}

} // namespace

Reloj::~Reloj() = default;

std::shared_ptr<Reloj> Reloj::Actual()
{
    return Holder().Actual();
}

void Reloj::Establecer(std::shared_ptr<Reloj> reloj)
{
    Holder().Establecer(std::move(reloj));
}

} // namespace plataforma
