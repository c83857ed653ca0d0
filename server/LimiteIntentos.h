#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace servicio {

// Slows password guessing down. Every password check makes the next attempt
// wait, per account and per source address: nothing for the first few
// failures, then a delay that doubles with each failure up to a ceiling. An
// attempt that comes before its wait is over is refused without checking the
// password, so it neither costs the slow hash nor tells the guesser anything.
//
// An attempt is counted as a failure when it is let in (Reservar), before
// its password is checked: the guesses that arrive while others are being
// checked wait as they would one after another. A success (Exito) takes its
// own attempt back and clears its address's failures, but not the
// account's: the guesses of other addresses stay slowed. An attempt refused
// only because others of its account or address are still being checked
// may wait for them to end and ask again: the right
// password of several programs of one workstation logging on at once is
// not refused for its own company.
//
// The per-account wait never keeps a user out of a workstation that has
// logged on to the account before: that source only waits for its own
// failures, so a guesser elsewhere cannot lock the user out. Times are
// seconds of the service's clock, given by the caller; several threads may
// call at once.
class LimiteIntentos
{
public:
    static constexpr int kFallosLibres = 3;
    static constexpr qint64 kEsperaMaxima = 60;
    // Failures older than this are forgotten.
    static constexpr qint64 kOlvido = 15 * 60;

    // Seconds still to wait before `usuario` (its folded code) may be
    // tried from `origen`; 0 when it may be tried now.
    qint64 Espera(const QString &usuario, const QString &origen, qint64 ahora) const;
    // Lets an attempt in: 0, and the attempt counted as a failure until
    // Exito says otherwise; or the seconds still to wait, nothing counted.
    // While it would have to wait and attempts of its account or address
    // are being checked, it waits (at most until `hasta`) for them to end
    // and asks again.
    qint64 Reservar(
        const QString &usuario, const QString &origen, qint64 ahora, std::chrono::steady_clock::time_point hasta = {});
    // The attempt let in by Reservar had the right password.
    void Exito(const QString &usuario, const QString &origen, qint64 ahora);
    // The attempt let in by Reservar has been checked, whatever its outcome
    // (after Exito for a right password).
    void Terminar(const QString &usuario, const QString &origen);
    // The wait after `fallos` failures in a row.
    static qint64 EsperaTras(int fallos);

private:
    struct Fallos
    {
        int seguidos = 0;
        qint64 ultimo = 0;
    };
    qint64 EsperaDe(const QHash<QString, Fallos> &tabla, const QString &clave, qint64 ahora) const;
    qint64 EsperaSinCerrojo(const QString &usuario, const QString &origen, qint64 ahora) const;
    static void Anotar(QHash<QString, Fallos> &tabla, const QString &clave, qint64 ahora);
    void Olvidar(qint64 ahora);
    static QString Par(const QString &usuario, const QString &origen);

    mutable std::mutex m_cerrojo;
    std::condition_variable m_terminado;
    quint64 m_terminados = 0;
    QHash<QString, int> m_enCursoCuenta;
    QHash<QString, int> m_enCursoOrigen;
    QHash<QString, Fallos> m_porCuenta;
    QHash<QString, Fallos> m_porOrigen;
    QHash<QString, qint64> m_conocidos; // account + source that logged on, last success
    qint64 m_ultimaLimpieza = 0;
};

} // namespace servicio
