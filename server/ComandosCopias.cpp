/*
 * Passes each request on to the class that does the work, with no checks or state of its own;
 * errors raised there go through unchanged. Six of the methods work on a Contexto and return the
 * answer, the other two return a TrabajoPeticion.
 */
#include "server/ComandosCopias.h"

#include "server/BorradoArchivos.h"
#include "server/ListadoCopias.h"
#include "server/RecuperacionCopias.h"
#include "server/RegistroCopias.h"
#include "server/UltimasVersiones.h"

namespace servicio {

QJsonObject ComandosCopias::Lc(Contexto &ctx, const Parametros &p)
{
    return ListadoCopias::Lc(ctx, p);
}

QJsonObject ComandosCopias::Ocb(Contexto &ctx, const Parametros &p)
{
    return ListadoCopias::Ocb(ctx, p);
}

QJsonObject ComandosCopias::Ibk(Contexto &ctx, const Parametros &p)
{
    return RegistroCopias::Ibk(ctx, p);
}

// Takes the parameters alone: without a Contexto, no account or database is at hand while the work
// is prepared.
TrabajoPeticion ComandosCopias::PrepararSar(const Parametros &p)
{
    return RegistroCopias::PrepararSar(p);
}

QJsonObject ComandosCopias::Fbk(Contexto &ctx, const Parametros &p)
{
    return RegistroCopias::Fbk(ctx, p);
}

TrabajoPeticion ComandosCopias::PrepararDar(const Parametros &p)
{
    return RecuperacionCopias::PrepararDar(p);
}

QJsonObject ComandosCopias::Ear(Contexto &ctx, const Parametros &p)
{
    return BorradoArchivos::Ear(ctx, p);
}

QJsonObject ComandosCopias::Lvc(Contexto &ctx, const Parametros &p)
{
    return UltimasVersiones::Lvc(ctx, p);
}

} // namespace servicio
