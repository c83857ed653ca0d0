// The three operation monitors over a scripted run: the outcome of every
// ending, the routing of the engine's events, pause, cancel and the close
// refused while the run goes on.

#include "client/core/MainMod.h"
#include "client/workspace/frmBackupMonitor.h"
#include "client/workspace/frmDeleteMonitor.h"
#include "client/workspace/frmRestoreMonitor.h"
#include "nuvex/base/Error.h"
#include "plataforma/Apagado.h"
#include "plataforma/Mensajes.h"
#include "selector/ctlLog.h"
#include "testsupport/ApagadoGrabado.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/MensajesGrabados.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using plataforma::Mensajes;

namespace {

// What the scripted run did; outlives the run object.
struct Guion
{
    // Entry type and percentage of the events, in order. Type bit 2 carries the percentage of
    // ProgressBar2 and bit 4 that of ProgressBar1, so 6 moves both; an event with neither bit
    // becomes a row of the log.
    std::vector<std::pair<quint8, double>> eventos;
    bool resultado = true;
    bool cancelarEnCurso = false; // Cancelado without a cancel request
    double cuotaTotal = 0;
    double cuotaUsada = 0;
    // Called before event i is raised.
    std::function<void(int)> antesDe;
    // Events raised so far, the one being handled included: inside event 2 it reads 3.
    int entregados = 0;
    int cancelaciones = 0;
    // Set just before Procesar returns. Ejecutar waits for it, so it has to start false in each
    // run.
    bool terminado = false;
    // The monitor's clock, moved on by `pasoMs` before each event: by
    // default every event is a batch of its own.
    qint64 relojMs = 0;
    qint64 pasoMs = 100;
};

// Plays a Guion as if it were an operation: Procesar raises the events one after another, and the
// monitor's cancel requests are counted in the same Guion. It keeps a reference, so the results
// can be read after the monitor has dropped the engine.
class MotorGuion : public MotorOperacion
{
public:
    explicit MotorGuion(Guion &g)
        : m_g(g)
    {
    }
    bool Procesar() override
    {
        for (int i = 0; i < int(m_g.eventos.size()); ++i) {
            // Clock, hook, count, then signal: the monitor reads the new time while it handles the
            // event, and what the hook posts can run during that same event.
            m_g.relojMs += m_g.pasoMs;
            if (m_g.antesDe)
                m_g.antesDe(i);
            ++m_g.entregados;
            // A paused monitor doesn't return from this signal, which is what holds the loop back.
            emit ProcesoCopia(
                std::make_shared<nuvex::EntradaRegistro>(m_g.eventos[i].first, QStringLiteral("evento %1").arg(i)),
                m_g.eventos[i].second);
            // Looked at after the event, so a cancel confirmed during event 1 ends the run with
            // two delivered. A cancel scripted through cancelarEnCurso neither stops the loop nor
            // raises the signal; it just changes what Cancelado answers.
            if (m_g.cancelaciones > 0) {
                emit CallBackCancelado();
                break;
            }
        }
        m_g.terminado = true;
        return m_g.resultado;
    }
    void CancelarProceso() override { ++m_g.cancelaciones; }
    bool Cancelado() const override { return m_g.cancelaciones > 0 || m_g.cancelarEnCurso; }
    double CuotaTotal() const override { return m_g.cuotaTotal; }
    double CuotaUsada() const override { return m_g.cuotaUsada; }

private:
    Guion &m_g;
};

// Records messages and power-off requests and keeps the configuration in a temporary folder, so
// outcomes can be read back without real dialogs or a shutdown. A test fills guion, builds a
// monitor on sesion and lets it run. The table tests call SetUp and TearDown themselves for each
// case, so both must bear being repeated.
class Monitores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mensajes = std::make_shared<salvix::test::MensajesGrabados>();
        Mensajes::Establecer(mensajes);
        apagado = std::make_shared<salvix::test::ApagadoGrabado>();
        plataforma::Apagado::Establecer(apagado);
        sesion.objConfig = std::make_shared<nuvex::Configuracion>();
        sesion.objConfig->setArchivoMaster(carpeta.ruta(QStringLiteral("master.ini")));
        // A text that no saved quota would produce, so an untouched quota can be told from a
        // written one.
        sesion.objConfig->setCuotaTotal(QStringLiteral("antes"));
        sesion.objConfig->setCuotaUsada(QStringLiteral("antes"));
    }
    void TearDown() override
    {
        Mensajes::Establecer(nullptr);
        plataforma::Apagado::Establecer(nullptr);
        sesion.objConfig.reset();
    }

    // Shows the monitor and pumps until its run returned.
    void Ejecutar(MonitorOperacion &monitor)
    {
        // Engine factory and clock go in before show, because showing the monitor is what starts
        // the run. Both lambdas read guion, which has to stay alive until the run is over.
        monitor.setFabricaMotor([this] { return std::make_unique<MotorGuion>(guion); });
        monitor.setReloj([this] { return guion.relojMs; });
        monitor.show();
        // Both halves are needed: a monitor that hasn't begun isn't running either, and terminado
        // is set while the monitor still has the outcome to handle. On a timeout the ASSERT leaves
        // this helper, and the test goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return guion.terminado && !monitor.EnMarcha(); }, 60000));
        QCoreApplication::processEvents();
    }

    static int Barra(MonitorOperacion &m, const char *nombre)
    {
        return m.findChild<QProgressBar *>(QString::fromLatin1(nombre))->value();
    }
    static int Filas(MonitorOperacion &m)
    {
        return m.Log()->findChild<QAbstractItemView *>(QStringLiteral("ListView1"))->model()->rowCount();
    }
    static QPushButton *Boton(MonitorOperacion &m, const char *nombre)
    {
        return m.findChild<QPushButton *>(QString::fromLatin1(nombre));
    }
    QStringList Textos() const { return mensajes->Textos(); }

    salvix::test::CarpetaTemporal carpeta;
    std::shared_ptr<salvix::test::MensajesGrabados> mensajes;
    std::shared_ptr<salvix::test::ApagadoGrabado> apagado;
    Guion guion;
    SesionBqz sesion;
};

