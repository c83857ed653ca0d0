/*
 * Finds applications by probing known names or through an INI file the user picks, and brings both
 * routes together in IntegrarAplicacion. That step stores the registration first and only then
 * asks about a catalogue, so a No leaves the application registered. An accepted catalogue gets
 * the installation's defaults and, if wanted, a scheduled task, which is stored only after the
 * catalogue has been saved. Errors raised on the way are caught at the entry points and shown as
 * messages. The reload flag and the count of new applications record what changed, for the caller
 * to read.
 */
#include "client/setup/RastreadorAplicaciones.h"

#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/UtilsGUIAplicaciones.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/core/VistaInforme.h"
#include "client/core/mAplicacioQz.h"
#include "client/workspace/frmProgramacionTareas.h"
#include "common/Utilidades.h"
#include "dao/ErrorDao.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "plataforma/DialogosArchivo.h"

#include <QDir>
#include <QSysInfo>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <exception>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

QString SinSeparador(const QString &ruta)
{
    return Utilidades::QuitarSeparador(ruta, QLatin1Char('/'));
}

QString Unir(const QString &carpeta, const QString &nombre)
{
    return Utilidades::AgregarSeparador(carpeta, QLatin1Char('/')) + nombre;
}

bool EsAplicacionCompatible(const QString &datos)
{
    // An empty data folder is refused before a path is built from it; otherwise the marker file
    // aplicfg.ini decides.
    return !datos.isEmpty() && Utilidades::ExisteArchivo(Unir(datos, QStringLiteral("aplicfg.ini")));
}

void MostrarError(int numero, const QString &descripcion)
{
    Utilidades::MostrarMensaje(QStringLiteral("Error: ") + QString::number(numero) + QStringLiteral(": ") + descripcion,
        Utilidades::Indicadores::IconoError);
}

// Runs `accion`; any error it raises is shown in the "Error: n: desc" form.
// False when one was.
template <typename Accion> bool MostrandoErrores(Accion &&accion)
{
    // Standard exceptions carry no number of their own and are shown as 0. An exception of a type
    // not listed here passes on to the caller.
    try {
        accion();
        return true;
    } catch (const nuvex::Error &e) {
        MostrarError(e.Numero(), e.Descripcion());
    } catch (const Utilidades::ErrorEjecucion &e) {
        MostrarError(e.Numero(), e.Descripcion());
    } catch (const dao::ErrorDao &e) {
        MostrarError(e.Numero(), e.Descripcion());
    } catch (const std::exception &e) {
        MostrarError(0, QString::fromUtf8(e.what()));
    }
    return false;
}

bool PreguntarSi(const QString &texto)
{
    return Utilidades::MostrarMensaje(texto, Utilidades::Indicadores::SiNo | Utilidades::Indicadores::IconoInformacion)
        == Utilidades::Respuestas::Si;
}

// The error a failed save leaves: the request client's last one (the
// catalogue records each of its own failures there too), else the
// catalogue's own when there is no client.
QString TextoErrorGuardado(const SesionBqz &sesion, const nuvex::CatalogoCopia &catalogo)
{
    nuvex::ErrorComunicacionPtr ultimo;
    if (sesion.objCom && sesion.objCom->Errores())
        ultimo = sesion.objCom->Errores()->UltimoError();
    if (ultimo)
        return QString::number(ultimo->Numero()) + QStringLiteral(": ") + ultimo->Descripcion();
    // This is also reached when the client exists but holds no error.
    if (catalogo.UltimoError())
        return QString::number(catalogo.UltimoError()->Numero()) + QStringLiteral(": ")
            + catalogo.UltimoError()->Descripcion();
    return QString();
}

} // namespace

RastreadorAplicaciones::RastreadorAplicaciones(SesionBqz &sesion, QTreeWidget *lista, QWidget *propietario,
    std::shared_ptr<dao::Database> bd, nuvex::AplicacionesIntegradasPtr aplicasInt)
    : m_lista(lista)
    , m_sesion(sesion)
    , m_propietario(propietario)
    , m_bd(std::move(bd))
    , m_aplicasInt(std::move(aplicasInt))
{
}

// RastrearGrupo probes the names of a group independently, so the grouping affects only the order,
// not which names are tried.
const QStringList &RastreadorAplicaciones::Grupos()
{
    static const QStringList grupos {
        QStringLiteral("dovel2000"),
        QStringLiteral("cundra32"),
        QStringLiteral("alvena,alvena32"),
        QStringLiteral("borcel,borcel32"),
        QStringLiteral("estrune,estrune32,fenlor,fenlor32"),
        QStringLiteral("gorvix,hulvix,hulvi32,gorvix32"),
    };
    return grupos;
}

