/*
 * Runs whole copy instances of the scheduler with a scripted engine and checks what they leave
 * behind: exit code, log lines, event entries, the Cat and Porcen keys and the saved settings. A
 * test fills a Copia with a catalogue, a script and perhaps a stop signal, and then calls
 * Ejecutar, which builds the scheduler and runs it to its end. State that exists only during the
 * run is read from the script's durante hook. What the engine went through is read from the shared
 * Observado.
 */
#include "EventosAnotados.h"
#include "InstalacionProgramador.h"
#include "MotorGuion.h"
#include "plataforma/RelojFijo.h"

#include "common/Utilidades.h"

#include "nuvex/ajustes/Host.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "scheduler/Programador.h"

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <thread>

using prueba::InstalacionProgramador;
using prueba::MotorGuion;

namespace {

const QDateTime Ahora(QDate(2026, 3, 4), QTime(10, 15, 0));

// A copy instance of `tarea` with a scripted engine.
struct Copia
{
    InstalacionProgramador inst;
    std::shared_ptr<plataforma::RelojFijo> reloj = std::make_shared<plataforma::RelojFijo>(Ahora);
    // Shared with the engine, which belongs to whoever called crearMotor, so the figures stay
    // readable after the run.
    std::shared_ptr<MotorGuion::Observado> observado = std::make_shared<MotorGuion::Observado>();
    MotorGuion::Guion guion;
    std::shared_ptr<prueba::EventosAnotados> eventos = std::make_shared<prueba::EventosAnotados>();
    // A stop signal the process received and has not delivered yet.
    std::function<bool()> detencion;

    // Returns the exit code of the instance: 0 for a completed copy, 1 for one that failed, was
    // cancelled or never started. Script, events and stop signal must be set before the call,
    // because they are handed over here.
    int Ejecutar(const QString &tarea)
    {
        EntornoProgramador e = inst.Entorno(reloj);
        e.eventos = eventos;
        e.detencionPendiente = detencion;
        // The script is copied when the engine is made, so later changes to guion do not reach it.
        e.crearMotor = [this] { return std::make_unique<MotorGuion>(guion, observado); };
        Programador programador(e);
        return programador.Iniciar({ArgumentosProgramador::ArgumentoCopia(tarea)});
    }
    // Saves a catalogue with one source folder in the installation's catalogue folder, where the
    // copy instance looks for it by name. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void CatalogoLocal(const QString &nombre)
    {
        nuvex::CatalogoCopia catalogo;
        catalogo.setNombre(nombre);
        catalogo.setRutaCatalogos(inst.Catalogos());
        ASSERT_TRUE(catalogo.AgregarRuta(inst.Fuentes()));
        ASSERT_TRUE(catalogo.Guardar(QString(), true));
    }
};

struct CasoProgreso
{
    quint8 tipo;
    double porcen;
    QString porcenGuardado; // "" = not written (stays "0")
    // What the handler must leave in the percentage, which it receives by reference.
    double devuelto;
};

TEST(CopiaProgramada, PorcentajeTotalPublicado)
{
    // Only types containing the bit 4 are published: 4 | 1 writes "12,25", whereas 1, 2 and 16 |
    // 32 leave the key at "0". The cut at 100 does not depend on that: 130 with type 2 is not
    // published but still comes back as 100. The stored text uses a decimal comma.
    const CasoProgreso casos[] = {
        {4, 0, QStringLiteral("0"), 0},
        {2, 50, QStringLiteral("0"), 50},
        {1, 70, QStringLiteral("0"), 70},
        {4, 37.5, QStringLiteral("37,5"), 37.5},
        {4 | 1, 12.25, QStringLiteral("12,25"), 12.25},
        {4, 100.0001, QStringLiteral("100"), 100},
        {2, 130, QStringLiteral("0"), 100},
        {16 | 32, 80, QStringLiteral("0"), 80},
    };
    for (const auto &c : casos) {
        // A new installation for each case, so Porcen starts again from "0" and no earlier case
        // shows through.
        Copia copia;
        copia.CatalogoLocal(QStringLiteral("Diario"));
        copia.guion.progreso = {{c.tipo, c.porcen}};
        // Porcen is read while the engine is still running, because the instance clears its keys
        // when a run ends.
        copia.guion.durante = [&](MotorGuion &) {
            EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("Porcen")), c.porcenGuardado) << int(c.tipo);
        };
        EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 0);
        ASSERT_EQ(copia.observado->porcenDevueltos.size(), 1);
        EXPECT_EQ(copia.observado->porcenDevueltos.first(), c.devuelto) << int(c.tipo) << " " << c.porcen;
    }
}

