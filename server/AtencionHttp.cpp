/*
 * Maps the path and method of a request to one call of Servicio and wraps its result as an HTTP
 * answer. Atender compares the path first and the method second, so a known path with the wrong
 * method gets 405 and an unknown path 404. Lote and piece routes build their Credenciales from the
 * headers plus the client's address, while the contract is served without them. Desde then picks
 * the content type from the status.
 */
#include "server/AtencionHttp.h"

namespace servicio {

namespace {
const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kBinario = QByteArrayLiteral("application/octet-stream");
const QByteArray kTexto = QByteArrayLiteral("text/plain; charset=utf-8");

RespuestaHttp Desde(const Servicio::Resultado &r, const QByteArray &tipoBien)
{
    // Any status other than 200 or 201 is labelled JSON, even on routes that normally send binary
    // or text.
    const bool bien = r.estado == 200 || r.estado == 201;
    return {r.estado, bien ? tipoBien : kJson, r.cuerpo};
}
} // namespace

Credenciales AtencionHttp::LeerCredenciales(const QByteArray &sesion, const QByteArray &autorizacion)
{
    Credenciales c;
    c.sesion = QString::fromLatin1(sesion.trimmed());
    const QByteArray prefijo = QByteArrayLiteral("basic ");
    const QByteArray valor = autorizacion.trimmed();
    // A session token wins: the Basic header is looked at only without one. The scheme name
    // matches in any letter case.
    if (c.sesion.isEmpty() && valor.left(prefijo.size()).toLower() == prefijo) {
        const QByteArray claro = QByteArray::fromBase64(valor.mid(prefijo.size()).trimmed());
        const int dosPuntos = claro.indexOf(':');
        // Split at the first colon, so "ana:x:y" gives user "ana" and password "x:y". With no
        // colon, or one at the very start, both stay empty.
        if (dosPuntos > 0) {
            c.usuario = QString::fromUtf8(claro.left(dosPuntos));
            c.clave = QString::fromUtf8(claro.mid(dosPuntos + 1));
        }
    }
    return c;
}

RespuestaHttp AtencionHttp::Atender(const PeticionHttp &p)
{
    const QString app = QLatin1Char('/') + m_servicio.AppSM();
    if (p.ruta == app + QStringLiteral("/peticion")) {
        if (p.metodo != "POST")
            return {405, kTexto, {}};
        // The HTTP status is 200 whatever the outcome, so a client has to read the result from the
        // body.
        return {200, kJson, m_servicio.AtenderPeticion(p.cuerpo, p.origen)};
    }
    if (p.ruta == app + QStringLiteral("/lote")) {
        if (p.metodo != "PUT")
            return {405, kTexto, {}};
        Credenciales c = LeerCredenciales(p.sesion, p.autorizacion);
        // LeerCredenciales sees only the headers. Autenticacion counts password attempts by this
        // address and skips the count when it is empty.
        c.origen = p.origen;
        return Desde(m_servicio.PonerLote(c, p.cuerpo), kTexto);
    }
    if (p.ruta == app + QStringLiteral("/lote/leer")) {
        if (p.metodo != "POST")
            return {405, kTexto, {}};
        Credenciales c = LeerCredenciales(p.sesion, p.autorizacion);
        c.origen = p.origen;
        return Desde(m_servicio.ObtenerPiezas(c, p.cuerpo), kBinario);
    }
    const QString piezas = app + QStringLiteral("/piezas/");
    if (p.ruta.startsWith(piezas)) {
        // Everything after the prefix is the id, passed on as it came, even when empty.
        const QString id = p.ruta.mid(piezas.size());
        Credenciales c = LeerCredenciales(p.sesion, p.autorizacion);
        c.origen = p.origen;
        if (p.metodo == "PUT")
            return Desde(m_servicio.PonerPieza(c, id, p.cuerpo), kJson);
        if (p.metodo == "GET")
            return Desde(m_servicio.ObtenerPieza(c, id), kBinario);
        if (p.metodo == "HEAD") {
            // No body at all: some clients would wait for the bytes its
            // length announced.
            RespuestaHttp r = Desde(m_servicio.ExistePieza(c, id), kBinario);
            r.cuerpo.clear();
            return r;
        }
        return {405, kTexto, {}};
    }
    if (p.ruta == QLatin1String("/contratos/salvix.php")) {
        if (p.metodo != "GET" && p.metodo != "HEAD")
            return {405, kTexto, {}};
        return Desde(m_servicio.ObtenerContrato(p.consulta.value(QStringLiteral("ver"))), kTexto);
    }
    return {404, kTexto, {}};
}

} // namespace servicio
