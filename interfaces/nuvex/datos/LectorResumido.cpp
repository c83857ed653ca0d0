/*
 * Reads a file through the QIODevice interface and feeds the bytes that each read returns to a
 * running digest. Opening, seeking and closing act on both the base device and the inner QFile,
 * which must stay at the same position.
 */
#include "nuvex/datos/LectorResumido.h"

#include "nuvex/datos/AperturaLectura.h"

#include <unistd.h>

namespace nuvex {

LectorResumido::LectorResumido(const QString &ruta)
    : m_archivo(ruta)
{
}

LectorResumido::~LectorResumido()
{
    close();
}

bool LectorResumido::open(OpenMode modo)
{
    if (modo != QIODevice::ReadOnly) {
        m_motivo = QStringLiteral("solo se abre para leer");
        return false;
    }
    const AperturaLectura::Resultado apertura = AperturaLectura::Abrir(m_archivo.fileName());
    m_noRegular = apertura.estado == AperturaLectura::Estado::NoRegular;
    if (apertura.estado != AperturaLectura::Estado::Abierto) {
        m_motivo = apertura.motivo;
        return false;
    }
    // Once this succeeds the QFile owns the descriptor and closes it; until then it has to be
    // closed here.
    if (!m_archivo.open(apertura.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(apertura.fd);
        m_motivo = m_archivo.errorString();
        return false;
    }
    // Unbuffered, so QIODevice does not read ahead and the digest's byte count matches what the
    // caller received.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void LectorResumido::close()
{
    QIODevice::close();
    m_archivo.close();
}

qint64 LectorResumido::size() const
{
    return m_archivo.size();
}

bool LectorResumido::seek(qint64 pos)
{
    // After 100 bytes read, seek(100) changes nothing, while seek(0) clears the flag for the
    // object's lifetime, even if reading later returns to 100.
    if (pos != m_resumen.Bytes())
        m_enOrden = false;
    return QIODevice::seek(pos) && m_archivo.seek(pos);
}

qint64 LectorResumido::readData(char *datos, qint64 maximo)
{
    const qint64 n = m_archivo.read(datos, maximo);
    if (n > 0)
        m_resumen.Agregar(QByteArrayView(datos, n));
    return n;
}

qint64 LectorResumido::writeData(const char *, qint64)
{
    return -1;
}

} // namespace nuvex
