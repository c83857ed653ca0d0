/*
 * Starts one job at a time, a backup, a restore or a deletion, from the catalogue, settings and
 * options set beforehand. Procesar resets the state of the last run, checks the input, fills the
 * job's parameters and runs it through a PuenteLlamante, while InformeMotor turns its reports into
 * signals. A rejected input is reported as an error entry and answers false; starting a second run
 * meanwhile throws. After a run, the cancel state, the bytes sent and the quota are kept for the
 * getters, and the quota from the settings fills in when the run brought none.
 */
#include "nuvex/motor/Controlador.h"

#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/base/Error.h"
#include "nuvex/base/NombreDisco.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/motor/CacheArchivos.h"
#include "nuvex/motor/ErroresMotor.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/PuenteLlamante.h"
#include "nuvex/motor/TrabajoCopia.h"
#include "nuvex/motor/TrabajoEliminacion.h"
#include "nuvex/motor/TrabajoRestauracion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>
#include <sys/stat.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace nuvex {

namespace {
// The folder below the temporary folder where runs keep their working files
// (the housekeeping of the temporary folder purges its sub-folders).
const QString kCarpetaTrabajo = QStringLiteral("motor");

// A blank setting falls back to the system's temporary folder; "/var/tmp" gives "/var/tmp/motor".
QString CarpetaTrabajo(const ConfiguracionPtr &configuracion)
{
    const QString base = configuracion && !configuracion->RutaTmp().trimmed().isEmpty()
        ? configuracion->RutaTmp().trimmed()
        : QDir::tempPath();
    return QDir(base).filePath(kCarpetaTrabajo);
}
// A run's lotes and pieces are buffers of megabytes that many threads make
// and free. Under the C library's sliding threshold they come from the
// threads' heaps once a few have been freed, and what those heaps took stays
// with the process: a backup of many small files held some 50 MB more than
// it used. Buffers of a mebibyte or more are mapped and given back on their
// own instead. A setting of the whole process, made once; should the library
// refuse it, runs only keep more memory, as before.
void BuferesGrandesAparte()
{
#ifdef __GLIBC__
    // Shared by the controllers of the process, whichever runs first. Setting the threshold by
    // hand also turns off glibc's own sliding of it.
    static std::once_flag hecho;
    std::call_once(hecho, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
#endif
}
} // namespace

Controlador::Controlador(QObject *parent)
    : QObject(parent)
{
}

Controlador::~Controlador() = default;

// Taken as it is, without the folders of the settings; in a backup it goes before the catalogue of
// setCatalogoProceso.
void Controlador::setCatalogo(const CatalogoCopiaPtr &catalogo)
{
    m_catalogo = catalogo;
}

void Controlador::setCatalogoProceso(const CatalogoCopiaPtr &catalogo)
{
    m_catalogoProceso = catalogo;
    CompletarCatalogo(m_catalogoProceso);
}

// Both this setter and setCatalogoProceso complete the catalogue, so the two may be called in
// either order.
void Controlador::setConfiguracion(const ConfiguracionPtr &configuracion)
{
    m_configuracion = configuracion;
    CompletarCatalogo(m_catalogoProceso);
}

void Controlador::CompletarCatalogo(const CatalogoCopiaPtr &catalogo) const
{
    // A scheduled copy hands over a catalogue with no folders of its own:
    // those of the settings apply.
    if (!catalogo || !m_configuracion)
        return;
    // Fills in just what is empty: a folder the catalogue already has wins over the settings.
    if (catalogo->RutaCatalogos().isEmpty() && !m_configuracion->RutaCatalogos().isEmpty())
        catalogo->setRutaCatalogos(m_configuracion->RutaCatalogos());
    if (catalogo->Plantillas() && catalogo->Plantillas()->RutaPlantillas().isEmpty())
        catalogo->Plantillas()->setRutaPlantillas(m_configuracion->RutaPlantillas());
}

// Built at the first call that finds settings and then kept, so later runs share the same client.
// Null without settings, which Procesar reports as a missing connection.
ClientePeticionesPtr Controlador::Cliente()
{
    if (m_cliente || !m_configuracion)
        return m_cliente;
    auto cliente = std::make_shared<ClientePeticiones>();
    const nuvex::Configuracion &c = *m_configuracion;
    cliente->setUsuario(c.Usuario());
    if (c.ClaveServicio())
        cliente->setClave(c.ClaveServicio()->Valor());
    cliente->HostPrincipal()->setIP(c.Servidor());
    // A blank or non-numeric port becomes 0.
    cliente->HostPrincipal()->setPuerto(c.Puerto().trimmed().toInt());
    cliente->HostPrincipal()->setAppSM(c.AppSufijo());
    cliente->HostAlternativo()->setIP(c.ServidorAlt());
    cliente->HostAlternativo()->setPuerto(c.PuertoAlt().trimmed().toInt());
    cliente->HostAlternativo()->setAppSM(c.AppSufijoAlt());
    QList<HostPtr> hosts;
    for (const HostPtr &h : c.Hosts()) {
        // Cloned, so that the client's list does not share its hosts with the settings; null
        // entries are dropped.
        if (h)
            hosts << h->Clonar();
    }
    cliente->setHosts(hosts);
    // Relative paths of the repository and the certificate are taken from the program's folder,
    // not from wherever the process was started; absolute ones stay as they are. Qt needs an
    // application object to know that folder, hence the current folder without one.
    const QString programas
        = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (!c.RepositorioLocal().isEmpty())
        cliente->setRepositorioLocal(QDir(programas).absoluteFilePath(c.RepositorioLocal()));
    if (!c.CertificadoCA().isEmpty())
        cliente->setCertificadoCA(QDir(programas).absoluteFilePath(c.CertificadoCA()));
    m_cliente = cliente;
    return m_cliente;
}

// Raises the flag that the run's InformeMotor was given; the job itself is not stopped here.
// Procesar lowers the flag when it starts, so a request made before a run does not carry over into
// it.
void Controlador::CancelarProceso()
{
    m_cancelar = true;
}

void Controlador::Emitir(const EntradaRegistroPtr &entrada, double porcen)
{
    // After the cancel was confirmed the monitor and its log are gone.
    if (m_avisoCancelacion)
        return;
    double valor = porcen;
    emit ProcesoCopia(entrada, valor);
}

// Turns a size as text into bytes, or -1 when it does not read. "1,5 GB" gives 1.5 × 1000³ =
// 1,500,000,000 and "1.5 GiB" gives 1.5 × 1024³ = 1,610,612,736. A unit is required, and thousands
// separators are refused: "1.234,5 MB" answers -1.
double Controlador::BytesDeTexto(const QString &texto)
{
    // Compiled once and shared by later calls. The anchors make the whole text count, blanks
    // around it aside.
    static const QRegularExpression patron(
        QStringLiteral("^\\s*([0-9]+(?:[.,][0-9]+)?)\\s*(bytes|B|KB|MB|GB|TB|PB|KiB|MiB|GiB|TiB|PiB)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = patron.match(texto);
    if (!m.hasMatch())
        return -1;
    QString numero = m.captured(1);
    numero.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valor = numero.toDouble(&ok);
    if (!ok)
        return -1;
    const QString unidad = m.captured(2).toUpper();
    const bool binaria = unidad.contains(QLatin1Char('I'));
    const double base = binaria ? 1024.0 : 1000.0;
    const QString letra = unidad.left(1);
    // Stays 0 for "B" and "bytes", which leaves the number as it is.
    int potencia = 0;
    if (letra == QLatin1String("K"))
        potencia = 1;
    else if (letra == QLatin1String("M"))
        potencia = 2;
    else if (letra == QLatin1String("G"))
        potencia = 3;
    else if (letra == QLatin1String("T"))
        potencia = 4;
    else if (letra == QLatin1String("P"))
        potencia = 5;
    double bytes = valor;
    for (int i = 0; i < potencia; ++i)
        bytes *= base;
    return bytes;
}

// What the last run learned from the service goes first, then the text in the settings. An
// unreadable or missing value becomes 0, so 0 can also mean that the quota is not known.
double Controlador::CuotaTotal() const
{
    if (m_cuotaConocida)
        return m_cuotaTotal;
    const double bytes = m_configuracion ? BytesDeTexto(m_configuracion->CuotaTotal()) : -1;
    return bytes >= 0 ? bytes : 0;
}

double Controlador::CuotaUsada() const
{
    if (m_cuotaConocida)
        return m_cuotaUsada;
    const double bytes = m_configuracion ? BytesDeTexto(m_configuracion->CuotaUsada()) : -1;
    return bytes >= 0 ? bytes : 0;
}

bool Controlador::ProcesarCopia()
{
    return Procesar(Operacion::Copia);
}

bool Controlador::ProcesarRestauracion()
{
    return Procesar(Operacion::Restauracion);
}

bool Controlador::ProcesarEliminacion()
{
    return Procesar(Operacion::Eliminacion);
}

// Checks run from the general to the particular, and no job is created until they have passed.
bool Controlador::Procesar(Operacion operacion)
{
    // Thrown before `fin` exists, so the refusal does not clear the flag of the run in progress.
    if (m_enMarcha)
        throw Error(ErroresMotor::EnMarcha, QStringLiteral("Ya hay un proceso en marcha en este controlador"));
    m_enMarcha = true;
    BuferesGrandesAparte();
    m_cancelar = false;
    m_cancelado = false;
    m_avisoCancelacion = false;
    // Forgotten at the start: a run that brings no quota leaves CuotaTotal and CuotaUsada with the
    // settings' values.
    m_cuotaConocida = false;
    m_bytesEnviados = 0;
    struct Fin
    {
        // Clears the flag on the way out, be it a rejection, a normal end or an exception;
        // otherwise the controller would refuse later runs.
        bool &enMarcha;
        ~Fin() { enMarcha = false; }
    } fin {m_enMarcha};

    // Declared before `informe` and the jobs, which hold on to it, so it is destroyed after them.
    PuenteLlamante puente;
    InformeMotor informe(
        puente, [this](const EntradaRegistroPtr &entrada, double porcen) { Emitir(entrada, porcen); }, m_cancelar,
        [this] {
            if (!m_avisoCancelacion) {
                // Raised before the signal goes out: a cancel confirmed again from inside a
                // handler is not announced twice, and Emitir already drops entries.
                m_avisoCancelacion = true;
                emit CallBackCancelado();
            }
        });
    auto rechazar = [&](const QString &texto) {
        informe.Error(texto);
        return false;
    };

    if (!m_configuracion)
        return rechazar(QStringLiteral("No se puede iniciar el proceso: falta la configuración"));
    const QString clave = m_configuracion->ClaveCifrado() ? m_configuracion->ClaveCifrado()->Valor() : QString();
    // A deletion reads no content, so it goes ahead without a cipher key.
    if (operacion != Operacion::Eliminacion && clave.isEmpty())
        return rechazar(QStringLiteral("No se puede iniciar el proceso: no hay clave criptográfica configurada"));
    const ClientePeticionesPtr cliente = Cliente();
    if (!cliente)
        return rechazar(QStringLiteral("No se puede iniciar el proceso: no hay conexión configurada con el servicio"));
    // Made just when there is a database; otherwise it stays null and a deletion gets it that way.
    std::shared_ptr<CacheArchivos> cache;
    if (m_bd) {
        cache = std::make_shared<CacheArchivos>();
        cache->setBD(m_bd);
        cache->setRutaCache(m_configuracion->RutaCache());
    }

    if (operacion == Operacion::Copia) {
        // The catalogue set by hand goes first, then the one of the process, and the file path is
        // used when neither is there.
        CatalogoCopiaPtr catalogo = m_catalogo ? m_catalogo : m_catalogoProceso;
        if (!catalogo && !m_rutaCatalogo.isEmpty()) {
            catalogo = std::make_shared<CatalogoCopia>();
            catalogo->setRutaArchivo(m_rutaCatalogo);
            // The client and the folders are set before Cargar, so that loading can already count
            // on them.
            catalogo->setCliente(cliente);
            CompletarCatalogo(catalogo);
            if (!catalogo->Cargar()) {
                const QString motivo = catalogo->UltimoError() ? catalogo->UltimoError()->Descripcion() : QString();
                return rechazar(QStringLiteral("El catálogo \"%1\" no se pudo cargar; no se hace la copia. %2")
                                    .arg(m_rutaCatalogo, motivo));
            }
        }
        if (!catalogo)
            return rechazar(QStringLiteral("No se puede iniciar la copia: no se indicó ningún catálogo"));
        // A catalogue that did not load is never backed up: its empty
        // selection would read as every file deleted.
        if (catalogo->CargaFallida()) {
            const QString motivo = catalogo->UltimoError() ? catalogo->UltimoError()->Descripcion() : QString();
            return rechazar(QStringLiteral("El catálogo \"%1\" no se pudo cargar; no se hace la copia. %2")
                                .arg(catalogo->Nombre(), motivo));
        }
        if (catalogo->EsContenidoCopia())
            return rechazar(QStringLiteral("El contenido de una copia almacenada no se puede copiar como catálogo"));
        if (!CatalogoCopia::EsNombreValido(catalogo->Nombre()))
            return rechazar(QStringLiteral("El nombre del catálogo \"%1\" no es válido").arg(catalogo->Nombre()));
        if (catalogo->Carpetas().isEmpty())
            return rechazar(QStringLiteral("El catálogo \"%1\" no tiene ninguna carpeta ni archivo seleccionado")
                                .arg(catalogo->Nombre()));
        TrabajoCopia::Parametros p;
        // An unknown algorithm name comes as an exception and is turned into a rejection like the
        // other checks.
        try {
            p.algoritmo = CodecPiezas::AlgoritmoDesdeTexto(catalogo->Algoritmo());
        } catch (const Error &) {
            return rechazar(
                QStringLiteral("El algoritmo de cifrado \"%1\" del catálogo no es válido").arg(catalogo->Algoritmo()));
        }
        // "incremental" selects differences and "completa" leaves the parameter at its default;
        // other texts are refused, not taken for a full copy.
        if (catalogo->MetodoCopia() == QLatin1String("incremental"))
            p.diferencial = true;
        else if (catalogo->MetodoCopia() != QLatin1String("completa"))
            return rechazar(
                QStringLiteral("El método de copia \"%1\" del catálogo no es válido").arg(catalogo->MetodoCopia()));
        p.catalogo = catalogo;
        p.nombre = catalogo->Nombre();
        p.porcentajeDiferencial = catalogo->PorcentajeDiferencial();
        p.copiasDiferenciales = catalogo->CopiasDiferenciales();
        p.maximoCopias = catalogo->MaximoCopias();
        p.politicaRetencion = catalogo->PoliticaRetencion();
        p.copiasRetencion = catalogo->CopiasRetencion();
        p.retencionBorradosSistema = catalogo->RetencionBorradosSistema();
        p.retencionQuitadosGrupo = catalogo->RetencionQuitadosGrupo();
        p.claveCifrado = clave;
        p.rutaTmp = CarpetaTrabajo(m_configuracion);
        p.rutaCache = m_configuracion->RutaCache().trimmed();
        // With a blank cache folder the job gets no cache, even though a database is present.
        p.cache = cache && !p.rutaCache.isEmpty() ? cache : nullptr;
        p.aplicaciones = catalogo->AplicasInt();
        p.cliente = cliente;
        p.hilos = m_hilos;
        TrabajoCopia trabajo(std::move(p), puente, informe);
        TrabajoCopia::Resultado r;
        // `r` is filled inside the call and read right after it, so Ejecutar must not return
        // before the job has ended. The same holds for the other two jobs.
        puente.Ejecutar([&] { r = trabajo.Ejecutar(); });
        m_cancelado = r.cancelado;
        m_cuotaConocida = r.cuota.conocida;
        m_cuotaTotal = r.cuota.total;
        m_cuotaUsada = r.cuota.usada;
        m_bytesEnviados = r.bytesEnviados;
        // Depends on the run having started, not on its success: a backup that failed halfway is
        // still noted as the last run. If the note cannot be written, a warning is left and the
        // result stays the same.
        if (r.iniciada && m_bd) {
            try {
                TareaProgramada::RegistrarUltimaEjecucion(*m_bd, catalogo->Nombre(), QDateTime::currentDateTime());
            } catch (const Error &e) {
                informe.Aviso(QStringLiteral("No se pudo anotar la ejecución de la tarea: %1").arg(e.Descripcion()));
            }
        }
        return r.ok;
    }

    // Restoring and deleting both work on files picked from a stored copy; an ordinary catalogue
    // describes folders of this machine and is refused.
    if (!m_catalogo || !m_catalogo->EsContenidoCopia())
        return rechazar(QStringLiteral("No se indicó la selección de archivos de una copia almacenada"));

    if (operacion == Operacion::Restauracion) {
        if (m_idBackup <= 0)
            return rechazar(QStringLiteral("No se indicó la copia almacenada que se restaura"));
        OpcionesRestauracionPtr opciones = m_opciones ? m_opciones : std::make_shared<nuvex::OpcionesRestauracion>();
        // The base folder is a name like any other, taken byte for byte: one
        // that starts or ends in a blank is that folder, not its trimmed twin.
        struct stat base
        {
        };
        // Checked just when the restore goes into a base folder. stat follows symbolic links, so a
        // link to a folder is accepted, while a file of that name is refused.
        if (opciones->RestaurarEnCarpetaBase()
            && (::stat(NombreDisco::Bytes(opciones->CarpetaBase()).constData(), &base) != 0 || !S_ISDIR(base.st_mode)))
            return rechazar(QStringLiteral("La carpeta base \"%1\" no existe").arg(opciones->CarpetaBase()));
        TrabajoRestauracion::Parametros p;
        p.catalogo = m_catalogo;
        p.idBackup = m_idBackup;
        p.opciones = opciones;
        p.claveCifrado = clave;
        p.rutaTmp = CarpetaTrabajo(m_configuracion);
        p.rutaCache = m_configuracion->RutaCache().trimmed();
        p.cliente = cliente;
        // In service mode the question is left unset, so the job has no callback through which to
        // ask the user.
        if (!m_modoServicio)
            p.pregunta = m_pregunta;
        p.hilos = m_hilos;
        TrabajoRestauracion trabajo(std::move(p), puente, informe);
        TrabajoRestauracion::Resultado r;
        puente.Ejecutar([&] { r = trabajo.Ejecutar(); });
        m_cancelado = r.cancelado;
        return r.ok;
    }

    // A deletion takes neither key nor working folder, and its result sets no cancel state:
    // m_cancelado keeps the false given at the start.
    TrabajoEliminacion::Parametros p;
    p.catalogo = m_catalogo;
    p.cliente = cliente;
    p.cache = cache;
    TrabajoEliminacion trabajo(std::move(p), puente, informe);
    TrabajoEliminacion::Resultado r;
    puente.Ejecutar([&] { r = trabajo.Ejecutar(); });
    // Taken over even when the deletion failed, since the job may have learned the quota before
    // that.
    m_cuotaConocida = r.cuota.conocida;
    m_cuotaTotal = r.cuota.total;
    m_cuotaUsada = r.cuota.usada;
    return r.ok;
}

} // namespace nuvex
