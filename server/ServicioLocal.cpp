/*
 * Puts a Servicio held in this process behind the interface that the request channel calls.
 * Instalar registers a factory with nuvex::PuertoServicioLocal, and each object it makes owns its
 * own Servicio. The overrides hand their arguments straight to that member, and answers about
 * pieces, lotes and contracts pass through Convertir on the way back.
 */
#include "server/ServicioLocal.h"

#include "nuvex/canal/PuertoServicioLocal.h"

#include <memory>

namespace servicio {

ServicioLocal::ServicioLocal(const QString &carpetaRepositorio, const QString &appSM)
    : m_servicio(carpetaRepositorio, appSM)
{
}

void ServicioLocal::Instalar()
{
    // The lambda captures nothing, so it can be kept and run after Instalar returns.
    nuvex::PuertoServicioLocal::Instalar([](const QString &carpetaRepositorio, const QString &appSM) {
        return std::make_shared<ServicioLocal>(carpetaRepositorio, appSM);
    });
}

QByteArray ServicioLocal::AtenderPeticion(const QByteArray &cuerpo)
{
    return m_servicio.AtenderPeticion(cuerpo);
}

QJsonObject ServicioLocal::AtenderObjeto(const QJsonObject &peticion)
{
    return m_servicio.AtenderObjeto(peticion);
}

ServicioLocal::Resultado ServicioLocal::PonerPieza(const QString &sesion, const QString &id, const QByteArray &datos)
{
    return Convertir(m_servicio.PonerPieza(sesion, id, datos));
}

ServicioLocal::Resultado ServicioLocal::ObtenerPieza(const QString &sesion, const QString &id)
{
    return Convertir(m_servicio.ObtenerPieza(sesion, id));
}

ServicioLocal::Resultado ServicioLocal::ExistePieza(const QString &sesion, const QString &id)
{
    return Convertir(m_servicio.ExistePieza(sesion, id));
}

ServicioLocal::Resultado ServicioLocal::PonerLote(const QString &sesion, const QByteArray &cuerpo)
{
    return Convertir(m_servicio.PonerLote(sesion, cuerpo));
}

ServicioLocal::Resultado ServicioLocal::ObtenerPiezas(const QString &sesion, const QByteArray &cuerpo)
{
    return Convertir(m_servicio.ObtenerPiezas(sesion, cuerpo));
}

ServicioLocal::Resultado ServicioLocal::ObtenerContrato(const QString &version)
{
    return Convertir(m_servicio.ObtenerContrato(version));
}

// The two Resultado types are separate, so the fields are carried over one by one: a 404 with its
// error body arrives as the same 404 and body.
ServicioLocal::Resultado ServicioLocal::Convertir(const Servicio::Resultado &resultado)
{
    return Resultado {resultado.estado, resultado.cuerpo};
}

} // namespace servicio