const QString kCopiaOk = QStringLiteral("La copia ha finalizado correctamente");
const QString kCopiaCancelada = QStringLiteral("Proceso de copia cancelado por el usuario");
// A cancelled backup has two texts: the one above when the run returned true, this one when it
// returned false.
const QString kCopiaCanceladaFallo = QStringLiteral("El proceso de copia fue cancelado por el usuario");
const QString kCopiaErrores
    = QStringLiteral("Atención, la copia finalizó con errores. Puede que varios archivos no se hayan respaldado "
                     "correctamente. \r\n\r\nRevise el registro de la misma para ver qué problemas ocurrieron");

struct CasoCopia
{
    bool resultado;
    bool cancelado;
    bool apagar;
    QString mensaje; // empty: the power-off instead
    Mensajes::Icono icono;
    bool barrasAlMaximo;
    bool cuotaGuardada;
};

} // namespace

TEST_F(Monitores, BackupOutcomeTable)
{
    using I = Mensajes::Icono;
    // The eight combinations of the three inputs. A cancel takes precedence over the power-off,
    // and an uncancelled run with power-off shows no message, even after errors. The bars go to
    // 100 whenever the run returned true; the quota is saved only if it also wasn't cancelled.
    const CasoCopia casos[] = {
        {true, false, false, kCopiaOk, I::Informacion, true, true},
        {true, false, true, QString(), I::Ninguno, true, true},
        {true, true, false, kCopiaCancelada, I::Informacion, true, false},
        {true, true, true, kCopiaCancelada, I::Informacion, true, false},
        {false, false, false, kCopiaErrores, I::Aviso, false, false},
        {false, false, true, QString(), I::Ninguno, false, false},
        {false, true, false, kCopiaCanceladaFallo, I::Informacion, false, false},
        {false, true, true, kCopiaCanceladaFallo, I::Informacion, false, false},
    };
    for (const CasoCopia &c : casos) {
        SCOPED_TRACE(testing::Message() << c.resultado << c.cancelado << c.apagar);
        // The fixture's own SetUp has run already; this call brings fresh recorders and puts the
        // quotas back to "antes".
        SetUp();
        // A terminado left over from the case before could end the wait in Ejecutar before the run
        // starts.
        guion = Guion();
        // Different percentages show which bar each bit moves: 30 stays in ProgressBar2 and 20 in
        // ProgressBar1 unless the outcome fills both.
        guion.eventos = {{2, 30}, {4, 20}};
        guion.resultado = c.resultado;
        guion.cancelarEnCurso = c.cancelado;
        // Quotas are shown in decimal units with a comma: 10'000'000'000 becomes "10GB" and
        // 2'500'000'000 becomes "2,5GB".
        guion.cuotaTotal = 10'000'000'000.0;
        guion.cuotaUsada = 2'500'000'000.0;
        int mostrada = 0;
        frmBackupMonitor monitor(sesion);
        monitor.setMostrarCuota([&] { ++mostrada; });
        monitor.setApagarEquipo(c.apagar);
        Ejecutar(monitor);

        if (c.mensaje.isEmpty()) {
            EXPECT_TRUE(mensajes->mostrados.empty());
            EXPECT_EQ(apagado->peticiones, 1);
        } else {
            ASSERT_EQ(mensajes->mostrados.size(), 1);
            EXPECT_EQ(mensajes->mostrados[0].texto, c.mensaje);
            EXPECT_EQ(mensajes->mostrados[0].icono, c.icono);
            EXPECT_EQ(apagado->peticiones, 0);
        }
        EXPECT_EQ(Barra(monitor, "ProgressBar2"), c.barrasAlMaximo ? 100 : 30);
        EXPECT_EQ(Barra(monitor, "ProgressBar1"), c.barrasAlMaximo ? 100 : 20);
        EXPECT_EQ(sesion.objConfig->CuotaTotal(), c.cuotaGuardada ? QStringLiteral("10GB") : QStringLiteral("antes"));
        EXPECT_EQ(sesion.objConfig->CuotaUsada(), c.cuotaGuardada ? QStringLiteral("2,5GB") : QStringLiteral("antes"));
        EXPECT_EQ(mostrada, c.cuotaGuardada ? 1 : 0);
        EXPECT_FALSE(Boton(monitor, "cmdCancelar")->isEnabled());
        EXPECT_FALSE(Boton(monitor, "cmdPausar")->isEnabled());
        EXPECT_TRUE(Boton(monitor, "cmdCerrar")->isEnabled());
        TearDown();
    }
}

