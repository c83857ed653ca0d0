#include "EventosAnotados.h"
#include "InstalacionProgramador.h"
#include "MotorGuion.h"
#include "plataforma/RelojFijo.h"
#include "testsupport/LanzadorGrabado.h"

#include "scheduler/Programador.h"

#include <gtest/gtest.h>

using prueba::InstalacionProgramador;
using prueba::MotorGuion;
using salvix::test::LanzadorGrabado;

namespace {

using prueba::EventosAnotados;
using Entrada = EventosAnotados::Entrada;

// The date is the same throughout, so two moments in a test differ by their time of day alone.
QDateTime En(int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, 4), QTime(h, m, s));
}

TEST(ServicioEnProceso, PausaContinuacionYParadaConLasTareasDeApagado)
{
    InstalacionProgramador inst;
    inst.CrearTarea(QStringLiteral("A"), 0, QStringLiteral("10:15"));
    inst.CrearTarea(QStringLiteral("Apagado1"), 4, QStringLiteral("10:15"));
    // The last argument makes this task inactive. It lies between the two active ones, and neither
    // the engine count nor the expected lines below contain it.
    inst.CrearTarea(QStringLiteral("ApagadoInactiva"), 4, QStringLiteral("10:15"), false);
    inst.CrearTarea(QStringLiteral("Apagado2"), 4, QStringLiteral("10:15"));
    // The shutdown copies load their catalogue from disk, so both need a saved one. A has none
    // because its copy is only checked as a recorded launch.
    for (const QString &catalogo : {QStringLiteral("Apagado1"), QStringLiteral("Apagado2")}) {
        nuvex::CatalogoCopia c;
        c.setNombre(catalogo);
        c.setRutaCatalogos(inst.Catalogos());
        ASSERT_TRUE(c.AgregarRuta(inst.Fuentes()));
        ASSERT_TRUE(c.Guardar(QString(), true));
    }
    auto reloj = std::make_shared<plataforma::RelojFijo>(En(10, 14, 50));
    auto lanzador = std::make_shared<LanzadorGrabado>();
    auto eventos = std::make_shared<EventosAnotados>();
    auto observado = std::make_shared<MotorGuion::Observado>();
    EntornoProgramador e = inst.Entorno(reloj);
    e.lanzador = lanzador;
    e.eventos = eventos;
    e.intervaloMs = 10000;
    // Engines made by this factory share one Observado, so copias adds up over both shutdown
    // copies.
    e.crearMotor = [observado] { return std::make_unique<MotorGuion>(MotorGuion::Guion {}, observado); };
    Programador programador(e);
    // A value no expected exit code has: if Terminado were not emitted, the check for 0 would
    // fail.
    int codigo = -100;
    QObject::connect(&programador, &Programador::Terminado, [&](int c) { codigo = c; });

    ASSERT_EQ(programador.Iniciar({}), Programador::SigueEnEjecucion);
    programador.EventoInicio();
    EXPECT_TRUE(programador.TemporizadorActivo());
    programador.EventoPausa();
    EXPECT_TRUE(programador.Pausado());
    // The collection goes on during the pause.
    reloj->Fijar(En(10, 15, 5));
    programador.Tick();
    // The first launch is the housekeeping instance from EventoInicio, the second is A's copy, due
    // at 10:15:00 and picked up by the tick at 10:15:05.
    ASSERT_EQ(lanzador->inicios.size(), 2);
    EXPECT_EQ(lanzador->inicios.last().argumentos, QStringList {QStringLiteral("copia=\"A\"")});
    // Sent during the pause, so its log line must fall between the paused and the resumed line.
    programador.EventoControl(129);
    programador.EventoContinuar();
    EXPECT_FALSE(programador.Pausado());
    // The shutdown copies run within this call and through crearMotor, not the launcher: copias is
    // 2 right afterwards, while inicios stays at 2 to the end of the test.
    programador.EventoDetener();

    EXPECT_EQ(codigo, 0);
    EXPECT_FALSE(programador.TemporizadorActivo());
    EXPECT_EQ(observado->copias, 2);
    // A tick after the stop starts nothing.
    reloj->Fijar(En(10, 16, 0));
    programador.Tick();
    EXPECT_EQ(lanzador->inicios.size(), 2);

    QStringList mensajes = inst.Mensajes();
    // The lines of the start are cut off here. indexOf gives -1 if the pause was not logged, which
    // the assertion catches before mid uses it.
    const qsizetype desde = mensajes.indexOf(QStringLiteral("Servicio pausado - SVC"));
    ASSERT_GE(desde, 0);
    mensajes = mensajes.mid(desde);
    const QString s1 = QStringLiteral(" - Instancia de copia para \"Apagado1\"");
    const QString s2 = QStringLiteral(" - Instancia de copia para \"Apagado2\"");
    // While a shutdown copy runs, its own suffix replaces " - SVC". The suffix is not put back
    // after the last copy, so the closing line still carries the one of Apagado2.
    const QStringList esperados {
        QStringLiteral("Servicio pausado - SVC"),
        QStringLiteral("Control :: Programador de Salvix Control signal 129 - SVC"),
        QStringLiteral("Servicio reanudado - SVC"),
        QStringLiteral("Detención del servicio - SVC"),
        QStringLiteral("Finalizando servicio. Posibles copias antes de apagar - SVC"),
        QStringLiteral("Despachando Apagado1") + s1,
        QStringLiteral("Catálogo cargado \"Apagado1\"") + s1,
        QStringLiteral("(OK)Despachado Apagado1") + s1,
        QStringLiteral("Despachando Apagado2") + s2,
        QStringLiteral("Catálogo cargado \"Apagado2\"") + s2,
        QStringLiteral("(OK)Despachado Apagado2") + s2,
        QStringLiteral("Cerrando aplicación") + s2,
    };
    EXPECT_EQ(mensajes, esperados);
    // The whole list is compared: the control signal, the stop and the copies must add no entry of
    // their own.
    EXPECT_EQ(eventos->entradas,
        (QList<Entrada> {{2, 109, QStringLiteral("Service paused")}, {4, 110, QStringLiteral("Service continued")}}));
}

