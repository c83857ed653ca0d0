/*
 * Turns the command line into a checked set of options, or into a reason for refusing it. Analizar
 * first picks the order, which decides the option names admitted, then gathers the name and value
 * pairs, and only then checks the values the order needs. SepararExtremo splits the addresses for
 * serve, and EsLoopback decides whether the listening one may go without a certificate. The first
 * problem found ends the analysis, so a single reason is reported.
 */
#include "server/OpcionesServidor.h"

#include "server/Parametros.h"

#include <QHash>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <limits>
#include <netinet/in.h>

namespace servicio {

QString OpcionesServidor::Uso()
{
    return QStringLiteral(
        "uso:\n"
        "  salvix-servidor serve --repositorio DIR --escuchar HOST:PUERTO [--appsm NOMBRE]\n"
        "                        [--certificado ARCHIVO --clave ARCHIVO] [--publico HOST:PUERTO]\n"
        "  salvix-servidor cuenta --repositorio DIR --usuario USUARIO --cuota BYTES  (clave por la entrada)\n"
        "  salvix-servidor contrato --repositorio DIR  (texto por la entrada)\n");
}

bool OpcionesServidor::SepararExtremo(const QString &texto, QString *host, int *puerto)
{
    QString h;
    QString p;
    if (texto.startsWith(QLatin1Char('['))) {
        // The brackets keep an IPv6 address's own colons apart from the port's. In "[::1]:8443"
        // the "]:" is at 4, so the host is the 3 characters from 1, "::1", and the port starts at
        // 6.
        const int cierre = texto.indexOf(QStringLiteral("]:"));
        if (cierre < 0)
            return false;
        h = texto.mid(1, cierre - 1);
        p = texto.mid(cierre + 2);
    } else {
        const int dosPuntos = texto.lastIndexOf(QLatin1Char(':'));
        // An empty host is refused, and so is a second colon: "::1:80" without brackets could be
        // an address alone or an address and a port.
        if (dosPuntos <= 0 || texto.left(dosPuntos).contains(QLatin1Char(':')))
            return false;
        h = texto.left(dosPuntos);
        p = texto.mid(dosPuntos + 1);
    }
    qint64 numero = 0;
    // The outputs are written only after every check has passed, so a refusal leaves the caller's
    // host and port as they were. The range also makes the cast to int exact.
    if (h.isEmpty() || !Parametros::SinControl(h) || h.contains(QLatin1Char(' '))
        || !Parametros::EsEntero(p, 0, 65535, &numero))
        return false;
    *host = h;
    *puerto = int(numero);
    return true;
}

bool OpcionesServidor::EsLoopback(const QString &host)
{
    // The only name accepted; any other host must be a numeric address, since inet_pton resolves
    // nothing. IPv6 comes without brackets, as SepararExtremo leaves it.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray texto = host.toLatin1();
    in_addr v4 {};
    if (inet_pton(AF_INET, texto.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    if (inet_pton(AF_INET6, texto.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

std::optional<OpcionesServidor> OpcionesServidor::Analizar(const QStringList &argumentos, QString *error)
{
    // Lets each check below refuse in one statement; a caller that does not want the reason may
    // pass a null pointer.
    auto fallo = [error](const QString &texto) -> std::optional<OpcionesServidor> {
        if (error)
            *error = texto;
        return std::nullopt;
    };
    if (argumentos.isEmpty())
        return fallo(QStringLiteral("falta la orden"));
    OpcionesServidor o;
    const QString orden = argumentos.first();
    QStringList admitidas {QStringLiteral("--repositorio")};
    if (orden == QLatin1String("serve")) {
        o.orden = Orden::Servir;
        admitidas << QStringLiteral("--escuchar") << QStringLiteral("--appsm") << QStringLiteral("--certificado")
                  << QStringLiteral("--clave") << QStringLiteral("--publico");
    } else if (orden == QLatin1String("cuenta")) {
        o.orden = Orden::Cuenta;
        admitidas << QStringLiteral("--usuario") << QStringLiteral("--cuota");
    } else if (orden == QLatin1String("contrato")) {
        o.orden = Orden::Contrato;
    } else {
        return fallo(QStringLiteral("orden desconocida: %1").arg(orden));
    }
    QHash<QString, QString> valores;
    // Options go in pairs from index 1, after the order. What follows a name is taken as its value
    // even if it looks like an option: in "--usuario --cuota 5" the user is "--cuota" and "5" is
    // then refused as an unknown option.
    for (int i = 1; i < argumentos.size(); i += 2) {
        const QString &nombre = argumentos[i];
        if (!admitidas.contains(nombre))
            return fallo(QStringLiteral("opción desconocida: %1").arg(nombre));
        if (i + 1 >= argumentos.size())
            return fallo(QStringLiteral("falta el valor de %1").arg(nombre));
        // Inserting again would silently replace the first value, so a repeated option is refused
        // instead.
        if (valores.contains(nombre))
            return fallo(QStringLiteral("opción repetida: %1").arg(nombre));
        valores.insert(nombre, argumentos[i + 1]);
    }
    o.repositorio = valores.value(QStringLiteral("--repositorio"));
    if (o.repositorio.isEmpty())
        return fallo(QStringLiteral("falta --repositorio"));

    if (o.orden == Orden::Cuenta) {
        o.usuario = valores.value(QStringLiteral("--usuario"));
        // A user of blanks alone counts as missing, but the value is kept untrimmed.
        if (o.usuario.trimmed().isEmpty())
            return fallo(QStringLiteral("falta --usuario"));
        // A quota of 0 is accepted, so a missing option has to be told apart from it and refused.
        if (!valores.contains(QStringLiteral("--cuota"))
            || !Parametros::EsEntero(
                valores.value(QStringLiteral("--cuota")), 0, std::numeric_limits<qint64>::max(), &o.cuota))
            return fallo(QStringLiteral("--cuota debe ser un número de bytes"));
    }
    // The remaining checks concern listening, which only serve does.
    if (o.orden != Orden::Servir)
        return o;

    // A missing --escuchar reads as an empty text, which has no colon and is refused with the same
    // message.
    if (!SepararExtremo(valores.value(QStringLiteral("--escuchar")), &o.host, &o.puerto))
        return fallo(QStringLiteral("--escuchar debe ser HOST:PUERTO"));
    // Without the option the member's default name stays; given but empty, it fails the pattern.
    if (valores.contains(QStringLiteral("--appsm"))) {
        o.appSM = valores.value(QStringLiteral("--appsm"));
        static const QRegularExpression kApp(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
        if (!kApp.match(o.appSM).hasMatch())
            return fallo(QStringLiteral("--appsm admite letras, cifras, '_' y '-'"));
    }
    o.certificado = valores.value(QStringLiteral("--certificado"));
    o.clave = valores.value(QStringLiteral("--clave"));
    // True when exactly one of the two is empty. From here on, testing the certificate alone tells
    // whether both were given.
    if (o.certificado.isEmpty() != o.clave.isEmpty())
        return fallo(QStringLiteral("--certificado y --clave van juntos"));
    if (o.certificado.isEmpty() && !EsLoopback(o.host))
        return fallo(QStringLiteral("sin certificado solo se escucha en una dirección local (127.0.0.1, ::1)"));
    // Left out, the public host stays empty and its port -1.
    if (valores.contains(QStringLiteral("--publico"))
        && !SepararExtremo(valores.value(QStringLiteral("--publico")), &o.hostPublico, &o.puertoPublico))
        return fallo(QStringLiteral("--publico debe ser HOST:PUERTO"));
    return o;
}

} // namespace servicio
