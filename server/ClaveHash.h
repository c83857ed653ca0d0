#pragma once

#include <QByteArray>
#include <QString>

namespace servicio {

// Slow salted password hashes (scrypt) and the random material the service
// hands out. A stored hash carries its own cost parameters, so they can be
// raised later without invalidating existing accounts.
class ClaveHash
{
public:
    // "scrypt$N$r$p$<salt base64>$<hash base64>" for `clave` under a fresh salt.
    static QString Calcular(const QString &clave);
    // Constant-time comparison of `clave` against a stored hash; a malformed
    // stored text answers false.
    static bool Verificar(const QString &clave, const QString &guardado);
    // Spends the same time as a real check; used for unknown accounts so that
    // the answer time does not tell which user codes exist.
    static void VerificacionFicticia(const QString &clave);
    // `n` bytes from the system's cryptographic generator; raises
    // std::runtime_error when the generator fails.
    static QByteArray Aleatorio(int n);
    // SHA-256 of `datos`, lower-case hex.
    static QString Sha256Hex(const QByteArray &datos);
};

} // namespace servicio
