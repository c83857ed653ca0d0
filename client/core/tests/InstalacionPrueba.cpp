/*
 * Lays out a workstation in temporary folders and points the process-wide hooks at it. The
 * constructor writes the template master.ini, which GuardarCuenta copies to the common folder and
 * fills with an account; EscribirSlave then records that folder in the program folder's slave.ini.
 * CrearCuenta works on the service's repository instead, so an account stored for the workstation
 * need not exist in the service. The destructor resets the hooks, which only one installation at a
 * time can hold.
 */
#include "InstalacionPrueba.h"

#include "client/core/MainMod.h"
#include "client/core/UtilsGUIAsistente.h"
#include "nuvex/ajustes/Configuracion.h"
#include "server/Servicio.h"
#include "testsupport/Archivos.h"

#include "common/Utilidades.h"

#include <QApplication>
#include <QDir>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

namespace salvix::test {

InstalacionPrueba::InstalacionPrueba()
{
    QDir().mkpath(Programas());
    QDir().mkpath(Comun());
    QDir().mkpath(Repositorio());
    plataforma::Mensajes::Establecer(mensajes);
    MainMod::EstablecerCarpetaProgramas(Programas());
    MainMod::EstablecerTerminar([this](int codigo) { terminaciones.append(codigo); });
    // This value is global: without the reset, a result left by an earlier test would still be
    // there.
    MainMod::ResultadoClave = 0;
    EscribirHosts({HostLocal()});
}

InstalacionPrueba::~InstalacionPrueba()
{
    // Client and settings are released while the hooks are still set; left to member destruction,
    // they would go after them.
    sesion.objCom.reset();
    sesion.objConfig.reset();
    MainMod::EstablecerTerminar(nullptr);
    MainMod::EstablecerCarpetaProgramas(QString());
    UtilsGUI::EstablecerAsistenteInicial(nullptr);
    plataforma::Mensajes::Establecer(nullptr);
}

void InstalacionPrueba::CrearCuenta(const QString &usuario, const QString &clave, qint64 cuota)
{
    servicio::Servicio servicio(Repositorio());
    QString error;
    // A fatal assertion returns from this function only, so the calling test runs on unless it
    // checks for the failure.
    ASSERT_TRUE(servicio.CrearOActualizarCuenta(usuario, clave, cuota, &error)) << error.toStdString();
}

void InstalacionPrueba::EscribirHosts(const QList<Host> &hosts)
{
    QByteArray texto = "[Controlador]\nRepositorioLocal=" + Repositorio().toUtf8() + "\n\n[HOSTS]\n";
    texto += "MAX_HOSTS=" + QByteArray::number(hosts.size()) + "\n";
    for (int i = 0; i < hosts.size(); ++i) {
        // Keys count from 1 and the list from 0: two hosts give MAX_HOSTS=2 with HostIP1 and
        // HostIP2.
        const QByteArray n = QByteArray::number(i + 1);
        texto += "HostIP" + n + "=" + hosts[i].ip.toUtf8() + "\n";
        texto += "HostPuerto" + n + "=" + QByteArray::number(hosts[i].puerto) + "\n";
        texto += "HostAppSM" + n + "=salvix\n";
    }
    EscribirArchivo(Plantilla(), texto);
}

void InstalacionPrueba::GuardarCuenta(const QString &usuario, const QString &clave, const Host &servidor)
{
    // An existing common file is kept, so a later EscribirHosts changes the template but not the
    // hosts already copied here.
    if (!QFile::exists(MasterComun())) {
        ASSERT_TRUE(QFile::copy(Plantilla(), MasterComun()));
    }
    nuvex::Configuracion config;
    config.setArchivoMaster(MasterComun());
    ASSERT_TRUE(config.Cargar()) << config.ErrorCarga().toStdString();
    config.setUsuario(usuario);
    config.ClaveServicio()->setValor(clave);
    config.setServidor(servidor.ip);
    config.setPuerto(QString::number(servidor.puerto));
    config.setAppSufijo(QStringLiteral("salvix"));
    config.Guardar();
    EscribirSlave();
}

void InstalacionPrueba::EscribirSlave()
{
    ASSERT_NE(Utilidades::EscribirIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), Comun(),
                  Programas() + QStringLiteral("/slave.ini")),
        0);
}

InstalacionPrueba::Host InstalacionPrueba::HostInalcanzable()
{
    QTcpServer servidor;
    EXPECT_TRUE(servidor.listen(QHostAddress::LocalHost));
    // Read before closing, because a server that is not listening reports port 0.
    const int puerto = servidor.serverPort();
    servidor.close();
    return {QStringLiteral("http://127.0.0.1"), puerto};
}

QPointer<QTimer> AlMostrarseModal(const char *clase, std::function<void(QWidget *)> accion)
{
    auto *temporizador = new QTimer;
    temporizador->setInterval(10);
    QObject::connect(temporizador, &QTimer::timeout, [temporizador, clase, accion = std::move(accion)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(clase) || !modal->isVisible())
            return;
        temporizador->stop();
        // Deletion is deferred because this lambda belongs to the timer's connection and is still
        // running. The caller's QPointer turns null afterwards.
        temporizador->deleteLater();
        accion(modal);
    });
    temporizador->start();
    return temporizador;
}

} // namespace salvix::test
