// The built Programador run as its own process in a temporary installation.
#include "InstalacionPrueba.h"

#include "scheduler/Programador.h"
#include "testsupport/Archivos.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using prueba::InstalacionPrueba;
using prueba::LanzadorAnotador;

namespace {

// Waits until `condicion` holds, at most `ms` milliseconds.
bool Esperar(const std::function<bool()> &condicion, int ms)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion()) {
        if (reloj.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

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
    InstalacionPrueba inst(true);
    salvix::test::CarpetaTemporal falsos;
    const QString unidades = falsos.ruta(QStringLiteral("unidades"));
    const QString llamadas = falsos.ruta(QStringLiteral("llamadas.txt"));
    const QString systemctl = falsos.ruta(QStringLiteral("systemctl"));
    salvix::test::EscribirArchivo(
        systemctl, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexit 0\n").arg(llamadas).toUtf8());
    QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("SALVIX_UNIDADES_SYSTEMD"), unidades);
    entorno.insert(QStringLiteral("SALVIX_SYSTEMCTL"), systemctl);
    const auto correr = [&](const QString &argumento) {
        QProcess p;
        p.setProcessEnvironment(entorno);
        p.start(inst.Ejecutable(), {argumento});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };

    EXPECT_EQ(correr(QStringLiteral("/i")), 0);
    const QString unidad = unidades + QStringLiteral("/ProgramadorSALVIX.service");
    const QString texto = QString::fromUtf8(salvix::test::LeerArchivo(unidad));
    EXPECT_TRUE(texto.contains(QStringLiteral("ExecStart=\"%1\"\n").arg(inst.Ejecutable()))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("KillMode=process")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\nDescription=Programador de Salvix\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\nAfter=network-online.target remote-fs.target\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\nTimeoutStopSec=30min\n")));
    // The test installation is the running account's: a user unit, or root's
    // own system unit, names no other user.
    EXPECT_FALSE(texto.contains(QStringLiteral("\nUser="))) << texto.toStdString();
    QString registro = QString::fromUtf8(salvix::test::LeerArchivo(llamadas));
    EXPECT_TRUE(registro.contains(QStringLiteral("enable ProgramadorSALVIX.service"))) << registro.toStdString();

    EXPECT_EQ(correr(QStringLiteral("/u")), 0);
    EXPECT_FALSE(QFile::exists(unidad));
    registro = QString::fromUtf8(salvix::test::LeerArchivo(llamadas));
    EXPECT_TRUE(registro.contains(QStringLiteral("disable ProgramadorSALVIX.service"))) << registro.toStdString();

    // Nothing to uninstall any more.
    EXPECT_EQ(correr(QStringLiteral("/u")), 1);
    EXPECT_EQ(ConSufijo(inst.Mensajes(), QStringLiteral(" - SVC")),
        (QStringList {QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"), QStringLiteral("Servicio instalado OK"),
            QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"), QStringLiteral("Servicio desinstalado OK"),
            QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"),
            QStringLiteral("Error tratando de desinstalar el servicio...")}));
}

TEST(ProgramadorReal, SenalesDePausaContinuacionYParada)
{
    InstalacionPrueba inst(true);
    QProcess servicio;
    servicio.start(inst.Ejecutable(), {});
    ASSERT_TRUE(servicio.waitForStarted(10000));
    const auto svc = [&] { return ConSufijo(inst.Mensajes(), QStringLiteral(" - SVC")); };
    ASSERT_TRUE(Esperar([&] { return svc().join(QLatin1Char('\n')).contains(QStringLiteral("Uptime: ")); }, 60000))
        << svc().join(QLatin1Char('\n')).toStdString();
    // The signal host is in place before the start logs its uptime, and a
    // control that arrives during the start waits in its pipe until the start
    // is done.
    EXPECT_FALSE(svc().join(QLatin1Char('\n')).contains(QStringLiteral("Compactando BD")))
        << "the start took the last recorded run for a fresh boot";

    ::kill(static_cast<pid_t>(servicio.processId()), SIGUSR1);
    ASSERT_TRUE(Esperar([&] { return svc().contains(QStringLiteral("Servicio pausado")); }, 60000));
    ::kill(static_cast<pid_t>(servicio.processId()), SIGUSR2);
    ASSERT_TRUE(Esperar([&] { return svc().contains(QStringLiteral("Servicio reanudado")); }, 60000));
    ::kill(static_cast<pid_t>(servicio.processId()), SIGTERM);
    ASSERT_TRUE(servicio.waitForFinished(60000));
    EXPECT_EQ(servicio.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(servicio.exitCode(), 0);

    QStringList lineas = svc();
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
            return ConSufijo(inst.Mensajes(), QStringLiteral(" - MrProper")).contains(QStringLiteral("Finalizado"));
        },
        60000));
}

#if PROGRAMADOR_CON_MOTOR
TEST(ProgramadorReal, TareaDiariaCopiadaPorSuInstanciaEnElServicio)
{
    InstalacionPrueba inst(true);
    inst.CrearCatalogo(QStringLiteral("Diario"));
    inst.CrearTarea(QStringLiteral("Diario"), 0, QStringLiteral("10:15"));
    inst.CrearTarea(QStringLiteral("Otra"), 0, QStringLiteral("11:00"));

    auto reloj = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate::currentDate(), QTime(10, 14, 55)));
    auto lanzador = std::make_shared<LanzadorAnotador>(plataforma::LanzadorProcesos::Sistema());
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
    reloj->Fijar(QDateTime(QDate::currentDate(), QTime(10, 15, 14)));
    servicio.Tick();
    EXPECT_EQ(lanzador->inicios.size(), 2);

    EXPECT_EQ(copia(),
        (QStringList {QStringLiteral("Inicio ProgramadorSALVIX 1.0.0"), QStringLiteral("Config cargada"),
            QStringLiteral("Despachando Diario"), QStringLiteral("Catálogo cargado \"Diario\""),
            QStringLiteral("(OK)Despachado Diario"), QStringLiteral("Finalizado")}));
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
#endif

} // namespace
