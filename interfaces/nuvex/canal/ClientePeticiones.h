#pragma once

#include "nuvex/ajustes/ClaveSecreta.h"
#include "nuvex/ajustes/Host.h"
#include "nuvex/canal/ListaErrores.h"
#include "nuvex/canal/ListaParametros.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace nuvex {

class CanalServicio;

// The request channel to the service. A request is a command code and named
// text parameters, executed once and synchronously; the account travels in
// the client. `Ejecutar` never raises: it answers False and fills `Errores`
// (number 91 for every transport failure: no connection, time-out, refused
// or unverified certificate, no valid answer).
//
// Endpoints are tried in this order: `HostActual` alone when it is set, else
// `HostPrincipal` and then `HostAlternativo`; 91 comes only when every one
// failed. An endpoint whose address is "local" is the service embedded in
// the process, over the repository folder named by `RepositorioLocal`.
// Other endpoints are reached over HTTPS with the certificate verified (the
// system's store, or only the CA file of `CertificadoCA` when it is set);
// plain HTTP ("http://" before the address) is accepted for loopback
// addresses only.
//
// Once the service has answered a request authenticated by password, the
// client sends the session token it got instead; when the service answers
// that the token expired, the request is sent again with the password.
//
// `Ejecutar` and the members around it belong to the thread that created
// the client; its wait is plataforma::Espera's (a program with windows runs
// the exchange on a thread of its own meanwhile, the caller's members left
// alone until it returns). The piece transfers may also be called from other
// threads.
class ClientePeticiones
{
public:
    // Error number with which the service says that a session token is no
    // longer valid.
    static constexpr int SesionCaducada = 11;
    // Wait without any data moving before a call counts as failed (ms).
    static constexpr int EsperaPredeterminada = 30000;

    ClientePeticiones();
    ~ClientePeticiones();
    ClientePeticiones(const ClientePeticiones &) = delete;
    ClientePeticiones &operator=(const ClientePeticiones &) = delete;

    // The request being composed. Setting the code keeps the parameters
    // already added; both are cleared once the request was executed.
    QString Comando() const { return m_comando; }
    void setComando(const QString &comando) { m_comando = comando; }
    void AgregarParametro(const QString &nombre, const QString &valor);

    // True: the service accepted the request; its fields are in `Respuesta`.
    // False: refused or unanswered; `Errores().UltimoError()` tells why and
    // `Respuesta` holds whatever fields came with a refusal.
    bool Ejecutar();
    ListaParametrosPtr Respuesta() const { return m_respuesta; }
    ListaErroresPtr Errores() const { return m_errores; }

    QString Usuario() const { return m_usuario; }
    void setUsuario(const QString &usuario);
    QString Clave() const;
    void setClave(const QString &clave);

    // Both exist on a new client, to be filled in place.
    HostPtr HostPrincipal() const { return m_hostPrincipal; }
    void setHostPrincipal(const HostPtr &host);
    HostPtr HostAlternativo() const { return m_hostAlternativo; }
    void setHostAlternativo(const HostPtr &host);
    // Null until a caller sets it; while set, the only endpoint tried.
    HostPtr HostActual() const { return m_hostActual; }
    void setHostActual(const HostPtr &host) { m_hostActual = host; }
    // The known central hosts, in order.
    QList<HostPtr> &Hosts() { return m_hosts; }
    const QList<HostPtr> &Hosts() const { return m_hosts; }
    void setHosts(const QList<HostPtr> &hosts) { m_hosts = hosts; }

    // True once an answer of the service changed the endpoints or the
    // central hosts held here.
    bool ConfigCambiada() const { return m_configCambiada; }

    bool IndicadorA() const { return m_indicadorA; }
    void setIndicadorA(bool valor) { m_indicadorA = valor; }
    bool IndicadorB() const { return m_indicadorB; }
    void setIndicadorB(bool valor) { m_indicadorB = valor; }
    bool IndicadorC() const { return m_indicadorC; }
    void setIndicadorC(bool valor) { m_indicadorC = valor; }

