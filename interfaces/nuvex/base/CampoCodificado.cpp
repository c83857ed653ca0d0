/*
 * Escapes a text so that it fits in one field of a line, and turns such a text back. Encoding goes
 * character by character and cannot fail; decoding gathers UTF-8 bytes first and converts them in
 * one step at the end, so neighbouring escapes can join into one character.
 */
#include "nuvex/base/CampoCodificado.h"

#include <QByteArray>
#include <QStringDecoder>

namespace nuvex {

namespace {

bool HayQueCodificar(char16_t c)
{
    // Each of these lies below 0x80, so the two digits that Codificar writes always hold the whole
    // character: "=" is 0x3D and "a=b" becomes "a%3Db".
    return c < 0x20 || c == 0x7F || c == u'%' || c == u'=';
}

int ValorHex(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

QString CampoCodificado::Codificar(const QString &texto)
{
    static constexpr char digitos[] = "0123456789ABCDEF";
    QString resultado;
    resultado.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (HayQueCodificar(u)) {
            resultado += QLatin1Char('%');
            resultado += QLatin1Char(digitos[(u >> 4) & 0xF]);
            resultado += QLatin1Char(digitos[u & 0xF]);
        } else {
            resultado += c;
        }
    }
    return resultado;
}

std::optional<QString> CampoCodificado::Decodificar(QStringView texto)
{
    // Plain runs are converted to UTF-8 whole (surrogate pairs stay
    // together); escapes add their byte. The bytes are decoded at the end so
    // that an escaped multi-byte character ("%C3%B3") works as well.
    QByteArray bytes;
    bytes.reserve(texto.size());
    qsizetype inicioTramo = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto[i].unicode();
        if (u != u'%' && (u < 0x20 || u == 0x7F))
            return std::nullopt;
        if (u != u'%')
            continue;
        bytes += texto.mid(inicioTramo, i - inicioTramo).toUtf8();
        // Both digits must exist before they are read: "%4" at the end of a text is refused here.
        if (i + 2 >= texto.size())
            return std::nullopt;
        const int alto = ValorHex(texto[i + 1].unicode());
        const int bajo = ValorHex(texto[i + 2].unicode());
        if (alto < 0 || bajo < 0)
            return std::nullopt;
        bytes += static_cast<char>((alto << 4) | bajo);
        i += 2;
        inicioTramo = i + 1;
    }
    bytes += texto.mid(inicioTramo).toUtf8();

    // Stateless makes a UTF-8 sequence cut off at the end count as an error instead of being kept
    // for a later call.
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString resultado = decodificador.decode(bytes);
    if (decodificador.hasError())
        return std::nullopt;
    return resultado;
}

} // namespace nuvex
