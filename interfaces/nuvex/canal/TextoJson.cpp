/*
 * Appends JSON text to the caller's string: Miembro writes comma, name and colon, then leaves the
 * value to Cadena. The name goes in unescaped, so it must hold no quote, backslash or control
 * character.
 */
#include "nuvex/canal/TextoJson.h"

namespace nuvex {

void TextoJson::Cadena(QString &destino, QStringView valor)
{
    static constexpr char kHex[] = "0123456789abcdef";
    destino += QLatin1Char('"');
    qsizetype desde = 0;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const char16_t c = valor[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        // Copies the pending run of plain characters in one piece and restarts after the escaped
        // one: in a"b the run is a and desde becomes 2.
        destino += valor.sliced(desde, i - desde);
        desde = i + 1;
        switch (c) {
        case u'"':
            destino += QLatin1String("\\\"");
            break;
        case u'\\':
            destino += QLatin1String("\\\\");
            break;
        case u'\n':
            destino += QLatin1String("\\n");
            break;
        case u'\r':
            destino += QLatin1String("\\r");
            break;
        case u'\t':
            destino += QLatin1String("\\t");
            break;
        case u'\b':
            destino += QLatin1String("\\b");
            break;
        case u'\f':
            destino += QLatin1String("\\f");
            break;
        default:
            destino += QLatin1String("\\u00");
            destino += QLatin1Char(kHex[c >> 4]);
            destino += QLatin1Char(kHex[c & 0xf]);
        }
    }
    destino += valor.sliced(desde);
    destino += QLatin1Char('"');
}

void TextoJson::Miembro(QString &destino, QLatin1String nombre, QStringView valor, bool primero)
{
    if (!primero)
        destino += QLatin1Char(',');
    destino += QLatin1Char('"');
    destino += nombre;
    destino += QLatin1String("\":");
    Cadena(destino, valor);
}

} // namespace nuvex
