/*
 * Runs the program in the role its arguments choose: installing or removing the service, the
 * housekeeping purge, a single backup, or the service itself. The one-shot roles finish inside
 * Iniciar and return an exit code, while the service role returns at once and waits for
 * EventoInicio. From then on a timer tick collects the tasks whose time fell in the current window
 * into a queue and launches a separate instance of the executable for them. Backups run inside
 * this process just in the copy role and at the service's shut-down.
 */
#include "scheduler/Programador.h"

#include "common/Utilidades.h"
#include "dao/ErrorDao.h"
#include "dao/Recordset.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "plataforma/PerfilPrivado.h"
#include "scheduler/Encendido.h"

#include <QDir>
#include <QThread>

#include <cerrno>
#include <stdexcept>

namespace {

const QString Programador_ = QStringLiteral("PROGRAMADOR");

// Window texts: zero-padded, four-digit years, so that comparing the texts
// compares the moments.
const QString FormatoMomento = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString FormatoFecha = QStringLiteral("yyyy-MM-dd");

// Drops the milliseconds. Window bounds are compared as texts that carry whole seconds, so a
// moment kept with its fraction would differ from the text made from it.
QDateTime EnSegundos(const QDateTime &momento)
{
    QDateTime m = momento;
    m.setTime(QTime(m.time().hour(), m.time().minute(), m.time().second()));
    return m;
}

// A moment read back from the text the programs write, or from ISO text.
QDateTime LeerMomento(const QString &texto)
{
    // The first format that fits the whole text wins; a date alone reaches the last one and reads
    // as midnight. Empty or foreign text comes out invalid, which the caller must test.
    for (const QString &formato : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
             QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime m = QDateTime::fromString(texto, formato);
        if (m.isValid())
            return m;
    }
    return {};
}

QString HoraPrevista(const nuvex::TareaProgramada &tarea)
{
    if (tarea.Periodicidad() == nuvex::TareaProgramada::PeriodicidadAlIniciar)
        return QStringLiteral("Al iniciar el sistema");
    if (tarea.Periodicidad() == nuvex::TareaProgramada::PeriodicidadAlApagar)
        return QStringLiteral("Al apagar el sistema");
    return tarea.HoraInicio();
}

} // namespace

Programador::Programador(EntornoProgramador entorno, QObject *parent)
    : QObject(parent)
    , m_entorno(std::move(entorno))
    , m_mantenimiento(m_ctx)
{
    // m_mantenimiento already holds a reference to m_ctx, so these fields must be filled before
    // its methods are used. Clock, tick source and launcher have a fallback when the environment
    // gives none; eventos has none and may stay null.
    m_ctx.carpetaPrograma = QDir::cleanPath(m_entorno.carpetaPrograma);
    m_ctx.ejecutable = m_entorno.ejecutable;
    m_ctx.reloj = m_entorno.reloj ? m_entorno.reloj : plataforma::Reloj::Actual();
    m_ctx.ticks = m_entorno.ticks ? m_entorno.ticks : std::function<qint64()>(&Encendido::TicksSistema);
    m_ctx.lanzador = m_entorno.lanzador ? m_entorno.lanzador : plataforma::LanzadorProcesos::Actual();
    m_ctx.eventos = m_entorno.eventos;
    m_ctx.log = std::make_unique<RegistroServicio>(
        Utilidades::AgregarSeparador(m_ctx.carpetaPrograma, QLatin1Char('/')) + QStringLiteral("log_serv.ini"),
        m_ctx.reloj, m_ctx.ticks, m_entorno.idProceso);
    m_temporizador.setSingleShot(false);
    connect(&m_temporizador, &QTimer::timeout, this, &Programador::Tick);
}

Programador::~Programador() = default;

void Programador::Esperar(int milisegundos) const
{
    // Blocks the thread, so no timer or event is served meanwhile. A negative value is skipped,
    // since the cast to unsigned would make it an enormous wait.
    if (milisegundos > 0)
        QThread::msleep(static_cast<unsigned long>(milisegundos));
}