TEST_F(Monitores, RestoreAndDeletionOutcomes)
{
    struct Caso
    {
        bool borrado;
        bool resultado;
        bool cancelado;
        QString mensaje;
        Mensajes::Icono icono;
        bool barras;
        bool cuota;
    };
    using I = Mensajes::Icono;
    const QString restOk = QStringLiteral("La restauración ha finalizado correctamente");
    const QString restCancel = QStringLiteral("Proceso de restauración cancelado por el usuario");
    const QString restErr = QStringLiteral(
        "Atención, el proceso de restauración finalizó con errores. Puede que varios archivos no se hayan "
        "restaurado correctamente. \r\n\r\nRevise el registro para ver qué problemas ocurrieron");
    // 10 GB in total less 2,5 GB used leaves the 7,5GB of the text.
    const QString borOk = QStringLiteral("El proceso ha finalizado. Se han eliminado los archivos seleccionados en "
                                         "todas las copias del catálogo.\r\nSu cuenta dispone ahora de 7,5GB libres.");
    const QString borErr = QStringLiteral(
        "Atención, el proceso de eliminación de archivos terminó con errores. Puede que varios archivos no se hayan "
        "podido eliminar. \r\n\r\nRevise el registro generado para obtener información más detallada.");
    // A cancelled restore gives the same text whether the run returned true or false; just the
    // bars differ. The deletion has no cancelled rows, since its monitor has no cancel button. Of
    // these outcomes, the successful deletion alone saves the quota.
    const Caso casos[] = {
        {false, true, false, restOk, I::Informacion, true, false},
        {false, true, true, restCancel, I::Informacion, true, false},
        {false, false, true, restCancel, I::Informacion, false, false},
        {false, false, false, restErr, I::Aviso, false, false},
        {true, true, false, borOk, I::Informacion, true, true},
        {true, false, false, borErr, I::Aviso, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.borrado << c.resultado << c.cancelado);
        SetUp();
        guion = Guion();
        guion.eventos = {{6, 40}};
        guion.resultado = c.resultado;
        guion.cancelarEnCurso = c.cancelado;
        guion.cuotaTotal = 10'000'000'000.0;
        guion.cuotaUsada = 2'500'000'000.0;
        std::unique_ptr<MonitorOperacion> monitor;
        if (c.borrado)
            monitor = std::make_unique<frmDeleteMonitor>(sesion);
        else
            monitor = std::make_unique<frmRestoreMonitor>(sesion);
        Ejecutar(*monitor);
        ASSERT_EQ(mensajes->mostrados.size(), 1);
        EXPECT_EQ(mensajes->mostrados[0].texto, c.mensaje);
        EXPECT_EQ(mensajes->mostrados[0].icono, c.icono);
        EXPECT_EQ(apagado->peticiones, 0);
        EXPECT_EQ(Barra(*monitor, "ProgressBar2"), c.barras ? 100 : 40);
        EXPECT_EQ(Barra(*monitor, "ProgressBar1"), c.barras ? 100 : 40);
        EXPECT_EQ(sesion.objConfig->CuotaTotal(), c.cuota ? QStringLiteral("10GB") : QStringLiteral("antes"));
        EXPECT_TRUE(Boton(*monitor, "cmdCerrar")->isEnabled());
        // The button must be missing exactly when the case is a deletion, so its state is checked
        // just for a restore.
        EXPECT_EQ(Boton(*monitor, "cmdCancelar") == nullptr, c.borrado);
        if (!c.borrado) {
            EXPECT_FALSE(Boton(*monitor, "cmdCancelar")->isEnabled());
        }
        TearDown();
    }
}

