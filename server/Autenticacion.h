#pragma once

#include "server/Credenciales.h"
#include "server/LimiteIntentos.h"
#include "server/SesionesVistas.h"

#include <QString>

#include <mutex>

namespace dao {
class Database;
}

namespace servicio {

class Repositorio;

// Who a request comes from: its session token checked against the sessions
// seen lately and the database, or its password against the account's salted
// hash, with the attempts from the network slowed (LimiteIntentos). It also
// opens and renews the sessions. The database is reached under the lock the
// service shares with it; several threads may call at once.
class Autenticacion
{
public:
    // A session is touched at most once a minute, so that a run of
    // read-only requests does not write the database every time.
    static constexpr qint64 kIntervaloRenovacion = 60;
    static constexpr int kLongitudMaximaUsuario = 64;

    struct Identidad
    {
        qint64 cuenta = 0;
        QString sesion; // stored form of the token the request carried
        bool porClave = false;
        bool renovar = false; // the session's last use is to be refreshed
    };

    Autenticacion(Repositorio &repositorio, std::mutex &cerrojo);

    // Raises ErrorPeticion 10 (no such account, wrong password, too many
    // attempts) or 11 (a session that ended, without a password to fall
    // back on). `ahora` in seconds since 1970; `vigencia` the idle seconds a
    // session lasts.
    Identidad Autenticar(const Credenciales &c, qint64 ahora, qint64 vigencia);
    // Inside the request's transaction, under the lock: raises ErrorPeticion
    // 11 unless the session of `quien` still stands (its last use renewed
    // when due).
    void ComprobarSesion(dao::Database &bd, const Identidad &quien, qint64 ahora, qint64 vigencia);
    // Inside a write transaction, under the lock: a new session for the
    // account; answers the token to hand out and sets `almacenada` to the
    // form the database keeps.
    static QString AbrirSesion(dao::Database &bd, qint64 cuenta, qint64 ahora, qint64 vigencia, QString *almacenada);
    // Once the transaction that renewed the session of `quien` committed.
    void Renovada(const Identidad &quien, qint64 ahora);

    // User codes compare without the blanks and letter case the user typed.
    static QString ClaveUsuario(const QString &usuario);

private:
    Identidad PorSesion(const Credenciales &c, qint64 ahora, qint64 vigencia, bool *valida);
    Identidad PorClave(const Credenciales &c, qint64 ahora);

    Repositorio &m_repositorio;
    std::mutex &m_cerrojo;
    SesionesVistas m_vistas;
    LimiteIntentos m_intentos;
};

} // namespace servicio