void Programador::LogErrorOperacion(const QString &operacion, int numero, const QString &descripcion)
{
    Log(QStringLiteral("Error en %1: %2: %3").arg(operacion).arg(numero).arg(descripcion));
}

// ---------------------------------------------------------------------------
// Start-up and roles.

int Programador::Iniciar(const QStringList &argumentos)
{
    m_argumentos = ArgumentosProgramador::Analizar(argumentos);
    if (m_argumentos.rol == ArgumentosProgramador::Rol::Basurero)
        m_ctx.log->setSufijo(RegistroServicio::SufijoBasurero());
    else if (m_argumentos.rol == ArgumentosProgramador::Rol::Copia)
        m_ctx.log->setSufijo(RegistroServicio::SufijoCopia(m_argumentos.tareaCopia));
    Log(QStringLiteral("Inicio ProgramadorSALVIX ") + m_entorno.version);

    switch (m_argumentos.rol) {
    case ArgumentosProgramador::Rol::Instalar:
        return Instalar();
    case ArgumentosProgramador::Rol::Desinstalar:
        return Desinstalar();
    case ArgumentosProgramador::Rol::Servicio:
        Log(QStringLiteral("Esperando señal de inicio ProgramadorSALVIX ") + m_entorno.version);
        // Returned in place of an exit code: no settings or database are loaded yet, and the real
        // start waits for EventoInicio.
        return SigueEnEjecucion;
    case ArgumentosProgramador::Rol::Basurero:
    case ArgumentosProgramador::Rol::Copia:
        break;
    }

    if (!CargarConfiguracion()) {
        // Nothing the instance would do can work without its settings.
        if (m_argumentos.rol == ArgumentosProgramador::Rol::Copia)
            m_ctx.Evento(RegistroEventos::TipoError, 109,
                QStringLiteral("La copia programada \"%1\" no se completó: no se pudo cargar la configuración")
                    .arg(m_argumentos.tareaCopia));
        Log(QStringLiteral("Finalizado"));
        return 1;
    }
    Log(QStringLiteral("Config cargada"));
    if (!AbrirBD())
        return 1;
    bool ok = true;
    if (m_argumentos.rol == ArgumentosProgramador::Rol::Basurero)
        m_mantenimiento.EjecutarLimpieza();
    else
        ok = EjecutarCopia(m_argumentos.tareaCopia);
    Esperar(m_entorno.esperaFinalMs);
    Log(QStringLiteral("Finalizado"));
    return ok ? 0 : 1;
}

int Programador::Instalar()
{
    bool ok = false;
    QString motivo = QStringLiteral("no hay gestor de servicios en este programa");
    std::shared_ptr<nuvex::GestorServicios> gestor;
    if (m_entorno.crearGestor) {
        gestor = m_entorno.crearGestor();
        // The && is there for its short circuit: the service is installed only after
        // InstalarPrograma returned true. The outcome itself travels in ok, and TextoError is read
        // afterwards for the log.
        gestor->InstalarPrograma(m_ctx.ejecutable, ok) && gestor->InstalarServicio(NombreServicio(), ok);
        motivo = gestor->TextoError();
    }
    Log(ok ? QStringLiteral("Servicio instalado OK") : QStringLiteral("Error tratando de instalar el servicio..."));
    if (!ok) {
        Log(QStringLiteral("Motivo: ") + motivo);
        return 1;
    }
    // gestor is not null here, because ok can only have become true inside the block that created
    // it. A failure at this step is logged, but the installation still counts as done.
    if (!gestor->MantenerSinSesion(ok) || !ok)
        Log(QStringLiteral(
            "Las copias programadas solo se ejecutarán mientras la cuenta %1 tenga una sesión abierta (%2)")
                .arg(nuvex::GestorServicios::CuentaActual(), gestor->TextoError()));
    return 0;
}

