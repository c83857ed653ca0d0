/*
 * Drives one backup from loading its catalogue to storing its results. Ejecutar wraps Correr and
 * turns a false result or an exception into log and event entries. Correr hands the engine
 * AlProgreso as its callback, which publishes the percentage, keeps the latest error text in
 * m_ultimoError and looks for a pending stop. Cancelar records the stop in m_cancelada and reaches
 * a running engine through m_motor. An object serves one run, since m_cancelada is not reset.
 */
#include "scheduler/EjecucionCopia.h"

#include "common/Utilidades.h"
#include "common/UtilidadesAplicaciones.h"
#include "dao/ErrorDao.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "scheduler/RegistroEventos.h"

#include <cerrno>
#include <stdexcept>

namespace {

const QString Programador = QStringLiteral("PROGRAMADOR");

bool TieneBit(quint8 tipo, quint8 bit)
{
    // Adding a bit that is already there changes nothing: 6 | 4 stays 6, so the bit is set, while
    // 2 | 4 gives 6, so it is not.
    return static_cast<quint8>(tipo | bit) == tipo;
}

} // namespace

EjecucionCopia::EjecucionCopia(ContextoProgramador &contexto, FabricaMotor crearMotor, std::function<bool()> detencion)
    : m_ctx(contexto)
    , m_crearMotor(std::move(crearMotor))
    , m_detencion(std::move(detencion))
{
}

void EjecucionCopia::Cancelar()
{
    // A stop can arrive both as a direct call and through m_detencion; the engine is told once.
    if (m_cancelada)
        return;
    m_cancelada = true;
    // With no engine running the flag alone is enough: Correr tests it before the backup starts.
    if (!m_motor)
        return;
    m_ctx.Log(QStringLiteral("Señal de detención recibida: se cancela la copia"));
    m_motor->CancelarProceso();
}

bool EjecucionCopia::Ejecutar(const QString &tarea)
{
    int numero = 0;
    QString descripcion;
    try {
        if (Correr(tarea))
            return true;
        // Correr returned False without raising, so the reason is whatever it or AlProgreso left
        // in m_ultimoError.
        AnotarFallo(tarea,
            m_ultimoError.isEmpty() ? QStringLiteral("el motor no indicó el motivo; consulte el registro de la copia")
                                    : m_ultimoError);
        return false;
    } catch (const nuvex::Error &e) {
        numero = e.Numero();
        descripcion = e.Descripcion();
    } catch (const dao::ErrorDao &e) {
        numero = e.Numero();
        descripcion = e.Descripcion();
    } catch (const std::exception &e) {
        // A standard exception carries no number of its own, so EIO stands in for it in the log
        // line.
        numero = EIO;
        descripcion = QString::fromLocal8Bit(e.what());
    }
    m_ctx.Log(QStringLiteral("Error en EjecutarCopia: %1: %2").arg(numero).arg(descripcion));
    AnotarFallo(tarea, QStringLiteral("[%1] %2").arg(numero).arg(descripcion));
    return false;
}

void EjecucionCopia::AnotarFallo(const QString &tarea, const QString &motivo) const
{
    m_ctx.Log(QStringLiteral("Motivo del fallo de %1: %2").arg(tarea, motivo));
    m_ctx.Evento(RegistroEventos::TipoError, 109,
        QStringLiteral("La copia programada \"%1\" no se completó: %2").arg(tarea, motivo));
}

// Raises when the key can't be stored. Inside Correr that ends the run as a failure in Ejecutar,
// even after the engine has finished; AlProgreso writes Porcen directly to avoid this.
void EjecucionCopia::EscribirClave(const QString &clave, const QString &valor)
{
    if (!Utilidades::EscribirIni(Programador, clave, valor, m_ctx.ArchivoMaster()))
        throw nuvex::Error(
            EIO, QStringLiteral("no se pudo escribir la clave %1 en \"%2\"").arg(clave, m_ctx.ArchivoMaster()));
}

