/*
 * Builds by hand the bytes of lotes and pack entries, so that tests can compare them with what the
 * service takes and stores, and measures ana's packs and quota from outside.
 */
#include "LotePrueba.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace prueba {

// For the piece "abc" this gives 64 hexadecimal digits, a space, "3", a newline and the 3 bytes:
// 70 in all.
QByteArray Entrada(const QByteArray &datos)
{
    return IdPieza(datos).toLatin1() + ' ' + QByteArray::number(datos.size()) + '\n' + datos;
}

QByteArray Lote(const QList<QByteArray> &piezas)
{
    QByteArray cuerpo;
    for (const QByteArray &datos : piezas)
        cuerpo += Entrada(datos);
    return cuerpo;
}

// The length is passed apart from the bytes, so a header can declare one that does not match them.
// A length of 300 is written as 00 00 01 2C, and the whole header takes 37 bytes.
QByteArray CabeceraEnPaquete(const QByteArray &datos, qint64 longitud)
{
    QByteArray cabecera = '\x01' + QCryptographicHash::hash(datos, QCryptographicHash::Sha256);
    for (int desplazamiento = 24; desplazamiento >= 0; desplazamiento -= 8)
        cabecera.append(char((longitud >> desplazamiento) & 0xFF));
    return cabecera;
}

QByteArray EnPaquete(const QByteArray &datos)
{
    return CabeceraEnPaquete(datos, datos.size()) + datos;
}

QStringList LotePrueba::Paquetes()
{
    QDir carpetaPaquetes(carpeta.ruta(QStringLiteral("repo/piezas/1/paquetes")));
    return carpetaPaquetes.entryList(QDir::Files);
}

qint64 LotePrueba::BytesPaquetes()
{
    qint64 total = 0;
    for (const QString &nombre : Paquetes())
        total += QFileInfo(carpeta.ruta(QStringLiteral("repo/piezas/1/paquetes/") + nombre)).size();
    return total;
}

QString LotePrueba::Usada()
{
    return ana->Pedir(QStringLiteral("ODS")).Campo("cuota_usada");
}

} // namespace prueba
