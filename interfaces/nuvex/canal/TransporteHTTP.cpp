#include "nuvex/canal/TransporteHTTP.h"

#include "nuvex/canal/LecturaUnica.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace nuvex {

bool TransporteHTTP::EsLoopback(const QString &host)
{
    QString nombre = host.trimmed();
    if (nombre.startsWith(QLatin1Char('[')) && nombre.endsWith(QLatin1Char(']')))
        nombre = nombre.mid(1, nombre.size() - 2);
    QHostAddress direccion;
    if (direccion.setAddress(nombre))
        return direccion.isLoopback();
    const QString minusculas = nombre.toLower();
    return minusculas == QLatin1String("localhost") || minusculas == QLatin1String("localhost.");
}

bool TransporteHTTP::ConstruirUrl(const QString &direccion, int puerto, const QString &ruta, QUrl &url, QString &error)
{
    QString host = direccion.trimmed();
    QString esquema = QStringLiteral("https");
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        host = host.mid(8);
    } else if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        host = host.mid(7);
        esquema = QStringLiteral("http");
    }
    static const QString prohibidos = QStringLiteral("/\\@?#% \t\r\n");
    bool valido = !host.isEmpty();
    for (const QChar c : host) {
        if (prohibidos.contains(c) || c.unicode() < 0x20)
            valido = false;
    }
    if (!valido) {
        error = QStringLiteral("La dirección del servidor \"%1\" no es válida.").arg(direccion);
        return false;
    }
    if (puerto < 1 || puerto > 65535) {
        error = QStringLiteral("El puerto %1 del servidor %2 no es válido.").arg(puerto).arg(host);
        return false;
    }
    if (esquema == QLatin1String("http") && !EsLoopback(host)) {
        error = QStringLiteral("Se rechaza la conexión sin cifrar con %1: la conexión sin TLS solo se admite "
                               "hacia una dirección de la propia máquina (loopback).")
                    .arg(host);
        return false;
    }
    QUrl resultado;
    resultado.setScheme(esquema);
    QString sinCorchetes = host;
    if (sinCorchetes.startsWith(QLatin1Char('[')) && sinCorchetes.endsWith(QLatin1Char(']')))
        sinCorchetes = sinCorchetes.mid(1, sinCorchetes.size() - 2);
    resultado.setHost(sinCorchetes, QUrl::StrictMode);
    resultado.setPort(puerto);
    resultado.setPath(QLatin1Char('/') + ruta, QUrl::StrictMode);
    if (!resultado.isValid() || resultado.host().isEmpty()) {
        error = QStringLiteral("La dirección del servidor \"%1\" no es válida.").arg(direccion);
        return false;
    }
    url = resultado;
    return true;
}

TransporteHTTP::TransporteHTTP(QNetworkAccessManager *gestor, QString certificadoCA, int esperaMs)
    : m_gestor(gestor)
    , m_certificadoCA(std::move(certificadoCA))
    , m_espera(esperaMs)
{
}

TransporteHTTP::Resultado TransporteHTTP::Enviar(const QByteArray &metodo, const QUrl &url, const QByteArray &cuerpo,
    const Cabeceras &cabeceras, qint64 maximo, bool repetible) const
{
    // A connection the server closed before any byte of its answer came (a
    // kept-alive one it ended, or one past its connections for an address)
    // most often carried a request the server never took: it is sent again,
    // on a new connection, after a pause that grows. The server may also
    // have acted on the request and stopped before answering, so one that
    // must not happen twice goes again only when its body never left whole.
    const bool inocua = repetible || metodo == "GET" || metodo == "HEAD" || metodo == "PUT";
    constexpr int kPausasMs[] = {50, 250, 1000};
    SinRespuesta cierre = SinRespuesta::No;
    Resultado resultado = EnviarUnaVez(metodo, url, cuerpo, cabeceras, maximo, inocua, &cierre);
    for (const int pausa : kPausasMs) {
        if (cierre == SinRespuesta::No || (cierre == SinRespuesta::Entera && !inocua))
            break;
        QEventLoop espera;
        QTimer::singleShot(pausa, &espera, &QEventLoop::quit);
        espera.exec(QEventLoop::ExcludeUserInputEvents);
        resultado = EnviarUnaVez(metodo, url, cuerpo, cabeceras, maximo, inocua, &cierre);
    }
    return resultado;
}