TEST_F(Monitores, ProgressFlagsSetBarsLogFlagsAddRows)
{
    // The 6 comes last of the three progress events and replaces 11 and 22 with 33 in both bars.
    // The other five types have neither bit and give the five rows.
    guion.eventos = {{2, 11}, {4, 22}, {6, 33}, {1, 0}, {8, 0}, {16, 0}, {64, 0}, {128, 0}};
    // A successful run would take the bars to 100 and hide the values under test.
    guion.resultado = false;
    frmBackupMonitor monitor(sesion);
    Ejecutar(monitor);
    EXPECT_EQ(Filas(monitor), 5);
    EXPECT_EQ(Barra(monitor, "ProgressBar2"), 33);
    EXPECT_EQ(Barra(monitor, "ProgressBar1"), 33);
}

TEST_F(Monitores, PauseHoldsTheEngineUntilResume)
{
    guion.eventos = {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    frmBackupMonitor monitor(sesion);
    int entregadosEnPausa = -1;
    QString rotulo;
    // Posted just before event 2, the click is handled while the monitor deals with that event.
    // The second click is scheduled first, because the pause click doesn't return until the run
    // resumes; after 200 ms it notes how far the engine got and then resumes it.
    guion.antesDe = [&](int i) {
        if (i != 2)
            return;
        QTimer::singleShot(0, &monitor, [&] {
            // Inside event 2: the click starts the waiting loop.
            QTimer::singleShot(200, &monitor, [&] {
                entregadosEnPausa = guion.entregados;
                rotulo = Boton(monitor, "cmdPausar")->text();
                QTest::mouseClick(Boton(monitor, "cmdPausar"), Qt::LeftButton);
            });
            QTest::mouseClick(Boton(monitor, "cmdPausar"), Qt::LeftButton);
        });
    };
    Ejecutar(monitor);
    // Events 0, 1 and 2 were out when the pause began, and no other came in the 200 ms.
    EXPECT_EQ(entregadosEnPausa, 3);
    EXPECT_EQ(rotulo, QStringLiteral("Reanudar"));
    EXPECT_EQ(guion.entregados, 5);
    EXPECT_EQ(Filas(monitor), 5);
    EXPECT_EQ(Textos(), QStringList {kCopiaOk});
}

TEST_F(Monitores, PauseThenCancelYesCancelsOnceAndHides)
{
    guion.eventos = {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    frmBackupMonitor monitor(sesion);
    mensajes->respuestas = {Mensajes::Respuesta::Si};
    // The cancel is scheduled ahead of the pause click, because it has to be handled inside the
    // waiting loop that the pause click starts, about 50 ms later.
    guion.antesDe = [&](int i) {
        if (i != 1)
            return;
        QTimer::singleShot(0, &monitor, [&] {
            QTimer::singleShot(50, &monitor, [&] { QTest::mouseClick(Boton(monitor, "cmdCancelar"), Qt::LeftButton); });
            QTest::mouseClick(Boton(monitor, "cmdPausar"), Qt::LeftButton);
        });
    };
    Ejecutar(monitor);
    EXPECT_EQ(guion.cancelaciones, 1);
    // Events 0 and 1: the engine notices the cancel right after the event in which it was
    // confirmed.
    EXPECT_EQ(guion.entregados, 2);
    EXPECT_FALSE(monitor.isVisible());
    EXPECT_FALSE(monitor.EnPausa());
    ASSERT_EQ(mensajes->mostrados.size(), 2);
    EXPECT_EQ(mensajes->mostrados[0].botones, Mensajes::Botones::SiNo);
    EXPECT_EQ(mensajes->mostrados[0].icono, Mensajes::Icono::Aviso);
    EXPECT_EQ(mensajes->mostrados[1].texto, kCopiaCancelada);
}

// The engine may take a while to honour the cancel: meanwhile the pause
// button reads "Pausar" and does not pause the cancelling run.
TEST_F(Monitores, AConfirmedCancelResetsAndLocksThePauseButton)
{
    guion.eventos = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    frmRestoreMonitor monitor(sesion);
    mensajes->respuestas = {Mensajes::Respuesta::Si};
    QString rotulo;
    // These start as the opposite of what is expected, so the test fails if the handler doesn't
    // run.
    bool habilitado = true;
    bool pausado = true;
    guion.antesDe = [&](int i) {
        if (i != 1)
            return;
        QTimer::singleShot(0, &monitor, [&] {
            QTimer::singleShot(0, &monitor, [&] {
                // Still inside the pause loop of event 1.
                QTest::mouseClick(Boton(monitor, "cmdCancelar"), Qt::LeftButton);
                // Read straight after the click, while the engine is still held in event 1 and
                // hasn't seen the cancel.
                rotulo = Boton(monitor, "cmdPausar")->text();
                habilitado = Boton(monitor, "cmdPausar")->isEnabled();
                pausado = monitor.EnPausa();
            });
            QTest::mouseClick(Boton(monitor, "cmdPausar"), Qt::LeftButton);
        });
    };
    Ejecutar(monitor);
    EXPECT_EQ(rotulo, QStringLiteral("Pausar"));
    EXPECT_FALSE(habilitado);
    EXPECT_FALSE(pausado);
    EXPECT_EQ(guion.cancelaciones, 1);
}

TEST_F(Monitores, CancelNoChangesNothing)
{
    guion.eventos = {{1, 0}, {1, 0}, {1, 0}};
    frmRestoreMonitor monitor(sesion);
    mensajes->respuestas = {Mensajes::Respuesta::No};
    guion.antesDe = [&](int i) {
        if (i == 1)
            QTimer::singleShot(0, &monitor, [&] { QTest::mouseClick(Boton(monitor, "cmdCancelar"), Qt::LeftButton); });
    };
    Ejecutar(monitor);
    EXPECT_EQ(guion.cancelaciones, 0);
    EXPECT_EQ(guion.entregados, 3);
    EXPECT_TRUE(monitor.isVisible());
    // The question and the outcome; a refused cancel leaves no other message.
    EXPECT_EQ(Textos().size(), 2);
    EXPECT_EQ(Textos().last(), QStringLiteral("La restauración ha finalizado correctamente"));
}

TEST_F(Monitores, CloseRefusedDuringTheRunGrantedAfter)
{
    for (int cual = 0; cual < 3; ++cual) {
        for (bool conEsc : {false, true}) {
            SCOPED_TRACE(testing::Message() << cual << conEsc);
            SetUp();
            guion = Guion();
            guion.eventos = {{1, 0}, {1, 0}};
            // Answers the question with no; the deletion asks nothing and leaves the answer
            // unused.
            mensajes->respuestas = {Mensajes::Respuesta::No};
            std::unique_ptr<MonitorOperacion> monitor;
            if (cual == 0)
                monitor = std::make_unique<frmBackupMonitor>(sesion);
            else if (cual == 1)
                monitor = std::make_unique<frmRestoreMonitor>(sesion);
            else
                monitor = std::make_unique<frmDeleteMonitor>(sesion);
            guion.antesDe = [&](int i) {
                if (i == 1)
                    QTimer::singleShot(0, monitor.get(), [&] {
                        if (conEsc)
                            QTest::keyClick(monitor.get(), Qt::Key_Escape);
                        else
                            monitor->close();
                    });
            };
            Ejecutar(*monitor);
            EXPECT_TRUE(monitor->isVisible());
            // Backup and restore ask, the deletion refuses silently.
            EXPECT_EQ(int(mensajes->mostrados.size()), cual == 2 ? 1 : 2);
            EXPECT_TRUE(Boton(*monitor, "cmdCerrar")->isEnabled());
            // Once the run is over a close has to go through without a question, so the count must
            // stay as it is here.
            const qsizetype antes = mensajes->mostrados.size();
            if (conEsc)
                QTest::keyClick(monitor.get(), Qt::Key_Escape);
            else
                monitor->close();
            EXPECT_FALSE(monitor->isVisible());
            EXPECT_EQ(mensajes->mostrados.size(), antes);
            TearDown();
        }
    }
}

TEST_F(Monitores, EngineErrorLeavesTheMonitorFinished)
{
    frmDeleteMonitor monitor(sesion);
    // The error is thrown before there is an engine, so terminado stays false and Ejecutar would
    // time out; the wait below is on the message instead.
    monitor.setFabricaMotor(
        []() -> std::unique_ptr<MotorOperacion> { throw nuvex::Error(5, QStringLiteral("sin servicio")); });
    monitor.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mensajes->mostrados.empty() && !monitor.EnMarcha(); }, 60000));
    EXPECT_EQ(Textos(), QStringList {QStringLiteral("Ocurrió el siguiente error 5: sin servicio")});
    EXPECT_TRUE(Boton(monitor, "cmdCerrar")->isEnabled());
    monitor.close();
    EXPECT_FALSE(monitor.isVisible());
}