int Programador::Desinstalar()
{
    bool ok = false;
    QString motivo = QStringLiteral("no hay gestor de servicios en este programa");
    if (m_entorno.crearGestor) {
        const auto gestor = m_entorno.crearGestor();
        gestor->DesinstalarServicio(NombreServicio(), ok);
        motivo = gestor->TextoError();
    }
    Log(ok ? QStringLiteral("Servicio desinstalado OK")
           : QStringLiteral("Error tratando de desinstalar el servicio..."));
    if (!ok)
        Log(QStringLiteral("Motivo: ") + motivo);
    return ok ? 0 : 1;
}

QString Programador::LineaEnMarcha() const
{
    return QStringLiteral("%1 en marcha hasta que se detenga (Ctrl+C o SIGTERM); su registro es %2")
        .arg(DisplayName(), m_ctx.log->Archivo());
}

bool Programador::CargarConfiguracion()
{
    auto config = std::make_shared<nuvex::Configuracion>();
    const QString slave
        = Utilidades::AgregarSeparador(m_ctx.carpetaPrograma, QLatin1Char('/')) + QStringLiteral("slave.ini");
    const QString rutaMaster = Utilidades::LeerIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), slave);
    config->setArchivoMaster(Utilidades::AgregarSeparador(rutaMaster, QLatin1Char('/')) + QStringLiteral("master.ini"));
    // A load that fails leaves the settings as far as they were read; the
    // log says which file and why, since every copy would fail for it.
    const bool cargada = config->Cargar();
    // Published even after a failed load, so the context holds a settings object from here on and
    // the service can continue with what was read.
    m_ctx.config = config;
    if (cargada)
        return true;
    if (rutaMaster.trimmed().isEmpty())
        Log(QStringLiteral("Error cargando la configuración: falta la ruta común (clave RutaMaster de \"%1\")")
                .arg(slave));
    else
        Log(QStringLiteral("Error cargando la configuración: ") + config->ErrorCarga());
    return false;
}

bool Programador::AbrirBD()
{
    const QString ruta = m_ctx.RutaBD();
    try {
        // A relative name would depend on the working folder (the root under
        // the service manager): only the installation's own database is
        // opened, and a missing one is never created.
        if (!QDir::isAbsolutePath(ruta))
            throw dao::ErrorDao(dao::ErrorDao::ArchivoNoEncontrado,
                QStringLiteral("la ruta común no está configurada en slave.ini (\"%1\")").arg(ruta));
        m_ctx.bd = dao::Database::Abrir(ruta);
        return true;
    } catch (const dao::ErrorDao &e) {
        LogErrorOperacion(QStringLiteral("AbrirBD"), e.Numero(), e.Descripcion());
        return false;
    }
}

// The order matters: update operations, boot detection and compaction all come before this service
// launches another process. A database that can't be opened, or an error thrown on the way, is
// reported through Terminado(1); OperacionesActualiza returning false is only logged.
void Programador::ArrancarServicio()
{
    m_enServicio = true;
    // The service goes on without its settings: they are read again before
    // every copy it starts, and a mended file is taken then.
    if (CargarConfiguracion())
        Log(QStringLiteral("Config cargada"));
    if (!AbrirBD()) {
        emit Terminado(1);
        return;
    }
    try {
        if (!m_mantenimiento.OperacionesActualiza())
            Log(QStringLiteral("Ocurrió un error en la operacion \"OperacionesActualiza\""));
        DetectarArranque();
        if (m_arranqueReciente) {
            m_mantenimiento.CompactarBD();
            Esperar(m_entorno.esperaCompactacionMs);
        }
    } catch (const dao::ErrorDao &e) {
        LogErrorOperacion(QStringLiteral("Inicio"), e.Numero(), e.Descripcion());
        emit Terminado(1);
        return;
    } catch (const nuvex::Error &e) {
        LogErrorOperacion(QStringLiteral("Inicio"), e.Numero(), e.Descripcion());
        emit Terminado(1);
        return;
    }
    if (DetencionLlegada()) {
        // A stop that came during the update operations or the compaction:
        // the event loop delivers it next, and nothing new starts before.
        return;
    }
    m_mantenimiento.EjecutarBasurero();
    // The window opens at the moment of the start, so timed tasks due earlier are not made up for.
    // The pass that follows only queues; launching waits for a tick.
    m_ventana = EnSegundos(m_ctx.Ahora());
    RecolectarTareas(true);
    if (m_entorno.intervaloMs > 0)
        m_temporizador.start(m_entorno.intervaloMs);
}