void RastreadorAplicaciones::Reiniciar()
{
    // The list of accepted applications is not touched here; setListaAplicas is what replaces it.
    m_recargar = false;
    m_numAplicasNuevas = 0;
}

void RastreadorAplicaciones::CargarLista()
{
    MostrandoErrores([this] {
        // Raising an error here sends a missing database through the same message as a failed
        // query, instead of dereferencing a null pointer below.
        if (!m_bd)
            throw nuvex::Error(91, QStringLiteral("No hay base de datos de aplicaciones integradas"));
        UtilsGUI::CargarListaAplicaciones(m_lista, *m_bd);
    });
}

void RastreadorAplicaciones::RastrearAplicacionesEquipo()
{
    for (const QString &grupo : Grupos())
        RastrearGrupo(grupo, QLatin1Char(','));
}

void RastreadorAplicaciones::RastrearGrupo(const QString &grupo, QChar separador)
{
    // The guard wraps one name and not the loop: an error on "alvena" is shown and "alvena32" is
    // still probed.
    for (const QString &nombre : grupo.split(separador))
        MostrandoErrores([&] { ProbarNombre(nombre); });
}

// Each check supplies the input of the next: the name gives the program folder, the folder holds
// <name>.ini, its "DatosDir" entry gives the data folder, and that folder must contain the marker
// file. The caption is optional and falls back to the name.
void RastreadorAplicaciones::ProbarNombre(const QString &nombre)
{
    const QString carpeta = SinSeparador(mAplicacioQz::ObtenerAplicaDir(nombre));
    if (carpeta.isEmpty())
        return;
    const QString ini = Unir(carpeta, nombre + QStringLiteral(".ini"));
    if (!Utilidades::EsArchivo(ini))
        return;
    const QString datos
        = SinSeparador(Utilidades::LeerIni(QStringLiteral("Desarrollo"), QStringLiteral("DatosDir"), ini));
    QString titulo = Utilidades::LeerIni(QStringLiteral("Desarrollo"), QStringLiteral("CaptionMenu"), ini);
    if (titulo.isEmpty())
        titulo = nombre;
    // The false keeps a repeated scan quiet about applications that are registered already.
    if (EsAplicacionCompatible(datos))
        IntegrarAplicacion(nombre, titulo, carpeta, datos, false);
}

QString RastreadorAplicaciones::NombreEquipoLocal()
{
    // Windows sets COMPUTERNAME; on other systems it is normally absent and the host name is used.
    const QString equipo = qEnvironmentVariable("COMPUTERNAME");
    return equipo.isEmpty() ? QSysInfo::machineHostName() : equipo;
}

QString RastreadorAplicaciones::EquipoDe(const QString &carpeta)
{
    // Only the network form names a server; a relative folder lies on this
    // computer as much as an absolute one.
    if (!Utilidades::EsRutaLocal(carpeta) && carpeta.startsWith(QStringLiteral("//")))
        return Utilidades::ServidorDeRutaUNC(carpeta);
    return NombreEquipoLocal();
}

QString RastreadorAplicaciones::VersionAlIntegrar(const QString &carpeta, const QString &nombreClave)
{
    const QString programa = Unir(SinSeparador(carpeta), nombreClave + QStringLiteral(".exe"));
    if (!Utilidades::ExisteArchivo(programa))
        return QStringLiteral("SinCompilar");
    QString descripcion;
    return Utilidades::VersionProducto(programa, descripcion);
}

// Fills a record in memory only; nothing is stored until the caller runs Insertar. Both folders
// are kept without a trailing separator, so one folder written either way gives the same text.
// This matters for the data folder, which is the key QuitarSeleccionadas uses to delete a
// registration.
nuvex::AplicacionIntegradaPtr RastreadorAplicaciones::CrearRegistro(const std::shared_ptr<dao::Database> &bd,
    const QString &nombreClave, const QString &nombre, const QString &carpeta, const QString &datos)
{
    auto aplicacion = std::make_shared<nuvex::AplicacionIntegrada>();
    aplicacion->setBD(bd);
    aplicacion->setNombreClave(nombreClave);
    aplicacion->setNombre(nombre);
    aplicacion->setRuta(SinSeparador(carpeta));
    aplicacion->setRutaDatos(SinSeparador(datos));
    aplicacion->setVerAlIntegrar(VersionAlIntegrar(carpeta, nombreClave));
    aplicacion->setEquipo(EquipoDe(carpeta));
    return aplicacion;
}

