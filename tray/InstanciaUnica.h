#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One tray monitor per account and program folder. The first start holds a
// lock and listens on a local socket of its own account; a later start finds
// the lock taken, asks the first to show its window and ends, so that
// autostart, the wizard and each log-on never pile up icons.
class InstanciaUnica : public QObject
{
    Q_OBJECT
public:
    enum class Resultado {
        Primera, // this process is the monitor; it now answers later starts
        Entregada, // another monitor runs and was asked to show its window
        Fallo, // neither: Error() says why
    };

    // `carpetaRuntime` holds the lock (the account's runtime folder when empty).
    explicit InstanciaUnica(
        const QString &carpetaPrograma, const QString &carpetaRuntime = QString(), QObject *parent = nullptr);
    ~InstanciaUnica() override;

    Resultado Reclamar();
    QString Error() const { return m_error; }

    // The name of the lock and the socket: the account and the program
    // folder, so that another account or another installation runs its own
    // monitor.
    static QString Nombre(const QString &carpetaPrograma);
    // Where the socket listens: beside the lock in the account's private
    // runtime folder, never in the shared temporary folder, where another
    // account could take the name first and answer in the monitor's place.
    static QString RutaSocket(const QString &carpetaPrograma, const QString &carpetaRuntime = QString());

signals:
    // A later start asked for the window.
    void Mostrar();

private:
    bool Entregar();
    void Atender();

    QString m_socket;
    std::unique_ptr<QLockFile> m_bloqueo;
    QLocalServer m_servidor;
    QString m_error;
};
