#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace servicio {

// The form small pieces travel in (the body of PUT /<AppSM>/lote) and are
// kept in (a pack file of an account): entries "<64 hex id> <decimal
// length>\n" followed by that many bytes. Keeping each entry's header in the
// pack lets a reader check that the bytes at a recorded position are the
// piece it asked for.
class LotePiezas
{
public:
    static constexpr int kMaximoEntradas = 4096;

    struct Entrada
    {
        QString id;
        qint64 posicion = 0; // of the entry's header
        qint64 inicio = 0; // of its bytes
        qint64 longitud = 0;
    };

    // Every entry of a lote body. Raises ErrorPeticion 30 naming the first
    // entry (from 1) that does not read: a bad header, an identifier that is
    // not 64 lower-case hex digits, a length of 0 or beyond a piece's
    // maximum, bytes missing, too many entries, an empty body.
    static QList<Entrada> Leer(const QByteArray &cuerpo);
    // The header of the entry at `posicion` of `datos`; false when none reads there.
    static bool LeerCabecera(const QByteArray &datos, qint64 posicion, Entrada *entrada);
    static QByteArray Cabecera(const QString &id, qint64 longitud);
    // The ids of a request to read many pieces (POST /<AppSM>/lote/leer):
    // one per line, LF after each (the last one's optional). Raises
    // ErrorPeticion 30 naming the first line (from 1) that is not an id, or
    // for an empty body or too many ids.
    static QStringList LeerIds(const QByteArray &cuerpo);
    // The entry of a piece asked for that the account does not hold.
    static QByteArray Ausente(const QString &id);
    // The longest header: the identifier, a blank, the digits of a piece's
    // maximum length and the line end.
    static constexpr qint64 kCabeceraMaxima = 64 + 1 + 7 + 1;
};

} // namespace servicio
