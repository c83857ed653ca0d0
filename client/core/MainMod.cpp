/*
 * Takes the process from entry to exit code around one SesionBqz. Main installs the Qt dialogs and
 * the waiting loop, then Arrancar makes sure slave.ini exists, loads the settings, asks for the
 * log-on and builds the request client before the window is made. Config2Com and Com2Config carry
 * endpoints and hosts between settings and client, and GuardarAlSalir writes the settings back. A
 * failed CargarConfiguracion calls Terminar and still returns False, because a replaced Terminar
 * comes back to its caller. The replaced program folder and ending function are shared by the
 * whole process.
 */
#include "client/core/MainMod.h"
#include "client/core/EsperaActiva.h"

#include "client/core/UtilsGUIAsistente.h"
#include "client/core/frmInicioSesion.h"

#include "common/ErrorEjecucion.h"
#include "common/Utilidades.h"
#include "common/UtilidadesGui.h"
#include "common/UtilidadesHosts.h"
#include "nuvex/base/Error.h"
#include "plataforma/AbridorUrlQt.h"
#include "plataforma/DialogosArchivoQt.h"
#include "plataforma/Espera.h"
#include "plataforma/MensajesQt.h"
#include "plataforma/Rutas.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace MainMod {

// Starts at 0, which is none of the three Clave answers.
qint32 ResultadoClave = 0;

namespace {

// Holds the folder that replaces the executable's; empty means none was set. The local static is
// built on first use, so the order of static initialisation does not matter.
QString &CarpetaEstablecida()
{
    static QString carpeta;
    return carpeta;
}

std::function<void(int)> &TerminarEstablecido()
{
    static std::function<void(int)> terminar;
    return terminar;
}

QString ArchivoEnCarpeta(const QString &carpeta, const QString &nombre)
{
    return Utilidades::AgregarSeparador(carpeta, QLatin1Char('/')) + nombre;
}

void LlenarHost(nuvex::Host &host, const QString &ip, const QString &sufijo, const QString &puerto)
{
    host.setIP(ip);
    host.setAppSM(sufijo);
    host.setPuerto(PuertoDeTexto(puerto));
}

} // namespace

QString CarpetaProgramas()
{
    return CarpetaEstablecida().isEmpty() ? plataforma::Rutas::CarpetaPrograma() : CarpetaEstablecida();
}

void EstablecerCarpetaProgramas(const QString &carpeta)
{
    CarpetaEstablecida() = carpeta;
}

QString VersionPrograma()
{
    return QStringLiteral("%1.%2.%3").arg(SALVIX_VERSION_MAYOR).arg(SALVIX_VERSION_MENOR).arg(SALVIX_VERSION_REVISION);
}

void Terminar(int codigo)
{
    // An installed function may return, and Terminar then returns too, so callers must leave by
    // themselves afterwards. std::exit does not return and runs no destructors of objects on the
    // stack.
    if (TerminarEstablecido()) {
        TerminarEstablecido()(codigo);
        return;
    }
    std::exit(codigo);
}

void EstablecerTerminar(std::function<void(int)> terminar)
{
    TerminarEstablecido() = std::move(terminar);
}

void DesactivarDEP() { }

// Collects the accepted characters first and converts them once. "80 80x" gives 8080, since blanks
// are dropped even between digits and the x ends the number; "80.5" gives 80 and "81.5" gives 82.
// A lone sign or point does not convert and gives 0.
int PuertoDeTexto(const QString &texto)
{
    // The leading number: blanks skipped, digits with at most one ".".
    QString numero;
    bool punto = false;
    bool signo = false;
    for (const QChar c : texto) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        // A sign counts only at the very start; a later one ends the number, so "80-90" gives 80.
        if (!signo && numero.isEmpty() && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            signo = true;
            numero.append(c);
            continue;
        }
        // QChar::isDigit also accepts digits of other scripts; the limit of 128 leaves only 0 to
        // 9.
        if (c.isDigit() && c.unicode() < 128) {
            numero.append(c);
        } else if (c == QLatin1Char('.') && !punto) {
            punto = true;
            numero.append(c);
        } else {
            break;
        }
    }
    bool ok = false;
    const double valor = numero.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        return 0;
    const double redondeado = std::nearbyint(valor); // halves to even in the default rounding mode
    // The range is tested after rounding: 65535.4 becomes 65535 and is kept, 65535.5 becomes 65536
    // and gives 0.
    if (redondeado < -32768 || redondeado > 65535)
        return 0;
    return static_cast<int>(redondeado);
}

