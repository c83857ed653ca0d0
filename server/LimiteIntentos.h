#pragma once

#include <QHash>
#include <QString>

#include <mutex>

namespace servicio {

// Slows password guessing down. Every failed password check makes the next
// attempt wait, per account and per source address: nothing for the first
// few failures, then a delay that doubles with each failure up to a ceiling;
// a success resets both. An attempt that comes before its wait is over is
// refused without checking the password, so it neither costs the slow hash
// nor tells the guesser anything.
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
    void Fallo(const QString &usuario, const QString &origen, qint64 ahora);
    void Exito(const QString &usuario, const QString &origen, qint64 ahora);
    // The wait after `fallos` failures in a row.
    static qint64 EsperaTras(int fallos);

private:
    struct Fallos
    {
        int seguidos = 0;
        qint64 ultimo = 0;
    };
    qint64 EsperaDe(const QHash<QString, Fallos> &tabla, const QString &clave, qint64 ahora) const;
    static void Anotar(QHash<QString, Fallos> &tabla, const QString &clave, qint64 ahora);
    void Olvidar(qint64 ahora);
    static QString Par(const QString &usuario, const QString &origen);

    mutable std::mutex m_cerrojo;
    QHash<QString, Fallos> m_porCuenta;
    QHash<QString, Fallos> m_porOrigen;
    QHash<QString, qint64> m_conocidos; // account + source that logged on, last success
    qint64 m_ultimaLimpieza = 0;
};

} // namespace servicio
