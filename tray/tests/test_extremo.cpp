// The monitor against the real thing: a scheduled copy run by the
// scheduler's copy instance on the embedded service, and the built TrayBQZ
// started on a temporary installation.
#include "InstalacionMonitor.h"
#include "plataforma/RelojFijo.h"
#include "scheduler/tests/InstalacionProgramador.h"

#include "nuvex/base/MomentoTexto.h"
#include "scheduler/ArgumentosProgramador.h"
#include "scheduler/Programador.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "tray/InstanciaUnica.h"

#if PROGRAMADOR_CON_MOTOR
#include "scheduler/MotorControlador.h"
#endif

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using prueba::BandejaFalsa;
using prueba::InstalacionProgramador;

namespace {

#if PROGRAMADOR_CON_MOTOR
// The library's engine, with a look at the monitor after each progress
// report the copy instance has handled.
class MotorObservado : public MotorControlador
{
public:
    // The callback is kept for the engine's whole life, so what it captures by reference must
    // outlive the engine. In the test below that holds because the monitor and both lists are
    // declared before the scheduler.
    explicit MotorObservado(std::function<void()> alProgreso)
        : m_alProgreso(std::move(alProgreso))
    {
    }
    // Wraps the caller's progress function in one that also calls the observer, lets the base
    // class do the copy with it, and passes the base's result through unchanged.
    bool ProcesarCopia(const Progreso &progreso) override
    {
        return MotorControlador::ProcesarCopia([&](nuvex::EntradaRegistro &entrada, double &porcen) {
            // The caller's handler runs first; the other way round, the monitor would be read
            // before this report had been dealt with and its state would lag one report behind.
            progreso(entrada, porcen);
            m_alProgreso();
        });
    }

private:
    std::function<void()> m_alProgreso;
};

TEST(TrayExtremo, LaCopiaProgramadaSeVeEnCursoYDespuesSuUltimaCopia)
{
    InstalacionProgramador inst;
    inst.CrearCatalogo(QStringLiteral("Diario"));
    inst.CrearTarea(QStringLiteral("Diario"), 0, QStringLiteral("10:15"));
    // This task gets no catalogue and is never copied here. Its row is the control: it must keep
    // waiting while the other one changes.
    inst.CrearTarea(QStringLiteral("Otra"), 0, QStringLiteral("11:00"));

    // Built on the same program folder as the scheduler's installation, so both work with the same
    // tasks.
    frmMonitor monitor(std::make_unique<BandejaFalsa>(), inst.Programas());
    ASSERT_TRUE(monitor.Cargar());
    ASSERT_EQ(prueba::FilasDe(monitor).size(), 2);
    // Columns 1 and 2 are the state and the latest copy; a task that was never copied shows a dash
    // for its date.
    EXPECT_EQ(prueba::FilaDe(monitor, QStringLiteral("Diario")).mid(1, 2),
        (QStringList {QStringLiteral("Esperando"), QStringLiteral("-")}));

    QStringList estados;
    QStringList otras;
    // Fixed at the present moment rather than at a made-up date, because the bounds for the latest
    // copy further down come from the real clock.
    EntornoProgramador e = inst.Entorno(std::make_shared<plataforma::RelojFijo>(QDateTime::currentDateTime()));
    e.crearMotor = [&] {
        return std::make_unique<MotorObservado>([&] {
            // Refreshing by hand inside the report gives exactly one state per report in each
            // list. If a row were missing, value(1) would give an empty string, which the checks
            // below reject.
            monitor.Refrescar();
            estados.append(prueba::FilaDe(monitor, QStringLiteral("Diario")).value(1));
            otras.append(prueba::FilaDe(monitor, QStringLiteral("Otra")).value(1));
        });
    };
    // The list shows whole seconds, so a copy dated 10:15:02.700 reads back as 10:15:02.000. The
    // second of slack keeps such a date from falling before the start.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    Programador copia(e);
    ASSERT_EQ(copia.Iniciar({ArgumentosProgramador::ArgumentoCopia(QStringLiteral("Diario"))}), 0)
        << inst.Lineas().join(QLatin1Char('\n')).toStdString();

    // Needed before the loop and the count below, since with no reports at all both would pass
    // without having checked anything.
    ASSERT_FALSE(estados.isEmpty());
    // Accepts a whole or decimal percentage with a comma, such as "100 %" or "37,5 %", but not
    // "37.5 %" or a bare "%".
    static const QRegularExpression porcentaje(QStringLiteral("^[0-9]+(,[0-9]+)? %$"));
    for (const QString &estado : estados)
        EXPECT_TRUE(estado == QStringLiteral("En ejecución") || porcentaje.match(estado).hasMatch())
            << estado.toStdString();
    EXPECT_TRUE(estados.contains(QStringLiteral("100 %"))) << estados.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(otras.count(QStringLiteral("Esperando")), otras.size());

    // The last state recorded came from within the copy, so one more refresh is needed to see the
    // row after its end.
    monitor.Refrescar();
    const QStringList fila = prueba::FilaDe(monitor, QStringLiteral("Diario"));
    EXPECT_EQ(fila.value(1), QStringLiteral("Esperando"));
    const QDateTime ultima = QDateTime::fromString(fila.value(2), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // A row still showing the dash does not parse, and fails here before the comparisons.
    ASSERT_TRUE(ultima.isValid()) << fila.value(2).toStdString();
    EXPECT_GE(ultima, antes);
    EXPECT_LE(ultima, QDateTime::currentDateTime());
    // The latest copy comes first.
    EXPECT_EQ(prueba::FilasDe(monitor).first().value(0), QStringLiteral("Diario"));
}
#endif

TEST(TrayReal, SinBaseDeDatosTerminaYNoLaCrea)
{
    prueba::InstalacionMonitor inst;
    const QString programa = inst.CopiarPrograma(QStringLiteral("TrayBQZ"));
    // The fixture comes with a database, so it has to be removed before the program starts.
    ASSERT_TRUE(QFile::remove(inst.RutaBD()));
    QProcess tray;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform lets the program run on a machine without a display.
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tray.setProcessEnvironment(entorno);
    tray.start(programa, {});
    ASSERT_TRUE(tray.waitForFinished(120000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(tray.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tray.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(inst.RutaBD()));
}

// Autostart, the wizard and a log-on may each start the monitor: the later
// starts hand over to the running one and end, leaving one icon.
TEST(TrayReal, UnSegundoInicioEntregaAlPrimeroYTermina)
{
    prueba::InstalacionMonitor inst;
    inst.AgregarTarea(QStringLiteral("Diario"));
    const QString programa = inst.CopiarPrograma(QStringLiteral("TrayBQZ"));
    salvix::test::CarpetaTemporal runtime;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A runtime folder of its own keeps these starts away from a monitor already running in the
    // account's session. All of them must share it, or they would not find one another.
    entorno.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.ruta());

    QProcess primero;
    primero.setProcessEnvironment(entorno);
    primero.start(programa, {});
    // This says only that the process exists, not that it is listening yet, hence the polling
    // below.
    ASSERT_TRUE(primero.waitForStarted(30000));
    // Listening means the first start holds the installation's monitor.
    const QString nombre = InstanciaUnica::RutaSocket(inst.Programas(), runtime.ruta());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QLocalSocket sonda;
            sonda.connectToServer(nombre);
            // Stops as well when the first process has ended, so an early failure does not use up
            // the two minutes.
            return sonda.waitForConnected(100) || primero.state() != QProcess::Running;
        },
        120000));
    // Tells the two ways out of the wait apart: connected, or ended early.
    ASSERT_EQ(primero.state(), QProcess::Running) << primero.readAllStandardError().toStdString();

