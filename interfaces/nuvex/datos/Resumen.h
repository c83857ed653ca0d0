#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>
#include <memory>

namespace nuvex {

// Message digests and HMAC-SHA256 over OpenSSL. MD5 is kept only as the
// checksum a user asks for; nothing in our own formats relies on it.
// An object digests a stream fed in parts; the static forms digest one buffer.
class Resumen
{
public:
    enum class Tipo { Md5, Sha256 };

    explicit Resumen(Tipo tipo);
    ~Resumen();
    Resumen(const Resumen &) = delete;
    Resumen &operator=(const Resumen &) = delete;

    void Agregar(QByteArrayView datos);
    // The digest of everything added (binary); the object is then spent.
    QByteArray Final();

    static QByteArray Md5(QByteArrayView datos);
    static QByteArray Sha256(QByteArrayView datos);
    // HMAC-SHA256 of the concatenation of `partes` under `clave` (32 bytes).
    static QByteArray HmacSha256(QByteArrayView clave, std::initializer_list<QByteArrayView> partes);
    // Lower-case hexadecimal text of `binario`.
    static QString Hex(const QByteArray &binario);

private:
    struct Estado;
    std::unique_ptr<Estado> m_estado;
};

} // namespace nuvex
