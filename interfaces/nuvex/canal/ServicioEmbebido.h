#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    // The same as objects. A service in this process answers without
    // writing either side out as text; by default the bodies go through
    // AtenderPeticion, and an answer that is no JSON object comes back empty.
    virtual QJsonObject AtenderObjeto(const QJsonObject &peticion)
    {
        return QJsonDocument::fromJson(AtenderPeticion(QJsonDocument(peticion).toJson(QJsonDocument::Compact)))
            .object();
    }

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
    // PUT of /<AppSM>/lote: a lote of small pieces, stored whole or not at all.
    virtual Resultado PonerLote(const QString &sesion, const QByteArray &cuerpo) = 0;
    // POST of /<AppSM>/lote/leer: many pieces at once, `cuerpo` their ids
    // one per line; the answer an entry per id, as in a lote.
    virtual Resultado ObtenerPiezas(const QString &sesion, const QByteArray &cuerpo) = 0;
    // The contract text its web side serves (GET /contratos/salvix.php?ver=
    // `version`): 200 with the UTF-8 text; a service without one answers 404.
    virtual Resultado ObtenerContrato(const QString &version)
    {
        Q_UNUSED(version)
        return Resultado {404, {}};
    }
};

} // namespace nuvex
