#pragma once

#include "server/Extremo.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace dao {
class Database;
}

namespace servicio {

class Repositorio;
class Transaccion;

// What a command handler works with: the open transaction of its request,
// the authenticated account (never a number the client sent) and the moment
// of the request.
struct Contexto
{
    dao::Database &bd;
    Repositorio &repositorio;
    Transaccion &transaccion;
    qint64 cuenta = 0;
    QString sesion; // stored form of the request's session token
    QDateTime ahora;
    Extremo principal;
    Extremo alternativo;
    // Left by a handler whose answer takes long to make from rows it has read
    // (a read-only request): run on the answer once the transaction has ended
    // and the service-wide lock is released, so other requests go on meanwhile.
    std::function<void(QJsonObject &)> despues;

    // The moment in the service's local time, as the stored texts keep it.
    QString AhoraTexto() const { return ahora.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
};

// The database part of a request whose parameters were read and checked
// beforehand, outside the service-wide lock.
using TrabajoPeticion = std::function<QJsonObject(Contexto &)>;

} // namespace servicio
