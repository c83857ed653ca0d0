#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace salvix::test {

// An HTTP endpoint on 127.0.0.1 that answers every request with the answer
// body queued next, for layouts the real service never sends. It records the
// request bodies it got.
class ServicioEnlatado
{
public:
    ServicioEnlatado();
    ~ServicioEnlatado();

    // Queues an accepted answer with these fields, or a refusal.
    void Aceptar(const QJsonObject &campos);
    void Rechazar(int numero, const QString &descripcion);
    // Queues a whole answer body (fields beside "campos", such as "hosts").
    void Responder(const QJsonObject &respuesta);

    // Runs on the endpoint's own thread for every request, before it is
    // answered: what another program does while the request is on its way.
    void AlRecibir(std::function<void(const QJsonObject &)> accion);

    QString Ip() const { return QStringLiteral("http://127.0.0.1"); }
    int Puerto() const { return m_puerto; }
    // The request bodies received, as JSON objects.
    QList<QJsonObject> Peticiones();

private:
    void Atender();

    int m_escucha = -1;
    int m_puerto = 0;
    std::atomic<bool> m_fin {false};
    QMutex m_mutex;
    QList<QByteArray> m_respuestas;
    QList<QJsonObject> m_peticiones;
    std::function<void(const QJsonObject &)> m_alRecibir;
    std::thread m_hilo;
};

} // namespace salvix::test
