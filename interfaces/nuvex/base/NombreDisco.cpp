#include "nuvex/base/NombreDisco.h"

namespace nuvex {

namespace {

// The length of the valid UTF-8 sequence at `i`, or 0.
int Secuencia(const QByteArray &b, qsizetype i)
{
    const auto u = [&](qsizetype k) { return uchar(b[k]); };
    const uchar c = u(i);
    if (c < 0x80)
        return 1;
    int largo = 0;
    uint minimo = 0;
    uint valor = 0;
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
    return largo;
}

} // namespace

QString NombreDisco::Texto(const QByteArray &bytes)
{
    QString texto;
    texto.reserve(bytes.size());
    qsizetype desde = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const int largo = Secuencia(bytes, i);
        if (largo > 0) {
            i += largo;
            continue;
        }
        texto += QString::fromUtf8(bytes.constData() + desde, i - desde);
        texto += ByteCrudo(uchar(bytes[i]));
        desde = ++i;
    }
    texto += QString::fromUtf8(bytes.constData() + desde, bytes.size() - desde);
    return texto;
}

QByteArray NombreDisco::Bytes(const QString &texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    qsizetype desde = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (!EsByteCrudo(texto[i]))
            continue;
        bytes += QStringView(texto).sliced(desde, i - desde).toUtf8();
        bytes += char(texto[i].unicode() - 0xDC00);
        desde = i + 1;
    }
    bytes += QStringView(texto).sliced(desde).toUtf8();
    return bytes;
}

} // namespace nuvex
