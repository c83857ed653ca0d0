/*
 * Looks each algorithm up on the first call of its method and keeps the pointer in a
 * function-local static, whose initialisation C++ runs once even when several threads arrive
 * together. Every lookup passes through the same null check.
 */
#include "nuvex/datos/AlgoritmosCripto.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"

namespace nuvex {

namespace {

template <typename T> T *Obtenido(T *algoritmo, const char *nombre)
{
    // Throwing while a static is being initialised leaves it uninitialised, so the next call tries
    // the fetch again instead of answering a stored null.
    if (!algoritmo)
        throw Error(ErroresDatos::Cripto,
            QStringLiteral("La biblioteca criptográfica no ofrece el algoritmo %1").arg(QLatin1String(nombre)));
    return algoritmo;
}

} // namespace

const EVP_MD *AlgoritmosCripto::Sha256()
{
    static const EVP_MD *const md = Obtenido(EVP_MD_fetch(nullptr, "SHA2-256", nullptr), "SHA-256");
    return md;
}

const EVP_MD *AlgoritmosCripto::Md5()
{
    static const EVP_MD *const md = Obtenido(EVP_MD_fetch(nullptr, "MD5", nullptr), "MD5");
    return md;
}

EVP_MAC *AlgoritmosCripto::Hmac()
{
    static EVP_MAC *const mac = Obtenido(EVP_MAC_fetch(nullptr, "HMAC", nullptr), "HMAC");
    return mac;
}

const EVP_CIPHER *AlgoritmosCripto::Aes256Gcm()
{
    static const EVP_CIPHER *const c = Obtenido(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr), "AES-256-GCM");
    return c;
}

const EVP_CIPHER *AlgoritmosCripto::Aes128Gcm()
{
    static const EVP_CIPHER *const c = Obtenido(EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr), "AES-128-GCM");
    return c;
}

const EVP_CIPHER *AlgoritmosCripto::TripleDesCbc()
{
    static const EVP_CIPHER *const c = Obtenido(EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr), "DES-EDE3-CBC");
    return c;
}

} // namespace nuvex
