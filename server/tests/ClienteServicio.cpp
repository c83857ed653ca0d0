/*
 * Plays the client in the same process: it builds a JSON body, passes it straight to
 * Servicio::AtenderPeticion and parses the answer. A log-on with the password leaves its token in
 * m_sesion, and later requests carry that token until the service answers errnum 11.
 */
#include "ClienteServicio.h"

#include <QJsonDocument>

namespace prueba {

// The service is held by reference and must outlive this client.
ClienteServicio::ClienteServicio(servicio::Servicio &servicio, QString usuario, QString clave)
    : m_servicio(servicio)
    , m_usuario(std::move(usuario))
    , m_clave(std::move(clave))
{
}

QByteArray ClienteServicio::Cuerpo(const QString &comando, const Lista &parametros, const QString &usuario,
    const QString &clave, const QString &sesion)
{
    QJsonObject valores;
    for (const auto &[nombre, valor] : parametros)
        valores.insert(nombre, valor);
    QJsonObject peticion {{QStringLiteral("comando"), comando}, {QStringLiteral("parametros"), valores}};
    // A session token takes the place of the user and password, which are then left out of the
    // body.
    if (!sesion.isEmpty()) {
        peticion.insert(QStringLiteral("sesion"), sesion);
    } else {
        peticion.insert(QStringLiteral("usuario"), usuario);
        peticion.insert(QStringLiteral("clave"), clave);
    }
    return QJsonDocument(peticion).toJson(QJsonDocument::Compact);
}

Respuesta ClienteServicio::Leer(const QByteArray &cuerpo)
{
    Respuesta r;
    // A body that is not a JSON object parses as an empty one, so r reads as not ok with errnum 0
    // and empty texts.
    r.json = QJsonDocument::fromJson(cuerpo).object();
    r.ok = r.json.value(QStringLiteral("ok")).toBool();
    r.errnum = r.json.value(QStringLiteral("errnum")).toInt();
    r.errdesc = r.json.value(QStringLiteral("errdesc")).toString();
    r.campos = r.json.value(QStringLiteral("campos")).toObject();
    r.sesion = r.json.value(QStringLiteral("sesion")).toString();
    return r;
}

Respuesta ClienteServicio::PedirConClave(const QString &comando, const Lista &parametros)
{
    Respuesta r = Leer(m_servicio.AtenderPeticion(Cuerpo(comando, parametros, m_usuario, m_clave, {})));
    // An answer without a token, such as a refused log-on, leaves the earlier token in place.
    if (!r.sesion.isEmpty())
        m_sesion = r.sesion;
    return r;
}

Respuesta ClienteServicio::Pedir(const QString &comando, const Lista &parametros)
{
    if (m_sesion.isEmpty())
        return PedirConClave(comando, parametros);
    const Respuesta r = Leer(m_servicio.AtenderPeticion(Cuerpo(comando, parametros, {}, {}, m_sesion)));
    // An expired session: log on again with the password, as the client does.
    if (r.errnum == 11)
        return PedirConClave(comando, parametros);
    return r;
}

QString ClienteServicio::Sesion()
{
    Pedir(QStringLiteral("CON"));
    return m_sesion;
}

} // namespace prueba
