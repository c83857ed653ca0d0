#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

namespace nuvex {

// JSON text written straight into a string, for the long lists a request
// carries: an object per entry and a document written out of them cost
// several times what the text itself does. What it writes reads back with
// any JSON parser exactly as QJsonDocument's own text would.
class TextoJson
{
public:
    // Appends `valor` as a JSON string: quoted, the quote, the backslash and
    // the control characters escaped, every other character as it is.
    static void Cadena(QString &destino, QStringView valor);
    // Appends "nombre":"valor", after a comma unless it is the first member
    // of its object.
    static void Miembro(QString &destino, QLatin1String nombre, QStringView valor, bool primero = false);
};

} // namespace nuvex
