// System, versions and power-off.
#include "common/Utilidades.h"

#include "common/LectorVersionPE.h"
#include "common/ShutDown.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

namespace Utilidades {

QString CodigoVersionSistema(int plataforma, int mayor, int menor)
{
    if (plataforma <= 0)
        return QStringLiteral("¿...?");
    if (plataforma == 1) {
        switch (menor) {
        case 0:
            return QStringLiteral("W95");
        case 10:
            return QStringLiteral("W98");
        case 90:
            return QStringLiteral("WME");
        default:
            return QString();
        }
    }
    if (plataforma > 2)
        return QStringLiteral(">VISTA");
    if (mayor < 3)
        return QString();
    if (mayor == 3)
        return QStringLiteral("WNT351");
    if (mayor == 4)
        return QStringLiteral("WNT40");
    if (mayor == 5) {
        if (menor == 0)
            return QStringLiteral("W2K");
        if (menor == 1)
            return QStringLiteral("WXP");
        return QStringLiteral("W2K3");
    }
    if (mayor == 6 && menor == 0)
        return QStringLiteral("VISTA");
    return QStringLiteral(">VISTA");
}

QString VersionSistema()
{
    // Every system this program runs on has what the newest row stands for
    // (the AES ciphers among it).
    return CodigoVersionSistema(3, 0, 0);
}

QString VersionProducto(const QString &ruta, QString &descripcion)
{
    QFile archivo(ruta);
    if (ruta.isEmpty() || !EsArchivo(ruta) || !archivo.open(QIODevice::ReadOnly))
        return QString();
    const qint64 tamano = archivo.size();
    if (tamano <= 0)
        return QString();
    std::optional<LectorVersionPE::Version> version;
    if (uchar *mapa = archivo.map(0, tamano)) {
        version = LectorVersionPE::Leer(QByteArrayView(reinterpret_cast<const char *>(mapa), tamano));
        archivo.unmap(mapa);
    } else {
        // Not mappable (a pipe, a special file system): read a bounded amount,
        // enough for the headers and resources of any real executable.
        const QByteArray datos = archivo.read(256LL * 1024 * 1024);
        version = LectorVersionPE::Leer(datos);
    }
    if (!version)
        return QString();
    descripcion = version->descripcion;
    return LectorVersionPE::Texto(*version);
}

bool EnEntornoDesarrollo()
{
    // Decided once per process; a built program is never inside one.
    static const bool dentro = false;
    return dentro;
}

void ApagarSistema()
{
    // The command and the system's shutdown call are one request here: the
    // service manager's power-off. It is made once.
    ShutDown::ApagarWindows();
}

void Esperar(int milisegundos)
{
    if (milisegundos <= 0)
        return;
    constexpr int Paso = 10;
    for (int pasos = 0; pasos * Paso < milisegundos; ++pasos) {
        QThread::msleep(Paso);
        QCoreApplication::processEvents();
    }
}

} // namespace Utilidades