TEST(CopiaProgramada, PublicaElCatalogoDuranteLaCopiaYGuardaLaCuota)
{
    Copia copia;
    copia.CatalogoLocal(QStringLiteral("Diario"));
    // The figures are in bytes and are saved in steps of 1000, not 1024: 10e9 becomes "10GB" and
    // 1540 becomes "1,54KB".
    copia.guion.total = 10e9;
    copia.guion.usada = 1540;
    QString catDurante;
    // Cat names the catalogue only while the copy runs, so it is captured here and expected to be
    // empty afterwards.
    copia.guion.durante = [&](MotorGuion &) { catDurante = copia.inst.LeerProgramador(QStringLiteral("Cat")); };
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 0);
    EXPECT_EQ(catDurante, QStringLiteral("Diario"));
    EXPECT_TRUE(copia.observado->modoServicio);
    EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("Cat")), QString());
    EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("FHUltimaCopia")), QStringLiteral("2026-03-04 10:15:00"));
    // A fresh object loaded from the master file shows what was really written to disk, not what
    // the scheduler held in memory.
    nuvex::Configuracion config;
    config.setArchivoMaster(copia.inst.MasterComun());
    ASSERT_TRUE(config.Cargar());
    EXPECT_EQ(config.CuotaTotal(), QStringLiteral("10GB"));
    EXPECT_EQ(config.CuotaUsada(), QStringLiteral("1,54KB"));
    const QString sufijo = QStringLiteral(" - Instancia de copia para \"Diario\"");
    // Compared as a whole list, so an extra line or a changed order fails too.
    const QStringList esperados {
        QStringLiteral("Inicio ProgramadorSALVIX 1.0.0") + sufijo,
        QStringLiteral("Config cargada") + sufijo,
        QStringLiteral("Despachando Diario") + sufijo,
        QStringLiteral("Catálogo cargado \"Diario\"") + sufijo,
        QStringLiteral("(OK)Despachado Diario") + sufijo,
        QStringLiteral("Finalizado") + sufijo,
    };
    EXPECT_EQ(copia.inst.Mensajes(), esperados);
}

TEST(CopiaProgramada, SinCifrasDelServicioNoTocaLaCuotaGuardada)
{
    Copia copia;
    copia.CatalogoLocal(QStringLiteral("Diario"));
    // With total and usada unset the engine answers no figures, so the 5GB and 1GB already in the
    // installation's settings must remain. The failed result also yields the exit code 1.
    copia.guion.resultado = false;
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 1);
    nuvex::Configuracion config;
    config.setArchivoMaster(copia.inst.MasterComun());
    ASSERT_TRUE(config.Cargar());
    EXPECT_EQ(config.CuotaTotal(), QStringLiteral("5GB"));
    EXPECT_EQ(config.CuotaUsada(), QStringLiteral("1GB"));
    EXPECT_TRUE(copia.inst.Mensajes().contains(
        QStringLiteral("¡¡KO!! Despachando Diario - Instancia de copia para \"Diario\"")));
}

TEST(CopiaProgramada, UnCatalogoQueNoCargaNoSeCopia)
{
    Copia copia;
    // No such catalogue, neither on disk nor on the service.
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Inexistente")), 1);
    // ProcesarCopia counts its calls, so zero proves that the copy was not even begun.
    EXPECT_EQ(copia.observado->copias, 0);
    const QStringList mensajes = copia.inst.Mensajes();
    const QString sufijo = QStringLiteral(" - Instancia de copia para \"Inexistente\"");
    EXPECT_TRUE(mensajes.contains(QStringLiteral("!!!Error cargando catálogo") + sufijo));
    EXPECT_TRUE(mensajes.contains(QStringLiteral("¡¡KO!! Despachando Inexistente") + sufijo));
    EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("Cat")), QString());
}