bool CargarConfiguracion(SesionBqz &sesion)
{
    sesion.objConfig = std::make_shared<nuvex::Configuracion>();
    const nuvex::ConfiguracionPtr &objConfig = sesion.objConfig;
    // slave.ini only names the folder of the shared master.ini, so it has to be read first.
    const QString slave = ArchivoEnCarpeta(CarpetaProgramas(), QStringLiteral("slave.ini"));
    const QString rutaMaster = Utilidades::LeerIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), slave);
    objConfig->setArchivoMaster(ArchivoEnCarpeta(rutaMaster, QStringLiteral("master.ini")));
    if (Utilidades::PuedeAbrirArchivo(objConfig->ArchivoMaster())) {
        // A load that fails leaves the object refusing every save, so the
        // shared file is never overwritten with what did not load; the
        // person learns which file is wrong before logging on.
        if (objConfig->Cargar())
            return true;
        Utilidades::MostrarMensaje(QStringLiteral("Salvix no puede cargar su configuración.\r\n\r\n")
                + objConfig->ErrorCarga()
                + QStringLiteral("\r\n\r\nCorrija o restaure ese archivo y vuelva a iniciar Salvix."),
            Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
        Terminar(1);
        return false;
    }
    // The failed load also leaves the object refusing every save, should
    // anything still try one before the process ends.
    objConfig->Cargar();
    Utilidades::MostrarMensaje(QStringLiteral("Salvix no tiene acceso a la ruta ") + objConfig->ArchivoMaster()
            + QStringLiteral("\r\n\r\nCompruebe que esta carpeta existe y que se tiene acceso total en el contexto "
                             "actual (Usuario/Equipo/Dominio). \r\nSi usted no entiende este mensaje de error, "
                             "póngase en contacto con su administardor de red o equipo."),
        Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
    Terminar(1);
    return false;
}

void Config2Com(SesionBqz &sesion)
{
    // Needs objConfig to be set. The client is filled in a local and enters the session last, so
    // an exception that escapes leaves the previous client in place.
    auto cliente = std::make_shared<nuvex::ClientePeticiones>();
    const nuvex::Configuracion &config = *sesion.objConfig;
    LlenarHost(*cliente->HostPrincipal(), config.Servidor(), config.AppSufijo(), config.Puerto());
    LlenarHost(*cliente->HostAlternativo(), config.ServidorAlt(), config.AppSufijoAlt(), config.PuertoAlt());
    cliente->setUsuario(config.Usuario());
    cliente->setClave(config.ClaveServicio() ? config.ClaveServicio()->Valor() : QString());
    // The embedded service and the certificates of the installation this
    // program folder belongs to.
    cliente->setRepositorioLocal(nuvex::ClientePeticiones::RepositorioLocalDe(CarpetaProgramas()));
    cliente->setCertificadoCA(nuvex::ClientePeticiones::CertificadoCADe(CarpetaProgramas()));
    try {
        Utilidades::CargarHosts(*cliente, config);
    } catch (const Utilidades::ErrorEjecucion &) {
        // A host list that does not convert is left out; the endpoints still work.
    }
    sesion.objCom = std::move(cliente);
}

void Com2Config(SesionBqz &sesion)
{
    nuvex::Configuracion &config = *sesion.objConfig;
    const nuvex::ClientePeticionesPtr &objCom = sesion.objCom;
    const nuvex::Host &principal = *objCom->HostPrincipal();
    config.setServidor(principal.IP());
    config.setAppSufijo(principal.AppSM());
    config.setPuerto(QString::number(principal.Puerto()));
    const nuvex::Host &alternativo = *objCom->HostAlternativo();
    config.setServidorAlt(alternativo.IP());
    config.setAppSufijoAlt(alternativo.AppSM());
    config.setPuertoAlt(QString::number(alternativo.Puerto()));
    QList<nuvex::HostPtr> hosts;
    // Hosts are cloned so that settings and client do not share the same objects.
    for (const nuvex::HostPtr &host : objCom->Hosts())
        hosts.append(host->Clonar());
    config.setHosts(hosts);
}

void GuardarAlSalir(SesionBqz &sesion)
{
    if (!sesion.objConfig)
        return;
    // The copy back depends on a reported change, but the save below runs either way.
    if (sesion.objCom && sesion.objCom->ConfigCambiada())
        Com2Config(sesion);
    try {
        sesion.objConfig->Guardar();
    } catch (const nuvex::Error &e) {
        Utilidades::MostrarMensaje(QStringLiteral("No se pudo guardar la configuración:\r\n\r\n") + e.Descripcion(),
            Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
    }
}

bool Arrancar(SesionBqz &sesion, const std::function<void()> &mostrarPrincipal)
{
    DesactivarDEP();
    // The common controls and the error mode need nothing here.
    if (!Utilidades::ExisteArchivo(ArchivoEnCarpeta(CarpetaProgramas(), QStringLiteral("slave.ini")))) {
        UtilsGUI::MostrarAsistenteInicial(sesion);
        // The second look at the file decides, since a replaced Terminar lets the wizard return
        // without having set anything up.
        if (!Utilidades::ExisteArchivo(ArchivoEnCarpeta(CarpetaProgramas(), QStringLiteral("slave.ini"))))
            return false; // the wizard ended the process
    }
    if (!CargarConfiguracion(sesion))
        return false;
    {
        // The block destroys the log-on dialog before the main window is made.
        frmInicioSesion inicio(sesion);
        if (inicio.exec() != QDialog::Accepted)
            return false; // Cancel ended the process
    }
    // Built only now, so the client takes the settings as they stand after the log-on.
    Config2Com(sesion);
    if (mostrarPrincipal)
        mostrarPrincipal();
    return true;
}

int Main(int argc, char **argv, SesionBqz &sesion, const std::function<std::unique_ptr<QWidget>()> &crearPrincipal)
{
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Salvix"));
    // Its result is not looked at: without the translation Qt's texts stay in English.
    (void)Utilidades::CargarTraduccionQt();
    // These must be in place before Arrancar, which may already show messages and dialogs.
    plataforma::Mensajes::Establecer(std::make_shared<plataforma::MensajesQt>());
    plataforma::DialogosArchivo::Establecer(std::make_shared<plataforma::DialogosArchivoQt>());
    plataforma::AbridorUrl::Establecer(std::make_shared<plataforma::AbridorUrlQt>());
    // Requests and outside programs are awaited with the windows painted.
    plataforma::Espera::Establecer(std::make_shared<EsperaActiva>());
    // Declared after aplicacion so that it is destroyed first: a QWidget must not outlive its
    // QApplication.
    std::unique_ptr<QWidget> principal;
    // Terminar is not yet tied to the event loop here, because QCoreApplication::exit has no
    // effect before a loop runs.
    if (!Arrancar(sesion,
            [&principal, &crearPrincipal] {
                if (crearPrincipal)
                    principal = crearPrincipal();
            })
        || !principal)
        return 1;
    // From here on the program ends by leaving its event loop.
    EstablecerTerminar([](int codigo) { QCoreApplication::exit(codigo); });
    const int codigo = QApplication::exec();
    // The window goes while Terminar still leads to the loop, so a call made during its
    // destruction does not reach std::exit. The session's objects are released only after it.
    principal.reset();
    EstablecerTerminar(nullptr);
    sesion.objCom.reset();
    sesion.objConfig.reset();
    return codigo;
}

} // namespace MainMod
