/*
 * Checks how the scheduler tells a start that follows a power-on from a mere restart of the
 * service, and what it does in each case. The test supplies both the clock and the uptime counter,
 * so the boot time is the clock minus the counter. The first tests call CargarConfiguracion and
 * then DetectarArranque directly. The later ones go through Iniciar and EventoInicio with a
 * recording launcher, and move the clock by hand before each Tick.
 */
#include "InstalacionProgramador.h"
#include "plataforma/RelojFijo.h"
#include "testsupport/LanzadorGrabado.h"

#include "scheduler/Programador.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using prueba::InstalacionProgramador;
using salvix::test::LanzadorGrabado;

namespace {

const QDateTime Ahora(QDate(2026, 3, 4), QTime(10, 15, 0));

struct CasoArranque
{
    const char *nombre;
    QString registrado; // FHUltimaEjecucion before the start
    // Uptime in milliseconds: 300000 is logged as "Uptime: 300".
    qint64 ticks;
    bool reciente;
};

void PrintTo(const CasoArranque &c, std::ostream *os)
{
    *os << c.nombre;
}

class Arranque : public testing::TestWithParam<CasoArranque>
{
};

TEST_P(Arranque, DetectaElPrimerInicioTrasElEncendido)
{
    const CasoArranque &c = GetParam();
    InstalacionProgramador inst;
    inst.EscribirProgramador(QStringLiteral("FHUltimaEjecucion"), c.registrado);
    auto reloj = std::make_shared<plataforma::RelojFijo>(Ahora);
    Programador programador(inst.Entorno(reloj, c.ticks));
    programador.CargarConfiguracion();
    programador.DetectarArranque();
    EXPECT_EQ(programador.ArranqueReciente(), c.reciente);
    // The start is recorded whether or not it counts as recent, since the next start is judged
    // against it.
    EXPECT_EQ(inst.LeerProgramador(QStringLiteral("FHUltimaEjecucion")), QStringLiteral("2026-03-04 10:15:00"));
    ASSERT_FALSE(inst.Mensajes().isEmpty());
    EXPECT_TRUE(inst.Mensajes().last().startsWith(QStringLiteral("Uptime: ")));
}

// Without a readable earlier start the uptime alone decides: 300 s is recent, 600 s is not. With
// one, the boot must also be the later of the two: 480 s before 10:15 is 10:07, earlier than the
// recorded 10:10, so that is a restart, while 300 s gives 10:10, after 09:15. Counters of 500 ms
// and -5 do not count as a boot.
INSTANTIATE_TEST_SUITE_P(Casos, Arranque,
    testing::Values(CasoArranque {"vacio_300s", QString(), 300000, true},
        CasoArranque {"vacio_600s", QString(), 600000, false},
        CasoArranque {"ilegible_300s", QStringLiteral("ayer por la tarde"), 300000, true},
        CasoArranque {"reinicio_tras_cinco_minutos", QStringLiteral("2026-03-04 10:10:00"), 480000, false},
        CasoArranque {"inicio_anterior_al_encendido", QStringLiteral("2026-03-04 09:15:00"), 300000, true},
        CasoArranque {"contador_de_500ms", QString(), 500, false},
        CasoArranque {"contador_negativo", QString(), -5, false}),
    [](const testing::TestParamInfo<CasoArranque> &info) { return std::string(info.param.nombre); });

TEST(Arranque, LineaDeUptimeYSegundoInicioTrasElMismoEncendido)
{
    InstalacionProgramador inst;
    auto reloj = std::make_shared<plataforma::RelojFijo>(Ahora);
    qint64 ticks = 300000;
    EntornoProgramador entorno = inst.Entorno(reloj);
    // Captured by reference, so raising ticks further down also reaches the second scheduler,
    // which is built from the same environment.
    entorno.ticks = [&] { return ticks; };
    {
        Programador primero(entorno);
        primero.CargarConfiguracion();
        primero.DetectarArranque();
        EXPECT_TRUE(primero.ArranqueReciente());
    }
    EXPECT_EQ(inst.Mensajes().last(),
        QStringLiteral("Uptime: 300 EncendidoSistema: 2026-03-04 10:10:00 Ahora=2026-03-04 10:15:00 - SVC"));
    // The service restarted a minute later: the boot came before the start
    // recorded just now.
    reloj->Avanzar(60);
    // Clock and counter advance by the same 60 s, so the boot still works out as 10:10, before the
    // 10:15 that the first scheduler recorded.
    ticks += 60000;
    Programador segundo(entorno);
    segundo.CargarConfiguracion();
    segundo.DetectarArranque();
    EXPECT_FALSE(segundo.ArranqueReciente());
}

// A service already past its start event, with four tasks of which only Arranque may be launched
// by a boot. Apagado carries the clock's own time, 10:15, and must still not run.
struct ServicioArrancado
{
    InstalacionProgramador inst;
    std::shared_ptr<plataforma::RelojFijo> reloj = std::make_shared<plataforma::RelojFijo>(Ahora);
    std::shared_ptr<LanzadorGrabado> lanzador = std::make_shared<LanzadorGrabado>();
    // Declared last so that it is destroyed first, while the installation, clock and launcher
    // still exist.
    std::unique_ptr<Programador> programador;

