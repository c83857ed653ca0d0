#pragma once

#include "nuvex/datos/BytesSecretos.h"
#include "nuvex/datos/ParametrosScrypt.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace nuvex {

// The keys made from a cipher key text: scrypt over the text and a salt gives
// a master secret, and each use gets its own key expanded from it (HMAC-SHA256
// with a label), so no key serves two purposes:
//  - the AES-256, AES-128 and 3DES encryption keys,
//  - the HMAC key that authenticates 3DES pieces,
//  - the HMAC key of piece identifiers,
//  - the key identifier, a value that names these keys without revealing them
//    and is safe to store beside what they enciphered.
// Built once (the derivation is slow on purpose) and shared read-only between
// threads. Every secret is wiped when the object goes.
class ClaveDerivada
{
public:
    static constexpr int LongitudSalMinima = 16;
    static constexpr int LongitudId = 16;

    // Raises nuvex::Error (ErroresDatos::Clave) for an empty secret, a salt
    // shorter than LongitudSalMinima or parameters out of range.
    ClaveDerivada(QByteArrayView secreto, QByteArrayView sal, const ParametrosScrypt &parametros = {});
    // The key text as the user typed it (UTF-8 bytes; the temporary copy is wiped).
    static std::shared_ptr<const ClaveDerivada> DesdeTexto(
        const QString &texto, QByteArrayView sal, const ParametrosScrypt &parametros = {});

    ClaveDerivada(const ClaveDerivada &) = delete;
    ClaveDerivada &operator=(const ClaveDerivada &) = delete;

    // Key identifier: LongitudId bytes, and as lower-case hexadecimal text.
    QByteArray IdBinario() const { return m_id; }
    QString Id() const;
    ParametrosScrypt Parametros() const { return m_parametros; }

    QByteArrayView ClaveAes256() const { return m_aes256.vista(); }
    QByteArrayView ClaveAes128() const { return m_aes128.vista(); }
    QByteArrayView Clave3Des() const { return m_3des.vista(); }
    QByteArrayView ClaveMac3Des() const { return m_mac3des.vista(); }
    QByteArrayView ClaveIdentificador() const { return m_identificador.vista(); }

private:
    ParametrosScrypt m_parametros;
    BytesSecretos m_aes256;
    BytesSecretos m_aes128;
    BytesSecretos m_3des;
    BytesSecretos m_mac3des;
    BytesSecretos m_identificador;
    QByteArray m_id;
};

} // namespace nuvex