namespace {

// Flattens what the log control shows into one list: labels, bars, then the cells row by row.
// Equal lists mean that two controls show the same in these parts, and a missing row shortens the
// list.
QStringList EstadoVisible(archpick::ctlLog &log)
{
    QStringList estado;
    for (const char *nombre :
        {"LblDesc", "lblEstado", "lblArchivosProcesados", "lblErrores", "lblAvisos", "lblPorcenAct", "lblPorcenTotal"})
        estado << log.findChild<QLabel *>(QString::fromLatin1(nombre))->text();
    for (const char *nombre : {"ProgressBar1", "ProgressBar2"})
        estado << QString::number(log.findChild<QProgressBar *>(QString::fromLatin1(nombre))->value());
    const QAbstractItemModel *filas = log.findChild<QAbstractItemView *>(QStringLiteral("ListView1"))->model();
    for (int r = 0; r < filas->rowCount(); ++r) {
        for (int c = 0; c < filas->columnCount(); ++c)
            estado << filas->index(r, c).data().toString();
    }
    return estado;
}

} // namespace

TEST_F(Monitores, EventsReachTheLogInBatchesWithTheSameFinalState)
{
    // Every kind of entry the engine reports, percentages among them.
    const quint8 tipos[] = {1, 2, 4, 6, 8, 16, 32, 64, 128, 1, 9};
    // There are 11 types and 101 percentages, with no common factor, so the first 1111 events
    // already meet every pairing. Event 12, for example, has type 2 and 12 percent.
    for (int i = 0; i < 2000; ++i)
        guion.eventos.push_back({tipos[i % std::size(tipos)], double(i % 101)});
    guion.pasoMs = 1;
    frmBackupMonitor monitor(sesion);
    // Counts insertions, not rows: a batch that adds many rows at once raises the signal once.
    int inserciones = 0;
    QObject::connect(monitor.Log()->findChild<QAbstractItemView *>(QStringLiteral("ListView1"))->model(),
        &QAbstractItemModel::rowsInserted, &monitor, [&] { ++inserciones; });
    Ejecutar(monitor);

    // The same events shown one by one, as a control that is never batched.
    archpick::ctlLog unoAUno;
    int entradas = 0;
    // The description comes from the monitor and not from an event, so it is copied, or the two
    // states could differ.
    unoAUno.SetDescripcion(monitor.Log()->findChild<QLabel *>(QStringLiteral("LblDesc"))->text());
    for (int i = 0; i < int(guion.eventos.size()); ++i) {
        const auto [tipo, porcen] = guion.eventos[i];
        // The routing the monitor is expected to follow. The bits are tested one by one, so 6 sets
        // both percentages, while 9 has neither bit and is a row. Of the 11 types 8 give rows: 181
        // full rounds and 9 more events make 1448 + 6 = 1454.
        if (tipo & 2)
            unoAUno.SetPorcenActual(porcen);
        if (tipo & 4)
            unoAUno.SetPorcenTotal(porcen);
        if (!(tipo & 6)) {
            unoAUno.SetEntradaLog(std::make_shared<nuvex::EntradaRegistro>(tipo, QStringLiteral("evento %1").arg(i)));
            ++entradas;
        }
    }
    // A successful run ends with both bars full, so this control is taken there too.
    unoAUno.SetPorcenActual(100);
    unoAUno.SetPorcenTotal(100);
    EXPECT_EQ(EstadoVisible(*monitor.Log()), EstadoVisible(unoAUno));
    EXPECT_EQ(Filas(monitor), entradas);
    // 2000 events over 2 s of the engine's clock: about one batch each 40 ms.
    EXPECT_LE(inserciones, 2000 / int(MuestraProgreso::Intervalo) + 2);
    // With an interval of 40, 2000 / 40 = 50, so 48 to 52 insertions pass. The upper bound catches
    // rows added one by one, this lower one batches held back too long.
    EXPECT_GE(inserciones, 2000 / int(MuestraProgreso::Intervalo) - 2);
    EXPECT_EQ(Textos(), QStringList {kCopiaOk});
}