TransporteHTTP::Resultado TransporteHTTP::EnviarUnaVez(const QByteArray &metodo, const QUrl &url,
    const QByteArray &cuerpo, const Cabeceras &cabeceras, qint64 maximo, bool inocua, SinRespuesta *cierre) const
{
    *cierre = SinRespuesta::No;
    Resultado resultado;
    const QString destino = url.host() + QLatin1Char(':') + QString::number(url.port());

    QNetworkRequest peticion(url);
    peticion.setTransferTimeout(m_espera);
    // A redirection could lead the account's credentials elsewhere.
    peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &cabecera : cabeceras)
        peticion.setRawHeader(cabecera.first, cabecera.second);

    if (url.scheme() == QLatin1String("https")) {
        if (!QSslSocket::supportsSsl()) {
            resultado.error = QStringLiteral("No hay soporte de TLS disponible para conectar con %1.").arg(destino);
            return resultado;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        if (!m_certificadoCA.isEmpty()) {
            const QList<QSslCertificate> autoridades = QSslCertificate::fromPath(m_certificadoCA, QSsl::Pem);
            if (autoridades.isEmpty()) {
                resultado.error
                    = QStringLiteral("No se pudo leer el certificado de autoridad \"%1\".").arg(m_certificadoCA);
                return resultado;
            }
            tls.setCaCertificates(autoridades);
        }
        peticion.setSslConfiguration(tls);
    }

    // A manager lives in one thread: a call from another thread gets its own.
    std::unique_ptr<QNetworkAccessManager> propio;
    QNetworkAccessManager *gestor = m_gestor;
    if (!gestor || gestor->thread() != QThread::currentThread()) {
        propio = std::make_unique<QNetworkAccessManager>();
        gestor = propio.get();
    }

    // Qt's HTTP layer sends a request again by itself, once, when the
    // connection closes after the request and before the answer; a body it
    // cannot read twice stops that for a request that must not be done twice.
    std::unique_ptr<LecturaUnica> unica;
    if (!inocua && metodo == "POST") {
        peticion.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        peticion.setHeader(QNetworkRequest::ContentLengthHeader, cuerpo.size());
        unica = std::make_unique<LecturaUnica>(cuerpo);
        unica->open(QIODevice::ReadOnly);
    }

    QNetworkReply *respuesta = nullptr;
    if (unica)
        respuesta = gestor->post(peticion, unica.get());
    else if (metodo == "GET")
        respuesta = gestor->get(peticion);
    else if (metodo == "HEAD")
        respuesta = gestor->head(peticion);
    else if (metodo == "PUT")
        respuesta = gestor->put(peticion, cuerpo);
    else if (metodo == "POST")
        respuesta = gestor->post(peticion, cuerpo);
    if (!respuesta) {
        resultado.error = QStringLiteral("Método HTTP no admitido: %1.").arg(QString::fromLatin1(metodo));
        return resultado;
    }
    std::unique_ptr<QNetworkReply> guarda(respuesta);

    bool excedido = false;
    bool recibido = false;
    // Qt tells the last upload figure whatever it holds back of the others.
    qint64 enviados = 0;
    QStringList erroresTls;
    QEventLoop bucle;
    QObject::connect(respuesta, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
    QObject::connect(respuesta, &QNetworkReply::metaDataChanged, respuesta, [&] { recibido = true; });
    QObject::connect(respuesta, &QNetworkReply::downloadProgress, respuesta, [&](qint64 recibidos, qint64 total) {
        recibido = recibido || recibidos > 0;
        if (recibidos > maximo || total > maximo) {
            excedido = true;
            respuesta->abort();
        }
    });
    QObject::connect(respuesta, &QNetworkReply::uploadProgress, respuesta,
        [&](qint64 subidos, qint64) { enviados = std::max(enviados, subidos); });
    QObject::connect(respuesta, &QNetworkReply::sslErrors, respuesta, [&](const QList<QSslError> &errores) {
        for (const QSslError &e : errores)
            erroresTls.append(e.errorString());
    });
    if (!respuesta->isFinished())
        bucle.exec(QEventLoop::ExcludeUserInputEvents);

    if (excedido) {
        resultado.error = QStringLiteral("La respuesta de %1 excede el tamaño admitido.").arg(destino);
        return resultado;
    }
    const QVariant estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = respuesta->error();
    // Codes below 200 are failures of the connection, 300 to 399 of the
    // protocol; the others only restate an HTTP status that did arrive. So
    // does ProtocolInvalidOperationError, Qt's name for a 400 answer: the
    // service's refusal of a malformed request, not a lost connection.
    const bool falloRed = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || (error >= QNetworkReply::ProtocolUnknownError && error < QNetworkReply::InternalServerError
            && !(error == QNetworkReply::ProtocolInvalidOperationError && estado.isValid()));
    if (!estado.isValid() || falloRed) {
        if (!estado.isValid() && !recibido) {
            // ContentReSendError: Qt's own sending again was stopped, see
            // above. A reset while the body was still on its way may come as
            // an unknown failure: the body never left whole either way.
            const bool cortada = !cuerpo.isEmpty() && enviados < cuerpo.size();
            if (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError)
                *cierre = cortada ? SinRespuesta::Cortada : SinRespuesta::Entera;
            else if (error == QNetworkReply::UnknownNetworkError && cortada)
                *cierre = SinRespuesta::Cortada;
        }
        QString motivo = respuesta->errorString();
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            motivo = QStringLiteral("tiempo de espera agotado");
        else if (error == QNetworkReply::ContentReSendError)
            motivo = QStringLiteral("el servidor cerró la conexión sin responder");
        if (!erroresTls.isEmpty())
            motivo += QStringLiteral(" (") + erroresTls.join(QStringLiteral("; ")) + QLatin1Char(')');
        resultado.error = QStringLiteral("No se pudo comunicar con %1: %2").arg(destino, motivo);
        return resultado;
    }
    resultado.respondio = true;
    resultado.estado = estado.toInt();
    resultado.cuerpo = respuesta->readAll();
    if (resultado.cuerpo.size() > maximo) {
        resultado = Resultado();
        resultado.error = QStringLiteral("La respuesta de %1 excede el tamaño admitido.").arg(destino);
    }
    return resultado;
}

} // namespace nuvex