void RastreadorAplicaciones::IntegrarAplicacion(const QString &nombreClave, const QString &nombre,
    const QString &carpeta, const QString &datos, bool avisarExistente)
{
    const nuvex::AplicacionIntegradaPtr aplicacion = CrearRegistro(m_bd, nombreClave, nombre, carpeta, datos);
    if (aplicacion->Existe()) {
        if (avisarExistente)
            Utilidades::MostrarMensaje(QStringLiteral("La aplicación seleccionada ya se encuentra integrada en Salvix"),
                Utilidades::Indicadores::IconoInformacion);
        return;
    }
    // Insertar comes before the bookkeeping: if it raises an error, the count, the list row and
    // the reload flag stay as they were.
    aplicacion->Insertar();
    ++m_numAplicasNuevas;
    UtilsGUI::AgregarFilaAplicacion(m_lista, *aplicacion);
    m_recargar = true;

    const QString pregunta = QStringLiteral("Salvix ha detectado la siguiente aplicación instalada en este equipo:")
        + kCRLF + kCRLF + QStringLiteral("Nombre: ") + aplicacion->Nombre() + kCRLF + QStringLiteral("Ubicación: ")
        + aplicacion->Ruta() + kCRLF + QStringLiteral("Ruta de datos: ") + aplicacion->RutaDatos() + kCRLF
        + QStringLiteral("Motor de datos: ")
        + (aplicacion->EsSQLServer() ? QStringLiteral("SQL Server") : QStringLiteral("MS Access")) + kCRLF + kCRLF
        + QStringLiteral("¿Desea que Salvix cree un catálogo de copia con los datos relevantes de esta aplicación?");
    if (!PreguntarSi(pregunta))
        return;
    if (!m_listaAplicas)
        m_listaAplicas = std::make_shared<QList<nuvex::AplicacionIntegradaPtr>>();
    // The application joins the list as soon as the user accepts, before the catalogue exists, so
    // it stays there even if creating or saving the catalogue fails.
    m_listaAplicas->append(aplicacion);
    OfrecerCatalogo(aplicacion);
}

// Builds the catalogue, applies the defaults, lets the user define a task, saves the catalogue and
// finally stores and sends the task. Stopping at an earlier step leaves the registration made by
// IntegrarAplicacion in place.
void RastreadorAplicaciones::OfrecerCatalogo(const nuvex::AplicacionIntegradaPtr &aplicacion)
{
    const nuvex::CatalogoCopiaPtr catalogo = UtilsGUI::CrearCatalogoAplicacion(m_sesion, aplicacion, m_aplicasInt);
    if (!catalogo)
        return;
    // Without settings, the catalogue keeps the values that CrearCatalogoAplicacion gave it.
    if (const nuvex::ConfiguracionPtr config = m_sesion.objConfig) {
        // Without a folder of its own the catalogue goes where the
        // installation keeps catalogues, never beside the working folder.
        if (!config->RutaCatalogos().isEmpty())
            catalogo->setRutaArchivo(Unir(config->RutaCatalogos(), catalogo->Nombre() + QStringLiteral(".bqc")));
        catalogo->setMetodoCopia(config->MetodoCopia());
        catalogo->setAlgoritmo(config->Algoritmo());
        catalogo->setPorcentajeDiferencial(config->PorcentajeDiferencial());
        catalogo->setPoliticaRetencion(config->PoliticaRetencion());
        catalogo->setCopiasRetencion(config->CopiasRetencion());
        catalogo->setRetencionBorradosSistema(config->RetencionBorradosSistema());
        catalogo->setRetencionQuitadosGrupo(config->RetencionQuitadosGrupo());
        catalogo->setMaximoCopias(config->MaximoCopias());
        catalogo->setCopiasDiferenciales(config->CopiasDiferenciales());
    }
    catalogo->setNotificarAplicaciones(true);

    const QString pregunta = QStringLiteral("Se ha creado un Catálogo de copia para la aplicación ")
        + aplicacion->Nombre() + kCRLF + kCRLF + QStringLiteral("Nombre: ") + catalogo->Nombre() + kCRLF
        + QStringLiteral("Núm. archivos: ") + QString::number(catalogo->NumArchivos()) + kCRLF
        + QStringLiteral("Núm. carpetas: ") + QString::number(catalogo->NumCarpetas()) + kCRLF
        + QStringLiteral("Tamaño actual: ") + Utilidades::FormatearTamano(catalogo->TamanoTotal(), 2, 2, false) + kCRLF
        + kCRLF + QStringLiteral("¿Desea establecer una tarea programada para su ejecución automática?");
    nuvex::TareaProgramadaPtr tarea;
    if (PreguntarSi(pregunta)) {
        // No task handed in: the editor opens with its defaults.
        frmProgramacionTareas::setTarea(nullptr);
        // The task goes in and out through static members of the editor, so it must be cleared
        // before the editor is built and read only after Mostrar returns. A null task then means
        // there is nothing to schedule.
        frmProgramacionTareas editor(m_sesion, m_propietario);
        Dialogos::Mostrar(editor);
        tarea = frmProgramacionTareas::Tarea();
        if (tarea)
            tarea->setBD(m_bd);
    }

    // The client has to be set before Guardar; TextoErrorGuardado later looks for the reason of a
    // failure in this same client.
    catalogo->setCliente(m_sesion.objCom);
    if (!catalogo->Guardar(QString(), false)) {
        Utilidades::MostrarMensaje(QStringLiteral("Error tratando de guardar el catálogo: ") + kCRLF + kCRLF
                + TextoErrorGuardado(m_sesion, *catalogo),
            Utilidades::Indicadores::IconoError);
        // Leaving here also drops a task the user has just defined, so no task is stored for a
        // catalogue that could not be saved.
        return;
    }
    if (!tarea)
        return;
    // The task takes the catalogue's name, and EnviarTarea receives that same name. It is sent
    // only if storing it succeeded.
    tarea->setNombre(catalogo->Nombre());
    if (tarea->Guardar())
        UtilsGUI::EnviarTarea(m_sesion, tarea, catalogo->Nombre());
}

