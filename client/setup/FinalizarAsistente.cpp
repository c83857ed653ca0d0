/*
 * Carries out the last step of the set-up wizard from the data gathered in Datos. Ejecutar first
 * settles where the settings live: the first station builds its data folder through
 * PrepararPrimerPuesto, and another one just records the common folder in slave.ini.
 * PrepararServicio then registers and starts the tray monitor and replaces the scheduler service.
 * Exceptions stop the pass and make Ejecutar answer false, while the service steps report their
 * failures as warnings and continue.
 */
#include "client/setup/FinalizarAsistente.h"

#include "client/core/UtilsGUIPeticiones.h"
#include "common/ErrorEjecucion.h"
#include "common/Utilidades.h"
#include "nuvex/base/Error.h"
#include "nuvex/sistema/EjecutorProceso.h"
#include "nuvex/sistema/GestorServicios.h"
#include "nuvex/sistema/RegistroWindows.h"
#include "plataforma/ProgramasInstalacion.h"
#include "plataforma/Reloj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cstdio>

namespace {

// The stop, the install and the start all go by this name, so they must share it to act on the
// same service.
const QString Servicio = QStringLiteral("ProgramadorSALVIX");

QString EnCarpeta(const QString &carpeta, const QString &nombre)
{
    return Utilidades::AgregarSeparador(carpeta, QLatin1Char('/')) + nombre;
}

// Copies a template of the program folder; a template that is missing or
// does not copy stops the pass: an installation without its settings or
// its database would only fail later, and less clearly.
void CopiarPlantilla(const QString &origen, const QString &destino)
{
    if (!Utilidades::ExisteArchivo(origen))
        throw Utilidades::ErrorEjecucion(
            Utilidades::ErrorEjecucion::ArchivoNoEncontrado, QStringLiteral("No se encuentra el archivo ") + origen);
    // QFile::copy does not overwrite: it answers false when the target exists. Callers therefore
    // test for the target first, and an existing file is kept instead of raising this error.
    if (!QFile::copy(origen, destino))
        throw Utilidades::ErrorEjecucion(Utilidades::ErrorEjecucion::ErrorAccesoRuta,
            QStringLiteral("No se pudo copiar %1 en %2").arg(origen, destino));
}

// Leaves in the program folder the pointer to the folder that holds master.ini: the data folder on
// the first station, the common folder on the others. It takes a folder, not the path of the file.
void EscribirSlave(const QString &carpetaProgramas, const QString &rutaMaster)
{
    const QString slave = EnCarpeta(carpetaProgramas, QStringLiteral("slave.ini"));
    if (!Utilidades::EscribirIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), rutaMaster, slave))
        throw Utilidades::ErrorEjecucion(
            Utilidades::ErrorEjecucion::ErrorAccesoRuta, QStringLiteral("No se pudo escribir ") + slave);
}

// The failure of the service's install or start ("instalar", "iniciar").
QString TextoServicio(const QString &accion)
{
    return QStringLiteral("Ha ocurrido un error tratando de %1 el servicio programador de tareas. Este servicio es "
                          "necesario para la ejecución de copias programadas.\r\nPor favor, tenga en cuenta que esta "
                          "operación requiere privilegios de administrador.")
        .arg(accion);
}

void Avisar(const QString &texto, quint32 icono)
{
    Utilidades::MostrarMensaje(texto, icono | Utilidades::Indicadores::Aceptar);
}

} // namespace

FinalizarAsistente::FinalizarAsistente(
    SesionBqz &sesion, const QString &carpetaProgramas, nuvex::ConfiguracionPtr config)
    : m_sesion(sesion)
    , m_carpetaProgramas(carpetaProgramas)
    , m_config(std::move(config))
{
}

QString FinalizarAsistente::EnProgramas(const QString &nombre) const
{
    return EnCarpeta(m_carpetaProgramas, nombre);
}

// Packs the three choices into one number, one bit each, so every combination stays distinct:
// notificarTodo and unaAlDia without soloErrores give 1 + 0 + 4 = 5.
qint32 FinalizarAsistente::Propiedades(bool notificarTodo, bool soloErrores, bool unaAlDia)
{
    return (notificarTodo ? 1 : 0) + (soloErrores ? 2 : 0) + (unaAlDia ? 4 : 0);
}

