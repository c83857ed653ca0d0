/*
 * Runs small shell scripts, written into a temporary folder, through EjecutorProceso and compares
 * what they print, signal and leave behind with what was asked. The fixture's script echoes its
 * arguments, so a changed or wrongly split one shows up in Salida. Other tests write their own
 * scripts that sleep, start a child or wait for a file, to check the time limit and the launch
 * without waiting. Where a test must wait for another process it polls with an upper bound, so a
 * failure cannot hang it.
 */
#include "nuvex/sistema/EjecutorProceso.h"
#include "plataforma/LanzadorProcesos.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/types.h>

using namespace nuvex;
using salvix::test::EscribirArchivo;

namespace {

class Procesos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.valida());
        // Prints each argument on its own line, the working folder on the
        // error output, and ends with code 3.
        m_programa = m_dir.ruta(QStringLiteral("eco"));
        // The last error line has no line end on purpose, and code 3 tells the script's own exit
        // from an ordinary success.
        EscribirArchivo(m_programa,
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
            "pwd >&2\nprintf 'sin fin de linea' >&2\nexit 3\n");
        QFile::setPermissions(m_programa, QFile::ReadOwner | QFile::ExeOwner);
    }

    salvix::test::CarpetaTemporal m_dir;
    QString m_programa;
};

TEST_F(Procesos, ArgumentsReachTheProgramIntact)
{
    // A shell would split, expand or run these. None holds a line break, since the output is cut
    // into lines to get the arguments back.
    const QStringList argumentos = {QStringLiteral("a b"), QStringLiteral("comilla \" doble"),
        QStringLiteral("'simple'"), QStringLiteral("$(touch %1)").arg(m_dir.ruta(QStringLiteral("pwned"))),
        QStringLiteral("; rm -rf x"), QStringLiteral("`id`"), QStringLiteral("*")};
    EjecutorProceso e;
    e.setPrograma(m_programa);
    e.setArgumentos(argumentos);
    e.setCarpetaTrabajo(m_dir.ruta());
    e.setIntervalo(20);
    QStringList lineasError;
    // No exit code of the script, so a Final that was never raised cannot pass for one.
    int final = -100;
    QObject::connect(&e, &EjecutorProceso::StdErrNL, [&](const QString &l) { lineasError << l; });
    QObject::connect(&e, &EjecutorProceso::Final, [&](int codigo) { final = codigo; });

    ASSERT_TRUE(e.Ejecutar()) << e.TextoError().toStdString();
    EXPECT_EQ(e.CodigoSalida(), 3);
    EXPECT_EQ(final, 3);
    EXPECT_EQ(QString::fromUtf8(e.Salida()).split('\n', Qt::SkipEmptyParts), argumentos);
    // The unfinished last line must be raised too, once the program has ended.
    EXPECT_EQ(lineasError, QStringList({m_dir.ruta(), QStringLiteral("sin fin de linea")}));
    EXPECT_FALSE(QFileInfo::exists(m_dir.ruta(QStringLiteral("pwned"))));
}

