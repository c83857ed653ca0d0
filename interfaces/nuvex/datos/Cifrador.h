#pragma once

#include "nuvex/datos/ParametrosScrypt.h"

#include <QByteArray>
#include <QString>

namespace nuvex {

// Enciphers and deciphers whole files, and gives the MD5 of a file.
//
// `Clave` is key material, never a raw cipher key: each enciphered file gets a
// random salt, and scrypt over the key and that salt gives the keys of the
// file. The file is cut into pieces of `TamanoBuffer` bytes, each compressed
// and enciphered with AES-256-GCM by the same code as the backup pieces, each
// bound to its place in the file, and closed by an end mark, so a wrong key,
// an altered byte, pieces swapped or dropped and a cut-off file are all
// refused. Deciphering writes beside the target and renames only when
// everything checked out, so a refused file leaves the target as it was.
//
// Enciphered file: "SXCF", format (1), log2 N, r, p, salt (16 bytes); then
// records of a length (4 bytes, big-endian), a kind (0 data, 1 end) and the
// piece.
class Cifrador
{
public:
    // The one mode: AES-256-GCM pieces under a scrypt-derived key.
    static constexpr int ModoAes256 = 8;

    Cifrador() = default;
    ~Cifrador();
    Cifrador(const Cifrador &) = delete;
    Cifrador &operator=(const Cifrador &) = delete;

    QByteArray Clave() const { return m_clave; }
    void setClave(const QByteArray &clave);
    // Recorded only: the cipher does not depend on it.
    QString Proveedor() const { return m_proveedor; }
    void setProveedor(const QString &proveedor) { m_proveedor = proveedor; }
    // Enciphering raises for any value other than ModoAes256; deciphering
    // follows what the file says.
    int Modo() const { return m_modo; }
    void setModo(int modo) { m_modo = modo; }
    QString ArchivoOrigen() const { return m_origen; }
    void setArchivoOrigen(const QString &ruta) { m_origen = ruta; }
    QString ArchivoDestino() const { return m_destino; }
    void setArchivoDestino(const QString &ruta) { m_destino = ruta; }
    // Bytes read at a time (the piece size when enciphering), 1 byte to 4 MiB;
    // a value outside raises nuvex::Error.
    qint64 TamanoBuffer() const { return m_tamanoBuffer; }
    void setTamanoBuffer(qint64 bytes);
    // Cost of the key derivation for files enciphered from now on.
    ParametrosScrypt ParametrosClave() const { return m_parametros; }
    void setParametrosClave(const ParametrosScrypt &parametros);

    // ArchivoOrigen -> ArchivoDestino. Raise nuvex::Error on any failure
    // (ErroresDatos: Clave, Algoritmo, Archivo, Formato, OtraClave, Integridad).
    void CifrarArchivo();
    void DescifrarArchivo();
    // Lower-case hexadecimal MD5 of ArchivoOrigen.
    QString MD5Archivo() const;

private:
    QByteArray m_clave;
    QString m_proveedor;
    int m_modo = ModoAes256;
    QString m_origen;
    QString m_destino;
    qint64 m_tamanoBuffer = qint64(4) * 1024 * 1024;
    ParametrosScrypt m_parametros;
};

} // namespace nuvex