// A copy instance told to stop cancels its run as a user's cancel would: the
// engine is asked to cancel (or never starts), the tray's keys are cleared and
// the logs say why the copy is incomplete.
TEST(CopiaProgramada, UnaSenalDeDetencionCancelaLaCopia)
{
    const QString sufijo = QStringLiteral(" - Instancia de copia para \"Diario\"");
    const struct
    {
        const char *caso;
        int entregadaTras; // progress entries reported before the signal; -1: before the run
        int copias;
        // How many entries the engine got to report before it stopped.
        int entradasMotor;
        QString linea;
        QString motivo;
    } casos[] = {
        {"durante la copia", 1, 1, 2,
            QStringLiteral("Copia cancelada al recibir una señal de detención: queda incompleta en el servicio"),
            QStringLiteral("se canceló al recibir una señal de detención (SIGTERM o SIGINT); la copia queda "
                           "incompleta en el servicio")},
        {"antes de empezar", -1, 0, 0, QStringLiteral("Copia no iniciada: se recibió una señal de detención"),
            QStringLiteral("se recibió una señal de detención antes de empezar la copia")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Copia copia;
        copia.CatalogoLocal(QStringLiteral("Diario"));
        // A value left over from earlier. A run that started must clear it even when cancelled,
        // while one that never started must leave the 75 alone.
        copia.inst.EscribirProgramador(QStringLiteral("Porcen"), QStringLiteral("75"));
        // With entregadaTras at 1, the entry of 10 finds porcenDevueltos empty and passes. At the
        // entry of 20 one value is noted, so the signal is seen and the cancel requested; the
        // engine still notes the 20 and stops. That makes two entries, and 30 is never reported.
        copia.guion.progreso = {{4, 10}, {4, 20}, {4, 30}};
        const auto observado = copia.observado;
        // Stands in for the pending signal by looking at the engine's progress, which makes the
        // moment of the stop exact without real signals or timing.
        copia.detencion
            = [observado, &c] { return c.entregadaTras < 0 || observado->porcenDevueltos.size() >= c.entregadaTras; };
        EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 1);
        EXPECT_EQ(copia.observado->copias, c.copias);
        EXPECT_EQ(copia.observado->porcenDevueltos.size(), c.entradasMotor);
        EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("Cat")), QString());
        EXPECT_EQ(
            copia.inst.LeerProgramador(QStringLiteral("Porcen")), c.copias > 0 ? QString() : QStringLiteral("75"));
        const QStringList mensajes = copia.inst.Mensajes();
        EXPECT_TRUE(mensajes.contains(c.linea + sufijo)) << mensajes.join('\n').toStdString();
        EXPECT_TRUE(mensajes.contains(QStringLiteral("¡¡KO!! Despachando Diario") + sufijo));
        EXPECT_TRUE(mensajes.contains(QStringLiteral("Motivo del fallo de Diario: ") + c.motivo + sufijo))
            << mensajes.join('\n').toStdString();
        // One entry and no more: the cancel must not be reported a second time as an ordinary
        // failure.
        ASSERT_EQ(copia.eventos->entradas.size(), 1);
        EXPECT_EQ(copia.eventos->entradas.first().texto,
            QStringLiteral("La copia programada \"Diario\" no se completó: ") + c.motivo);
    }
}

// Settings that do not load are named with their file and reason, and the
// copy instance ends there instead of failing later for want of an account.
TEST(CopiaProgramada, ConfiguracionQueNoCargaSeNombraYNoSeCopia)
{
    // Each case damages the settings through preparar and builds the expected start of the log
    // line through error. Both take the installation because its paths are known only once it
    // exists.
    const struct
    {
        const char *caso;
        std::function<void(const InstalacionProgramador &)> preparar;
        std::function<QString(const InstalacionProgramador &)> error;
    } casos[] = {
        {"sin slave.ini",
            [](const InstalacionProgramador &i) { QFile::remove(i.Programas() + QStringLiteral("/slave.ini")); },
            [](const InstalacionProgramador &i) {
                return QStringLiteral("Error cargando la configuración: falta la ruta común (clave RutaMaster de "
                                      "\"%1/slave.ini\")")
                    .arg(i.Programas());
            }},
        {"sin master.ini", [](const InstalacionProgramador &i) { QFile::remove(i.MasterComun()); },
            [](const InstalacionProgramador &i) {
                return QStringLiteral("Error cargando la configuración: No se puede leer el archivo de configuración "
                                      "\"%1\".")
                    .arg(i.MasterComun());
            }},
        {"valor ilegible",
            [](const InstalacionProgramador &i) {
                // A word where a number belongs: the file can be read, but loading it must fail.
                Utilidades::EscribirIni(
                    QStringLiteral("HOSTS"), QStringLiteral("MAX_HOSTS"), QStringLiteral("muchos"), i.MasterComun());
            },
            [](const InstalacionProgramador &i) {
                return QStringLiteral("Error cargando la configuración: El archivo de configuración \"%1\" no se "
                                      "pudo cargar: ")
                    .arg(i.MasterComun());
            }},
    };
    const QString sufijo = QStringLiteral(" - Instancia de copia para \"Diario\"");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Copia copia;
        // The catalogue is in place, so the damaged settings are the only reason left for the copy
        // not to run.
        copia.CatalogoLocal(QStringLiteral("Diario"));
        c.preparar(copia.inst);
        EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 1);
        EXPECT_EQ(copia.observado->copias, 0);
        const QStringList mensajes = copia.inst.Mensajes();
        // Fatal on purpose, since the checks below index the three lines.
        ASSERT_EQ(mensajes.size(), 3) << mensajes.join('\n').toStdString();
        EXPECT_EQ(mensajes[0], QStringLiteral("Inicio ProgramadorSALVIX 1.0.0") + sufijo);
        // Only the beginning is compared, because the message for the unreadable value goes on
        // with a reason that is not fixed here.
        EXPECT_TRUE(mensajes[1].startsWith(c.error(copia.inst))) << mensajes[1].toStdString();
        EXPECT_TRUE(mensajes[1].endsWith(sufijo));
        EXPECT_EQ(mensajes[2], QStringLiteral("Finalizado") + sufijo);
        ASSERT_EQ(copia.eventos->entradas.size(), 1);
        EXPECT_EQ(copia.eventos->entradas.first().tipo, RegistroEventos::TipoError);
    }
}

