/*
 * Reads and writes the text framing around pieces sent or stored together. Leer walks a body from
 * header to header, using LeerCabecera to find where an entry's bytes start and how many there
 * are, and returns positions into the body instead of copies of the bytes. LeerIds reads plain
 * lists of ids, while Cabecera and Ausente write the headers of an answer's entries. No state is
 * kept between calls.
 */
#include "server/LotePiezas.h"

#include "server/AlmacenPiezas.h"
#include "server/ErrorPeticion.h"

namespace servicio {

namespace {
constexpr qint64 kId = 64;
}

bool LotePiezas::LeerCabecera(const QByteArray &datos, qint64 posicion, Entrada *entrada)
{
    const qint64 fin = datos.indexOf('\n', posicion);
    // The shortest header is the id, a blank and one digit. Checking that length first keeps the
    // read of the blank inside the data.
    if (fin < 0 || fin - posicion > kCabeceraMaxima || fin - posicion < kId + 2 || datos.at(posicion + kId) != ' ')
        return false;
    const QString id = QString::fromLatin1(datos.constData() + posicion, kId);
    if (!AlmacenPiezas::IdValido(id))
        return false;
    qint64 longitud = 0;
    for (qint64 i = posicion + kId + 1; i < fin; ++i) {
        const char c = datos.at(i);
        if (c < '0' || c > '9')
            return false;
        // The header's maximum length leaves at most 8 digits here, so the sum cannot overflow.
        longitud = longitud * 10 + (c - '0');
    }
    if (longitud <= 0 || longitud > AlmacenPiezas::kTamanoMaximo)
        return false;
    // The entry is filled only once the whole header has passed, so a false return leaves it
    // untouched.
    entrada->id = id;
    entrada->posicion = posicion;
    entrada->inicio = fin + 1;
    entrada->longitud = longitud;
    return true;
}

QList<LotePiezas::Entrada> LotePiezas::Leer(const QByteArray &cuerpo)
{
    if (cuerpo.isEmpty())
        throw ErrorPeticion(kErrorParametro, QStringLiteral("El lote está vacío"));
    QList<Entrada> entradas;
    qint64 posicion = 0;
    while (posicion < cuerpo.size()) {
        const qsizetype numero = entradas.size() + 1;
        if (numero > kMaximoEntradas)
            throw ErrorPeticion(kErrorParametro,
                QStringLiteral("El lote pasa de %1 piezas (entrada %2)").arg(kMaximoEntradas).arg(numero));
        Entrada entrada;
        if (!LeerCabecera(cuerpo, posicion, &entrada))
            throw ErrorPeticion(
                kErrorParametro, QStringLiteral("La entrada %1 del lote no tiene una cabecera válida").arg(numero));
        if (entrada.inicio + entrada.longitud > cuerpo.size())
            throw ErrorPeticion(
                kErrorParametro, QStringLiteral("A la entrada %1 del lote le faltan datos").arg(numero));
        // The next header starts right after this entry's bytes. For a header at 0 with length 5,
        // the line end is at 66, the bytes start at 67 and the next header is at 72.
        posicion = entrada.inicio + entrada.longitud;
        entradas.append(std::move(entrada));
    }
    return entradas;
}

QStringList LotePiezas::LeerIds(const QByteArray &cuerpo)
{
    if (cuerpo.isEmpty())
        throw ErrorPeticion(kErrorParametro, QStringLiteral("La lista de piezas está vacía"));
    QStringList ids;
    qint64 posicion = 0;
    while (posicion < cuerpo.size()) {
        const qsizetype numero = ids.size() + 1;
        if (numero > kMaximoEntradas)
            throw ErrorPeticion(kErrorParametro,
                QStringLiteral("La lista pasa de %1 piezas (línea %2)").arg(kMaximoEntradas).arg(numero));
        qint64 fin = cuerpo.indexOf('\n', posicion);
        if (fin < 0)
            fin = cuerpo.size();
        // A line of any other length, a blank one or one ending in CRLF included, becomes an empty
        // id for the check below to refuse.
        const QString id = fin - posicion == kId ? QString::fromLatin1(cuerpo.constData() + posicion, kId) : QString();
        if (!AlmacenPiezas::IdValido(id))
            throw ErrorPeticion(
                kErrorParametro, QStringLiteral("La línea %1 de la lista no es un identificador de pieza").arg(numero));
        ids.append(id);
        // After a last line without LF this is one past the end, which also ends the loop.
        posicion = fin + 1;
    }
    return ids;
}

QByteArray LotePiezas::Ausente(const QString &id)
{
    // The dash stands where the length would be, so LeerCabecera does not take this line for a
    // piece's header.
    return id.toLatin1() + " -\n";
}

QByteArray LotePiezas::Cabecera(const QString &id, qint64 longitud)
{
    return id.toLatin1() + ' ' + QByteArray::number(longitud) + '\n';
}

} // namespace servicio
