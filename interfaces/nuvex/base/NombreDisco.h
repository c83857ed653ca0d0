#pragma once

#include <QByteArray>
#include <QString>

namespace nuvex {

// File names as the system keeps them (bytes) and as this library handles
// them (text), without loss: a name that is valid UTF-8 is its text; each
// byte of a name that is not valid UTF-8 becomes the lone surrogate
// U+DC00 + byte (U+DC80..U+DCFF, which no valid UTF-8 holds), and goes back
// to that byte, so such a name is backed up, found again and restored under
// its exact bytes. QFile::encodeName would turn those bytes into U+FFFD.
class NombreDisco
{
public:
    static QString Texto(const QByteArray &bytes);
    static QByteArray Bytes(const QString &texto);

    // A character that stands for a byte of a name that is not UTF-8.
    static bool EsByteCrudo(QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }
    static QChar ByteCrudo(uchar byte) { return QChar(ushort(0xDC00 + byte)); }
};

} // namespace nuvex
