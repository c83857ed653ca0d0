#include "nuvex/canal/ClienteHTTP.h"

#include "nuvex/canal/TransporteHTTP.h"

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
    while (resto.endsWith(QLatin1Char('/')))
        resto.chop(1);
    puerto = esquema == QLatin1String("http://") ? 80 : 443;
    QString host = resto;
    QString textoPuerto;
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
        const qsizetype dos = resto.indexOf(QLatin1Char(':'));
        host = resto.left(dos);
        textoPuerto = resto.mid(dos + 1);
    }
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

bool ClienteHTTP::Peticion(const QString &ruta, const QString &cuerpo, const QString &metodo, bool /*indicador*/)
{
    m_textoRespuesta.clear();
    m_ultimoError.clear();

    const QByteArray verbo = metodo.trimmed().toUpper().toLatin1();
    if (verbo != "GET" && verbo != "POST") {
        m_ultimoError = QStringLiteral("Método HTTP no admitido: %1.").arg(metodo);
        return false;
    }
    QString direccion;
    int puerto = 0;
    if (!Separar(m_servidor, direccion, puerto)) {
        m_ultimoError = QStringLiteral("La dirección del servidor \"%1\" no es válida.").arg(m_servidor);
        return false;
    }
    QString camino = ruta;
    while (camino.startsWith(QLatin1Char('/')))
        camino.remove(0, 1);
    QString consulta;
    const qsizetype interrogacion = camino.indexOf(QLatin1Char('?'));
    if (interrogacion >= 0) {
        consulta = camino.mid(interrogacion + 1);
        camino = camino.left(interrogacion);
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
    if (r.estado < 200 || r.estado >= 300) {
        m_ultimoError = QStringLiteral("El servidor respondió con el estado %1.").arg(r.estado);
        return false;
    }
    m_textoRespuesta = QString::fromUtf8(r.cuerpo);
    return true;
}

} // namespace nuvex
