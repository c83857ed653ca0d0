// Prepares the installation of this workstation the way the first-run wizard
// leaves it, for the command that runs the product from the build tree:
//
//   salvix-instalar clave         a new random service password (stdout)
//   salvix-instalar repositorio   the repository folder of the embedded service
//   salvix-instalar estado        the user code of the installation in place;
//                                 exit code 1 when there is none
//   salvix-instalar comprobar     logs the installation's account on to its
//                                 service; exit code 3 (and the service's
//                                 answer on stderr) when it is refused
//   salvix-instalar instalar --comun CARPETA --usuario CODIGO
//                                 writes the installation; the password comes
//                                 on standard input and is stored enciphered
//
// The program folder is the folder of this executable.

#include "common/Utilidades.h"
#include "common/UtilidadesHosts.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/base/Error.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "server/ServicioLocal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

bool CopiarSiFalta(const QString &origen, const QString &destino)
{
    if (QFile::exists(destino))
        return true;
    return QFile::copy(origen, destino)
        && QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int Instalar(const QString &comun, const QString &usuario)
{
    if (comun.isEmpty() || usuario.trimmed().isEmpty())
        return Fallo(QStringLiteral("faltan --comun o --usuario"));
    std::string linea;
    std::getline(std::cin, linea);
    const QString clave = QString::fromStdString(linea).trimmed();
    std::fill(linea.begin(), linea.end(), '\0');
    if (clave.isEmpty())
        return Fallo(QStringLiteral("no llegó ninguna clave por la entrada estándar"));

    QDir carpeta;
    for (const QString &sub :
        {QStringLiteral("catalogos"), QStringLiteral("cache"), QStringLiteral("plantillas"), QStringLiteral("tmp")}) {
        if (!carpeta.mkpath(EnCarpeta(comun, sub)))
            return Fallo(QStringLiteral("no se pudo crear %1").arg(EnCarpeta(comun, sub)));
    }
    const QString plantilla = EnCarpeta(Programas(), QStringLiteral("master.ini"));
    const QString master = EnCarpeta(comun, QStringLiteral("master.ini"));
    if (!CopiarSiFalta(plantilla, master))
        return Fallo(QStringLiteral("no se pudo copiar %1 a %2").arg(plantilla, master));
    if (!CopiarSiFalta(EnCarpeta(Programas(), QStringLiteral("bqz.mdb")), EnCarpeta(comun, QStringLiteral("bqz.mdb"))))
        return Fallo(QStringLiteral("no se pudo copiar la base de datos bqz.mdb"));

    nuvex::Configuracion config;
    config.setArchivoMaster(master);
    if (!config.Cargar())
        return Fallo(config.ErrorCarga());
    config.setUsuario(usuario);
    config.ClaveServicio()->setValor(clave);
    config.setRutaCatalogos(EnCarpeta(comun, QStringLiteral("catalogos")));
    config.setRutaCache(EnCarpeta(comun, QStringLiteral("cache")));
    config.setRutaPlantillas(EnCarpeta(comun, QStringLiteral("plantillas")));
    config.setRutaTmp(EnCarpeta(comun, QStringLiteral("tmp")));
    try {
        // The account's endpoints are those of the first central host, as
        // the validation of the account would store them.
        const nuvex::HostPtr central = Utilidades::LeerHost(1, plantilla);
        config.setServidor(central->IP());
        config.setPuerto(QString::number(central->Puerto()));
        config.setAppSufijo(central->AppSM());
        config.Guardar();
    } catch (const nuvex::Error &e) {
        return Fallo(e.Descripcion());
    } catch (const std::exception &e) {
        return Fallo(QString::fromUtf8(e.what()));
    }
    if (!Utilidades::EscribirIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), comun,
            EnCarpeta(Programas(), QStringLiteral("slave.ini"))))
        return Fallo(QStringLiteral("no se pudo escribir slave.ini"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The endpoint `local` of master.ini is the service embedded here.
    servicio::ServicioLocal::Instalar();
    QCoreApplication aplicacion(argc, argv);
    const QStringList argumentos = QCoreApplication::arguments().mid(1);
    if (argumentos.isEmpty())
        return Fallo(QStringLiteral(
            "uso: salvix-instalar clave | repositorio | estado | comprobar | instalar --comun C --usuario U"));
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
    if (orden == QLatin1String("instalar"))
        return Instalar(opcion(QStringLiteral("--comun")), opcion(QStringLiteral("--usuario")));
    return Fallo(QStringLiteral("orden desconocida: ") + orden);
}
