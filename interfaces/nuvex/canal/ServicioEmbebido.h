#pragma once

#include <QByteArray>
#include <QString>

namespace nuvex {

// The service behind the endpoint `local`, as the request channel sees it:
// the answers its HTTP server would give, in process. The channel calls one
// object from several threads at once.
class ServicioEmbebido
{
public:
    virtual ~ServicioEmbebido() = default;

    // A request body (JSON) -> the answer body (JSON).
    virtual QByteArray AtenderPeticion(const QByteArray &cuerpo) = 0;

    // A piece transfer: the status and body the server answers to PUT, GET
    // and HEAD of /<AppSM>/piezas/<id>.
    struct Resultado
    {
        int estado = 0;
        QByteArray cuerpo;
    };
    virtual Resultado PonerPieza(const QString &sesion, const QString &id, const QByteArray &datos) = 0;
    virtual Resultado ObtenerPieza(const QString &sesion, const QString &id) = 0;
    virtual Resultado ExistePieza(const QString &sesion, const QString &id) = 0;
};

} // namespace nuvex
