/*
 * Computes digests and keyed digests through OpenSSL's EVP interface, turning each failure it
 * detects into an exception. A streaming object owns one context, created in the constructor, fed
 * by Agregar and released by Final. The one-buffer forms run that same sequence on a local object,
 * while the HMAC uses a separate context that lives only for the call.
 */
#include "nuvex/datos/Resumen.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/AlgoritmosCripto.h"
#include "nuvex/datos/ErroresDatos.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

namespace nuvex {

namespace {

[[noreturn]] void FalloCripto(const char *que)
{
    throw Error(ErroresDatos::Cripto,
        QStringLiteral("La biblioteca criptográfica rechazó la operación (%1)").arg(QLatin1String(que)));
}

struct LiberarMac
{
    void operator()(EVP_MAC_CTX *c) const { EVP_MAC_CTX_free(c); }
};

} // namespace

struct Resumen::Estado
{
    EVP_MD_CTX *ctx = nullptr;
    // Also runs when the constructor throws, as m_estado is already built by then; OpenSSL accepts
    // a null context here.
    ~Estado() { EVP_MD_CTX_free(ctx); }
};

Resumen::Resumen(Tipo tipo)
    : m_estado(std::make_unique<Estado>())
{
    m_estado->ctx = EVP_MD_CTX_new();
    const EVP_MD *md = tipo == Tipo::Md5 ? AlgoritmosCripto::Md5() : AlgoritmosCripto::Sha256();
    if (!m_estado->ctx || EVP_DigestInit_ex(m_estado->ctx, md, nullptr) != 1)
        FalloCripto("resumen");
}

// Defined here because unique_ptr needs the complete Estado to delete it.
Resumen::~Resumen() = default;

void Resumen::Agregar(QByteArrayView datos)
{
    if (!m_estado)
        FalloCripto("resumen terminado");
    // Empty input is skipped, so a view with a null pointer never reaches OpenSSL and the digest
    // stays unchanged.
    if (!datos.isEmpty() && EVP_DigestUpdate(m_estado->ctx, datos.data(), std::size_t(datos.size())) != 1)
        FalloCripto("resumen");
}

QByteArray Resumen::Final()
{
    if (!m_estado)
        FalloCripto("resumen terminado");
    unsigned char salida[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_DigestFinal_ex(m_estado->ctx, salida, &largo) != 1)
        FalloCripto("resumen");
    // Frees the context and marks the object as spent: a later Agregar or Final finds null and
    // throws.
    m_estado.reset();
    return QByteArray(reinterpret_cast<const char *>(salida), int(largo));
}

QByteArray Resumen::Md5(QByteArrayView datos)
{
    Resumen r(Tipo::Md5);
    r.Agregar(datos);
    return r.Final();
}

QByteArray Resumen::Sha256(QByteArrayView datos)
{
    Resumen r(Tipo::Sha256);
    r.Agregar(datos);
    return r.Final();
}

QByteArray Resumen::HmacSha256(QByteArrayView clave, std::initializer_list<QByteArrayView> partes)
{
    std::unique_ptr<EVP_MAC_CTX, LiberarMac> ctx(EVP_MAC_CTX_new(AlgoritmosCripto::Hmac()));
    char digesto[] = "SHA256";
    // The zero length makes OpenSSL measure the name itself, up to its terminator.
    OSSL_PARAM parametros[]
        = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digesto, 0), OSSL_PARAM_construct_end()};
    // An empty key is legal for HMAC; OpenSSL wants a non-null pointer for it.
    static const unsigned char vacia = 0;
    // Only the pointer is replaced; the length passed below remains 0, so the placeholder byte is
    // not part of the key.
    const auto *k = clave.isEmpty() ? &vacia : reinterpret_cast<const unsigned char *>(clave.data());
    if (!ctx || EVP_MAC_init(ctx.get(), k, std::size_t(clave.size()), parametros) != 1)
        FalloCripto("HMAC");
    // Parts are joined without separators: "ab" then "c" gives the same result as "a" then "bc".
    for (const QByteArrayView &p : partes) {
        if (!p.isEmpty()
            && EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char *>(p.data()), std::size_t(p.size())) != 1)
            FalloCripto("HMAC");
    }
    unsigned char salida[EVP_MAX_MD_SIZE];
    std::size_t largo = 0;
    if (EVP_MAC_final(ctx.get(), salida, &largo, sizeof salida) != 1)
        FalloCripto("HMAC");
    return QByteArray(reinterpret_cast<const char *>(salida), qsizetype(largo));
}

QString Resumen::Hex(const QByteArray &binario)
{
    return QString::fromLatin1(binario.toHex());
}

} // namespace nuvex