    explicit ServicioArrancado(qint64 ticks)
    {
        inst.CrearTarea(QStringLiteral("Arranque"), 3, QStringLiteral("23:00"));
        inst.CrearTarea(QStringLiteral("ArranqueInactiva"), 3, QStringLiteral("23:00"), false);
        inst.CrearTarea(QStringLiteral("Diaria"), 0, QStringLiteral("23:00"));
        inst.CrearTarea(QStringLiteral("Apagado"), 4, QStringLiteral("10:15"));
        EntornoProgramador e = inst.Entorno(reloj, ticks);
        e.lanzador = lanzador;
        programador = std::make_unique<Programador>(e);
        EXPECT_EQ(programador->Iniciar({}), Programador::SigueEnEjecucion);
        programador->EventoInicio();
    }
    QStringList Argumentos() const
    {
        QStringList todos;
        for (const auto &i : lanzador->inicios)
            todos.append(i.argumentos.join(QLatin1Char(' ')));
        return todos;
    }
};

TEST(Arranque, TrasUnEncendidoCompactaYLanzaLasTareasDeInicio)
{
    ServicioArrancado s(120000);
    EXPECT_TRUE(s.programador->EnServicio());
    // The flag is already down again once EventoInicio returns; the compaction lines in the log
    // are what show that the boot was noticed.
    EXPECT_FALSE(s.programador->ArranqueReciente());
    const QStringList mensajes = s.inst.Mensajes();
    const QStringList esperados {
        QStringLiteral("Inicio ProgramadorSALVIX 1.0.0 - SVC"),
        QStringLiteral("Esperando señal de inicio ProgramadorSALVIX 1.0.0 - SVC"),
        QStringLiteral("Inicio del servicio - SVC"),
        QStringLiteral("Config cargada - SVC"),
        QStringLiteral("Uptime: 120 EncendidoSistema: 2026-03-04 10:13:00 Ahora=2026-03-04 10:15:00 - SVC"),
        QStringLiteral("Compactando BD en ") + s.inst.RutaBD() + QStringLiteral(" - SVC"),
        QStringLiteral("Compactación OK - SVC"),
    };
    EXPECT_EQ(mensajes, esperados);
    // The housekeeping instance at once; the start-up task waits for the
    // first tick, and only it.
    EXPECT_EQ(s.Argumentos(), QStringList {QStringLiteral("BASURERO")});
    ASSERT_EQ(s.programador->Cola().Entradas().size(), 1);
    EXPECT_EQ(s.programador->Cola().Entradas().first().horaPrevista, QStringLiteral("Al iniciar el sistema"));
    s.reloj->Avanzar(10);
    s.programador->Tick();
    EXPECT_EQ(s.Argumentos(), (QStringList {QStringLiteral("BASURERO"), QStringLiteral("copia=\"Arranque\"")}));
    EXPECT_EQ(s.lanzador->inicios.last().programa, s.inst.Ejecutable());
    EXPECT_EQ(s.lanzador->inicios.last().carpeta, s.inst.Programas());
    // A second tick must launch nothing more: the start-up task runs once per boot.
    s.reloj->Avanzar(10);
    s.programador->Tick();
    EXPECT_EQ(s.Argumentos().size(), 2);
}

TEST(Arranque, SinEncendidoRecienteNiCompactaNiLanzaLasDeInicio)
{
    // An hour of uptime is no recent boot, so nothing is compacted or queued, yet the BASURERO
    // instance is still launched.
    ServicioArrancado s(3600000);
    EXPECT_FALSE(s.inst.Mensajes().join(QLatin1Char('\n')).contains(QStringLiteral("Compactando")));
    EXPECT_TRUE(s.programador->Cola().Vacia());
    s.reloj->Avanzar(10);
    s.programador->Tick();
    EXPECT_EQ(s.Argumentos(), QStringList {QStringLiteral("BASURERO")});
}

TEST(Arranque, SinBaseDeDatosTerminaConUnaLineaYNoLaCrea)
{
    InstalacionProgramador inst;
    QFile::remove(inst.RutaBD());
    auto reloj = std::make_shared<plataforma::RelojFijo>(Ahora);
    EntornoProgramador e = inst.Entorno(reloj);
    e.lanzador = std::make_shared<LanzadorGrabado>();
    Programador programador(e);
    // A start value that differs from the expected 1, so a missing Terminado signal makes the
    // check fail.
    int codigo = -100;
    // A connection to a plain lambda runs inside the emit, so codigo is already set when
    // EventoInicio returns.
    QObject::connect(&programador, &Programador::Terminado, [&](int c) { codigo = c; });
    ASSERT_EQ(programador.Iniciar({}), Programador::SigueEnEjecucion);
    programador.EventoInicio();
    EXPECT_EQ(codigo, 1);
    EXPECT_TRUE(inst.Mensajes().last().startsWith(QStringLiteral("Error en AbrirBD: ")));
    EXPECT_FALSE(QFile::exists(inst.RutaBD()));
}

} // namespace
