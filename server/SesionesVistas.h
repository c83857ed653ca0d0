#pragma once

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace servicio {

// The sessions the service found valid lately, by the stored form of their
// token: a request's session is looked up here without waiting for the
// database's lock, which the requests of a backup keep busy. Only a hint:
// the request's transaction checks the session again under the lock (it may
// have ended meanwhile, in this process or another), and a session not held
// here, or held as idle too long, is looked up in the database. Safe to use
// from any thread.
class SesionesVistas
{
public:
    struct Vista
    {
        qint64 cuenta = 0;
        qint64 uso = 0; // its last use known, in seconds since 1970
    };

    std::optional<Vista> Buscar(const QString &sesion) const;
    void Recordar(const QString &sesion, qint64 cuenta, qint64 uso);
    void Olvidar(const QString &sesion);

private:
    // Each log-on makes a session: the hint holds the recent ones only.
    static constexpr qsizetype kMaximo = 4096;

    mutable std::mutex m_mutex;
    QHash<QString, Vista> m_vistas;
};

} // namespace servicio
