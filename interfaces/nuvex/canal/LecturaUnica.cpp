/*
 * Hands out a held byte array front to back: one counter marks how far reading has gone, and a
 * read past the end gives -1, not 0.
 */
#include "nuvex/canal/LecturaUnica.h"

#include <algorithm>
#include <cstring>

namespace nuvex {

LecturaUnica::LecturaUnica(QByteArray datos)
    : m_datos(std::move(datos))
{
}

qint64 LecturaUnica::bytesAvailable() const
{
    return m_datos.size() - m_leidos + QIODevice::bytesAvailable();
}

qint64 LecturaUnica::readData(char *datos, qint64 maximo)
{
    const qint64 n = std::min<qint64>(maximo, m_datos.size() - m_leidos);
    if (n <= 0)
        return -1;
    std::memcpy(datos, m_datos.constData() + m_leidos, size_t(n));
    m_leidos += n;
    return n;
}

} // namespace nuvex
