#pragma once

#include "nuvex/ajustes/Host.h"
#include "nuvex/canal/ListaErrores.h"
#include "nuvex/canal/ListaParametros.h"
#include "nuvex/canal/ServicioEmbebido.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class QNetworkAccessManager;

namespace nuvex {

class ClientePeticiones;

// The transport behind a request client: endpoint order, the JSON envelope,
// the session token, the embedded service and the piece transfers.
class CanalServicio
{
public:
    explicit CanalServicio(ClientePeticiones &cliente);
    ~CanalServicio();
    CanalServicio(const CanalServicio &) = delete;
    CanalServicio &operator=(const CanalServicio &) = delete;

    bool Ejecutar(
        const QString &comando, const ListaParametros &parametros, ListaParametros &respuesta, ListaErrores &errores);

    enum class MetodoPieza { Poner, Obtener, Existe, Lote, Leer };
    // True when the service answered the transfer; `encontrada` false for a
    // piece it does not hold (Obtener and Existe). Lote sends a lote of
    // small pieces (`id` unused) and answers the service's body in
    // `datosEntrada`; Leer sends a list of ids and answers the entries the
    // service read, unchecked.
    bool Pieza(MetodoPieza metodo, const QString &id, const QByteArray &datosSalida, QByteArray *datosEntrada,
        bool &encontrada, ListaErrores &errores);

    void OlvidarSesion();

private:
    struct Intento
    {
        bool respondio = false; // false: transport failure, try the next endpoint
        QString fallo;
        QJsonObject respuesta;
    };
    struct IntentoPieza
    {
        bool respondio = false;
        QString fallo;
        int estado = 0;
        QByteArray cuerpo;
    };

    QList<HostPtr> Destinos() const;
    static bool EsLocal(const Host &host);
    QString CarpetaRepositorio() const;
    QString CertificadoCA() const;

    Intento EnviarPeticion(const Host &host, const QJsonObject &peticion);
    Intento EnviarLocal(const Host &host, const QJsonObject &peticion);
    Intento EnviarRemoto(const Host &host, const QByteArray &cuerpo, bool repetible);
    Intento Solicitar(const Host &host, const QString &comando, const QJsonObject &parametros, bool conClave);
    bool AbrirSesion(const Host &host, QString &fallo, ListaErrores &errores, bool &rechazada);
    IntentoPieza EnviarPieza(
        const Host &host, MetodoPieza metodo, const QString &id, const QByteArray &datos, const QString &sesion);
    bool AplicarHosts(const QJsonValue &hosts);
    std::shared_ptr<ServicioEmbebido> ServicioLocal(const Host &host, QString &fallo);

    QString Sesion() const;
    void GuardarSesion(const QString &sesion);

    ClientePeticiones &m_cliente;
    std::unique_ptr<QNetworkAccessManager> m_gestor;
    mutable std::mutex m_mutexSesion;
    QString m_sesion;
    std::mutex m_mutexLocal; // guards the choice of m_local, not its use
    std::shared_ptr<ServicioEmbebido> m_local;
    QString m_carpetaLocal;
    QString m_appLocal;
};

} // namespace nuvex
