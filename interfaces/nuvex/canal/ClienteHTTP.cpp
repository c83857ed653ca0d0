/*
 * Makes one web request at a time and keeps either the answer's text or the reason it failed.
 * Peticion empties both results, checks the verb and cuts the route into path and query. A server
 * called "local" then goes to PeticionLocal and the embedded service; other servers go through
 * Separar and TransporteHTTP. Both routes accept only status 200 to 299 and bound the body by
 * MaximoRespuesta before decoding it as UTF-8.
 */
#include "nuvex/canal/ClienteHTTP.h"

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/canal/PuertoServicioLocal.h"
#include "nuvex/canal/TransporteHTTP.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace nuvex {

namespace {

// Splits "scheme://host:port" into the address with its scheme and the port
// (443 or 80 by default); false when the port is not a number.
bool Separar(const QString &servidor, QString &direccion, int &puerto)
{
    QString resto = servidor.trimmed();
    QString esquema;
    for (const QString &prefijo : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (resto.startsWith(prefijo, Qt::CaseInsensitive)) {
            esquema = prefijo.toLower();
            resto = resto.mid(prefijo.size());
            break;
        }
    }
    // A slash left at the end would join the port text, and "host:8080/" would then fail the
    // number test.
    while (resto.endsWith(QLatin1Char('/')))
        resto.chop(1);
    puerto = esquema == QLatin1String("http://") ? 80 : 443;
    QString host = resto;
    QString textoPuerto;
    // An IPv6 address has colons of its own, so a port is looked for only after the closing
    // bracket, and nothing but ":" may follow that bracket.
    if (resto.startsWith(QLatin1Char('['))) {
        const qsizetype cierre = resto.indexOf(QLatin1Char(']'));
        if (cierre < 0)
            return false;
        host = resto.left(cierre + 1);
        const QString tras = resto.mid(cierre + 1);
        if (!tras.isEmpty()) {
            if (!tras.startsWith(QLatin1Char(':')))
                return false;
            textoPuerto = tras.mid(1);
        }
    } else if (resto.count(QLatin1Char(':')) == 1) {
        // Exactly one colon marks a port. An unbracketed "fe80::1" has several, so it stays whole
        // as the host with the default port.
        const qsizetype dos = resto.indexOf(QLatin1Char(':'));
        host = resto.left(dos);
        textoPuerto = resto.mid(dos + 1);
    }
    // "host:" with nothing after the colon keeps the default port.
    if (!textoPuerto.isEmpty()) {
        bool ok = false;
        puerto = textoPuerto.toInt(&ok);
        if (!ok)
            return false;
    }
    direccion = esquema + host;
    return true;
}

} // namespace

bool ClienteHTTP::PeticionLocal(const QString &camino, const QString &consulta, const QByteArray &verbo)
{
    // The web side of the service serves the contract text and nothing else.
    if (verbo != "GET" || camino != QLatin1String("contratos/salvix.php")) {
        m_ultimoError = QStringLiteral("El servicio local no sirve \"%1\".").arg(camino);
        return false;
    }
    const QString carpeta = m_repositorioLocal.isEmpty()
        ? ClientePeticiones::RepositorioLocalDe(QCoreApplication::applicationDirPath())
        : m_repositorioLocal;
    // The opener can be unset, so it is tested before it is called below.
    const PuertoServicioLocal::Apertura apertura = PuertoServicioLocal::Instalada();
    if (carpeta.isEmpty() || !apertura) {
        m_ultimoError = QStringLiteral("Este programa no tiene servicio local.");
        return false;
    }
    ServicioEmbebido::Resultado r;
    // Opening the repository may throw; callers are promised a False with a reason, so the
    // exception becomes text here.
    try {
        // The contract version comes from "ver", percent-decoded: "ver=a%20b" asks for "a b", and
        // a query without it asks for an empty version.
        r = apertura(carpeta, QStringLiteral("salvix"))
                ->ObtenerContrato(QUrlQuery(consulta).queryItemValue(QStringLiteral("ver"), QUrl::FullyDecoded));
    } catch (const std::exception &e) {
        m_ultimoError = QStringLiteral("No se pudo abrir el servicio local: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    if (r.estado < 200 || r.estado >= 300) {
        m_ultimoError = QStringLiteral("El servidor respondió con el estado %1.").arg(r.estado);
        return false;
    }
    // No transport bounds the body on this route, so the limit is applied here: 1048576 bytes
    // pass, one more fails.
    if (r.cuerpo.size() > MaximoRespuesta) {
        m_ultimoError = QStringLiteral("La respuesta supera el tamaño admitido.");
        return false;
    }
    m_textoRespuesta = QString::fromUtf8(r.cuerpo);
    return true;
}

bool ClienteHTTP::Peticion(const QString &ruta, const QString &cuerpo, const QString &metodo, bool /*indicador*/)
{
    // Cleared before the first check, so that an early return cannot leave the text of an earlier
    // request behind.
    m_textoRespuesta.clear();
    m_ultimoError.clear();

    const QByteArray verbo = metodo.trimmed().toUpper().toLatin1();
    if (verbo != "GET" && verbo != "POST") {
        m_ultimoError = QStringLiteral("Método HTTP no admitido: %1.").arg(metodo);
        return false;
    }
    // "//a/b?x=1" becomes path "a/b" and query "x=1". The cut is at the first "?", so later ones
    // stay in the query.
    QString camino = ruta;
    while (camino.startsWith(QLatin1Char('/')))
        camino.remove(0, 1);
    QString consulta;
    const qsizetype interrogacion = camino.indexOf(QLatin1Char('?'));
    if (interrogacion >= 0) {
        consulta = camino.mid(interrogacion + 1);
        camino = camino.left(interrogacion);
    }
    // Must come before Separar, which would take "local" for an ordinary host name.
    if (m_servidor.trimmed().compare(QLatin1String("local"), Qt::CaseInsensitive) == 0)
        return PeticionLocal(camino, consulta, verbo);

    QString direccion;
    int puerto = 0;
    if (!Separar(m_servidor, direccion, puerto)) {
        m_ultimoError = QStringLiteral("La dirección del servidor \"%1\" no es válida.").arg(m_servidor);
        return false;
    }
    QUrl url;
    if (!TransporteHTTP::ConstruirUrl(direccion, puerto, camino, url, m_ultimoError))
        return false;
    if (interrogacion >= 0)
        url.setQuery(consulta);

    const TransporteHTTP transporte(nullptr, m_certificadoCA, m_tiempoEspera);
    TransporteHTTP::Cabeceras cabeceras;
    if (verbo == "POST")
        cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    const TransporteHTTP::Resultado r = transporte.Enviar(verbo, url, cuerpo.toUtf8(), cabeceras, MaximoRespuesta);
    if (!r.respondio) {
        m_ultimoError = r.error;
        return false;
    }
    // Having an answer is not enough: a 404 arrives with respondio true and is refused here, its
    // body dropped.
    if (r.estado < 200 || r.estado >= 300) {
        m_ultimoError = QStringLiteral("El servidor respondió con el estado %1.").arg(r.estado);
        return false;
    }
    m_textoRespuesta = QString::fromUtf8(r.cuerpo);
    return true;
}

} // namespace nuvex