void Programador::DetectarArranque()
{
    const QString master = m_ctx.ArchivoMaster();
    QDateTime registrado = LeerMomento(Utilidades::LeerIni(Programador_, QStringLiteral("FHUltimaEjecucion"), master));
    if (!registrado.isValid())
        registrado = nuvex::TareaProgramada::FechaCero();
    const QDateTime ahora = EnSegundos(m_ctx.Ahora());
    const qint64 ticks = m_ctx.ticks();
    const qint64 uptime = Encendido::SegundosEncendido(ticks);
    const QDateTime encendido = Encendido::FechaEncendido(ticks, ahora);
    Log(QStringLiteral("Uptime: %1 EncendidoSistema: %2 Ahora=%3")
            .arg(uptime)
            .arg(Utilidades::TextoIni(encendido), Utilidades::TextoIni(ahora)));
    // Both tests are needed. With a mark of 08:00, a boot at 09:00 and a start at 09:05, the boot
    // is newer than the mark and the uptime is 300 seconds, so the boot is fresh. A service
    // restart at 09:07 finds the mark at 09:05 and fails the first test; a first start at 09:15
    // has an uptime of 900 and fails the second.
    m_arranqueReciente = encendido > registrado && uptime < 600;
    // Must come after the read above: otherwise the mark would be this very start, and no boot
    // could be newer.
    Utilidades::EscribirIni(Programador_, QStringLiteral("FHUltimaEjecucion"), Utilidades::TextoIni(ahora), master);
}

// ---------------------------------------------------------------------------
// Service events.

void Programador::ErrorEvento(int numero, const QString &descripcion)
{
    if (m_entorno.eventos)
        m_entorno.eventos->Escribir(
            RegistroEventos::TipoError, 109, QStringLiteral("[%1] %2").arg(numero).arg(descripcion));
}

void Programador::EventoInicio()
{
    // A repeated start event is ignored. The flag is set only once the log line is written, so a
    // start that failed there can be tried again.
    if (m_iniciado)
        return;
    if (!m_ctx.log->Escribir(QStringLiteral("Inicio del servicio"))) {
        // Without its line the start stays unconfirmed.
        ErrorEvento(EIO, QStringLiteral("no se pudo escribir en ") + m_ctx.log->Archivo());
        m_ctx.log->EscribirValor(QStringLiteral("Inicio del servicio"));
        return;
    }
    m_pausado = false;
    m_iniciado = true;
    ArrancarServicio();
}

void Programador::EventoPausa()
{
    Log(QStringLiteral("Servicio pausado"));
    if (m_entorno.eventos)
        m_entorno.eventos->Escribir(RegistroEventos::TipoAviso, 109, QStringLiteral("Service paused"));
    // The collection goes on while paused: the pause only marks the state.
    m_pausado = true;
}

void Programador::EventoContinuar()
{
    Log(QStringLiteral("Servicio reanudado"));
    if (m_entorno.eventos)
        m_entorno.eventos->Escribir(RegistroEventos::TipoInformacion, 110, QStringLiteral("Service continued"));
    m_pausado = false;
}

void Programador::EventoControl(int codigo)
{
    Log(QStringLiteral("Control :: %1 Control signal %2").arg(DisplayName()).arg(codigo));
}