TEST_F(Monitores, ButtonsAnswerBetweenBatches)
{
    // The engine reports an event each millisecond; a click waits at most
    // for the next batch.
    for (int i = 0; i < 1000; ++i)
        guion.eventos.push_back({1, 0});
    guion.pasoMs = 1;
    frmRestoreMonitor monitor(sesion);
    mensajes->respuestas = {Mensajes::Respuesta::Si};
    int pedidoEn = -1;
    int respondidoEn = -1;
    // Runs for each message; the guard keeps the count at the first one, the question, and ignores
    // the outcome that follows.
    mensajes->alMostrar = [&](const Mensajes::Mensaje &) {
        if (respondidoEn < 0)
            respondidoEn = guion.entregados;
    };
    guion.antesDe = [&](int i) {
        if (i != 300)
            return;
        // The hook runs before the count goes up, so this is 300.
        pedidoEn = guion.entregados;
        QTimer::singleShot(0, &monitor, [&] { QTest::mouseClick(Boton(monitor, "cmdCancelar"), Qt::LeftButton); });
    };
    Ejecutar(monitor);
    EXPECT_EQ(guion.cancelaciones, 1);
    // Also fails if no message was shown, since respondidoEn would still be -1.
    ASSERT_GE(respondidoEn, pedidoEn);
    // The click is handled with the next batch. With an interval of 40 and one event per
    // millisecond, the question must appear by a count of 341.
    EXPECT_LE(respondidoEn - pedidoEn, int(MuestraProgreso::Intervalo) + 1);
    EXPECT_LT(guion.entregados, 1000);
    EXPECT_FALSE(monitor.isVisible());
}
