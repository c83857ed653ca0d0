/*
 * Checks how the service picks the tasks that are due and starts an instance for each one. A test
 * creates its tasks, starts the service and moves the fixed clock by hand; each tick collects the
 * tasks whose time falls in the window since the last good pass, queues them and hands them to a
 * launcher that only records. The window and the queue are the state carried between ticks: a
 * failed reading leaves the window where it was, and a refused start leaves its entry in the
 * queue.
 */
#include "InstalacionProgramador.h"
#include "plataforma/RelojFijo.h"
#include "testsupport/LanzadorGrabado.h"

#include "nuvex/catalogo/TareaProgramada.h"
#include "scheduler/Programador.h"

#include <QFile>

#include <gtest/gtest.h>

using prueba::InstalacionProgramador;
using salvix::test::LanzadorGrabado;

namespace {

// A service started at `inicio` (no fresh boot), its ticks driven by hand.
struct Servicio
{
    InstalacionProgramador inst;
    std::shared_ptr<plataforma::RelojFijo> reloj;
    std::shared_ptr<LanzadorGrabado> lanzador = std::make_shared<LanzadorGrabado>();
    std::unique_ptr<Programador> programador;

    // The scheduler isn't created yet, so that a test can add tasks, settings or earlier runs
    // before Arrancar, whose start pass already collects.
    explicit Servicio(const QDateTime &inicio)
        : reloj(std::make_shared<plataforma::RelojFijo>(inicio))
    {
    }
    void Arrancar()
    {
        EntornoProgramador e = inst.Entorno(reloj, 3600000);
        e.lanzador = lanzador;
        programador = std::make_unique<Programador>(e);
        // Iniciar must report that the process stays running before EventoInicio puts it in
        // service; ticks come after both. A failed ASSERT leaves this method only, not the test.
        ASSERT_EQ(programador->Iniciar({}), Programador::SigueEnEjecucion);
        programador->EventoInicio();
        ASSERT_TRUE(programador->EnServicio());
    }
    // The copy instances started so far, by task name.
    QStringList Copias() const
    {
        // The list is cumulative and keeps the starting order. It includes the starts the launcher
        // refused, and leaves out those of BASURERO.
        QStringList tareas;
        for (const auto &i : lanzador->inicios) {
            if (i.argumentos.size() == 1 && i.argumentos.first().startsWith(QStringLiteral("copia=")))
                tareas.append(ArgumentosProgramador::Analizar(i.argumentos).tareaCopia);
        }
        return tareas;
    }
    void TickEn(const QDateTime &momento)
    {
        // The clock is set first because Tick takes the end of its window from it.
        reloj->Fijar(momento);
        programador->Tick();
    }
};

QDateTime En(int dia, int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, dia), QTime(h, m, s));
}

TEST(Recoleccion, CadaTareaEnLaPasadaCuyaVentanaContieneSuHora)
{
    Servicio s(En(4, 10, 14, 50));
    s.inst.CrearTarea(QStringLiteral("A"), 0, QStringLiteral("10:15"));
    s.inst.CrearTarea(QStringLiteral("M"), 0, QStringLiteral("00:00"));
    s.inst.CrearTarea(QStringLiteral("S"), 3, QStringLiteral("10:15"));
    s.inst.CrearTarea(QStringLiteral("P"), 4, QStringLiteral("10:15"));
    s.inst.CrearTarea(QStringLiteral("I"), 0, QStringLiteral("10:15"), false);
    s.inst.CrearTarea(QStringLiteral("Tarde"), 0, QStringLiteral("23:59"));
    s.Arrancar();

    const struct
    {
        QDateTime momento;
        QStringList copias; // every copy started up to this pass
    } pasadas[] = {
        {En(4, 10, 14, 55), {}},
        {En(4, 10, 15, 5), {"A"}},
        {En(4, 10, 15, 15), {"A"}},
        {En(4, 23, 59, 58), {"A", "Tarde"}},
        // The window from 23:59:59 crosses midnight: the task of 00:00 runs.
        {En(5, 0, 0, 8), {"A", "Tarde", "M"}},
        {En(5, 0, 0, 18), {"A", "Tarde", "M"}},
        {En(5, 10, 15, 3), {"A", "Tarde", "M", "A"}},
    };
    for (const auto &p : pasadas) {
        s.TickEn(p.momento);
        EXPECT_EQ(s.Copias(), p.copias) << p.momento.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(s.programador->InicioVentana(), p.momento.addSecs(1));
    }
}