void Programador::EventoDetener()
{
    if (m_deteniendo)
        return;
    m_deteniendo = true;
    Log(QStringLiteral("Detención del servicio"));
    // No new copy may start once the stop began.
    m_temporizador.stop();
    if (m_enServicio && m_ctx.bd) {
        Log(QStringLiteral("Finalizando servicio. Posibles copias antes de apagar"));
        // The names are gathered first so that the recordset is released before the copies begin.
        // If the read fails midway, the names already taken are still run.
        QStringList tareas;
        try {
            const auto filas = m_ctx.bd->AbrirRecordset(
                QStringLiteral("SELECT nombre FROM tareas WHERE activa and periodicidad=4 ORDER BY rowid"));
            if (Utilidades::HayRegistros(filas.get())) {
                for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente())
                    tareas.append(filas->Campo(QStringLiteral("nombre")).toString());
            }
        } catch (const dao::ErrorDao &e) {
            LogErrorOperacion(QStringLiteral("Detener"), e.Numero(), e.Descripcion());
        }
        // These copies run one after another inside this process, not in separate instances, so
        // Terminado is not emitted until the last has returned.
        for (const QString &tarea : tareas) {
            m_argumentos.tareaCopia = tarea;
            m_ctx.log->setSufijo(RegistroServicio::SufijoCopia(tarea));
            EjecutarCopia(tarea);
        }
    }
    Log(QStringLiteral("Cerrando aplicación"));
    emit Terminado(0);
}

// ---------------------------------------------------------------------------
// Collection and dispatch.

bool Programador::DetencionLlegada() const
{
    // The flag covers a stop already being handled; the callback covers one that has arrived but
    // that the event loop has not delivered yet. The callback may be empty, hence the test before
    // the call.
    return m_deteniendo || (m_entorno.detencionPendiente && m_entorno.detencionPendiente());
}

void Programador::Tick()
{
    if (DetencionLlegada())
        return;
    if (m_mantenimiento.BasureroPendiente())
        m_mantenimiento.EjecutarBasurero();
    RecolectarTareas();
    Despachar();
}

void Programador::RecolectarTareas(bool pasoInicial)
{
    if (!m_ctx.bd)
        return;
    try {
        const QDateTime ahora = EnSegundos(m_ctx.Ahora());
        std::unique_ptr<dao::Recordset> filas;
        // After a fresh boot this pass takes just the start-up tasks and leaves the timed ones to
        // the next pass, whose window has not moved.
        if (m_arranqueReciente) {
            filas = m_ctx.bd->AbrirRecordset(
                QStringLiteral("SELECT nombre FROM tareas WHERE activa and periodicidad=3 ORDER BY rowid"));
        } else {
            // The start time, on the window start's date and on today's, must
            // lie in the window: a window that crosses midnight still takes
            // the tasks of the first minutes of the new day.
            const QString desde = m_ventana.toString(FormatoMomento);
            const QString hasta = ahora.toString(FormatoMomento);
            // Take a window from 23:59:50 to 00:00:10 and a task at 00:00. On the window start's
            // date it gives the midnight a day too early, outside the window; on today's date it
            // gives the midnight inside it. The values follow the order of the question marks.
            filas = m_ctx.bd->AbrirRecordset(
                QStringLiteral("SELECT nombre FROM tareas WHERE activa AND ("
                               "(? || ' ' || hora_inicio || ':00') BETWEEN ? AND ? OR "
                               "(? || ' ' || hora_inicio || ':00') BETWEEN ? AND ?) ORDER BY rowid"),
                {m_ventana.toString(FormatoFecha), desde, hasta, ahora.toString(FormatoFecha), desde, hasta});
        }
        if (Utilidades::HayRegistros(filas.get())) {
            for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente()) {
                nuvex::TareaProgramada tarea;
                tarea.setNombre(filas->Campo(QStringLiteral("nombre")).toString());
                tarea.setBD(m_ctx.bd);
                // The task gets the scheduler's clock, so that it judges due times by the same
                // time as the window. The lambda captures its own copy of the pointer rather than
                // this.
                const auto reloj = m_ctx.reloj;
                tarea.setReloj([reloj] { return reloj->Ahora(); });
                tarea.Cargar();
                if (tarea.UltimaEjecucionFutura(nuvex::TareaProgramada::FechaCero()))
                    Log(QStringLiteral("La última ejecución registrada de ") + tarea.Nombre() + QStringLiteral(" (")
                        + tarea.FechaUltimaEjecucion().toString(FormatoMomento)
                        + QStringLiteral(") es posterior a la hora actual: se trata como si no se hubiera ejecutado"));
                // Start-up tasks are due by the boot itself and skip the test; for the others,
                // falling in the window is not enough and TocaEjecutar has the last word.
                if (m_arranqueReciente || tarea.TocaEjecutar(nuvex::TareaProgramada::FechaCero()))
                    m_cola.Encolar(tarea.Nombre(), HoraPrevista(tarea));
            }
        }
        // BETWEEN includes both ends, so the next window begins one second later: a pass ending at
        // 10:00:00 takes the 10:00 task, and the next, from 10:00:01, does not. The initial pass
        // and a fresh-boot pass leave the window alone. An exception jumps over this and the reset
        // below, so a failed boot pass is repeated as one.
        if (!pasoInicial && !m_arranqueReciente)
            m_ventana = ahora.addSecs(1);
        m_arranqueReciente = false;
    } catch (const dao::ErrorDao &e) {
        // The pass is dropped and the window stays: the next one catches up.
        LogErrorOperacion(QStringLiteral("RecolectarTareas"), e.Numero(), e.Descripcion());
    } catch (const nuvex::Error &e) {
        LogErrorOperacion(QStringLiteral("RecolectarTareas"), e.Numero(), e.Descripcion());
    }
}