// A failed copy leaves its reason in the service log and the event log, not
// only the bare "¡¡KO!!" line.
TEST(CopiaProgramada, UnFalloDejaSuMotivoEnElRegistroYEnLosEventos)
{
    // Covers the three sources of a reason: the engine's own error text, a stock sentence when the
    // engine fails silently, and the scheduler itself when the catalogue does not load.
    const struct
    {
        const char *nombre;
        bool catalogo;
        QString error; // the engine's error entry
        QString motivo;
    } casos[] = {
        {"ErrorDelMotor", true, QStringLiteral("No se pudo leer /datos/x: permiso denegado"),
            QStringLiteral("No se pudo leer /datos/x: permiso denegado")},
        {"MotorSinMotivo", true, QString(),
            QStringLiteral("el motor no indicó el motivo; consulte el registro de la copia")},
        {"CatalogoAusente", false, QString(), QStringLiteral("no se pudo cargar el catálogo")},
    };
    for (const auto &c : casos) {
        Copia copia;
        if (c.catalogo)
            copia.CatalogoLocal(QStringLiteral("Diario"));
        copia.guion.resultado = false;
        // MotorGuion reports this text as an entry of type 16, and reports nothing when it is
        // empty. In the case without a catalogue the script is not played at all.
        copia.guion.error = c.error;
        EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 1) << c.nombre;
        const QString sufijo = QStringLiteral(" - Instancia de copia para \"Diario\"");
        const QStringList mensajes = copia.inst.Mensajes();
        const qsizetype ko = mensajes.indexOf(QStringLiteral("¡¡KO!! Despachando Diario") + sufijo);
        ASSERT_GE(ko, 0) << c.nombre;
        const QString linea = QStringLiteral("Motivo del fallo de Diario: ") + c.motivo;
        // The search begins at the "¡¡KO!!" line, so a reason logged before it would not count.
        EXPECT_TRUE(mensajes.mid(ko).join(QLatin1Char('\n')).contains(linea))
            << c.nombre << "\n"
            << mensajes.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(copia.eventos->entradas.size(), 1) << c.nombre;
        EXPECT_EQ(copia.eventos->entradas.first().tipo, RegistroEventos::TipoError);
        EXPECT_TRUE(copia.eventos->entradas.first().texto.startsWith(
            QStringLiteral("La copia programada \"Diario\" no se completó: ") + c.motivo))
            << copia.eventos->entradas.first().texto.toStdString();
    }
}

