/*
 * Works out a recorded file's version id and size from text fields, falling back from the
 * preferred source to the next and finally to 0.
 */
#include "nuvex/catalogo/ArchivoCatalogo.h"

#include <limits>

namespace nuvex {

qint64 ArchivoCatalogo::IdVersion() const
{
    // A flag decides, not the value, so an id explicitly set to 0 still wins over Campo2.
    if (m_idVersionPuesto)
        return m_idVersion;
    const QString texto = m_campo2.trimmed();
    bool ok = false;
    const qint64 valor = texto.toLongLong(&ok);
    return ok && valor > 0 ? valor : 0;
}

qint64 ArchivoCatalogo::TamanoBytes() const
{
    const qint64 real = NumeroInicial(m_tamanoReal);
    if (real >= 0)
        return real;
    const qint64 descarga = NumeroInicial(m_tamanoDescarga);
    return descarga >= 0 ? descarga : 0;
}

qint64 ArchivoCatalogo::NumeroInicial(const QString &texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i).isSpace())
        ++i;
    if (i >= texto.size() || texto.at(i) < QLatin1Char('0') || texto.at(i) > QLatin1Char('9'))
        return -1;
    qint64 valor = 0;
    for (; i < texto.size() && texto.at(i) >= QLatin1Char('0') && texto.at(i) <= QLatin1Char('9'); ++i) {
        const int cifra = texto.at(i).unicode() - '0';
        // Tested before multiplying, since signed overflow is undefined: after 922337203685477580
        // a 7 still fits, while an 8 gives -1.
        if (valor > (std::numeric_limits<qint64>::max() - cifra) / 10)
            return -1;
        valor = valor * 10 + cifra;
    }
    return valor;
}

} // namespace nuvex