    // Repository folder of the embedded service. Empty: key RepositorioLocal
    // of section Controlador of the master.ini in use (the common one named
    // by slave.ini beside the programs, else the template beside them); a
    // relative folder is taken from the program folder.
    QString RepositorioLocal() const { return m_repositorioLocal; }
    void setRepositorioLocal(const QString &carpeta);
    // CA certificates file (PEM) that alone verifies the servers. Empty: key
    // CertificadoCA of the master.ini in use, and when that is empty too the
    // system's store.
    QString CertificadoCA() const { return m_certificadoCA; }
    void setCertificadoCA(const QString &archivo) { m_certificadoCA = archivo; }
    int TiempoEspera() const { return m_tiempoEspera; }
    void setTiempoEspera(int milisegundos) { m_tiempoEspera = milisegundos; }

    // Piece data of the account, as binary bodies. Each answers False with
    // the reason in `error` when the transfer failed (these calls leave
    // `Errores` alone, so worker threads may use them while the owner thread
    // works); a session is opened with the password first when there is none.
    bool PonerPieza(const QString &id, const QByteArray &datos, ErrorComunicacion &error);
    // False with error 40 when the service has no such piece.
    bool ObtenerPieza(const QString &id, QByteArray &datos, ErrorComunicacion &error);
    // True when the question was answered; `existe` tells the answer.
    bool ExistePieza(const QString &id, bool &existe, ErrorComunicacion &error);
    // The same for up to 4096 pieces at once (request EPZ): `faltan` gets
    // those of `ids` the service does not hold, in their order; it renews
    // the others, as ExistePieza does.
    static constexpr int MaximoLote = 4096;
    bool FaltanPiezas(const QStringList &ids, QStringList &faltan, ErrorComunicacion &error);
    // Stores a lote of small pieces at once (PUT of /<AppSM>/lote): a body
    // of entries "<id> <length>\n<bytes>", stored whole or not at all.
    bool PonerLote(const QByteArray &cuerpo, ErrorComunicacion &error);
    // Reads many pieces at once (POST of /<AppSM>/lote/leer), asking again
    // for those a bounded answer left out: `piezas` gets an entry per id of
    // `ids`, in their order, empty for a piece the service does not hold.
    // An answer that does not read whole, or names another piece than the
    // one asked for at its place, is an error, never a piece.
    bool ObtenerPiezas(const QStringList &ids, QList<std::optional<QByteArray>> &piezas, ErrorComunicacion &error);

    // A request from any thread, through the channel directly with lists of
    // its own: the request being composed, `Respuesta` and `Errores` are the
    // owner thread's and stay as they are. False with the reason in `error`
    // (the service's refusal or the transport's failure); the fields of the
    // answer go to `respuesta` either way.
    bool Solicitar(const QString &comando, const ListaParametros &parametros, ListaParametros &respuesta,
        ErrorComunicacion &error);

    // The RepositorioLocal of the master.ini in use for a program folder,
    // resolved against it; "" when no master.ini names one.
    static QString RepositorioLocalDe(const QString &carpetaProgramas);
    // The CertificadoCA of the master.ini in use for a program folder.
    static QString CertificadoCADe(const QString &carpetaProgramas);

private:
    friend class CanalServicio;

    QString m_comando;
    ListaParametros m_parametros;
    ListaParametrosPtr m_respuesta;
    ListaErroresPtr m_errores;
    QString m_usuario;
    ClaveSecreta m_clave;
    HostPtr m_hostPrincipal;
    HostPtr m_hostAlternativo;
    HostPtr m_hostActual;
    QList<HostPtr> m_hosts;
    bool m_configCambiada = false;
    bool m_indicadorA = false;
    bool m_indicadorB = false;
    bool m_indicadorC = false;
    QString m_repositorioLocal;
    QString m_certificadoCA;
    int m_tiempoEspera = EsperaPredeterminada;
    std::unique_ptr<CanalServicio> m_canal;
};

using ClientePeticionesPtr = std::shared_ptr<ClientePeticiones>;

} // namespace nuvex