// Takes the number at the start of the list's text and drops the rest: "10 GB" gives "10" and
// "007" gives "7". Text that starts with no digit gives "0", as does a number too large for 64
// bits, because toLongLong answers 0 then. Without authorisation the text is not looked at.
QString FinalizarAsistente::ExcesoCuota(bool autorizado, const QString &textoLista)
{
    if (!autorizado)
        return QStringLiteral("0");
    static const QRegularExpression numero(QStringLiteral("^[0-9]+"));
    const QRegularExpressionMatch m = numero.match(textoLista.trimmed());
    return m.hasMatch() ? QString::number(m.captured(0).toLongLong()) : QStringLiteral("0");
}

QString FinalizarAsistente::TextoAMano(const QString &programa)
{
    return QStringLiteral("Mientras tanto, puede ejecutar el programador a mano con la orden \"%1\", que queda en "
                          "marcha hasta que se detenga.")
        .arg(programa);
}

QString FinalizarAsistente::ConMotivo(const QString &texto, const QString &motivo, const QString &programa)
{
    return texto + QStringLiteral("\r\n\r\nMotivo: ") + motivo + QStringLiteral("\r\n") + TextoAMano(programa);
}

QString FinalizarAsistente::TextoSinPermanencia(const QString &cuenta, const QString &motivo)
{
    // The two-argument arg fills both places of %1 and the %2 in one pass, so a "%1" inside the
    // system's reason is shown as it is and not replaced by the account.
    return QStringLiteral("Las copias programadas solo se ejecutarán mientras la cuenta \"%1\" tenga una sesión "
                          "abierta en este equipo: no se pudo dejar el programador de tareas en marcha tras cerrarla."
                          "\r\n\r\nMotivo: %2\r\nUn administrador puede permitirlo con la orden \"loginctl "
                          "enable-linger %1\".")
        .arg(cuenta, motivo);
}

QString FinalizarAsistente::NombreEquipo()
{
    return QSysInfo::machineHostName();
}

// True means that no exception ended the pass, not that every step worked: a service that failed
// to install or start has been announced but still gives true. What was done before an exception
// is not undone; a new run keeps the master.ini and bqz.mdb it finds.
bool FinalizarAsistente::Ejecutar(const Datos &datos)
{
    try {
        if (datos.primerPuesto)
            PrepararPrimerPuesto(datos);
        else
            EscribirSlave(m_carpetaProgramas, datos.rutaComun);
        // Comes last because it writes into the master.ini that the branch above prepared or
        // pointed to.
        PrepararServicio(datos);
        return true;
    } catch (const nuvex::Error &e) {
        Avisar(QStringLiteral("Ocurrió el siguiente error %1: %2").arg(e.Numero()).arg(e.Descripcion()),
            Utilidades::Indicadores::IconoError);
    } catch (const Utilidades::ErrorEjecucion &e) {
        Avisar(QStringLiteral("Ocurrió el siguiente error %1: %2").arg(e.Numero()).arg(e.Descripcion()),
            Utilidades::Indicadores::IconoError);
    } catch (const std::exception &e) {
        // A standard exception carries no number of its own, so a fixed one fills the message.
        // This handler follows the two specific ones, since it would also catch any type derived
        // from std::exception.
        Avisar(QStringLiteral("Ocurrió el siguiente error %1: %2").arg(51).arg(QString::fromUtf8(e.what())),
            Utilidades::Indicadores::IconoError);
    }
    return false;
}

