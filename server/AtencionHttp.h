#pragma once

#include "server/Servicio.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace servicio {

// One HTTP request as the server program received it (path without query).
struct PeticionHttp
{
    QByteArray metodo;
    QString ruta;
    QHash<QString, QString> consulta;
    QByteArray sesion; // header X-Salvix-Sesion
    QByteArray autorizacion; // header Authorization (Basic)
    QByteArray cuerpo;
    QString origen; // the client's network address
};

struct RespuestaHttp
{
    int estado = 404;
    QByteArray tipo;
    QByteArray cuerpo;
};

// The service's HTTP surface, apart from the HTTP library: which path and
// method reach which call of the service.
//   POST /<AppSM>/peticion            request body -> answer body (JSON)
//   PUT|GET|HEAD /<AppSM>/piezas/<id> binary pieces
//   PUT /<AppSM>/lote                 a lote of small pieces
//   GET /contratos/salvix.php?ver=V   the contract text
class AtencionHttp
{
public:
    explicit AtencionHttp(Servicio &servicio)
        : m_servicio(servicio)
    {
    }
    RespuestaHttp Atender(const PeticionHttp &peticion);

    // The credentials of a piece request: the session header, else the
    // user code and password of a Basic authorization header.
    static Credenciales LeerCredenciales(const QByteArray &sesion, const QByteArray &autorizacion);

private:
    Servicio &m_servicio;
};

} // namespace servicio
