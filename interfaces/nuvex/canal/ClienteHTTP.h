#pragma once

#include <QString>

#include <memory>

namespace nuvex {

// A plain request to a web host (the contract text of the first-run
// wizard). `Servidor` is "host", "host:port" or either with "https://" or
// "http://" in front; without one the request goes over HTTPS with the
// certificate verified, and plain HTTP is accepted for loopback hosts only.
// `Servidor` "local" is the web side of the embedded service (the contract
// text), over the repository folder `RepositorioLocal` (when empty, the one
// of the master.ini in use beside the running program).
// Failures are answers (False, empty `TextoRespuesta`), never exceptions.
class ClienteHTTP
{
public:
    static constexpr qint64 MaximoRespuesta = 1024 * 1024;

    QString Servidor() const { return m_servidor; }
    void setServidor(const QString &servidor) { m_servidor = servidor; }
    // Kept as given; the connection is made the same way whatever it holds.
    bool OpcionConexion() const { return m_opcionConexion; }
    void setOpcionConexion(bool valor) { m_opcionConexion = valor; }
    // CA certificates file (PEM) that alone verifies the host; "" for the
    // system's store.
    QString CertificadoCA() const { return m_certificadoCA; }
    void setCertificadoCA(const QString &archivo) { m_certificadoCA = archivo; }
    QString RepositorioLocal() const { return m_repositorioLocal; }
    void setRepositorioLocal(const QString &carpeta) { m_repositorioLocal = carpeta; }
    int TiempoEspera() const { return m_tiempoEspera; }
    void setTiempoEspera(int milisegundos) { m_tiempoEspera = milisegundos; }

    // Sends `metodo` ("GET" or "POST") for `ruta` (a path below the host,
    // with or without its query, "/" in front or not) and waits for the
    // answer. True when the host answered with a success status; its body,
    // read as UTF-8, is then in `TextoRespuesta`. The last flag changes
    // nothing: every request is made the same way.
    bool Peticion(const QString &ruta, const QString &cuerpo = QString(), const QString &metodo = QStringLiteral("GET"),
        bool indicador = true);
    QString TextoRespuesta() const { return m_textoRespuesta; }
    // Why the last request failed, for logs ("" after a success).
    QString UltimoError() const { return m_ultimoError; }

private:
    bool PeticionLocal(const QString &camino, const QString &consulta, const QByteArray &verbo);

    QString m_servidor;
    bool m_opcionConexion = false;
    QString m_certificadoCA;
    QString m_repositorioLocal;
    int m_tiempoEspera = 30000;
    QString m_textoRespuesta;
    QString m_ultimoError;
};

using ClienteHTTPPtr = std::shared_ptr<ClienteHTTP>;

} // namespace nuvex
