#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace nuvex {

// One synchronous HTTP(S) exchange over Qt Network: the calling thread waits
// in a local event loop (user input held back) until the answer, a failure
// or the time-out. Certificates are always verified; plain HTTP goes only to
// loopback addresses.
class TransporteHTTP
{
public:
    struct Resultado
    {
        // False: no HTTP answer at all (connection, TLS, time-out, size).
        bool respondio = false;
        int estado = 0;
        QByteArray cuerpo;
        QString error;
    };
    using Cabeceras = QList<QPair<QByteArray, QByteArray>>;

    // The address of `ruta` (a path below the root, without leading "/") on
    // a host written as "name", "https://name" or "http://name". False with
    // the reason in `error` for an unusable address or plain HTTP to a host
    // that is not a loopback address.
    static bool ConstruirUrl(const QString &direccion, int puerto, const QString &ruta, QUrl &url, QString &error);
    // True for 127.0.0.0/8, ::1 and the name "localhost".
    static bool EsLoopback(const QString &host);

    // `gestor` may be null: a manager of the calling thread is made for the call.
    TransporteHTTP(QNetworkAccessManager *gestor, QString certificadoCA, int esperaMs);

    // `metodo` is GET, HEAD, PUT or POST. Answers longer than `maximo`
    // bytes are cut off as a failure. A request whose connection the server
    // closed before any byte of the answer is sent again, a few times, when
    // it cannot have been acted upon twice: GET, HEAD and PUT (the service
    // stores a piece or a lote by its content, once), a POST the caller
    // calls `repetible` (its second delivery does what the first did), or
    // any request whose body never left whole (the service acts only on a
    // whole one).
    Resultado Enviar(const QByteArray &metodo, const QUrl &url, const QByteArray &cuerpo = QByteArray(),
        const Cabeceras &cabeceras = Cabeceras(), qint64 maximo = 64 * 1024 * 1024, bool repetible = false) const;

private:
    // How an attempt ended when it got no answer.
    enum class SinRespuesta {
        No, // an answer came, or the failure was of another kind
        Cortada, // closed before any answer byte, the request not all sent
        Entera, // closed before any answer byte, the request all sent
    };
    // `inocua`: a second delivery does no harm, so Qt's HTTP layer may send
    // it again itself.
    Resultado EnviarUnaVez(const QByteArray &metodo, const QUrl &url, const QByteArray &cuerpo,
        const Cabeceras &cabeceras, qint64 maximo, bool inocua, SinRespuesta *cierre) const;

    QNetworkAccessManager *m_gestor;
    QString m_certificadoCA;
    int m_espera;
};

} // namespace nuvex
