#include "nuvex/base/NombreDisco.h"

namespace nuvex {

namespace {

// The valid UTF-8 sequence at `i`: its length and code point, or length 0.
int Secuencia(const QByteArray &b, qsizetype i, char32_t *punto)
{
    const auto u = [&](qsizetype k) { return uchar(b[k]); };
    const uchar c = u(i);
    int largo = 0;
    char32_t minimo = 0;
    char32_t valor = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        largo = 2;
        minimo = 0x80;
        valor = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        largo = 3;
        minimo = 0x800;
        valor = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        largo = 4;
        minimo = 0x10000;
        valor = c & 0x07;
    } else {
        return 0;
    }
    if (i + largo > b.size())
        return 0;
    for (int k = 1; k < largo; ++k) {
        if ((u(i + k) & 0xC0) != 0x80)
            return 0;
        valor = (valor << 6) | (u(i + k) & 0x3F);
    }
    if (valor < minimo || valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF))
        return 0;
    *punto = valor;
    return largo;
}

void AnadirUtf8(QByteArray &bytes, char32_t punto)
{
    if (punto < 0x80) {
        bytes += char(punto);
    } else if (punto < 0x800) {
        bytes += char(0xC0 | (punto >> 6));
        bytes += char(0x80 | (punto & 0x3F));
    } else if (punto < 0x10000) {
        bytes += char(0xE0 | (punto >> 12));
        bytes += char(0x80 | ((punto >> 6) & 0x3F));
        bytes += char(0x80 | (punto & 0x3F));
    } else {
        bytes += char(0xF0 | (punto >> 18));
        bytes += char(0x80 | ((punto >> 12) & 0x3F));
        bytes += char(0x80 | ((punto >> 6) & 0x3F));
        bytes += char(0x80 | (punto & 0x3F));
    }
}

} // namespace

// Decoded here rather than by QString::fromUtf8, which drops a U+FEFF at the
// start of what it decodes: a name so begun came back without it, and a
// folder named U+FEFF alone came out as its parent.
QString NombreDisco::Texto(const QByteArray &bytes)
{
    QString texto;
    texto.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x80) {
            qsizetype fin = i + 1;
            while (fin < bytes.size() && uchar(bytes[fin]) < 0x80)
                ++fin;
            texto += QLatin1StringView(bytes.constData() + i, fin - i);
            i = fin;
            continue;
        }
        char32_t punto = 0;
        const int largo = Secuencia(bytes, i, &punto);
        if (largo == 0) {
            texto += ByteCrudo(c);
            ++i;
        } else if (QChar::requiresSurrogates(punto)) {
            texto += QChar(QChar::highSurrogate(punto));
            texto += QChar(QChar::lowSurrogate(punto));
            i += largo;
        } else {
            texto += QChar(char16_t(punto));
            i += largo;
        }
    }
    return texto;
}

QByteArray NombreDisco::Bytes(QStringView texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        if (c < 0x80) {
            bytes += char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && QChar::isLowSurrogate(texto[i + 1].unicode())) {
            AnadirUtf8(bytes, QChar::surrogateToUcs4(c, texto[i + 1].unicode()));
            ++i;
        } else if (EsByteCrudo(texto, i)) {
            bytes += char(ValorCrudo(texto[i]));
        } else if (QChar::isSurrogate(c)) {
            // No name's text holds any other lone surrogate: the system's
            // own stand-in, as Qt writes it.
            AnadirUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            AnadirUtf8(bytes, c);
        }
    }
    return bytes;
}

} // namespace nuvex
