#pragma once

#include <QByteArray>
#include <QString>

namespace nuvex {

// The installation key that enciphers the secrets kept in master.ini: 32
// random bytes in "salvix.key" beside master.ini (the common data folder),
// readable by its owner only, made by the first save that needs it. Secrets
// are enciphered with AES-256-GCM under it, bound to the key name they are
// stored under, with a fresh nonce each time.
class ClaveInstalacion
{
public:
    static constexpr int Longitud = 32;

    // Path of the key file for the master.ini at `archivoMaster`.
    static QString RutaArchivo(const QString &archivoMaster);

    // Reads the key (creating it first when `crear` and it is missing).
    // False with the reason in `error`; a key file that its group or others
    // may read is refused, with the command that mends it.
    [[nodiscard]] static bool Obtener(const QString &archivoMaster, bool crear, QByteArray &clave, QString &error);

    // "gcm1:" + base64(nonce || ciphertext || tag).
    static QString Cifrar(const QByteArray &clave, const QString &texto, const QByteArray &contexto);
    // False when the text is not in that form or fails authentication (a
    // wrong key, or a value moved from another key or altered).
    [[nodiscard]] static bool Descifrar(
        const QByteArray &clave, const QString &cifrado, const QByteArray &contexto, QString &texto);
    // True when `valor` has the form `Cifrar` writes.
    static bool EsCifrado(const QString &valor);

    // Overwrites a buffer that held key material.
    static void Borrar(QByteArray &datos);
};

} // namespace nuvex