TEST_F(Procesos, CommandLineIsSplitWithoutAShell)
{
    // In the third case the quote before x opens a group, the three before y give one quote, and
    // of the four after y three give a quote and the last closes the group: x "y". The second
    // relies on "eco.exe" falling back to "eco".
    const struct
    {
        QString linea;
        QStringList esperados;
    } casos[] = {
        {QStringLiteral("eco \"a b\" c"), {QStringLiteral("a b"), QStringLiteral("c")}},
        {QStringLiteral("eco.exe /u"), {QStringLiteral("/u")}},
        {QStringLiteral("eco \"x \"\"\"y\"\"\"\" $(id)"), {QStringLiteral("x \"y\""), QStringLiteral("$(id)")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.linea.toStdString());
        EjecutorProceso e;
        e.setLineaComando(c.linea);
        e.setCarpetaTrabajo(m_dir.ruta());
        // True although the script exits with 3: the answer tells that the program ended by
        // itself, and the exit code is read separately.
        ASSERT_TRUE(e.EjecutarYEsperar()) << e.TextoError().toStdString();
        EXPECT_EQ(QString::fromUtf8(e.Salida()).split('\n', Qt::SkipEmptyParts), c.esperados);
    }
}

TEST_F(Procesos, MissingProgramFailsWithoutRaising)
{
    // "sh" is on practically every search path but not in the working folder, so finding it would
    // mean the search path was used.
    for (const QString &linea : {QStringLiteral("NoExiste.exe /u"), QStringLiteral(""), QStringLiteral("sh -c id")}) {
        SCOPED_TRACE(linea.toStdString());
        EjecutorProceso e;
        e.setLineaComando(linea);
        e.setCarpetaTrabajo(m_dir.ruta());
        EXPECT_FALSE(e.EjecutarYEsperar());
        EXPECT_FALSE(e.TextoError().isEmpty());
        EXPECT_FALSE(e.Lanzar().isEmpty());
    }
}

TEST_F(Procesos, RunPastItsTimeLimitIsStopped)
{
    const QString lento = m_dir.ruta(QStringLiteral("lento"));
    // With exec the sleep takes the shell's place, so the process started is the one that has to
    // be stopped.
    EscribirArchivo(lento, "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(lento, QFile::ReadOwner | QFile::ExeOwner);
    EjecutorProceso e;
    e.setPrograma(lento);
    e.setTiempoLimite(100);
    EXPECT_FALSE(e.EjecutarYEsperar());
    EXPECT_TRUE(e.TextoError().contains(QStringLiteral("no terminó"))) << e.TextoError().toStdString();
    // A program that ends in time is not touched by the limit.
    e.setPrograma(m_programa);
    // The same object runs again, so the earlier time-out must not colour the second result.
    e.setTiempoLimite(60000);
    EXPECT_TRUE(e.EjecutarYEsperar()) << e.TextoError().toStdString();
    EXPECT_EQ(e.CodigoSalida(), 3);
}

// A program past its limit is ended with everything it started: a script's
// child that would outlive it goes too, whichever runner ran it.
TEST_F(Procesos, RunPastItsTimeLimitEndsItsWholeGroup)
{
    const QString hijo = m_dir.ruta(QStringLiteral("hijo.pid"));
    const QString guion = m_dir.ruta(QStringLiteral("con-hijo"));
    // The script notes its child's process id, then waits; without the wait it would end before
    // the limit and no time-out would occur.
    EscribirArchivo(guion, QStringLiteral("#!/bin/sh\nsleep 600 &\necho $! > '%1'\nwait\n").arg(hijo).toUtf8());
    QFile::setPermissions(guion, QFile::ReadOwner | QFile::ExeOwner);
    const std::function<void()> corredores[] = {
        [&] {
            EjecutorProceso e;
            e.setPrograma(guion);
            e.setTiempoLimite(300);
            EXPECT_FALSE(e.EjecutarYEsperar());
        },
        [&] {
            const plataforma::ResultadoProceso r = plataforma::LanzadorProcesos::Sistema()->Ejecutar(guion, {}, 300);
            EXPECT_EQ(r.estado, plataforma::ResultadoProceso::Estado::TiempoAgotado);
        },
    };
    for (const auto &correr : corredores) {
        // Otherwise the second runner could be judged by the process id the first one left.
        QFile::remove(hijo);
        correr();
        const QByteArray pid = salvix::test::LeerArchivo(hijo).trimmed();
        ASSERT_FALSE(pid.isEmpty()) << "the script started its child before its limit";
        // The child is gone once its parent (the runner's group) is: only a
        // hang guard, a survivor sleeps for ten minutes.
        bool vivo = true;
        // At most 600 looks 50 ms apart, about 30 seconds.
        for (int i = 0; i < 600 && vivo; ++i) {
            // A zombie nobody reaped yet (a container's first process may
            // not) has ended too.
            const QByteArray estado = salvix::test::LeerArchivo(QStringLiteral("/proc/%1/stat").arg(pid));
            // The state letter follows the program's name, which stands in parentheses and may
            // itself hold blanks or ")", hence the last one. In "1234 (sleep) S 1" it is at 11 and
            // the state at 13.
            const qsizetype cierre = estado.lastIndexOf(')');
            // Signal 0 sends nothing and only asks whether the process exists.
            vivo = ::kill(static_cast<pid_t>(pid.toLongLong()), 0) == 0 && cierre > 0
                && estado.mid(cierre + 2, 1) != "Z";
            if (vivo)
                QThread::msleep(50);
        }
        EXPECT_FALSE(vivo) << "child " << pid.toStdString() << " outlived the run";
        // A survivor is ended here so that a failed test leaves no sleeper behind.
        if (vivo)
            ::kill(static_cast<pid_t>(pid.toLongLong()), SIGKILL);
    }
}

TEST_F(Procesos, LaunchDoesNotWait)
{
    // The program cannot end before the test opens its gate, so Lanzar
    // answering at all shows it did not wait, however slow the machine.
    const QString marca = m_dir.ruta(QStringLiteral("lanzado"));
    const QString puerta = m_dir.ruta(QStringLiteral("puerta"));
    const QString programa = m_dir.ruta(QStringLiteral("marca"));
    EscribirArchivo(programa,
        QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.05; done\ntouch '%2'\n")
            .arg(puerta, marca)
            .toUtf8());
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::ExeOwner);
    EjecutorProceso e;
    e.setLineaComando(QStringLiteral("marca"));
    e.setCarpetaTrabajo(m_dir.ruta());
    EXPECT_EQ(e.Lanzar(), QString());
    // Cannot be there yet: the script touches it only after the gate file exists.
    EXPECT_FALSE(QFileInfo::exists(marca));
    EscribirArchivo(puerta, QByteArray());
    // Lanzar leaves nothing to wait on, so the marker is polled for up to 1200 times 50 ms, a
    // minute.
    for (int i = 0; i < 1200 && !QFileInfo::exists(marca); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFileInfo::exists(marca));
}

} // namespace
