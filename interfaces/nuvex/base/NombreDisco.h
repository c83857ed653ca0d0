#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace nuvex {

// File names as the system keeps them (bytes) and as this library handles
// them (text), without loss: a name that is valid UTF-8 is its text, every
// code point kept (a U+FEFF at the start too, which a text decoder takes for
// a byte order mark and drops); each byte of a name that is not valid UTF-8
// becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF, which no valid
// UTF-8 holds), and goes back to that byte, so such a name is backed up,
// found again and restored under its exact bytes. QFile::encodeName would
// turn those bytes into U+FFFD.
//
// A character outside the Basic Multilingual Plane is a surrogate pair whose
// second half may be any of U+DC00..U+DFFF, U+DC80..U+DCFF included: a byte
// stands only for a low surrogate that does not follow a high one.
class NombreDisco
{
public:
    static QString Texto(const QByteArray &bytes);
    static QByteArray Bytes(QStringView texto);

    // Whether the character at `i` of a name's text stands for a byte of a
    // name that is not UTF-8.
    static bool EsByteCrudo(QStringView texto, qsizetype i)
    {
        const char16_t c = texto[i].unicode();
        return c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !QChar::isHighSurrogate(texto[i - 1].unicode()));
    }
    static QChar ByteCrudo(uchar byte) { return QChar(ushort(0xDC00 + byte)); }
    static uchar ValorCrudo(QChar c) { return uchar(c.unicode() - 0xDC00); }
};

} // namespace nuvex
