#include "server/ClaveHash.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/Scrypt.h"

#include <QCryptographicHash>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace servicio {

namespace {
// About 16 MiB and a few tens of milliseconds per check on a current machine.
constexpr quint64 kN = 1u << 14;
constexpr quint64 kR = 8;
constexpr quint64 kP = 1;
constexpr int kLongitudSal = 16;
constexpr int kLongitudHash = 32;
// Highest cost accepted from a stored hash, so that a damaged row cannot make
// one check eat the machine's memory.
constexpr quint64 kNMaximo = 1u << 20;

bool Derivar(const QByteArray &clave, const QByteArray &sal, quint64 n, quint64 r, quint64 p, QByteArray *salida)
{
    salida->resize(kLongitudHash);
    // Every log-on waits for this check, the first backup of an account
    // before its own key derivation can start: the engine's derivation gives
    // the same bytes in about half the time. A stored cost beyond what the
    // engine takes is left to OpenSSL, as before.
    const nuvex::ParametrosScrypt parametros {.N = n, .r = quint32(r), .p = quint32(p)};
    if (parametros.EnRango()) {
        try {
            nuvex::Scrypt::Derivar(
                clave, sal, parametros, reinterpret_cast<unsigned char *>(salida->data()), std::size_t(salida->size()));
            return true;
        } catch (const nuvex::Error &) {
            return false;
        }
    }
    const quint64 memoria = 128 * n * r * p + (1u << 20);
    return EVP_PBE_scrypt(clave.constData(), static_cast<size_t>(clave.size()),
               reinterpret_cast<const unsigned char *>(sal.constData()), static_cast<size_t>(sal.size()), n, r, p,
               memoria, reinterpret_cast<unsigned char *>(salida->data()), static_cast<size_t>(salida->size()))
        == 1;
}
} // namespace

QByteArray ClaveHash::Aleatorio(int n)
{
    QByteArray datos(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(datos.data()), n) != 1)
        throw std::runtime_error("random generator failure");
    return datos;
}

QString ClaveHash::Sha256Hex(const QByteArray &datos)
{
    return QString::fromLatin1(QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex());
}

QString ClaveHash::Calcular(const QString &clave)
{
    const QByteArray sal = Aleatorio(kLongitudSal);
    QByteArray hash;
    if (!Derivar(clave.toUtf8(), sal, kN, kR, kP, &hash))
        throw std::runtime_error("scrypt failure");
    return QStringLiteral("scrypt$%1$%2$%3$%4$%5")
        .arg(kN)
        .arg(kR)
        .arg(kP)
        .arg(QString::fromLatin1(sal.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool ClaveHash::Verificar(const QString &clave, const QString &guardado)
{
    const QStringList partes = guardado.split(QLatin1Char('$'));
    if (partes.size() != 6 || partes[0] != QLatin1String("scrypt"))
        return false;
    bool okN = false, okR = false, okP = false;
    const quint64 n = partes[1].toULongLong(&okN);
    const quint64 r = partes[2].toULongLong(&okR);
    const quint64 p = partes[3].toULongLong(&okP);
    if (!okN || !okR || !okP || n < 2 || n > kNMaximo || (n & (n - 1)) != 0 || r < 1 || r > 32 || p < 1 || p > 16)
        return false;
    const QByteArray sal = QByteArray::fromBase64(partes[4].toLatin1());
    const QByteArray esperado = QByteArray::fromBase64(partes[5].toLatin1());
    if (sal.isEmpty() || esperado.size() != kLongitudHash)
        return false;
    QByteArray calculado;
    if (!Derivar(clave.toUtf8(), sal, n, r, p, &calculado))
        return false;
    return CRYPTO_memcmp(calculado.constData(), esperado.constData(), kLongitudHash) == 0;
}

void ClaveHash::VerificacionFicticia(const QString &clave)
{
    QByteArray descarte;
    Derivar(clave.toUtf8(), QByteArray(kLongitudSal, 'x'), kN, kR, kP, &descarte);
}

} // namespace servicio
