#pragma once

#include "nuvex/catalogo/DefinicionCatalogo.h"

#include <QByteArray>
#include <QString>

class QJsonValue;

namespace nuvex {

// The text form of a catalogue definition: a JSON object with the marks
// "formato" = "salvix.catalogo" and "version" = 1, every setting under its
// own key and the folder entries in the catalogue's order. The same text is
// the catalogue file (<name>.bqc) and the service's copy.
//
// Reading is strict, since the text comes from disk or from the service: a
// missing key, a value of the wrong type, a number that is not whole or does
// not fit its field, a depth outside 0 to 255, an empty or NUL-holding path
// or name, or a folder listed twice is an error that names the key.
class FormatoCatalogo
{
public:
    static constexpr int Version = 1;
    // Texts larger than this are refused before parsing.
    static constexpr qint64 TamanoMaximo = 64LL * 1024 * 1024;

    static QByteArray Escribir(const DefinicionCatalogo &definicion);
    // False, with the reason in `error`, when the text is not a valid
    // definition; `destino` is then left as it was.
    static bool Leer(const QByteArray &texto, DefinicionCatalogo *destino, QString *error);

private:
    static DefinicionCatalogo LeerDefinicion(const QByteArray &texto);
    static CarpetaCatalogoPtr LeerCarpeta(const QJsonValue &valor, int indice);
};

} // namespace nuvex
