#pragma once

#include <QString>

#include <optional>

namespace nuvex {

// The encoding of one value inside the line-based texts of the library (a
// task's "clave=valor" lines, a log record's TAB-separated lines): the
// characters that would cut a line or a field ("%", "=", TAB, CR, LF and
// every other control character) become "%XX", the rest stays as it is, so
// accents and ordinary punctuation remain readable. Decoding accepts any "%XX" byte sequence
// that forms valid UTF-8 and refuses anything else.
class CampoCodificado
{
public:
    static QString Codificar(const QString &texto);
    // No value for a malformed text: a "%" not followed by two hexadecimal
    // digits, a raw control character, or bytes that are not UTF-8.
    static std::optional<QString> Decodificar(QStringView texto);
};

} // namespace nuvex