void RastreadorAplicaciones::AgregarAplicacionManual()
{
    QString inicial = qEnvironmentVariable("ProgramFiles");
    // ProgramFiles is a Windows variable; where it is empty the picker starts in /opt if that
    // folder exists, and otherwise gets no starting folder.
    if (inicial.isEmpty() && QDir(QStringLiteral("/opt")).exists())
        inicial = QStringLiteral("/opt");
    const QStringList elegidos = plataforma::DialogosArchivo::AbrirArchivos(
        m_propietario, QStringLiteral("Seleccionar Aplicación"), inicial, QStringLiteral("Archivos INI (*.ini)"));
    if (elegidos.isEmpty())
        return;
    // Several files name no single INI file: none of them is read.
    const QString ini = elegidos.size() == 1 ? elegidos.first() : QString();
    const QString datos = ini.isEmpty()
        ? QString()
        : Utilidades::LeerIni(QStringLiteral("Desarrollo"), QStringLiteral("DatosDir"), ini);
    QString nombre = ini.isEmpty()
        ? QString()
        : Utilidades::LeerIni(QStringLiteral("Desarrollo"), QStringLiteral("CaptionMenu"), ini);
    if (nombre.isEmpty())
        nombre = Utilidades::TextoAntesDeUltimo(ini, QLatin1Char('.'));
    // Choosing two files also ends here: the INI path is then empty, so the data folder is empty
    // too and the test fails with the same message.
    if (!EsAplicacionCompatible(datos)) {
        Utilidades::MostrarMensaje(
            QStringLiteral("La aplicación seleccionada no es compatible con ") + QStringLiteral("Salvix"),
            Utilidades::Indicadores::IconoAviso);
        return;
    }
    // The key is the file name without folder or extension: "/opt/alvena/alvena.ini" gives
    // "alvena". The scan relies on the same naming, and VersionAlIntegrar then looks for
    // alvena.exe in that folder.
    const QString nombreClave
        = Utilidades::TextoAntesDeUltimo(Utilidades::TextoTrasUltimo(ini, QLatin1Char('/')), QLatin1Char('.'));
    const QString carpeta = Utilidades::TextoAntesDeUltimo(ini, QLatin1Char('/')) + QLatin1Char('/');
    // Here the user chose the application, so one that is already registered is reported instead
    // of skipped.
    MostrandoErrores([&] { IntegrarAplicacion(nombreClave, nombre, carpeta, datos, true); });
}

void RastreadorAplicaciones::QuitarSeleccionadas()
{
    const bool completa = MostrandoErrores([this] {
        // Rows stay in the widget during the loop, which keeps the indexes valid; the list is
        // rebuilt only afterwards.
        for (int i = 0; i < m_lista->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *fila = m_lista->topLevelItem(i);
            if (!fila->isSelected())
                continue;
            // The row carries its data folder as the key, and this together with the database is
            // all that the record needs for Eliminar.
            const QString rutaDatos = fila->data(0, VistaInforme::RolClave).toString();
            nuvex::AplicacionIntegrada aplicacion;
            aplicacion.setBD(m_bd);
            aplicacion.setRutaDatos(rutaDatos);
            aplicacion.Eliminar();
            // The main window's list must forget it too, or finding it again
            // in this session would add a second entry under the same key.
            if (m_aplicasInt && m_aplicasInt->Aplicaciones() && m_aplicasInt->Aplicaciones()->Existe(rutaDatos))
                m_aplicasInt->Aplicaciones()->Quitar(rutaDatos);
            // Set for each removed row and not after the loop, so that removals made before a
            // later row fails still ask for a reload.
            m_recargar = true;
        }
    });
    if (!completa)
        return;
    // CargarLista only appends, so without clearing first the remaining applications would appear
    // twice.
    m_lista->clear();
    CargarLista();
}
