/*
 * Turns the HOSTS section of an INI file into a list of hosts and back. Reading takes the count
 * first and then three keys per host; the count and the ports go through one conversion that
 * trims, parses, rounds and checks the range, and a bad value ends the read with an exception.
 * Writing reports failure by its return value and a text instead: it checks the list for line
 * breaks before it touches the file, then writes the entries, the count, and last removes
 * leftovers.
 */
#include "nuvex/ajustes/LectorHosts.h"

#include "nuvex/base/Error.h"

#include "plataforma/PerfilPrivado.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace nuvex {

namespace {

const QString Seccion = QStringLiteral("HOSTS");

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever the
// floating-point rounding mode of the process.
double RedondearPar(double valor)
{
    const double abajo = std::floor(valor);
    const double resto = valor - abajo;
    if (resto < 0.5)
        return abajo;
    if (resto > 0.5)
        return abajo + 1.0;
    // An exact half. 3.5 has floor 3, which is odd, and goes up to 4; -2.5 has floor -3 and goes
    // up to -2.
    return std::fmod(abajo, 2.0) == 0.0 ? abajo : abajo + 1.0;
}

bool LeerNumero(const QString &texto, double &valor)
{
    // The plain form ("." as the decimal point), then the Spanish form the
    // shared INI writer uses (decimal comma), never the system's locale,
    // which varies between the workstations that share the file. Group
    // separators are refused by both, so "1.500" never becomes 1500.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    QLocale usuario(QLocale::Spanish, QLocale::Spain);
    usuario.setNumberOptions(QLocale::RejectGroupSeparator);
    for (const QLocale &locale : {c, usuario}) {
        bool ok = false;
        const double v = locale.toDouble(texto, &ok);
        // Parsing can accept "inf" and "nan". A NaN would pass the range check in Convertir, since
        // both comparisons are false for it, and then reach the cast.
        if (ok && std::isfinite(v)) {
            valor = v;
            return true;
        }
    }
    return false;
}

QString Clave(const char *nombre, int n)
{
    return QLatin1String(nombre) + QString::number(n);
}

} // namespace

qint64 LectorHosts::Convertir(const QString &texto, qint64 minimo, qint64 maximo, const QString &que)
{
    const QString limpio = texto.trimmed();
    double valor = 0;
    if (limpio.isEmpty() || !LeerNumero(limpio, valor))
        throw Error(ErrorTipo, QStringLiteral("No coincide el tipo: %1 no es un número (\"%2\").").arg(que, texto));
    const double redondeado = RedondearPar(valor);
    // Checked after rounding: with a maximum of 32767, "32767.5" becomes 32768 and is refused,
    // while "32767.4" passes. The cast below relies on this check.
    if (redondeado < static_cast<double>(minimo) || redondeado > static_cast<double>(maximo))
        throw Error(ErrorDesbordamiento,
            QStringLiteral("Desbordamiento: %1 vale %2, fuera del intervalo %3 a %4.")
                .arg(que, limpio)
                .arg(minimo)
                .arg(maximo));
    return static_cast<qint64>(redondeado);
}

qint16 LectorHosts::NumeroHosts(const QString &archivo)
{
    const QString texto = plataforma::PerfilPrivado::Leer(archivo, Seccion, QStringLiteral("MAX_HOSTS"));
    return static_cast<qint16>(
        Convertir(texto, -32768, 32767, QStringLiteral("MAX_HOSTS de la sección HOSTS de %1").arg(archivo)));
}

HostPtr LectorHosts::LeerHost(int n, const QString &archivo)
{
    auto host = std::make_shared<Host>();
    host->setIP(plataforma::PerfilPrivado::Leer(archivo, Seccion, Clave("HostIP", n)));
    const QString clavePuerto = Clave("HostPuerto", n);
    const QString puerto = plataforma::PerfilPrivado::Leer(archivo, Seccion, clavePuerto);
    host->setPuerto(static_cast<int>(
        Convertir(puerto, -32768, 65535, QStringLiteral("%1 de la sección HOSTS de %2").arg(clavePuerto, archivo))));
    host->setAppSM(plataforma::PerfilPrivado::Leer(archivo, Seccion, Clave("HostAppSM", n)));
    return host;
}

QList<HostPtr> LectorHosts::LeerTodos(const QString &archivo)
{
    QList<HostPtr> hosts;
    const int cuantos = NumeroHosts(archivo);
    // A count of zero or below skips the loop. An exception from LeerHost drops the hosts read so
    // far, so the caller never gets part of a list.
    for (int n = 1; n <= cuantos; ++n)
        hosts.append(LeerHost(n, archivo));
    return hosts;
}

bool LectorHosts::Escribir(const QString &archivo, const QList<HostPtr> &hosts, QString &error)
{
    using plataforma::PerfilPrivado;
    const auto escribir = [&](const QString &clave, const QString &valor) {
        if (PerfilPrivado::Escribir(archivo, Seccion, clave, valor))
            return true;
        error = QStringLiteral("No se pudo escribir la clave %1 de la sección HOSTS de %2.").arg(clave, archivo);
        return false;
    };
    // A line break would end the value's line in the file and start another one. The whole list is
    // checked before the first write, so a refusal leaves the file unchanged.
    for (const HostPtr &host : hosts) {
        if (host
            && (host->IP().contains(QLatin1Char('\n')) || host->IP().contains(QLatin1Char('\r'))
                || host->AppSM().contains(QLatin1Char('\n')) || host->AppSM().contains(QLatin1Char('\r')))) {
            error = QStringLiteral("Un servidor central lleva un salto de línea y no se puede escribir en %1.")
                        .arg(archivo);
            return false;
        }
    }
    int n = 0;
    for (const HostPtr &host : hosts) {
        if (!host)
            continue;
        // Null entries use up no number: host, null, host is written as 1 and 2 with a count of 2.
        ++n;
        if (!escribir(Clave("HostIP", n), host->IP())
            || !escribir(Clave("HostPuerto", n), QString::number(host->Puerto()))
            || !escribir(Clave("HostAppSM", n), host->AppSM()))
            return false;
    }
    // Written after the entries, so a failure among them leaves the old count in place.
    if (!escribir(QStringLiteral("MAX_HOSTS"), QString::number(n)))
        return false;
    // Entries beyond the new count would come back if the count grew again.
    static const QRegularExpression entrada(
        QStringLiteral("^host(ip|puerto|appsm)([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &clave : PerfilPrivado::Claves(archivo, Seccion)) {
        const QRegularExpressionMatch m = entrada.match(clave);
        // Compared as numbers, not as text: with n = 9, HostIP10 is removed and HostIP2 stays.
        if (m.hasMatch() && m.captured(2).toLongLong() > n && !PerfilPrivado::BorrarClave(archivo, Seccion, clave)) {
            error = QStringLiteral("No se pudo borrar la clave %1 de la sección HOSTS de %2.").arg(clave, archivo);
            return false;
        }
    }
    return true;
}

} // namespace nuvex