TEST(Recoleccion, UnaTareaDelSegundoDeInicioSeLanzaUnaSolaVez)
{
    // Selected by the start pass (its window is that very second) and again
    // by the first tick, whose window still begins at the start.
    Servicio s(En(4, 10, 15, 0));
    s.inst.CrearTarea(QStringLiteral("A"), 0, QStringLiteral("10:15"));
    s.Arrancar();
    // The start pass only queues the task. The first tick selects it again and must not add a
    // second entry for it.
    EXPECT_EQ(s.programador->Cola().Entradas().size(), 1);
    s.TickEn(En(4, 10, 15, 10));
    EXPECT_EQ(s.Copias(), QStringList {QStringLiteral("A")});
    s.TickEn(En(4, 10, 15, 20));
    EXPECT_EQ(s.Copias(), QStringList {QStringLiteral("A")});
}

TEST(Recoleccion, NombresRarosYVariasTareasEnOrdenDeLaTabla)
{
    Servicio s(En(4, 10, 14, 50));
    // Names made of digits, with quotes, with a piece of SQL or with letters outside ASCII must
    // reach the instance unchanged. Tasks with the same time start in the order in which they were
    // created.
    const QStringList nombres {QStringLiteral("2024"), QStringLiteral("O'Brien"), QStringLiteral("a' OR '1'='1"),
        QStringLiteral("Copia de ñandú")};
    for (const QString &n : nombres)
        s.inst.CrearTarea(n, 0, QStringLiteral("10:15"));
    s.inst.CrearTarea(QStringLiteral("Otra"), 0, QStringLiteral("10:16"));
    s.Arrancar();
    s.TickEn(En(4, 10, 15, 4));
    EXPECT_EQ(s.Copias(), nombres);
    // The tick falls exactly on the time of the task, which shows that the end of the window is
    // included.
    s.TickEn(En(4, 10, 16, 0));
    EXPECT_EQ(s.Copias(), nombres + QStringList {QStringLiteral("Otra")});
}

// The recorded run is four seconds before the tick and on the same day, so the task is left out
// although its time lies in the window.
TEST(Recoleccion, TareaYaEjecutadaHoyNoSeLanzaDeNuevo)
{
    Servicio s(En(4, 10, 14, 50));
    s.inst.CrearTarea(QStringLiteral("A"), 0, QStringLiteral("10:15"));
    ASSERT_TRUE(
        nuvex::TareaProgramada::RegistrarUltimaEjecucion(*s.inst.AbrirBD(), QStringLiteral("A"), En(4, 10, 15, 1)));
    s.Arrancar();
    s.TickEn(En(4, 10, 15, 5));
    EXPECT_TRUE(s.Copias().isEmpty());
}

// The clock was put back after a run: the recorded run lies in the future,
// is taken for none and the log says why the task runs.
TEST(Recoleccion, UnaUltimaEjecucionFuturaNoSilenciaLaTarea)
{
    Servicio s(En(4, 10, 14, 50));
    s.inst.CrearTarea(QStringLiteral("A"), 0, QStringLiteral("10:15"));
    ASSERT_TRUE(
        nuvex::TareaProgramada::RegistrarUltimaEjecucion(*s.inst.AbrirBD(), QStringLiteral("A"), En(20, 10, 15, 1)));
    s.Arrancar();
    s.TickEn(En(4, 10, 15, 5));
    EXPECT_EQ(s.Copias(), QStringList {QStringLiteral("A")});
    QFile log(s.inst.Log());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("La última ejecución registrada de A (2026-03-20 10:15:01) es posterior "
                                             "a la hora actual")));
}

