// The built Programador run as its own process in a temporary installation.
#include "InstalacionProgramador.h"
#include "plataforma/RelojFijo.h"
#include "testsupport/LanzadorGrabado.h"

#include "nuvex/ajustes/Host.h"
#include "scheduler/Programador.h"
#include "server/AtencionHttp.h"
#include "server/Servicio.h"
#include "testsupport/Archivos.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

using prueba::InstalacionProgramador;
using salvix::test::LanzadorGrabado;

namespace {

// Waits until `condicion` holds, at most `ms` milliseconds.
bool Esperar(const std::function<bool()> &condicion, int ms)
{
    // The condition is tried before the clock is looked at, so one that already holds succeeds
    // even with ms at 0. The limit is checked between tries and can be overrun by one sleep and
    // one evaluation.
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion()) {
        if (reloj.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Picks the lines of one instance out of the log that the service and its copy instances share, in
// their order and without the suffix: "Servicio pausado - SVC" with " - SVC" gives "Servicio
// pausado". Lines of other instances drop out, so whole lists can be compared.
QStringList ConSufijo(const QStringList &mensajes, const QString &sufijo)
{
    QStringList resultado;
    for (const QString &m : mensajes) {
        if (m.endsWith(sufijo))
            resultado.append(m.chopped(sufijo.size()));
    }
    return resultado;
}

TEST(ProgramadorReal, InstalaYDesinstalaLaUnidad)
{
    // With true the installation holds a program that can be run at Ejecutable().
    InstalacionProgramador inst(true);
    salvix::test::CarpetaTemporal falsos;
    const QString unidades = falsos.ruta(QStringLiteral("unidades"));
    const QString llamadas = falsos.ruta(QStringLiteral("llamadas.txt"));
    const QString systemctl = falsos.ruta(QStringLiteral("systemctl"));
    salvix::test::EscribirArchivo(
        systemctl, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexit 0\n").arg(llamadas).toUtf8());
    // Without the execute permission the program could not start the script.
    QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The child is a separate process, so the replacements reach it through its environment. The
    // rest of the environment is kept because the program may need it to run.
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("SALVIX_UNIDADES_SYSTEMD"), unidades);
    entorno.insert(QStringLiteral("SALVIX_SYSTEMCTL"), systemctl);
    // An ordinary user's install also asks for lingering; it is granted here.
    entorno.insert(QStringLiteral("SALVIX_LOGINCTL"), systemctl);
    const auto correr = [&](const QString &argumento) {
        QProcess p;
        p.setProcessEnvironment(entorno);
        p.start(inst.Ejecutable(), {argumento});
        // An ASSERT would not compile here: it returns without a value, and this lambda returns an
        // int.
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };

    EXPECT_EQ(correr(QStringLiteral("/i")), 0);
    const QString unidad = unidades + QStringLiteral("/ProgramadorSALVIX.service");
    const QString texto = QString::fromUtf8(salvix::test::LeerArchivo(unidad));
    // The quotes keep a path with spaces together as one word for systemd.
    EXPECT_TRUE(texto.contains(QStringLiteral("ExecStart=\"%1\"\n").arg(inst.Ejecutable()))) << texto.toStdString();
    // With KillMode=process systemd signals only the main process on a stop, so copy instances the
    // service has launched may go on to their end.
    EXPECT_TRUE(texto.contains(QStringLiteral("KillMode=process")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\nDescription=Programador de Salvix\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\nAfter=network-online.target remote-fs.target\n")));
    // A stop first runs the shutdown copies, which can take far longer than systemd's usual time
    // limit for stopping.
    EXPECT_TRUE(texto.contains(QStringLiteral("\nTimeoutStopSec=30min\n")));
    // The test installation is the running account's: a user unit, or root's
    // own system unit, names no other user.
    EXPECT_FALSE(texto.contains(QStringLiteral("\nUser="))) << texto.toStdString();
    QString registro = QString::fromUtf8(salvix::test::LeerArchivo(llamadas));
    EXPECT_TRUE(registro.contains(QStringLiteral("enable ProgramadorSALVIX.service"))) << registro.toStdString();

    EXPECT_EQ(correr(QStringLiteral("/u")), 0);
    // Uninstalling must both disable the unit and delete its file.
    EXPECT_FALSE(QFile::exists(unidad));
    registro = QString::fromUtf8(salvix::test::LeerArchivo(llamadas));
    EXPECT_TRUE(registro.contains(QStringLiteral("disable ProgramadorSALVIX.service"))) << registro.toStdString();

    // Nothing to uninstall any more.
    EXPECT_EQ(correr(QStringLiteral("/u")), 1);
    // Three runs, each opening with its own Inicio line: the install, the uninstall and the
    // refused second uninstall. Comparing the full list also shows that none of them went on to
    // wait as a service.
    EXPECT_EQ(ConSufijo(inst.Mensajes(), QStringLiteral(" - SVC")),
        (QStringList {QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"), QStringLiteral("Servicio instalado OK"),
            QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"), QStringLiteral("Servicio desinstalado OK"),
            QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"),
            QStringLiteral("Error tratando de desinstalar el servicio..."),
            QStringLiteral("Motivo: El servicio \"ProgramadorSALVIX\" no está instalado.")}));
}

// An install that systemctl refuses leaves its reason in the service log and
// no unit behind.
TEST(ProgramadorReal, InstalacionRechazadaDejaElMotivoEnElRegistro)
{
    InstalacionProgramador inst(true);
    salvix::test::CarpetaTemporal falsos;
    const QString unidades = falsos.ruta(QStringLiteral("unidades"));
    const QString systemctl = falsos.ruta(QStringLiteral("systemctl"));
    // Both messages go to standard error and the exit code is 1. The run of quotes in the middle
    // closes the shell's quoted text, adds an apostrophe and opens it again, so that the output
    // reads "Can't operate".
    salvix::test::EscribirArchivo(systemctl,
        "#!/bin/sh\necho 'System has not been booted with systemd as init system (PID 1). Can'\"'\"'t operate.' >&2\n"
        "echo 'Failed to connect to bus: Host is down' >&2\nexit 1\n");
    QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("SALVIX_UNIDADES_SYSTEMD"), unidades);
    entorno.insert(QStringLiteral("SALVIX_SYSTEMCTL"), systemctl);
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.start(inst.Ejecutable(), {QStringLiteral("/i")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    // The unit file must be gone again although systemctl failed.
    EXPECT_FALSE(QFile::exists(unidades + QStringLiteral("/ProgramadorSALVIX.service")));
    // The reason names the systemctl call that failed and puts its two lines of error output on
    // one log line, joined by a space.
    EXPECT_EQ(ConSufijo(inst.Mensajes(), QStringLiteral(" - SVC")),
        (QStringList {QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"),
            QStringLiteral("Error tratando de instalar el servicio..."),
            QStringLiteral("Motivo: systemctl daemon-reload falló: System has not been booted with systemd as init "
                           "system (PID 1). Can't operate. Failed to connect to bus: Host is down")}));
}

TEST(ProgramadorReal, SenalesDePausaContinuacionYParada)
{
    InstalacionProgramador inst(true);
    QProcess servicio;
    // Without arguments the program runs as the service and stays until it is stopped.
    servicio.start(inst.Ejecutable(), {});
    ASSERT_TRUE(servicio.waitForStarted(10000));
    // Reads the log anew at each call, so a waiting condition sees lines written since the last
    // try.
    const auto svc = [&] { return ConSufijo(inst.Mensajes(), QStringLiteral(" - SVC")); };
    // A person who started it by hand learns where its log goes and that it
    // runs until stopped.
    ASSERT_TRUE(Esperar(
        [&] {
            // No event loop runs in this test, so QProcess takes in the child's output only during
            // calls like this one. Without it canReadLine would stay false.
            servicio.waitForReadyRead(100);
            return servicio.canReadLine();
        },
        60000));
    EXPECT_EQ(QString::fromLocal8Bit(servicio.readLine()),
        QStringLiteral("Programador de Salvix en marcha hasta que se detenga (Ctrl+C o SIGTERM); su registro es %1\n")
            .arg(inst.Log()));
    // A SIGUSR1 that came before the handlers were in place would end the process, which is the
    // signal's default action.
    ASSERT_TRUE(Esperar([&] { return svc().join(QLatin1Char('\n')).contains(QStringLiteral("Uptime: ")); }, 60000))
        << svc().join(QLatin1Char('\n')).toStdString();
    // The signal host is in place before the start logs its uptime, and a
    // control that arrives during the start waits in its pipe until the start
    // is done.
    EXPECT_FALSE(svc().join(QLatin1Char('\n')).contains(QStringLiteral("Compactando BD")))
        << "the start took the last recorded run for a fresh boot";

    ::kill(static_cast<pid_t>(servicio.processId()), SIGUSR1);
    // Each signal is sent only after the line of the one before has appeared. Different signals
    // pending together need not be handled in the order sent, and the list below depends on that
    // order.
    ASSERT_TRUE(Esperar([&] { return svc().contains(QStringLiteral("Servicio pausado")); }, 60000));
    ::kill(static_cast<pid_t>(servicio.processId()), SIGUSR2);
    ASSERT_TRUE(Esperar([&] { return svc().contains(QStringLiteral("Servicio reanudado")); }, 60000));
    ::kill(static_cast<pid_t>(servicio.processId()), SIGTERM);
    ASSERT_TRUE(servicio.waitForFinished(60000));
    // An unhandled SIGTERM would show as CrashExit, so this tells an orderly stop from a killed
    // process.
    EXPECT_EQ(servicio.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(servicio.exitCode(), 0);

    QStringList lineas = svc();
    // The uptime differs from run to run and cannot be compared.
    lineas.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("Uptime: ")); });
    EXPECT_EQ(lineas,
        (QStringList {QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"),
            QStringLiteral("Esperando señal de inicio ProgramadorSALVIX 1.0.0"), QStringLiteral("Inicio del servicio"),
            QStringLiteral("Config cargada"), QStringLiteral("Servicio pausado"), QStringLiteral("Servicio reanudado"),
            QStringLiteral("Detención del servicio"),
            QStringLiteral("Finalizando servicio. Posibles copias antes de apagar"),
            QStringLiteral("Cerrando aplicación")}));
    // The housekeeping instance the start launched ran on its own.
    EXPECT_TRUE(Esperar(
        [&] {
            // That instance is its own process and may still be working when the service has
            // ended. Waiting for its last line also keeps inst alive until then.
            return ConSufijo(inst.Mensajes(), QStringLiteral(" - MrProper")).contains(QStringLiteral("Finalizado"));
        },
        60000));
}

#if PROGRAMADOR_CON_MOTOR
TEST(ProgramadorReal, TareaDiariaCopiadaPorSuInstanciaEnElServicio)
{
    InstalacionProgramador inst(true);
    inst.CrearCatalogo(QStringLiteral("Diario"));
    inst.CrearTarea(QStringLiteral("Diario"), 0, QStringLiteral("10:15"));
    // Due at 11:00, after both ticks, so it must not be launched. It has no catalogue either.
    inst.CrearTarea(QStringLiteral("Otra"), 0, QStringLiteral("11:00"));

    // The fixed clock holds in this process only; the launched copy runs on system time. Using
    // today's date keeps both on the same day.
    auto reloj = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate::currentDate(), QTime(10, 14, 55)));
    // Given the system launcher, this one records each launch and also starts the real process,
    // whose log lines are awaited below.
    auto lanzador = std::make_shared<LanzadorGrabado>(plataforma::LanzadorProcesos::Sistema());
    EntornoProgramador e = inst.Entorno(reloj);
    e.lanzador = lanzador;
    Programador servicio(e);
    ASSERT_EQ(servicio.Iniciar({}), Programador::SigueEnEjecucion);
    servicio.EventoInicio();
    const QString sufijo = QStringLiteral(" - Instancia de copia para \"Diario\"");
    const auto copia = [&] { return ConSufijo(inst.Mensajes(), sufijo); };

    reloj->Fijar(QDateTime(QDate::currentDate(), QTime(10, 15, 4)));
    servicio.Tick();
    ASSERT_EQ(lanzador->inicios.size(), 2); // the housekeeping instance and the copy
    EXPECT_EQ(lanzador->inicios.last().argumentos, QStringList {QStringLiteral("copia=\"Diario\"")});
    ASSERT_TRUE(Esperar([&] { return copia().contains(QStringLiteral("Finalizado")); }, 180000))
        << inst.Lineas().join(QLatin1Char('\n')).toStdString();
    // Ten seconds on, but still within the minute 10:15: a task already launched must not start a
    // second time.
    reloj->Fijar(QDateTime(QDate::currentDate(), QTime(10, 15, 14)));
    servicio.Tick();
    EXPECT_EQ(lanzador->inicios.size(), 2);

    EXPECT_EQ(copia(),
        (QStringList {QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"), QStringLiteral("Config cargada"),
            QStringLiteral("Despachando Diario"), QStringLiteral("Catálogo cargado \"Diario\""),
            QStringLiteral("(OK)Despachado Diario"), QStringLiteral("Finalizado")}));
    // Cat names the catalogue being copied and is empty again once the run is over. Porcen keeps
    // its value after a completed run, unlike after a cancelled one.
    EXPECT_EQ(inst.LeerProgramador(QStringLiteral("Cat")), QString());
    bool esNumero = false;
    const double porcen = inst.LeerProgramador(QStringLiteral("Porcen"))
                              .replace(QLatin1Char(','), QLatin1Char('.'))
                              .toDouble(&esNumero);
    EXPECT_TRUE(esNumero);
    EXPECT_GT(porcen, 0);
    EXPECT_LE(porcen, 100);
    EXPECT_TRUE(QDateTime::fromString(
        inst.LeerProgramador(QStringLiteral("FHUltimaCopia")), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid());
    EXPECT_EQ(inst.CopiasGuardadas(), QStringList {QStringLiteral("Diario resultado=0")});
}

// The service of the installation over HTTP on the loopback, the server
// program's own routes; every piece a backup stores is held until the test
// lets them go, so that a signal surely meets a copy with pieces still to
// store.
class ServicioQueRetiene
{
public:
    explicit ServicioQueRetiene(const QString &repositorio)
        : m_servicio(repositorio)
        , m_atencion(m_servicio)
    {
        // Runs on the HTTP server's own threads, several at a time, which is why the two flags are
        // shared under a mutex.
        const auto atender = [this](const httplib::Request &req, httplib::Response &res) {
            // Only PUT requests are held. The others are answered at once, so a backup gets as far
            // as storing its first pieces and then stops there.
            if (req.method == "PUT") {
                std::unique_lock<std::mutex> cierre(m_mutex);
                m_retenida = true;
                m_cambio.notify_all();
                // The predicate guards against spurious wake-ups and lets a PUT that arrives after
                // the release pass without waiting.
                m_cambio.wait(cierre, [this] { return m_soltar; });
            }
            // The lock ended with the block above, so released requests do not queue on m_mutex
            // while they are being answered.
            servicio::PeticionHttp p;
            p.metodo = QByteArray::fromStdString(req.method);
            p.ruta = QString::fromStdString(req.path);
            for (const auto &[clave, valor] : req.params)
                p.consulta.insert(QString::fromStdString(clave), QString::fromStdString(valor));
            p.sesion = QByteArray::fromStdString(req.get_header_value("X-Salvix-Sesion"));
            p.autorizacion = QByteArray::fromStdString(req.get_header_value("Authorization"));
            p.cuerpo = QByteArray::fromStdString(req.body);
            p.origen = QString::fromStdString(req.remote_addr);
            const servicio::RespuestaHttp r = m_atencion.Atender(p);
            res.status = r.estado;
            res.set_content(
                r.cuerpo.toStdString(), r.tipo.isEmpty() ? "application/octet-stream" : r.tipo.toStdString());
        };
        m_servidor.Get(".*", atender);
        m_servidor.Post(".*", atender);
        m_servidor.Put(".*", atender);
        // The system picks a free port, and it is known before the thread starts, so Puerto() is
        // valid once the constructor returns.
        m_puerto = m_servidor.bind_to_any_port("127.0.0.1");
        m_hilo = std::thread([this] { m_servidor.listen_after_bind(); });
        // The constructor returns only when the server accepts requests, so a client or the
        // destructor's stop() meets one that is running.
        while (!m_servidor.is_running())
            std::this_thread::yield();
    }
    ~ServicioQueRetiene()
    {
        // Must come first: the server waits for its handlers before listen_after_bind returns, so
        // a PUT still held would make the join below hang.
        Soltar();
        m_servidor.stop();
        m_hilo.join();
    }
    int Puerto() const { return m_puerto; }
    // True as soon as one PUT has been held, also when that was before the call; false if none
    // comes within ms milliseconds.
    bool EsperarRetenida(int ms)
    {
        std::unique_lock<std::mutex> cierre(m_mutex);
        return m_cambio.wait_for(cierre, std::chrono::milliseconds(ms), [this] { return m_retenida; });
    }
    // Releases all held requests and lets later ones through. It cannot be undone, and calling it
    // twice, as a test and then the destructor do, changes nothing more.
    void Soltar()
    {
        std::lock_guard<std::mutex> cierre(m_mutex);
        m_soltar = true;
        m_cambio.notify_all();
    }

private:
    // m_atencion is built from m_servicio, and members are initialised in the order declared, so
    // this one has to stay ahead of it.
    servicio::Servicio m_servicio;
    servicio::AtencionHttp m_atencion;
    httplib::Server m_servidor;
    int m_puerto = 0;
    std::thread m_hilo;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    // Guarded by m_mutex, like m_soltar. Both go from false to true once and do not go back.
    bool m_retenida = false;
    bool m_soltar = false;
};

// A copy instance that receives SIGTERM or SIGINT cancels its run: the
// stored copy is closed on the service as incomplete, the tray's keys are
// cleared, the log says so, and the next run is an ordinary one.
TEST(ProgramadorReal, SenalDeDetencionCancelaLaCopiaYLaSiguienteEsNormal)
{
    for (const int senal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(senal);
        InstalacionProgramador inst(true);
        // Files whose pieces go one by one, more of them than the engine
        // stores at once, so that the run has pieces left once it is let go.
        for (int i = 0; i < 64; ++i) {
            // 64 files of 1 MiB without repeated content: the fill byte differs from file to file,
            // and the first byte of each 4096-byte block differs within a file. In file 2 the
            // block at 8192 begins with 8192 / 4096 + 2 = 4.
            QByteArray datos(1 << 20, char('a' + i));
            for (int j = 0; j < datos.size(); j += 4096)
                datos[j] = char(j / 4096 + i);
            salvix::test::EscribirArchivo(inst.Fuentes() + QStringLiteral("/grande%1.bin").arg(i), datos);
        }
        inst.CrearCatalogo(QStringLiteral("Diario"));
        // Serves the installation's own repository, so CopiasGuardadas sees what the instance
        // stored over HTTP.
        ServicioQueRetiene servidor(inst.Repositorio());
        {
            // The instance reads its settings from disk, so the test server has to be saved as its
            // only host before the process starts.
            nuvex::Configuracion config;
            config.setArchivoMaster(inst.MasterComun());
            ASSERT_TRUE(config.Cargar());
            auto host = std::make_shared<nuvex::Host>();
            host->setIP(QStringLiteral("http://127.0.0.1"));
            host->setPuerto(servidor.Puerto());
            host->setAppSM(QStringLiteral("salvix"));
            config.setServidor(host->IP());
            config.setPuerto(QString::number(host->Puerto()));
            config.setHosts({host});
            config.Guardar();
        }
        const QString sufijo = QStringLiteral(" - Instancia de copia para \"Diario\"");
        const auto copia = [&] { return ConSufijo(inst.Mensajes(), sufijo); };

        QProcess instancia;
        instancia.start(inst.Ejecutable(), {ArgumentosProgramador::ArgumentoCopia(QStringLiteral("Diario"))});
        ASSERT_TRUE(instancia.waitForStarted(10000));
        // From here a piece is surely being held, so the signal arrives in the middle of the copy.
        ASSERT_TRUE(servidor.EsperarRetenida(120000)) << copia().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(inst.LeerProgramador(QStringLiteral("Cat")), QStringLiteral("Diario"));
        ::kill(static_cast<pid_t>(instancia.processId()), senal);
        // The pieces are released only after the log confirms the signal. Released earlier, the
        // copy might finish before the cancellation took hold.
        ASSERT_TRUE(Esperar(
            [&] { return copia().contains(QStringLiteral("Señal de detención recibida: se cancela la copia")); },
            60000))
            << copia().join(QLatin1Char('\n')).toStdString();
        servidor.Soltar();
        ASSERT_TRUE(instancia.waitForFinished(120000));
        EXPECT_EQ(instancia.exitStatus(), QProcess::NormalExit);
        // A cancelled copy leaves by the normal way but with exit code 1, so a caller can tell it
        // from a completed one.
        EXPECT_EQ(instancia.exitCode(), 1);
        EXPECT_EQ(inst.LeerProgramador(QStringLiteral("Cat")), QString());
        EXPECT_EQ(inst.LeerProgramador(QStringLiteral("Porcen")), QString());
        // Kept as it stands now: its size marks where the lines of the second run begin.
        const QStringList primera = copia();
        EXPECT_TRUE(primera.contains(
            QStringLiteral("Copia cancelada al recibir una señal de detención: queda incompleta en el servicio")))
            << primera.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(primera.last(), QStringLiteral("Finalizado"));
        EXPECT_EQ(inst.CopiasGuardadas(), QStringList {QStringLiteral("Diario resultado=2")});

        QProcess siguiente;
        // The server stays released after Soltar, so this run is not held and can complete.
        siguiente.start(inst.Ejecutable(), {ArgumentosProgramador::ArgumentoCopia(QStringLiteral("Diario"))});
        ASSERT_TRUE(siguiente.waitForFinished(180000));
        EXPECT_EQ(siguiente.exitCode(), 0) << copia().join(QLatin1Char('\n')).toStdString();
        // After skipping the first run's lines, index 4 is the fifth line of the second: Inicio,
        // Config cargada, Despachando, Catálogo cargado, (OK)Despachado. value() gives an empty
        // string if the log is shorter, so the check fails instead of reading past the end.
        EXPECT_EQ(copia().mid(primera.size()).value(4), QStringLiteral("(OK)Despachado Diario"));
        // The cancelled copy stays stored with resultado=2, and the complete one is added after it
        // with 0.
        EXPECT_EQ(inst.CopiasGuardadas(),
            (QStringList {QStringLiteral("Diario resultado=2"), QStringLiteral("Diario resultado=0")}));
    }
}
#endif

} // namespace
