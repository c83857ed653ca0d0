#pragma once

#include "nuvex/datos/ClaveDerivada.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace nuvex {

// The piece format: a piece of plain data (at most 4 MiB) is compressed with
// zlib or zstd and then enciphered under a fresh random nonce, behind a small
// header:
//
//   byte 0       format (1: zlib inside, 2: zstd inside)
//   byte 1       algorithm (1 AES-256-GCM, 2 AES-128-GCM, 3 3DES-CBC + HMAC-SHA256)
//   bytes 2..17  identifier of the key (ClaveDerivada::IdBinario)
//   then         nonce (12 bytes) and ciphertext and GCM tag (16 bytes), or
//                IV (8 bytes) and ciphertext and an HMAC-SHA256 (32 bytes) of
//                header, IV, ciphertext, its length and the context
//
// The header is authenticated with the data, and so is an optional context the
// caller supplies at both ends (not stored: e.g. a piece's place in a file),
// so a piece moved elsewhere fails as surely as an altered one. Decoding never
// hands back unauthenticated bytes: a wrong key or altered data raise
// nuvex::Error. A piece's identifier is the HMAC-SHA256 of its plain data
// under a key derived from the cipher key, so identical pieces share one
// identifier per key and nothing about the data shows through it.
//
// All methods are const and keep nothing between calls but idle zstd
// contexts, which cost more to make than to use on a small piece: one codec
// serves every worker thread at once.
class CodecPiezas
{
public:
    enum class Algoritmo : quint8 { Aes256Gcm = 1, Aes128Gcm = 2, TripleDes = 3 };

    static constexpr qsizetype TamanoMaximoPieza = qsizetype(4) * 1024 * 1024;
    static constexpr quint8 FormatoZlib = 1;
    static constexpr quint8 FormatoZstd = 2;
    static constexpr int LongitudCabecera = 2 + ClaveDerivada::LongitudId;

    // "AES256", "AES128", "3DES" (letter case and blanks around ignored);
    // anything else raises nuvex::Error (ErroresDatos::Algoritmo).
    static Algoritmo AlgoritmoDesdeTexto(const QString &texto);
    static QString TextoAlgoritmo(Algoritmo algoritmo);
    // The largest encoded piece Codificar can produce (for bounds on input).
    static qsizetype TamanoMaximoCodificado();
    // What a piece's header says, without deciphering it; raises for a piece
    // that is not in our format.
    static Algoritmo AlgoritmoDe(QByteArrayView codificada);
    static QString IdClaveDe(QByteArrayView codificada);

    // `nivelCompresion` 0..9, -1 for zlib's default, or CompresionAdaptable:
    // zlib's fastest level where the data shrink, stored where they do not
    // (FlujoZlib::ComprimirAdaptable); or CompresionZstd: zstd's fast level 1,
    // which passes over data that do not shrink at little cost, and level 6
    // where it stores a document clearly smaller (pieces of format 2).
    // Decoding takes either format whatever the level.
    static constexpr int CompresionAdaptable = -2;
    static constexpr int CompresionZstd = -3;
    CodecPiezas(std::shared_ptr<const ClaveDerivada> clave, Algoritmo algoritmo, int nivelCompresion = -1);

    Algoritmo AlgoritmoCifrado() const { return m_algoritmo; }
    std::shared_ptr<const ClaveDerivada> Clave() const { return m_clave; }

    // Hexadecimal HMAC-SHA256 of `plano` (64 characters).
    QString Identificador(QByteArrayView plano) const;
    // Raises ErroresDatos::Tamano for a piece over TamanoMaximoPieza.
    QByteArray Codificar(QByteArrayView plano, QByteArrayView contexto = {}) const;
    // Whatever algorithm the header names, under this codec's keys. Raises
    // ErroresDatos::OtraClave when the header names another key,
    // ErroresDatos::Integridad when authentication fails, ErroresDatos::Formato
    // for a malformed piece.
    QByteArray Decodificar(QByteArrayView codificada, QByteArrayView contexto = {}) const;
    // The same, deciphering AES-GCM in the piece's own buffer, which it
    // takes: a restore's pieces are megabytes each, and a second buffer for
    // the compressed bytes cost a fresh mapping of that size per piece.
    QByteArray Decodificar(QByteArray &&codificada, QByteArrayView contexto = {}) const;
    // Decodificar, then checks that the plain data have `identificador`, so
    // a valid piece handed back under another piece's identifier is refused.
    QByteArray DecodificarVerificada(
        QByteArrayView codificada, const QString &identificador, QByteArrayView contexto = {}) const;
    QByteArray DecodificarVerificada(
        QByteArray &&codificada, const QString &identificador, QByteArrayView contexto = {}) const;

private:
    struct Contextos;

    QByteArray Comprimir(QByteArrayView plano) const;
    QByteArray Descomprimir(quint8 formato, QByteArrayView comprimido) const;
    // `propio`, when not null, is `codificada`'s own bytes, writable: the
    // ciphertext is deciphered where it lies.
    QByteArray Decodificar(QByteArrayView codificada, char *propio, QByteArrayView contexto) const;
    void Verificar(const QByteArray &plano, const QString &identificador) const;

    std::shared_ptr<const ClaveDerivada> m_clave;
    Algoritmo m_algoritmo;
    int m_nivel;
    // Shared by copies of the codec.
    std::shared_ptr<Contextos> m_contextos;
};

} // namespace nuvex