bool EjecucionCopia::Correr(const QString &tarea)
{
    m_ctx.Log(QStringLiteral("Despachando ") + tarea);
    if (!m_ctx.bd || !m_ctx.config)
        throw nuvex::Error(ENOENT, QStringLiteral("no hay configuración o base de datos"));

    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setInteractivo(false);
    catalogo->setAplicasInt(Utilidades::ObtenerAplicasInt(*m_ctx.bd));
    std::unique_ptr<MotorCopia> motor = m_crearMotor ? m_crearMotor() : nullptr;
    if (!motor)
        throw nuvex::Error(ENOSYS, QStringLiteral("el motor de copia no está disponible"));
    motor->setBD(m_ctx.bd);
    // The task name selects the catalogue, so it has to be set before Cargar.
    catalogo->setNombre(tarea);
    motor->setCatalogo(catalogo);
    motor->setConfiguracion(m_ctx.config);
    motor->setCatalogoProceso(catalogo);
    motor->CatalogoProceso()->setCliente(motor->Cliente());

    if (!motor->CatalogoProceso()->Cargar()) {
        // An unread catalogue is never backed up: its empty selection would
        // make the retention policy delete the stored files in time.
        m_ctx.Log(QStringLiteral("!!!Error cargando catálogo"));
        m_ctx.Log(QStringLiteral("¡¡KO!! Despachando ") + tarea);
        const auto &error = motor->CatalogoProceso()->UltimoError();
        m_ultimoError = error
            ? QStringLiteral("no se pudo cargar el catálogo: [%1] %2").arg(error->Numero()).arg(error->Descripcion())
            : QStringLiteral("no se pudo cargar el catálogo");
        // The service may have moved its endpoints even though the load failed; they are stored
        // here because this path returns before the same step at the end.
        const auto cliente = motor->Cliente();
        if (cliente && cliente->ConfigCambiada())
            Com2Config(*motor);
        return false;
    }
    m_ctx.Log(QStringLiteral("Catálogo cargado \"%1\"").arg(motor->CatalogoProceso()->Nombre()));

    motor->setConfiguracion(m_ctx.config);
    motor->setModoServicio(true);
    motor->CatalogoProceso()->setCliente(motor->Cliente());

    // m_motor is still null at this point, so Cancelar only sets the flag, and the test below ends
    // the run before Cat and Porcen are written.
    if (m_detencion && m_detencion())
        Cancelar();
    if (m_cancelada) {
        // Asked to stop before the backup began: it never begins.
        m_ctx.Log(QStringLiteral("Copia no iniciada: se recibió una señal de detención"));
        m_ctx.Log(QStringLiteral("¡¡KO!! Despachando ") + tarea);
        m_ultimoError = QStringLiteral("se recibió una señal de detención antes de empezar la copia");
        return false;
    }
    EscribirClave(QStringLiteral("Cat"), motor->CatalogoProceso()->Nombre());
    EscribirClave(QStringLiteral("Porcen"), QStringLiteral("0"));

    // From here Cancelar can reach the engine, also when AlProgreso calls it from within
    // ProcesarCopia.
    m_motor = motor.get();
    const bool ok = motor->ProcesarCopia([this](nuvex::EntradaRegistro &e, double &p) { AlProgreso(e, p); });
    m_motor = nullptr;
    // Both conditions are needed: a stop that came too late for the engine to cancel leaves the
    // ordinary result, and a cancel without a stop request is not reported as one.
    const bool cancelada = m_cancelada && motor->Cancelado();
    if (cancelada) {
        m_ctx.Log(QStringLiteral("Copia cancelada al recibir una señal de detención: queda incompleta en el servicio"));
        m_ultimoError = QStringLiteral("se canceló al recibir una señal de detención (SIGTERM o SIGINT); la copia "
                                       "queda incompleta en el servicio");
    }
    m_ctx.Log(ok ? QStringLiteral("(OK)Despachado ") + tarea : QStringLiteral("¡¡KO!! Despachando ") + tarea);

    // Cat is emptied after every finished engine run, while Porcen keeps its last figure unless
    // the run was cancelled.
    EscribirClave(QStringLiteral("Cat"), QString());
    // No run is under way any more: the tray shows none.
    if (cancelada)
        EscribirClave(QStringLiteral("Porcen"), QString());
    EscribirClave(QStringLiteral("FHUltimaCopia"), Utilidades::TextoIni(m_ctx.Ahora()));

    const auto cliente = motor->Cliente();
    if (cliente && cliente->ConfigCambiada())
        Com2Config(*motor);

    // Figures the engine did not get from the service would overwrite the
    // known quota with zeros.
    const std::optional<double> total = motor->CuotaTotal();
    const std::optional<double> usada = motor->CuotaUsada();
    // Both figures must be present; with only one of them the stored quota stays as it was.
    if (total && usada) {
        m_ctx.config->setCuotaTotal(Utilidades::FormatearTamano(*total, 2, 2, true));
        m_ctx.config->setCuotaUsada(Utilidades::FormatearTamano(*usada, 2, 2, true));
        m_ctx.config->GuardarCuota();
    }
    return ok;
}

