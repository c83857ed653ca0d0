#pragma once

#include "nuvex/canal/ServicioEmbebido.h"
#include "server/Servicio.h"

namespace servicio {

// The service as the request channel's endpoint `local`: a program that
// embeds the service calls Instalar once at start, and the channel then opens
// one over the repository folder of the master.ini in use.
class ServicioLocal : public nuvex::ServicioEmbebido
{
public:
    ServicioLocal(const QString &carpetaRepositorio, const QString &appSM);

    static void Instalar();

    QByteArray AtenderPeticion(const QByteArray &cuerpo) override;
    QJsonObject AtenderObjeto(const QJsonObject &peticion) override;
    Resultado PonerPieza(const QString &sesion, const QString &id, const QByteArray &datos) override;
    Resultado ObtenerPieza(const QString &sesion, const QString &id) override;
    Resultado ExistePieza(const QString &sesion, const QString &id) override;
    Resultado PonerLote(const QString &sesion, const QByteArray &cuerpo) override;
    Resultado ObtenerPiezas(const QString &sesion, const QByteArray &cuerpo) override;
    Resultado ObtenerContrato(const QString &version) override;

private:
    static Resultado Convertir(const Servicio::Resultado &resultado);

    Servicio m_servicio;
};

} // namespace servicio