// Once a stop has arrived, nothing new starts: not after a start whose
// compaction (after a fresh boot) or update operations it interrupted, nor
// between the copy instances of one dispatch, nor at a later tick.
TEST(ServicioEnProceso, TrasLlegarLaParadaNoEmpiezaNadaNuevo)
{
    const auto basureros = [](const LanzadorGrabado &l) {
        int n = 0;
        for (const auto &i : l.inicios)
            n += i.argumentos == QStringList {QStringLiteral("BASURERO")} ? 1 : 0;
        return n;
    };
    {
        // The stop came during the start's compaction.
        InstalacionProgramador inst;
        inst.CrearTarea(QStringLiteral("Arranque"), 3, QStringLiteral("10:00"));
        auto reloj = std::make_shared<plataforma::RelojFijo>(En(10, 14, 50));
        auto lanzador = std::make_shared<LanzadorGrabado>();
        bool detencion = false;
        // With one minute of uptime the start counts as a fresh boot and compacts the database.
        EntornoProgramador e = inst.Entorno(reloj, 60000); // a minute after the boot
        e.lanzador = lanzador;
        e.intervaloMs = 10000;
        // Answers whether a stop has arrived before EventoDetener delivers it. The capture is by
        // reference, so raising the flag later takes effect at the next question.
        e.detencionPendiente = [&] { return detencion; };
        Programador programador(e);
        int codigo = -100;
        QObject::connect(&programador, &Programador::Terminado, [&](int c) { codigo = c; });
        ASSERT_EQ(programador.Iniciar({}), Programador::SigueEnEjecucion);
        // The flag is up before the start begins, yet the compaction still runs, as the log line
        // shows. What must not follow is a launch, of the task or of the housekeeping, or the
        // timer.
        detencion = true;
        programador.EventoInicio();
        EXPECT_TRUE(inst.Mensajes().join(QLatin1Char('\n')).contains(QStringLiteral("Compactando BD")));
        EXPECT_TRUE(lanzador->inicios.isEmpty());
        EXPECT_FALSE(programador.TemporizadorActivo());
        reloj->Fijar(En(10, 15, 0));
        programador.Tick();
        EXPECT_TRUE(lanzador->inicios.isEmpty());
        // The stop itself is still delivered afterwards, and it ends the program with code 0 as
        // usual.
        programador.EventoDetener();
        EXPECT_EQ(codigo, 0);
        EXPECT_TRUE(lanzador->inicios.isEmpty());
    }
    {
        // The stop came while the first of two copy instances was starting.
        InstalacionProgramador inst;
        inst.CrearTarea(QStringLiteral("A"), 0, QStringLiteral("10:15"));
        inst.CrearTarea(QStringLiteral("B"), 0, QStringLiteral("10:15"));
        auto reloj = std::make_shared<plataforma::RelojFijo>(En(10, 14, 50));
        auto lanzador = std::make_shared<LanzadorGrabado>();
        bool detencion = false;
        EntornoProgramador e = inst.Entorno(reloj);
        e.lanzador = lanzador;
        e.intervaloMs = 10000;
        e.detencionPendiente = [&] { return detencion; };
        Programador programador(e);
        ASSERT_EQ(programador.Iniciar({}), Programador::SigueEnEjecucion);
        programador.EventoInicio();
        ASSERT_EQ(basureros(*lanzador), 1);
        // Set only after EventoInicio, as the housekeeping launch would otherwise raise the flag
        // too early. From here the next launch, A's, raises it.
        lanzador->alIniciar = [&](const LanzadorGrabado::Llamada &) { detencion = true; };
        reloj->Fijar(En(10, 15, 5));
        programador.Tick();
        // A and B are due in the same tick. One housekeeping launch plus A makes 2; B would have
        // been the third.
        ASSERT_EQ(lanzador->inicios.size(), 2);
        EXPECT_EQ(lanzador->inicios.last().argumentos, QStringList {QStringLiteral("copia=\"A\"")});
        EXPECT_FALSE(programador.TemporizadorActivo());
        // Even when the housekeeping is due again.
        reloj->Fijar(En(23, 0, 0));
        programador.Tick();
        EXPECT_EQ(lanzador->inicios.size(), 2);
    }
}

