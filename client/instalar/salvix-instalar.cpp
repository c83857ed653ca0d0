// The account step of the command that runs the product from the build tree;
// the installation itself is the first-run wizard's:
//
//   salvix-instalar clave         a new random service password (stdout)
//   salvix-instalar repositorio   the repository folder of the embedded service
//   salvix-instalar existe --usuario CODIGO
//                                 exit code 0 when the embedded service has
//                                 that account, 1 when it has none
//   salvix-instalar estado        the user code of the installation in place;
//                                 exit code 1 when there is none
//   salvix-instalar comprobar     logs the installation's account on to its
//                                 service; exit code 3 (and the service's
//                                 answer on stderr) when it is refused
//
// The program folder is the folder of this executable.

#include "common/Utilidades.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "server/Servicio.h"
#include "server/ServicioLocal.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QString Programas()
{
    return QCoreApplication::applicationDirPath();
}

QString EnCarpeta(const QString &carpeta, const QString &nombre)
{
    return Utilidades::AgregarSeparador(carpeta, QLatin1Char('/')) + nombre;
}

int Fallo(const QString &texto)
{
    std::cerr << "salvix-instalar: " << texto.toStdString() << std::endl;
    return 2;
}

int NuevaClave()
{
    // Letters and digits only, starting with a letter: the password box and
    // the key rule of the password change both admit it.
    const QString letras = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");
    const QString todos = letras + QStringLiteral("23456789");
    QRandomGenerator *azar = QRandomGenerator::system();
    QString clave(letras.at(static_cast<int>(azar->bounded(letras.size()))));
    while (clave.size() < 12)
        clave.append(todos.at(static_cast<int>(azar->bounded(todos.size()))));
    std::cout << clave.toStdString() << std::endl;
    return 0;
}

int Estado()
{
    const QString rutaMaster = Utilidades::LeerIni(
        QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), EnCarpeta(Programas(), QStringLiteral("slave.ini")));
    if (rutaMaster.isEmpty())
        return 1;
    const QString usuario = Utilidades::LeerIni(
        QStringLiteral("Controlador"), QStringLiteral("Usuario"), EnCarpeta(rutaMaster, QStringLiteral("master.ini")));
    if (usuario.isEmpty())
        return 1;
    std::cout << usuario.toStdString() << std::endl;
    return 0;
}

int Comprobar()
{
    const QString rutaMaster = Utilidades::LeerIni(
        QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), EnCarpeta(Programas(), QStringLiteral("slave.ini")));
    nuvex::Configuracion config;
    config.setArchivoMaster(EnCarpeta(rutaMaster, QStringLiteral("master.ini")));
    if (rutaMaster.isEmpty() || !config.Cargar())
        return Fallo(rutaMaster.isEmpty() ? QStringLiteral("no hay ninguna instalación") : config.ErrorCarga());
    nuvex::ClientePeticiones cliente;
    cliente.HostPrincipal()->setIP(config.Servidor());
    cliente.HostPrincipal()->setAppSM(config.AppSufijo());
    cliente.HostPrincipal()->setPuerto(config.Puerto().toInt());
    cliente.setUsuario(config.Usuario());
    cliente.setClave(config.ClaveServicio() ? config.ClaveServicio()->Valor() : QString());
    cliente.setRepositorioLocal(nuvex::ClientePeticiones::RepositorioLocalDe(Programas()));
    cliente.setCertificadoCA(nuvex::ClientePeticiones::CertificadoCADe(Programas()));
    cliente.setComando(QStringLiteral("CON"));
    if (cliente.Ejecutar())
        return 0;
    const auto error = cliente.Errores()->UltimoError();
    std::cerr << "salvix-instalar: el servicio respondió " << (error ? error->Numero() : 0) << ": "
              << (error ? error->Descripcion().toStdString() : std::string()) << std::endl;
    return 3;
}

int Existe(const QString &usuario)
{
    if (usuario.trimmed().isEmpty())
        return Fallo(QStringLiteral("falta --usuario"));
    const QString repositorio = nuvex::ClientePeticiones::RepositorioLocalDe(Programas());
    if (repositorio.isEmpty())
        return Fallo(QStringLiteral("master.ini no nombra ningún RepositorioLocal"));
    try {
        servicio::Servicio servicio(repositorio);
        QString error;
        const std::optional<bool> existe = servicio.ExisteCuenta(usuario, &error);
        if (!existe)
            return Fallo(error);
        return *existe ? 0 : 1;
    } catch (const std::exception &e) {
        return Fallo(QString::fromUtf8(e.what()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The endpoint `local` of master.ini is the service embedded here.
    servicio::ServicioLocal::Instalar();
    QCoreApplication aplicacion(argc, argv);
    const QStringList argumentos = QCoreApplication::arguments().mid(1);
    if (argumentos.isEmpty())
        return Fallo(
            QStringLiteral("uso: salvix-instalar clave | repositorio | existe --usuario U | estado | comprobar"));
    const QString orden = argumentos.first();
    const auto opcion = [&argumentos](const QString &nombre) {
        const qsizetype i = argumentos.indexOf(nombre);
        return i >= 0 && i + 1 < argumentos.size() ? argumentos.at(i + 1) : QString();
    };
    if (orden == QLatin1String("clave"))
        return NuevaClave();
    if (orden == QLatin1String("repositorio")) {
        const QString repositorio = nuvex::ClientePeticiones::RepositorioLocalDe(Programas());
        if (repositorio.isEmpty())
            return Fallo(QStringLiteral("master.ini no nombra ningún RepositorioLocal"));
        std::cout << repositorio.toStdString() << std::endl;
        return 0;
    }
    if (orden == QLatin1String("estado"))
        return Estado();
    if (orden == QLatin1String("comprobar"))
        return Comprobar();
    if (orden == QLatin1String("existe"))
        return Existe(opcion(QStringLiteral("--usuario")));
    return Fallo(QStringLiteral("orden desconocida: ") + orden);
}
