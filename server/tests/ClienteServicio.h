#pragma once

#include "server/Servicio.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &texto, std::ostream *salida)
{
    *salida << '"' << texto.toStdString() << '"';
}

namespace prueba {

using Lista = QList<QPair<QString, QString>>;

// One answer of the service, read back from its JSON body.
struct Respuesta
{
    bool ok = false;
    int errnum = 0;
    QString errdesc;
    QJsonObject campos;
    QString sesion;
    QJsonObject json;

    QString Campo(const QString &nombre) const { return campos.value(nombre).toString(); }
};

// A workstation's side of the request channel for the tests: it logs on with
// the password once and then sends the session token, as the client does.
class ClienteServicio
{
public:
    ClienteServicio(servicio::Servicio &servicio, QString usuario, QString clave);

    // With the session when there is one (logging on first with the
    // password, and again when the session expired).
    Respuesta Pedir(const QString &comando, const Lista &parametros = {});
    // Always with the password.
    Respuesta PedirConClave(const QString &comando, const Lista &parametros = {});
    // A live session token (checked with a CON).
    QString Sesion();

    static QByteArray Cuerpo(const QString &comando, const Lista &parametros, const QString &usuario,
        const QString &clave, const QString &sesion);
    static Respuesta Leer(const QByteArray &cuerpo);

private:
    servicio::Servicio &m_servicio;
    QString m_usuario;
    QString m_clave;
    QString m_sesion;
};

} // namespace prueba
