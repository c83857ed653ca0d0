#pragma once

#include "ServicioPrueba.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace prueba {

// A piece's entry in a lote's body: its id, its length and its bytes.
QByteArray Entrada(const QByteArray &datos);
QByteArray Lote(const QList<QByteArray> &piezas);
// The header of a piece's entry in a pack: a marker, the id's 32 bytes and
// the length in 4 bytes, most significant first.
QByteArray CabeceraEnPaquete(const QByteArray &datos, qint64 longitud);
QByteArray EnPaquete(const QByteArray &datos);

// The fixture with a look at ana's packs and used quota.
class LotePrueba : public ServicioPrueba
{
protected:
    // Pack files of ana's account.
    QStringList Paquetes();
    qint64 BytesPaquetes();
    QString Usada();
};

} // namespace prueba