TEST(ServicioEnProceso, InstalarYDesinstalarSoloAnotanSuResultado)
{
    InstalacionProgramador inst;
    auto reloj = std::make_shared<plataforma::RelojFijo>(En(10, 0, 0));
    salvix::test::CarpetaTemporal unidades;
    const struct
    {
        QString argumento;
        QString linea;
        QString motivo;
    } casos[] = {
        // The program to install is missing in this folder: refused.
        {QStringLiteral("/i"), QStringLiteral("Error tratando de instalar el servicio... - SVC"),
            QStringLiteral("Motivo: \"%1\" no es un programa que se pueda ejecutar. - SVC").arg(inst.Ejecutable())},
        {QStringLiteral("/u"), QStringLiteral("Error tratando de desinstalar el servicio... - SVC"),
            QStringLiteral("Motivo: El servicio \"ProgramadorSALVIX\" no está instalado. - SVC")},
    };
    for (const auto &c : casos) {
        EntornoProgramador e = inst.Entorno(reloj);
        // Keeps the machine's own services out of the test: units go to a temporary folder, and
        // /bin/false makes any systemctl call fail.
        e.crearGestor = [&] {
            auto g = std::make_shared<nuvex::GestorServicios>();
            g->setCarpetaUnidades(unidades.ruta());
            g->setComandoSystemctl(QStringLiteral("/bin/false"));
            return g;
        };
        Programador programador(e);
        // With /i or /u, Iniciar does the whole job and returns the exit code, so no events
        // follow.
        EXPECT_EQ(programador.Iniciar({c.argumento}), 1);
        const QStringList mensajes = inst.Mensajes();
        ASSERT_GE(mensajes.size(), 2);
        // Both cases write to the same log, so the check counts from its end: the error line, then
        // its reason.
        EXPECT_EQ(mensajes[mensajes.size() - 2], c.linea);
        EXPECT_EQ(mensajes.last(), c.motivo);
        // "Esperando" begins the line logged by a run that goes on to wait as a service, which
        // these must not do.
        EXPECT_FALSE(inst.Mensajes().join(QLatin1Char('\n')).contains(QStringLiteral("Esperando")));
    }
}

} // namespace
