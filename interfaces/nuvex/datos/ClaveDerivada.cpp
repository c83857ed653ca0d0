/*
 * Runs scrypt once, in the constructor, into a master secret that is wiped when the constructor
 * ends, and expands from it one key for each label. The object has no method that changes it
 * afterwards, so threads can read it without a lock.
 */
#include "nuvex/datos/ClaveDerivada.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/Resumen.h"
#include "nuvex/datos/Scrypt.h"

#include <openssl/crypto.h>

namespace nuvex {

namespace {

constexpr std::size_t LongitudMaestra = 32;

// One block of HKDF-Expand (RFC 5869) with SHA-256: enough for keys of up to
// 32 bytes. The master secret comes from scrypt and is already uniform, so
// the extract step adds nothing.
BytesSecretos Expandir(const BytesSecretos &maestra, const char *etiqueta, std::size_t longitud)
{
    const char uno = 1;
    QByteArray bloque = Resumen::HmacSha256(maestra.vista(), {QByteArrayView(etiqueta), QByteArrayView(&uno, 1)});
    // Takes the front of the 32-byte block, 24 bytes for 3DES; a longer request would read past
    // its end.
    BytesSecretos clave(QByteArrayView(bloque.constData(), qsizetype(longitud)));
    // A QByteArray frees its memory unwiped, so the whole block is cleared here, including the
    // tail no key used.
    OPENSSL_cleanse(bloque.data(), std::size_t(bloque.size()));
    return clave;
}

} // namespace

ClaveDerivada::ClaveDerivada(QByteArrayView secreto, QByteArrayView sal, const ParametrosScrypt &parametros)
    : m_parametros(parametros)
{
    if (secreto.isEmpty())
        throw Error(ErroresDatos::Clave, QStringLiteral("No se ha indicado la clave de cifrado"));
    if (sal.size() < LongitudSalMinima)
        throw Error(ErroresDatos::Clave,
            QStringLiteral("La sal de la clave es demasiado corta (%1 bytes; se necesitan al menos %2)")
                .arg(sal.size())
                .arg(LongitudSalMinima));
    // The cheap checks all come before the slow derivation.
    parametros.Validar();

    BytesSecretos maestra(LongitudMaestra);
    Scrypt::Derivar(secreto, sal, parametros, maestra.data(), maestra.size());

    // The labels are part of the format: changing one changes every key.
    m_aes256 = Expandir(maestra, "salvix clave aes-256-gcm", 32);
    m_aes128 = Expandir(maestra, "salvix clave aes-128-gcm", 16);
    m_3des = Expandir(maestra, "salvix clave des-ede3-cbc", 24);
    m_mac3des = Expandir(maestra, "salvix clave hmac des-ede3-cbc", 32);
    m_identificador = Expandir(maestra, "salvix clave identificador de pieza", 32);
    BytesSecretos id = Expandir(maestra, "salvix identificador de clave", LongitudId);
    // The identifier is stored in the clear in each piece, so it needs no wiped buffer.
    m_id = QByteArray(reinterpret_cast<const char *>(id.data()), qsizetype(id.size()));
}

std::shared_ptr<const ClaveDerivada> ClaveDerivada::DesdeTexto(
    const QString &texto, QByteArrayView sal, const ParametrosScrypt &parametros)
{
    QByteArray utf8 = texto.toUtf8();
    // A destructor does the wiping, so it also happens when the derivation throws, for a short
    // salt say. Declared after utf8, it runs while that buffer still exists.
    struct Borrado
    {
        QByteArray &b;
        ~Borrado()
        {
            if (!b.isEmpty())
                OPENSSL_cleanse(b.data(), std::size_t(b.size()));
        }
    } borrado {utf8};
    return std::make_shared<const ClaveDerivada>(QByteArrayView(utf8), sal, parametros);
}

QString ClaveDerivada::Id() const
{
    return Resumen::Hex(m_id);
}

} // namespace nuvex
