/*
 * Builds and parses a flat layout of a fixed header followed by equal 64-byte records, with no
 * count stored: the number of sections follows from the length. Registro turns the piece's
 * hexadecimal name into bytes and Leer turns it back.
 */
#include "nuvex/datos/FirmaSecciones.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"

namespace nuvex {

namespace {
constexpr int kLongitudResumen = 32;

[[noreturn]] void Danada(const QString &que)
{
    throw Error(ErroresDatos::Formato, QStringLiteral("La firma por secciones está dañada: %1").arg(que));
}
} // namespace

QByteArray FirmaSecciones::Cabecera()
{
    return QByteArrayLiteral("NVXSECC1");
}

QByteArray FirmaSecciones::Registro(const QByteArray &resumen, const QString &pieza)
{
    const QByteArray id = QByteArray::fromHex(pieza.toLatin1());
    // fromHex skips characters that are not hexadecimal, so the lengths and the trip back to text
    // must both match. Capitals pass, but Leer returns lower case.
    if (resumen.size() != kLongitudResumen || pieza.size() != 2 * kLongitudResumen || id.size() != kLongitudResumen
        || id.toHex() != pieza.toLatin1().toLower())
        Danada(QStringLiteral("sección mal formada"));
    return resumen + id;
}

bool FirmaSecciones::Es(const QByteArray &inicio)
{
    return inicio.startsWith(Cabecera());
}

QList<FirmaSecciones::Seccion> FirmaSecciones::Leer(const QByteArray &contenido)
{
    if (!Es(contenido))
        Danada(QStringLiteral("falta la cabecera"));
    const qsizetype cuerpo = contenido.size() - LongitudCabecera;
    // A file of 136 bytes holds two records; one of 140 is refused. The header alone gives an
    // empty list.
    if (cuerpo % LongitudRegistro != 0)
        Danada(QStringLiteral("está incompleta"));
    QList<Seccion> secciones;
    secciones.reserve(cuerpo / LongitudRegistro);
    for (qsizetype desde = LongitudCabecera; desde < contenido.size(); desde += LongitudRegistro) {
        Seccion s;
        s.resumen = contenido.mid(desde, kLongitudResumen);
        s.pieza = QString::fromLatin1(contenido.mid(desde + kLongitudResumen, kLongitudResumen).toHex());
        secciones.append(s);
    }
    return secciones;
}

} // namespace nuvex
