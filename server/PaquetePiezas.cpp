/*
 * Writes and reads the binary entries of a pack. DeLote sizes the buffer, then has Anadir append
 * each entry while it turns the entry's offsets from those of the lote's body into those of the
 * pack. LeerCabecera looks at the first byte of an entry to choose between the binary form and the
 * lote's text form.
 */
#include "server/PaquetePiezas.h"

#include "server/AlmacenPiezas.h"

namespace servicio {

namespace {
// A lote's text header begins with a hexadecimal digit, never with this.
constexpr char kMarca = '\x01';
constexpr qint64 kId = 32;
constexpr qint64 kCabecera = 1 + kId + 4;
} // namespace

void PaquetePiezas::Anadir(QByteArray &paquete, const QString &id, QByteArrayView datos)
{
    const quint32 largo = quint32(datos.size());
    paquete.append(kMarca);
    paquete.append(AlmacenPiezas::Clave(id));
    for (int desplazamiento = 24; desplazamiento >= 0; desplazamiento -= 8)
        paquete.append(char((largo >> desplazamiento) & 0xFF));
    paquete.append(datos);
}

QByteArray PaquetePiezas::DeLote(const QByteArray &cuerpo, QList<LotePiezas::Entrada> &entradas)
{
    qint64 total = 0;
    for (const LotePiezas::Entrada &e : std::as_const(entradas))
        total += kCabecera + e.longitud;
    QByteArray paquete;
    paquete.reserve(total);
    for (LotePiezas::Entrada &e : entradas) {
        const qint64 posicion = paquete.size();
        // The slice must be taken before inicio is overwritten below: until then it is an offset
        // into cuerpo, afterwards one into paquete.
        Anadir(paquete, e.id, QByteArrayView(cuerpo).sliced(e.inicio, e.longitud));
        e.posicion = posicion;
        e.inicio = posicion + kCabecera;
    }
    return paquete;
}

bool PaquetePiezas::LeerCabecera(const QByteArray &datos, qint64 posicion, LotePiezas::Entrada *entrada)
{
    if (posicion < 0 || posicion >= datos.size())
        return false;
    if (datos.at(posicion) != kMarca)
        return LotePiezas::LeerCabecera(datos, posicion, entrada);
    if (datos.size() - posicion < kCabecera)
        return false;
    const char *p = datos.constData() + posicion + 1;
    qint64 longitud = 0;
    // The cast to quint8 keeps a byte of 0x80 or more from being sign-extended into the length; 00
    // 00 01 2C reads as 300.
    for (int i = 0; i < 4; ++i)
        longitud = (longitud << 8) | quint8(p[kId + i]);
    if (longitud <= 0 || longitud > AlmacenPiezas::kTamanoMaximo)
        return false;
    entrada->id = QString::fromLatin1(QByteArray(p, kId).toHex());
    entrada->posicion = posicion;
    entrada->inicio = posicion + kCabecera;
    entrada->longitud = longitud;
    return true;
}

} // namespace servicio