void Programador::Despachar()
{
    const bool activo = m_temporizador.isActive();
    m_temporizador.stop();
    // A task whose instance could not be started stays queued: the next
    // collection tries it again, since its window has passed by then.
    QList<ColaTareas::Entrada> fallidas;
    while (!m_cola.Vacia() && !DetencionLlegada()) {
        CargarConfiguracion();
        const ColaTareas::Entrada entrada = m_cola.Primera();
        m_cola.QuitarPrimera();
        if (!m_ctx.lanzador->IniciarSeparado(
                m_ctx.ejecutable, {ArgumentosProgramador::ArgumentoCopia(entrada.nombre)}, m_ctx.carpetaPrograma)) {
            LogErrorOperacion(QStringLiteral("despachar"), ENOEXEC,
                QStringLiteral("no se pudo iniciar la instancia de copia para ") + entrada.nombre);
            // Kept aside: putting it back into m_cola here would keep the loop going round on a
            // launch that goes on failing.
            fallidas.append(entrada);
        }
    }
    for (const ColaTareas::Entrada &entrada : fallidas)
        m_cola.Encolar(entrada.nombre, entrada.horaPrevista);
    if (DetencionLlegada())
        return;
    if (activo || (m_enServicio && m_entorno.intervaloMs > 0))
        m_temporizador.start(m_entorno.intervaloMs);
}

bool Programador::EjecutarCopia(const QString &tarea)
{
    // The copy instance's own stop signal cancels its run; the service's
    // shut-down copies run to their end, as a stop of the service asks.
    const bool instancia = m_argumentos.rol == ArgumentosProgramador::Rol::Copia;
    EjecucionCopia copia(
        m_ctx, m_entorno.crearMotor, instancia ? m_entorno.detencionPendiente : std::function<bool()>());
    // Points at a local object, so it has to be cleared before copia goes out of scope. For
    // shut-down copies it stays null, which leaves CancelarCopia without effect on them.
    m_copiaEnCurso = instancia ? &copia : nullptr;
    const bool ok = copia.Ejecutar(tarea);
    m_copiaEnCurso = nullptr;
    return ok;
}

void Programador::CancelarCopia()
{
    // Null outside a copy instance's run, so a cancel that comes too early or too late does
    // nothing.
    if (m_copiaEnCurso)
        m_copiaEnCurso->Cancelar();
}
