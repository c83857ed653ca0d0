#include "server/Autenticacion.h"

#include "dao/Database.h"
#include "server/ClaveHash.h"
#include "server/ErrorPeticion.h"
#include "server/Repositorio.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <chrono>

namespace servicio {

namespace {
// How long a log-on waits at most for the attempts checked beside it.
constexpr auto kEsperaEnCurso = std::chrono::seconds(10);

bool TokenBienFormado(const QString &token)
{
    static const QRegularExpression kToken(QStringLiteral("^[0-9a-f]{64}$"));
    return kToken.match(token).hasMatch();
}
} // namespace

Autenticacion::Autenticacion(Repositorio &repositorio, std::mutex &cerrojo)
    : m_repositorio(repositorio)
    , m_cerrojo(cerrojo)
{
}

QString Autenticacion::ClaveUsuario(const QString &usuario)
{
    return usuario.trimmed().toCaseFolded();
}

Autenticacion::Identidad Autenticacion::Autenticar(const Credenciales &c, qint64 ahora, qint64 vigencia)
{
    if (!c.sesion.isEmpty()) {
        bool valida = false;
        const Identidad quien = PorSesion(c, ahora, vigencia, &valida);
        if (valida)
            return quien;
        if (c.usuario.isEmpty() && c.clave.isEmpty())
            throw ErrorPeticion(
                kErrorSesion, QStringLiteral("La sesión ha caducado o no existe; vuelva a validarse con la clave"));
    }
    return PorClave(c, ahora);
}

Autenticacion::Identidad Autenticacion::PorSesion(const Credenciales &c, qint64 ahora, qint64 vigencia, bool *valida)
{
    Identidad quien;
    if (!TokenBienFormado(c.sesion))
        return quien;
    quien.sesion = ClaveHash::Sha256Hex(c.sesion.toLatin1());
    // A request with the password as well falls back to it when its
    // session turns out to have ended: that one is looked up here.
    SesionesVistas::Vista vista;
    bool hallada = false;
    if (c.usuario.isEmpty() && c.clave.isEmpty()) {
        const std::optional<SesionesVistas::Vista> recordada = m_vistas.Buscar(quien.sesion);
        hallada = recordada && ahora - recordada->uso <= vigencia;
        if (hallada)
            vista = *recordada;
    }
    if (!hallada) {
        std::lock_guard<std::mutex> guarda(m_cerrojo);
        auto rs = m_repositorio.Bd().AbrirRecordset(
            QStringLiteral("SELECT s.id_cuenta AS id_cuenta, s.ultimo_uso AS ultimo_uso FROM sesiones s"
                           " JOIN cuentas c ON c.id = s.id_cuenta WHERE s.token = ?"),
            {quien.sesion});
        hallada = !rs->Fin();
        if (hallada) {
            vista = {rs->Campo(QStringLiteral("id_cuenta")).toLongLong(),
                rs->Campo(QStringLiteral("ultimo_uso")).toLongLong()};
            if (ahora - vista.uso <= vigencia)
                m_vistas.Recordar(quien.sesion, vista.cuenta, vista.uso);
        }
    }
    if (hallada) {
        *valida = ahora - vista.uso <= vigencia;
        quien.cuenta = vista.cuenta;
        quien.renovar = ahora - vista.uso >= kIntervaloRenovacion;
    }
    return quien;
}

Autenticacion::Identidad Autenticacion::PorClave(const Credenciales &c, qint64 ahora)
{
    if (c.usuario.trimmed().isEmpty() || c.clave.isEmpty())
        throw ErrorPeticion(kErrorAutenticacion, QStringLiteral("Falta el usuario o la clave"));
    const QString usuario = ClaveUsuario(c.usuario);
    const bool frenar = !c.origen.isEmpty();
    if (frenar) {
        // The attempts being checked count as failures until they end: one
        // that came beside them waits for their outcome instead of being
        // refused for it (the programs of one workstation log on at once).
        const qint64 espera
            = m_intentos.Reservar(usuario, c.origen, ahora, std::chrono::steady_clock::now() + kEsperaEnCurso);
        if (espera > 0)
            throw ErrorPeticion(kErrorAutenticacion,
                QStringLiteral("Demasiados intentos fallidos; vuelva a intentarlo dentro de %1 segundos").arg(espera));
    }
    const auto terminar = qScopeGuard([&] {
        if (frenar)
            m_intentos.Terminar(usuario, c.origen);
    });
    QString hash;
    Identidad quien;
    {
        std::lock_guard<std::mutex> guarda(m_cerrojo);
        auto rs = m_repositorio.Bd().AbrirRecordset(
            QStringLiteral("SELECT id, hash_clave FROM cuentas WHERE usuario_clave = ?"), {usuario});
        if (!rs->Fin()) {
            quien.cuenta = rs->Campo(QStringLiteral("id")).toLongLong();
            hash = rs->Campo(QStringLiteral("hash_clave")).toString();
        }
    }
    // The slow check runs outside the lock, so logging on does not hold up
    // the requests of other workstations.
    bool valida = false;
    if (hash.isEmpty())
        ClaveHash::VerificacionFicticia(c.clave);
    else
        valida = ClaveHash::Verificar(c.clave, hash);
    if (!valida)
        throw ErrorPeticion(kErrorAutenticacion, QStringLiteral("Usuario o clave incorrectos"));
    if (frenar)
        m_intentos.Exito(usuario, c.origen, ahora);
    quien.porClave = true;
    return quien;
}

void Autenticacion::ComprobarSesion(dao::Database &bd, const Identidad &quien, qint64 ahora, qint64 vigencia)
{
    // The session may have ended (a password change, here or in another
    // process, or its account gone) or gone idle too long since it was
    // looked up, in the database or in the hint: checked whole again.
    const bool sigue = quien.renovar
        ? bd.Ejecutar(QStringLiteral("UPDATE sesiones SET ultimo_uso = ? WHERE token = ? AND id_cuenta = ?"
                                     " AND ultimo_uso >= ? AND EXISTS (SELECT 1 FROM cuentas c"
                                     " WHERE c.id = sesiones.id_cuenta)"),
              {ahora, quien.sesion, quien.cuenta, ahora - vigencia})
            > 0
        : !bd.AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM sesiones s JOIN cuentas c ON c.id = s.id_cuenta"
                                            " WHERE s.token = ? AND s.id_cuenta = ? AND s.ultimo_uso >= ?"),
                 {quien.sesion, quien.cuenta, ahora - vigencia})
               ->Fin();
    if (!sigue) {
        m_vistas.Olvidar(quien.sesion);
        throw ErrorPeticion(kErrorSesion, QStringLiteral("La sesión ha terminado; vuelva a validarse con la clave"));
    }
}

QString Autenticacion::AbrirSesion(dao::Database &bd, qint64 cuenta, qint64 ahora, qint64 vigencia, QString *almacenada)
{
    const QString token = QString::fromLatin1(ClaveHash::Aleatorio(32).toHex());
    *almacenada = ClaveHash::Sha256Hex(token.toLatin1());
    bd.Ejecutar(QStringLiteral("DELETE FROM sesiones WHERE ultimo_uso < ?"), {ahora - vigencia});
    bd.Ejecutar(QStringLiteral("INSERT INTO sesiones (token, id_cuenta, ultimo_uso) VALUES (?, ?, ?)"),
        {*almacenada, cuenta, ahora});
    return token;
}

void Autenticacion::Renovada(const Identidad &quien, qint64 ahora)
{
    if (!quien.porClave && quien.renovar)
        m_vistas.Recordar(quien.sesion, quien.cuenta, ahora);
}

} // namespace servicio