// Builds the data folder in an order where each step leans on the one before: settings file, saved
// values, database, subfolders, server settings and finally slave.ini. It needs a configuration
// object, and a data folder that already exists, because no step here creates it.
void FinalizarAsistente::PrepararPrimerPuesto(const Datos &datos)
{
    nuvex::Configuracion &config = *m_config;
    // Names the template first, since the copy below takes its source from here. The later switch
    // to the data folder's file must stay ahead of Guardar, so that the values are saved there and
    // the template keeps its own.
    config.setArchivoMaster(EnProgramas(QStringLiteral("master.ini")));
    const QString master = EnCarpeta(datos.carpetaDatos, QStringLiteral("master.ini"));
    // When the data folder is the program folder, the template is the file.
    if (!Utilidades::ExisteArchivo(master))
        CopiarPlantilla(config.ArchivoMaster(), master);
    config.setArchivoMaster(master);

    config.ClavePaso()->setValor(QString());
    config.ClaveCifrado()->setValor(datos.claveCifrado);
    // Case matters in this format: MM is the month and mm the minutes, and HH counts hours from 00
    // to 23.
    config.setFechaClave(plataforma::Reloj::Actual()->Ahora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    config.setAlgoritmo(datos.algoritmo);
    config.setEmailGrupoA(datos.emailGrupoA);
    config.setPropNotiGrupoA(datos.propNotiGrupoA);
    config.setEmailGrupoB(datos.emailGrupoB);
    config.setPropNotiGrupoB(datos.propNotiGrupoB);
    // From here to setCopiasDiferenciales the values are fixed and do not come from datos, so a
    // new run over an existing master.ini puts them back to these.
    config.setMetodoCopia(QStringLiteral("incremental"));
    config.setPorcentajeDiferencial(40);
    config.setPoliticaRetencion(3);
    config.setRetencionQuitadosGrupo(true);
    config.setRetencionBorradosSistema(true);
    config.setCopiasRetencion(7);
    config.setMaximoCopias(7);
    config.setCopiasDiferenciales(100);
    config.setRutaCatalogos(EnCarpeta(datos.carpetaDatos, QStringLiteral("catalogos")));
    config.setRutaPlantillas(EnCarpeta(datos.carpetaDatos, QStringLiteral("plantillas")));
    config.setRutaTmp(EnCarpeta(datos.carpetaDatos, QStringLiteral("tmp")));
    config.setRutaCache(EnCarpeta(datos.carpetaDatos, QStringLiteral("cache")));
    config.setParametroA(100.0);
    config.setParametroB(100.0);
    config.Guardar();

    const QString bd = EnCarpeta(datos.carpetaDatos, QStringLiteral("bqz.mdb"));
    // An existing database is kept, so repeating the set-up on the same data folder does not
    // replace its contents with the empty-handed template.
    if (!Utilidades::ExisteArchivo(bd))
        CopiarPlantilla(EnProgramas(QStringLiteral("bqz.mdb")), bd);

    for (const QString &carpeta :
        {config.RutaCatalogos(), config.RutaPlantillas(), config.RutaTmp(), config.RutaCache()}) {
        // mkdir makes a single level and fails if the parent is missing. Folders already there are
        // skipped, because mkdir would answer false for them and stop the pass.
        if (!Utilidades::ExisteCarpeta(carpeta) && !QDir().mkdir(carpeta))
            throw Utilidades::ErrorEjecucion(
                Utilidades::ErrorEjecucion::RutaNoEncontrada, QStringLiteral("No se pudo crear la carpeta ") + carpeta);
    }

    // Its own failure is shown by the request's wrapper and the pass goes on.
    UtilsGUI::GuardarConfigServidor(m_sesion, config, datos.excesoCuota);

    // Written last, so a failure that raises an error earlier does not leave the program folder
    // pointing to a half-built data folder.
    EscribirSlave(m_carpetaProgramas, datos.carpetaDatos);
}

// Runs on every station, first or not. The calls here answer through return values and flags,
// which become warnings, so a failed tray monitor does not keep the scheduler from being
// installed.
void FinalizarAsistente::PrepararServicio(const Datos &datos)
{
    nuvex::RegistroWindows registro;
    int error = 0;
    // Programs listed under this Run key start when the current user signs in; other accounts of
    // the machine are not affected. The outcome comes back in error, where 0 is success.
    registro.EscribirValor(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\"),
        QStringLiteral("TrayBQZ"),
        QVariant(plataforma::ProgramasInstalacion::Ruta(QStringLiteral("TrayBQZ.exe"), m_carpetaProgramas)),
        0x80000001u, 1, true, error);
    if (error != 0)
        Avisar(QStringLiteral("Ha ocurrido un error tratando de agregar el monitor de tareas al inicio del sistema.\r\n"
                              "Esto impide monitorizar Salvix desde el System Tray."),
            Utilidades::Indicadores::IconoError);

    const QString carpeta = Utilidades::QuitarSeparador(m_carpetaProgramas, QLatin1Char('/'));
    nuvex::EjecutorProceso bandeja;
    bandeja.setLineaComando(QStringLiteral("TrayBQZ.exe"));
    bandeja.setCarpetaTrabajo(carpeta);
    // The answer is the failure's text, empty when the launch worked.
    const QString fallo = bandeja.Lanzar();
    if (!fallo.isEmpty())
        Avisar(QStringLiteral("Ha ocurrido un error tratando de ejecutar el monitor de tareas: \r\n\r\n") + fallo,
            Utilidades::Indicadores::IconoAviso);

    // The stop is awaited, so that neither the removal nor the rename below
    // meets a scheduler that is still running. A service that is not
    // installed simply fails to stop, and so do the removals.
    nuvex::GestorServicios gestor;
    // The manager's calls give two answers, the returned value and this flag. The install and
    // start steps count as done when both are true; the stop ignores both.
    bool ok = false;
    gestor.DetenerServicio(Servicio, ok);
    // The scheduler may be present under either name, depending on whether an earlier set-up
    // renamed it, so both are asked to remove themselves. Each run has its own time limit, and its
    // result is not looked at.
    for (const QString &linea : {QStringLiteral("ProgramadorSALVIX.exe /u"), QStringLiteral("Programador.exe /u")}) {
        nuvex::EjecutorProceso desinstalar;
        desinstalar.setLineaComando(linea);
        desinstalar.setCarpetaTrabajo(carpeta);
        desinstalar.setTiempoLimite(TiempoLimiteMs);
        desinstalar.EjecutarYEsperar();
    }
    // The test stands after the removal on purpose of order: with the scheduler not chosen, a
    // service from an earlier set-up has still been asked to go. The host name is not written to
    // master.ini in that case.
    if (!datos.programador)
        return;

    const QString original = plataforma::ProgramasInstalacion::Ruta(QStringLiteral("Programador.exe"), carpeta);
    const QString renombrado = plataforma::ProgramasInstalacion::Ruta(QStringLiteral("ProgramadorSALVIX.exe"), carpeta);
    // rename(2) replaces the target in one step; an earlier set-up may have
    // renamed the program already, and its result is kept then.
    if (QFileInfo::exists(original))
        std::rename(QFile::encodeName(original).constData(), QFile::encodeName(renombrado).constData());
    // The program goes in before the service that runs it. A failure is shown with the command for
    // running the scheduler by hand, and the remaining steps are tried all the same.
    if (!gestor.InstalarPrograma(renombrado, ok) || !ok)
        Avisar(QStringLiteral("Ha ocurrido un error tratando de instalar el programador de tareas: ")
                + gestor.TextoError() + QStringLiteral("\r\n\r\n") + TextoAMano(renombrado),
            Utilidades::Indicadores::IconoAviso);
    Utilidades::Esperar(1000);
    // Kept in its own variable because the start below overwrites ok, and the final step about
    // lingering applies just to a service that was installed.
    const bool instalado = gestor.InstalarServicio(Servicio, ok) && ok;
    if (!instalado)
        Avisar(ConMotivo(TextoServicio(QStringLiteral("instalar")), gestor.TextoError(), renombrado),
            Utilidades::Indicadores::IconoAviso);
    // Both branches name the master.ini in use: the first station's configuration was switched to
    // its data folder, and another station with the common folder "/srv/comun" gets
    // "/srv/comun/master.ini".
    const QString masterEquipo
        = datos.primerPuesto ? m_config->ArchivoMaster() : EnCarpeta(datos.rutaComun, QStringLiteral("master.ini"));
    // Records this machine as the one that runs the scheduler, replacing the name another station
    // may have left. It is written before the start is asked for, and also when the install
    // failed.
    Utilidades::EscribirIni(QStringLiteral("PROGRAMADOR"), QStringLiteral("Equipo"), NombreEquipo(), masterEquipo);
    // Tried even after a failed install, so the user may see both warnings. TextoError is read
    // right after each failure, before another call on the same manager can change it.
    if (!gestor.IniciarServicio(Servicio, ok) || !ok)
        Avisar(ConMotivo(TextoServicio(QStringLiteral("iniciar")), gestor.TextoError(), renombrado),
            Utilidades::Indicadores::IconoAviso);
    // A user unit stops with the account's last session unless the account
    // lingers; without that, the user has to know when copies do not run.
    if (instalado && (!gestor.MantenerSinSesion(ok) || !ok))
        Avisar(TextoSinPermanencia(nuvex::GestorServicios::CuentaActual(), gestor.TextoError()),
            Utilidades::Indicadores::IconoAviso);
}
