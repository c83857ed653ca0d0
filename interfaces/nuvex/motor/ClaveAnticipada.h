#pragma once

#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/motor/CacheArchivos.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <thread>

namespace nuvex {

// The slow derivation of the cipher key, started before the service has
// answered with the account's salt: with the salt kept from an earlier run it
// begins at once, and the service's answer only confirms it. A salt that
// differs starts a derivation of its own, and is kept for the next run once
// its key is made.
//
// `claveCifrado` is read by worker threads until Clave answers or the object
// ends, so it must outlive the object and stay unchanged meanwhile; wiping it
// is the caller's, afterwards. The destructor waits for the derivations.
class ClaveAnticipada
{
public:
    ClaveAnticipada(const QString &claveCifrado, const QString &rutaCache, const QString &usuario);
    ~ClaveAnticipada();
    ClaveAnticipada(const ClaveAnticipada &) = delete;
    ClaveAnticipada &operator=(const ClaveAnticipada &) = delete;

    // The salt the service answered; call it as soon as it arrives.
    void ConSal(const QByteArray &sal);
    // The key under the salt given to ConSal, waiting for it; rethrows what
    // the derivation raised.
    std::shared_ptr<const ClaveDerivada> Clave();

private:
    struct Derivacion
    {
        std::thread hilo;
        std::shared_ptr<const ClaveDerivada> clave;
        std::exception_ptr fallo;
    };
    void Empezar(Derivacion &d, const QByteArray &sal);
    static void Esperar(Derivacion &d);

    const QString &m_claveCifrado;
    CacheArchivos m_cache;
    QString m_usuario;
    QByteArray m_salGuardada;
    QByteArray m_sal;
    Derivacion m_adelantada;
    Derivacion m_otra;
};

} // namespace nuvex
