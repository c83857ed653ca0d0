#pragma once

#include "server/LotePiezas.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace servicio {

// The form small pieces are kept in, a pack file of an account: entries of a
// marker byte, the piece's id as its 32 bytes and its length (4 bytes, most
// significant first), followed by that many bytes. A pack made before holds
// the lote's body as it came (LotePiezas' entries): both forms read, entry by
// entry. Each entry's own header lets a reader check that the bytes at a
// recorded position are the piece it asked for, and keeps a pack
// self-describing; as binary it takes half the room of the lote's text
// header.
class PaquetePiezas
{
public:
    // The longer of the two headers.
    static constexpr qint64 kCabeceraMaxima = LotePiezas::kCabeceraMaxima;

    // Appends an entry for the piece `id` (64 hex digits) to `paquete`.
    static void Anadir(QByteArray &paquete, const QString &id, QByteArrayView datos);
    // The pack of a lote's body, whose entries LotePiezas::Leer read: each
    // entry's position and start become those of the pack.
    static QByteArray DeLote(const QByteArray &cuerpo, QList<LotePiezas::Entrada> &entradas);
    // The header of the entry at `posicion` of `datos`, in either form; false
    // when none reads there.
    static bool LeerCabecera(const QByteArray &datos, qint64 posicion, LotePiezas::Entrada *entrada);
};

} // namespace servicio
