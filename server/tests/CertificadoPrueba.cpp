/*
 * Makes a P-256 key and an X.509 certificate signed with that same key, turns both into PEM in
 * memory and writes them to the given folder. Subject, issuer, dates, public key and extensions
 * must all be set before X509_sign, because the signature covers them. A failure at a checked step
 * gives back a default-constructed value, so a caller can test a field for emptiness.
 */
#include "CertificadoPrueba.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace prueba {

namespace {
// The release function is a template argument, so the deleter holds no state and each early return
// in Crear frees what it owns. BIO_free_all fits the void signature, where BIO_free, which returns
// int, would not.
template <typename T, void (*Liberar)(T *)> struct Liberador
{
    void operator()(T *p) const { Liberar(p); }
};
using Clave = std::unique_ptr<EVP_PKEY, Liberador<EVP_PKEY, EVP_PKEY_free>>;
using Certificado = std::unique_ptr<X509, Liberador<X509, X509_free>>;
using Memoria = std::unique_ptr<BIO, Liberador<BIO, BIO_free_all>>;
using Extension = std::unique_ptr<X509_EXTENSION, Liberador<X509_EXTENSION, X509_EXTENSION_free>>;

// Subject and issuer in the context are both x, as the certificate signs itself. X509_add_ext
// stores a copy, so e still frees its own extension.
bool Extender(X509 *x, int nid, const char *valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    Extension e(X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor));
    return e && X509_add_ext(x, e.get(), -1) == 1;
}

QByteArray Pem(const std::function<int(BIO *)> &escribir)
{
    Memoria bio(BIO_new(BIO_s_mem()));
    if (!bio || escribir(bio.get()) != 1)
        return {};
    char *datos = nullptr;
    // datos points into the BIO's own buffer, so the bytes are copied before bio is freed on
    // return.
    const long n = BIO_get_mem_data(bio.get(), &datos);
    return QByteArray(datos, int(n));
}

bool Escribir(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size();
}
} // namespace

CertificadoPrueba CertificadoPrueba::Crear(const QString &carpeta)
{
    Clave clave(EVP_EC_gen("P-256"));
    Certificado x(X509_new());
    if (!clave || !x)
        return {};
    // The version field counts from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 1);
    // Valid from an hour ago until 24 hours from now, so a clock slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 24 * 3600);
    X509_set_pubkey(x.get(), clave.get());
    X509_NAME *nombre = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(
        nombre, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x.get(), nombre);
    if (!Extender(x.get(), NID_basic_constraints, "critical,CA:TRUE")
        || !Extender(x.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
        || !Extender(x.get(), NID_key_usage, "critical,digitalSignature,keyCertSign")
        || X509_sign(x.get(), clave.get(), EVP_sha256()) == 0)
        return {};

    CertificadoPrueba c;
    c.certificadoPem = Pem([&](BIO *b) { return PEM_write_bio_X509(b, x.get()); });
    const QByteArray clavePem
        = Pem([&](BIO *b) { return PEM_write_bio_PrivateKey(b, clave.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    c.rutaCertificado = carpeta + QStringLiteral("/servidor.crt");
    c.rutaClave = carpeta + QStringLiteral("/servidor.key");
    if (c.certificadoPem.isEmpty() || clavePem.isEmpty() || !Escribir(c.rutaCertificado, c.certificadoPem)
        || !Escribir(c.rutaClave, clavePem))
        return {};
    return c;
}

} // namespace prueba