TEST(Recoleccion, UnFalloDeLaBaseDeDatosNoMueveLaVentanaYLaSiguientePasadaRecupera)
{
    Servicio s(En(4, 10, 14, 50));
    s.inst.CrearTarea(QStringLiteral("A"), 0, QStringLiteral("10:15"));
    s.Arrancar();
    s.programador->Contexto().bd->Ejecutar(QStringLiteral("ALTER TABLE tareas RENAME TO tareas_fuera"));
    s.TickEn(En(4, 10, 15, 5));
    EXPECT_TRUE(s.Copias().isEmpty());
    // The window stays at the start of the service, so the next good pass covers 10:14:50 to
    // 10:15:15 and still finds 10:15:00. Had it moved on to 10:15:06, A would have been missed
    // that day.
    EXPECT_EQ(s.programador->InicioVentana(), En(4, 10, 14, 50));
    EXPECT_TRUE(s.inst.Mensajes().last().startsWith(QStringLiteral("Error en RecolectarTareas: ")));
    s.programador->Contexto().bd->Ejecutar(QStringLiteral("ALTER TABLE tareas_fuera RENAME TO tareas"));
    s.TickEn(En(4, 10, 15, 15));
    EXPECT_EQ(s.Copias(), QStringList {QStringLiteral("A")});
}

// The first cleaning starts with the service at 10:00:00. With a period of 2 hours, 11:59:59 is
// still too early and 12:00:01 starts the second, from which the period counts again.
TEST(Recoleccion, ElBasureroVuelveCuandoPasaSuPeriodo)
{
    Servicio s(En(4, 10, 0, 0));
    s.inst.EscribirProgramador(QStringLiteral("BasureroPeriodo"), QStringLiteral("2"));
    s.Arrancar();
    const auto basureros = [&] {
        int n = 0;
        for (const auto &i : s.lanzador->inicios)
            n += i.argumentos == QStringList {QStringLiteral("BASURERO")} ? 1 : 0;
        return n;
    };
    EXPECT_EQ(basureros(), 1);
    s.TickEn(En(4, 11, 59, 59));
    EXPECT_EQ(basureros(), 1);
    s.TickEn(En(4, 12, 0, 1));
    EXPECT_EQ(basureros(), 2);
    s.TickEn(En(4, 12, 0, 11));
    EXPECT_EQ(basureros(), 2);
}

// An instance that could not be started is noted and stays queued; the next
// collection tries it again (its window has passed by then), before the
// tasks that came due since.
TEST(Recoleccion, UnInicioFallidoSeAnotaYSeReintentaEnLaSiguientePasada)
{
    Servicio s(En(4, 10, 14, 50));
    s.inst.CrearTarea(QStringLiteral("A"), 0, QStringLiteral("10:15"));
    s.inst.CrearTarea(QStringLiteral("B"), 0, QStringLiteral("10:16"));
    s.Arrancar();
    // The launcher records a start even when it refuses it, so Copias() counts attempts here.
    s.lanzador->acepta = false;
    s.TickEn(En(4, 10, 15, 5));
    EXPECT_TRUE(s.inst.Mensajes().last().startsWith(QStringLiteral("Error en despachar: ")));
    ASSERT_EQ(s.programador->Cola().Entradas().size(), 1);
    EXPECT_EQ(s.programador->Cola().Entradas().first().nombre, QStringLiteral("A"));
    s.TickEn(En(4, 10, 15, 15));
    EXPECT_EQ(s.Copias(), (QStringList {QStringLiteral("A"), QStringLiteral("A")})) << "tried again while refused";
    s.lanzador->acepta = true;
    // A comes from the queue and B from the new window, in that order, giving three attempts for A
    // and one for B.
    s.TickEn(En(4, 10, 16, 5));
    EXPECT_EQ(
        s.Copias(), (QStringList {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(s.programador->Cola().Vacia());
    s.TickEn(En(4, 10, 16, 15));
    EXPECT_EQ(s.Copias().size(), 4) << "a started instance is not started again";
}

} // namespace
