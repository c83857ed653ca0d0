/*
 * Converts between a file's catalogue path, the escaped text recorded for it and its place on
 * disk. The two escaping directions must change together: whatever Codificar writes, Decodificar
 * has to accept, since stored paths are used as keys and are decoded again by retention before it
 * looks at the disk. The functions keep no state and work only on their arguments. The disk form
 * drops the database markers, so those have to be tested on the catalogue path.
 */
#include "nuvex/motor/RutaAlmacenada.h"

#include "nuvex/base/NombreDisco.h"
#include "nuvex/catalogo/RutaCatalogo.h"

#include <algorithm>

namespace nuvex {

namespace {
const QLatin1String kMarcaAccess("[:.ACCESS.:]");
const QLatin1String kMarcaSqlServer("[:.SQLServer.:]");

bool EsControl(QChar c)
{
    // U+0080 to U+009F do not count as controls, which leaves the escapes from 80 up to mean raw
    // bytes alone.
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

int ValorHex(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
} // namespace

QString RutaAlmacenada::Codificar(const QString &rutaCatalogo)
{
    const auto escapa = [&](qsizetype i) {
        const QChar c = rutaCatalogo[i];
        return c == QLatin1Char('\\') || EsControl(c) || NombreDisco::EsByteCrudo(rutaCatalogo, i);
    };
    // Nearly every path has nothing to escape: it is shared as it is, not
    // copied (an unchanged backup encodes every path of the selection).
    qsizetype primero = 0;
    while (primero < rutaCatalogo.size() && !escapa(primero))
        ++primero;
    if (primero == rutaCatalogo.size())
        return rutaCatalogo;
    QString salida;
    salida.reserve(rutaCatalogo.size() + 8);
    salida += QStringView(rutaCatalogo).first(primero);
    for (qsizetype i = primero; i < rutaCatalogo.size(); ++i) {
        const QChar c = rutaCatalogo[i];
        if (c == QLatin1Char('\\')) {
            salida += QLatin1String("\\\\");
        } else if (EsControl(c) || NombreDisco::EsByteCrudo(rutaCatalogo, i)) {
            // A tab (9) gives "9", padded to "09" and written as "\x09". Only the digits are
            // upper-cased: the "x" stays small, as Decodificar requires.
            const ushort valor = EsControl(c) ? c.unicode() : NombreDisco::ValorCrudo(c);
            salida += QLatin1String("\\x") + QString::number(valor, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        } else {
            salida += c;
        }
    }
    return salida;
}

bool RutaAlmacenada::Decodificar(const QString &almacenada, QString *rutaCatalogo)
{
    // Built apart so that a failure leaves the caller's text alone; TrabajoCopia::Ejecutar counts
    // on this when it presets the stored path and ignores the result.
    QString salida;
    salida.reserve(almacenada.size());
    for (qsizetype i = 0; i < almacenada.size(); ++i) {
        const QChar c = almacenada[i];
        if (c != QLatin1Char('\\')) {
            salida += c;
            continue;
        }
        if (i + 1 >= almacenada.size())
            return false;
        const QChar siguiente = almacenada[i + 1];
        if (siguiente == QLatin1Char('\\')) {
            salida += siguiente;
            ++i;
            continue;
        }
        // The last digit is at i + 3, so an escape cut short is refused before its digits are
        // read.
        if (siguiente != QLatin1Char('x') || i + 3 >= almacenada.size())
            return false;
        const int alto = ValorHex(almacenada[i + 2]);
        const int bajo = ValorHex(almacenada[i + 3]);
        if (alto < 0 || bajo < 0)
            return false;
        // From 0 to 255: "\xC3" is 12 * 16 + 3 = 195, a raw byte; "\x0A" is 10, a control; "\x41"
        // is 65, refused because Codificar never escapes a plain letter.
        const int valor = alto * 16 + bajo;
        const QChar control {ushort(valor)};
        if (valor >= 0x80)
            salida += NombreDisco::ByteCrudo(uchar(valor)); // a byte of a name that is not UTF-8
        else if (EsControl(control))
            salida += control;
        else
            return false;
        // Skips the "x" and both digits; the loop's own step passes the backslash.
        i += 3;
    }
    *rutaCatalogo = salida;
    return true;
}

QString RutaAlmacenada::RutaDisco(const QString &rutaCatalogo)
{
    QString ruta = RutaCatalogo::RutaDisco(rutaCatalogo);
    // Every occurrence goes, wherever it stands in the path.
    ruta.remove(kMarcaSqlServer);
    ruta.remove(kMarcaAccess);
    return ruta;
}

bool RutaAlmacenada::EsAccess(const QString &rutaCatalogo)
{
    return rutaCatalogo.contains(kMarcaAccess);
}

bool RutaAlmacenada::EsSqlServer(const QString &rutaCatalogo)
{
    return rutaCatalogo.contains(kMarcaSqlServer);
}

bool RutaAlmacenada::Componentes(const QString &rutaDisco, QStringList *componentes, QString *motivo)
{
    auto rechazar = [motivo](const QString &texto) {
        if (motivo)
            *motivo = texto;
        return false;
    };
    if (!rutaDisco.startsWith(QLatin1Char('/')))
        return rechazar(QStringLiteral("la ruta no es absoluta"));
    if (rutaDisco.contains(QChar(0)))
        return rechazar(QStringLiteral("la ruta contiene un carácter nulo"));
    // A network path keeps its leading "//"; every other separator is single.
    const qsizetype inicio = rutaDisco.startsWith(QLatin1String("//")) ? 2 : 1;
    // Empty parts are kept by the split, so "/a//b", "/a/" and "/" alone are all refused below.
    const QStringList partes = rutaDisco.mid(inicio).split(QLatin1Char('/'));
    for (const QString &parte : partes) {
        if (parte.isEmpty())
            return rechazar(QStringLiteral("la ruta contiene un componente vacío"));
        if (parte == QLatin1String(".") || parte == QLatin1String(".."))
            return rechazar(QStringLiteral("la ruta contiene el componente \"%1\"").arg(parte));
    }
    *componentes = partes;
    return true;
}

} // namespace nuvex