// A service on the loopback that answers every request and moves the
// endpoints, as a central host that changed them would.
class ServicioQueMueveExtremos
{
public:
    // Binding comes before the thread starts, so the free port chosen by the system is known at
    // once. The loop then waits until the server is running, so that a test can send its request
    // as soon as the object exists.
    ServicioQueMueveExtremos()
    {
        // The reply accepts the request and carries, under hosts, the new address, port and appsm
        // that the test later expects in the saved settings.
        m_servidor.Post("/salvix/peticion", [](const httplib::Request &, httplib::Response &res) {
            const QJsonObject principal {{"ip", "nuevo.ejemplo"}, {"puerto", 8443}, {"appsm", "otra"}};
            const QJsonObject hosts {{"principal", principal}};
            const QJsonObject respuesta {{"ok", true}, {"campos", QJsonObject()}, {"hosts", hosts}};
            res.set_content(QJsonDocument(respuesta).toJson(QJsonDocument::Compact).toStdString(), "application/json");
        });
        m_puerto = m_servidor.bind_to_any_port("127.0.0.1");
        m_hilo = std::thread([this] { m_servidor.listen_after_bind(); });
        while (!m_servidor.is_running())
            std::this_thread::yield();
    }
    ~ServicioQueMueveExtremos()
    {
        // The order matters: listen_after_bind returns only once the server is stopped, so joining
        // first would wait for ever. The join itself is needed because destroying a joinable
        // thread ends the program.
        m_servidor.stop();
        m_hilo.join();
    }
    int Puerto() const { return m_puerto; }

private:
    httplib::Server m_servidor;
    int m_puerto = 0;
    std::thread m_hilo;
};

TEST(CopiaProgramada, ExtremosMovidosSeGuardanSinPisarLoQueOtroGuardo)
{
    ServicioQueMueveExtremos servidor;
    Copia copia;
    copia.CatalogoLocal(QStringLiteral("Diario"));
    copia.guion.durante = [&](MotorGuion &motor) {
        // Meanwhile bqz saved other settings.
        nuvex::Configuracion otra;
        // This save happens after the instance has loaded its own settings. If the instance then
        // wrote back everything it had loaded, the new e-mail address would be lost; it must
        // change only the endpoints.
        otra.setArchivoMaster(copia.inst.MasterComun());
        ASSERT_TRUE(otra.Cargar());
        otra.setEmailGrupoA(QStringLiteral("avisos@ejemplo.es"));
        otra.Guardar();
        // Cliente makes the client once and then keeps returning the same one, so the change noted
        // by this request is still there when the scheduler asks the engine for its client.
        auto cliente = motor.Cliente();
        auto host = std::make_shared<nuvex::Host>();
        host->setIP(QStringLiteral("http://127.0.0.1"));
        host->setPuerto(servidor.Puerto());
        host->setAppSM(QStringLiteral("salvix"));
        cliente->setHostPrincipal(host);
        cliente->setUsuario(InstalacionProgramador::Usuario);
        cliente->setClave(InstalacionProgramador::Clave);
        cliente->setComando(QStringLiteral("CON"));
        // Inside the hook a failed ASSERT leaves only the lambda; the copy goes on and the test is
        // still marked as failed.
        ASSERT_TRUE(cliente->Ejecutar());
        ASSERT_TRUE(cliente->ConfigCambiada());
    };
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 0);
    nuvex::Configuracion config;
    config.setArchivoMaster(copia.inst.MasterComun());
    ASSERT_TRUE(config.Cargar());
    // Both writers must show in the file: the three endpoint values from the reply and the e-mail
    // address saved meanwhile.
    EXPECT_EQ(config.Servidor(), QStringLiteral("nuevo.ejemplo"));
    EXPECT_EQ(config.Puerto(), QStringLiteral("8443"));
    EXPECT_EQ(config.AppSufijo(), QStringLiteral("otra"));
    EXPECT_EQ(config.EmailGrupoA(), QStringLiteral("avisos@ejemplo.es"));
}

TEST(CopiaProgramada, SinCambioDeExtremosLosAjustesNoSeReescriben)
{
    Copia copia;
    copia.CatalogoLocal(QStringLiteral("Diario"));
    // No request is made here, so no endpoint moves. The other save during the run would be undone
    // if the instance rewrote its settings anyway, and the e-mail check below would notice it.
    copia.guion.durante = [&](MotorGuion &) {
        nuvex::Configuracion otra;
        otra.setArchivoMaster(copia.inst.MasterComun());
        ASSERT_TRUE(otra.Cargar());
        otra.setEmailGrupoA(QStringLiteral("avisos@ejemplo.es"));
        otra.Guardar();
    };
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 0);
    nuvex::Configuracion config;
    config.setArchivoMaster(copia.inst.MasterComun());
    ASSERT_TRUE(config.Cargar());
    EXPECT_EQ(config.EmailGrupoA(), QStringLiteral("avisos@ejemplo.es"));
    EXPECT_EQ(config.Servidor(), QStringLiteral("local"));
}

} // namespace