    // The second round shows that the first process still takes requests after having served one.
    for (int i = 0; i < 2; ++i) {
        QProcess otro;
        otro.setProcessEnvironment(entorno);
        otro.start(programa, {});
        ASSERT_TRUE(otro.waitForFinished(120000));
        EXPECT_EQ(otro.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(otro.exitCode(), 0) << otro.readAllStandardError().toStdString();
    }
    EXPECT_EQ(primero.state(), QProcess::Running);
    primero.terminate();
    primero.waitForFinished(30000);
}

// A virtual display with no tray host: the monitor shows its window.
TEST(TrayReal, EnPantallaVirtualSinBandejaMuestraSuVentana)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    // Both tools belong to the machine, not to the program, so their absence skips the test
    // instead of failing it.
    if (xvfb.isEmpty() || xwininfo.isEmpty())
        GTEST_SKIP() << "Xvfb y xwininfo no están instalados";

    prueba::InstalacionMonitor inst;
    inst.AgregarTarea(QStringLiteral("Diario"));
    const QString programa = inst.CopiarPrograma(QStringLiteral("TrayBQZ"));

    // The server picks a free display itself and names it on its output. It
    // must not reset when its last client leaves: a look for the window made
    // before the monitor has connected would otherwise close the display
    // under the monitor's connection on a slow machine.
    QProcess servidor;
    servidor.start(xvfb,
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-noreset")});
    ASSERT_TRUE(servidor.waitForStarted(30000));
    QByteArray salida;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The output may come in pieces, so it is gathered until the line is complete; half a
            // number would name another display.
            salida += servidor.readAllStandardOutput();
            return salida.contains('\n');
        },
        60000));
    // An output of "99" and a line feed gives the display name ":99".
    const QString pantalla = QLatin1Char(':') + QString::fromLatin1(salida.trimmed());

    QProcess tray;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("DISPLAY"), pantalla);
    // Set explicitly, so that a platform inherited from the environment cannot keep the window off
    // the virtual display.
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    tray.setProcessEnvironment(entorno);
    tray.start(programa, {});
    ASSERT_TRUE(tray.waitForStarted(30000));

    QString informe;
    const bool vista = QTest::qWaitFor(
        [&] {
            QProcess info;
            info.start(xwininfo,
                {QStringLiteral("-display"), pantalla, QStringLiteral("-name"),
                    QStringLiteral("Monitor de tareas de Salvix")});
            // While no window has that title xwininfo ends with an error, which here only means
            // trying again.
            if (!info.waitForFinished(30000) || info.exitCode() != 0)
                return false;
            informe = QString::fromUtf8(info.readAllStandardOutput());
            // A window can exist before it is mapped; this map state is reported only once it and
            // its ancestors are mapped.
            return informe.contains(QStringLiteral("IsViewable"));
        },
        60000);
    EXPECT_TRUE(vista) << informe.toStdString() << tray.readAllStandardError().toStdString();
    EXPECT_TRUE(informe.contains(QStringLiteral("Width: 559"))) << informe.toStdString();
    EXPECT_TRUE(informe.contains(QStringLiteral("Height: 337"))) << informe.toStdString();
    EXPECT_EQ(tray.state(), QProcess::Running);

    // The monitor ends before the display server, as an X client that loses its server is cut off
    // instead of closing in order.
    tray.terminate();
    tray.waitForFinished(30000);
    servidor.terminate();
    servidor.waitForFinished(30000);
}

} // namespace
