/*
 * Lets a file lock decide which process is the monitor and uses a local socket only to pass on the
 * request for its window. Reclamar tries the lock once: the winner starts listening, and a loser
 * goes through Entregar, whose message reaches Atender in the winner and becomes the signal
 * Mostrar. Both processes must be given the same program and runtime folders, since the lock and
 * socket paths derive from them. The winner needs a running event loop to answer.
 */
#include "tray/InstanciaUnica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

const QByteArray kPeticion = QByteArrayLiteral("mostrar\n");

// The first start may still be between its lock and its listen: a later one
// tries a few times before it gives up.
constexpr int kIntentosConexion = 50;
constexpr int kEsperaConexionMs = 100;
constexpr int kEsperaEscrituraMs = 2000;

QString CarpetaRuntime(const QString &pedida)
{
    if (!pedida.isEmpty())
        return pedida;
    // Qt makes the account's own 0700 folder when the session names none.
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return carpeta.isEmpty() ? QDir::tempPath() : carpeta;
}

} // namespace

InstanciaUnica::InstanciaUnica(const QString &carpetaPrograma, const QString &carpetaRuntime, QObject *parent)
    : QObject(parent)
    , m_socket(RutaSocket(carpetaPrograma, carpetaRuntime))
{
    const QString carpeta = CarpetaRuntime(carpetaRuntime);
    m_bloqueo = std::make_unique<QLockFile>(QDir(carpeta).filePath(Nombre(carpetaPrograma) + QStringLiteral(".lock")));
    m_bloqueo->setStaleLockTime(0); // only a dead holder leaves a stale lock
    m_servidor.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_servidor, &QLocalServer::newConnection, this, &InstanciaUnica::Atender);
}

InstanciaUnica::~InstanciaUnica() = default;

QString InstanciaUnica::Nombre(const QString &carpetaPrograma)
{
    const QFileInfo info(carpetaPrograma);
    // The canonical path gives one name to a folder reached directly or through a symbolic link.
    // It is empty for a folder that does not exist, hence the absolute path instead.
    const QString canonica = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    // 16 hex digits keep the name short however long the folder's path is, as a local socket's
    // path has a small length limit.
    const QByteArray huella = QCryptographicHash::hash(canonica.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("salvix-traybqz-%1-%2").arg(getuid()).arg(QString::fromLatin1(huella));
}

QString InstanciaUnica::RutaSocket(const QString &carpetaPrograma, const QString &carpetaRuntime)
{
    return QDir(CarpetaRuntime(carpetaRuntime)).filePath(Nombre(carpetaPrograma) + QStringLiteral(".sock"));
}

InstanciaUnica::Resultado InstanciaUnica::Reclamar()
{
    if (!m_bloqueo->tryLock(0)) {
        // LockFailedError means that another process holds the lock. Other errors, such as a
        // folder without write permission, mean there may be no monitor to hand over to.
        if (m_bloqueo->error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("No se puede crear el bloqueo del monitor de tareas: ") + m_bloqueo->fileName();
            return Resultado::Fallo;
        }
        if (Entregar())
            return Resultado::Entregada;
        m_error = QStringLiteral("Otro monitor de tareas está en marcha pero no responde.");
        return Resultado::Fallo;
    }
    // The lock is ours, so a socket left by a monitor that died is stale.
    QLocalServer::removeServer(m_socket);
    if (!m_servidor.listen(m_socket)) {
        m_error = QStringLiteral("El monitor de tareas no puede atender a otros inicios: ") + m_servidor.errorString();
        return Resultado::Fallo;
    }
    return Resultado::Primera;
}

bool InstanciaUnica::Entregar()
{
    // An attempt waits up to 100 ms to connect and then sleeps 100 ms, so 50 failed ones take
    // about 5 seconds when refused at once and about 10 at most.
    for (int intento = 0; intento < kIntentosConexion; ++intento) {
        QLocalSocket socket;
        socket.connectToServer(m_socket);
        if (socket.waitForConnected(kEsperaConexionMs)) {
            socket.write(kPeticion);
            // True means the request was written out; no reply from the monitor is awaited.
            const bool escrito = socket.waitForBytesWritten(kEsperaEscrituraMs);
            socket.disconnectFromServer();
            return escrito;
        }
        // Not listening yet (or no longer): wait a moment and try again.
        QThread::msleep(kEsperaConexionMs);
    }
    return false;
}

void InstanciaUnica::Atender()
{
    while (QLocalSocket *socket = m_servidor.nextPendingConnection()) {
        // The server owns its pending sockets, so without this they would pile up until the
        // monitor ends.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray leido = socket->readAll();
            if (leido.contains(kPeticion.trimmed()))
                emit Mostrar();
            socket->disconnectFromServer();
        });
    }
}