void EjecucionCopia::AlProgreso(nuvex::EntradaRegistro &entrada, double &porcen)
{
    // A stop signal that arrived while no event was delivered.
    if (!m_cancelada && m_detencion && m_detencion())
        Cancelar();
    const quint8 tipo = entrada.Tipo();
    // A later error replaces an earlier one, and an entry without text leaves the last reason in
    // place. Ejecutar uses it when the engine reports failure.
    if ((TieneBit(tipo, 16) || TieneBit(tipo, 32)) && !entrada.Texto().isEmpty())
        m_ultimoError = entrada.Texto();
    // The percentage is a reference, so the cap also reaches the caller: 100.4 becomes 100 for
    // entries with flag 2 or 4, though only those with flag 4 are published below.
    if ((TieneBit(tipo, 2) || TieneBit(tipo, 4)) && porcen > 100)
        porcen = 100;
    if (TieneBit(tipo, 4) && porcen > 0) {
        // A failed write only leaves the tray's figure behind; the run goes on.
        Utilidades::EscribirIni(
            Programador, QStringLiteral("Porcen"), Utilidades::TextoIni(porcen), m_ctx.ArchivoMaster());
    }
}

void EjecucionCopia::Com2Config(MotorCopia &motor)
{
    const nuvex::ClientePeticionesPtr cliente = motor.Cliente();
    if (!cliente)
        return;
    // The run's settings were read when it began; saving them whole would
    // undo what other programs stored meanwhile. Only the endpoints go, into
    // the settings as they are now.
    auto actual = std::make_shared<nuvex::Configuracion>();
    actual->setArchivoMaster(m_ctx.config->ArchivoMaster());
    // Without the current settings nothing can be merged, so the run fails here rather than saving
    // an incomplete set.
    if (!actual->Cargar())
        throw nuvex::Error(EIO, QStringLiteral("Com2Config: ") + actual->ErrorCarga());
    // The same endpoints go into the fresh settings, which are saved below, and into the shared
    // ones, so the rest of this process sees them too. A main or alternative host the client does
    // not have leaves its old values standing.
    for (const nuvex::ConfiguracionPtr &config : {actual, m_ctx.config}) {
        if (const nuvex::HostPtr principal = cliente->HostPrincipal()) {
            config->setServidor(principal->IP());
            config->setAppSufijo(principal->AppSM());
            config->setPuerto(QString::number(principal->Puerto()));
        }
        if (const nuvex::HostPtr alternativo = cliente->HostAlternativo()) {
            config->setServidorAlt(alternativo->IP());
            config->setAppSufijoAlt(alternativo->AppSM());
            config->setPuertoAlt(QString::number(alternativo->Puerto()));
        }
        // The list is built anew with clones in each pass, so the two settings objects share no
        // host with each other or with the client. Null hosts are dropped.
        QList<nuvex::HostPtr> hosts;
        for (const nuvex::HostPtr &host : cliente->Hosts()) {
            if (host)
                hosts.append(host->Clonar());
        }
        config->setHosts(hosts);
    }
    actual->Guardar();
}
