#pragma once

#include "client/core/SesionBqz.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/MensajesGrabados.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace salvix::test {

// A workstation in a temporary folder: a program folder with its template
// master.ini and slave.ini, a common data folder with master.ini holding the
// stored account, and the repository of the embedded service with accounts
// made by the service's own account tool. MainMod is pointed at it; the end
// of the process is recorded instead of done. `sesion` stands for the
// process's settings and client that bqz's composition root owns.
class InstalacionPrueba
{
public:
    struct Host
    {
        QString ip;
        int puerto = 0;
    };

    InstalacionPrueba();
    ~InstalacionPrueba();

    QString Programas() const { return m_carpeta.ruta(QStringLiteral("programas")); }
    QString Comun() const { return m_carpeta.ruta(QStringLiteral("comun")); }
    QString Repositorio() const { return m_carpeta.ruta(QStringLiteral("repositorio")); }
    QString MasterComun() const { return Comun() + QStringLiteral("/master.ini"); }
    QString Plantilla() const { return Programas() + QStringLiteral("/master.ini"); }

    // Creates or updates an account of the embedded service.
    void CrearCuenta(const QString &usuario, const QString &clave, qint64 cuota = 10000000000LL);
    // The central hosts of the template ("local" for the embedded service).
    void EscribirHosts(const QList<Host> &hosts);
    // The stored account of the common master.ini, with its endpoint.
    void GuardarCuenta(const QString &usuario, const QString &clave, const Host &servidor);
    void EscribirSlave();

    // An address of this computer where nothing listens, over plain HTTP.
    static Host HostInalcanzable();
    static Host HostLocal() { return {QStringLiteral("local"), 0}; }

    std::shared_ptr<MensajesGrabados> mensajes = std::make_shared<MensajesGrabados>();
    QList<int> terminaciones;
    SesionBqz sesion;

private:
    CarpetaTemporal m_carpeta;
};

// Runs `accion` on the modal dialog of class `clase` as soon as it is shown.
// The answer is the watching timer; deleting it stops the watch.
QPointer<QTimer> AlMostrarseModal(const char *clase, std::function<void(QWidget *)> accion);

} // namespace salvix::test
