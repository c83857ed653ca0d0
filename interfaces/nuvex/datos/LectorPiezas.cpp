#include "nuvex/datos/LectorPiezas.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/AperturaLectura.h"
#include "nuvex/datos/ErroresDatos.h"

#include <unistd.h>

namespace nuvex {

LectorPiezas::LectorPiezas(const QString &ruta, qsizetype tamanoPieza)
    : m_archivo(ruta)
    , m_tamanoPieza(tamanoPieza)
{
    if (tamanoPieza < 1 || tamanoPieza > TamanoPorDefecto)
        throw Error(ErroresDatos::Archivo, QStringLiteral("Tamaño de pieza no válido: %1").arg(tamanoPieza));
    const AperturaLectura::Resultado apertura = AperturaLectura::Abrir(ruta);
    if (apertura.estado != AperturaLectura::Estado::Abierto)
        throw Error(
            apertura.estado == AperturaLectura::Estado::NoRegular ? ErroresDatos::NoRegular : ErroresDatos::Archivo,
            apertura.motivo);
    if (!m_archivo.open(apertura.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(apertura.fd);
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se puede abrir el archivo \"%1\": %2").arg(ruta, m_archivo.errorString()));
    }
    m_tamano = apertura.tamano;
}

bool LectorPiezas::Siguiente(QByteArray &pieza)
{
    // A fresh buffer each time: the previous piece may still be in the hands
    // of a worker thread (QByteArray shares, and a shared buffer would detach
    // into a copy anyway).
    pieza = QByteArray(m_tamanoPieza, Qt::Uninitialized);
    qsizetype llenos = 0;
    while (llenos < m_tamanoPieza) {
        const qint64 n = m_archivo.read(pieza.data() + llenos, m_tamanoPieza - llenos);
        if (n < 0)
            throw Error(ErroresDatos::Archivo,
                QStringLiteral("No se puede leer el archivo \"%1\": %2")
                    .arg(m_archivo.fileName(), m_archivo.errorString()));
        if (n == 0)
            break;
        llenos += qsizetype(n);
    }
    pieza.truncate(llenos);
    if (llenos < m_tamanoPieza)
        pieza.squeeze(); // the last piece of a file keeps only what it holds
    m_leidos += llenos;
    return llenos > 0;
}

} // namespace nuvex
