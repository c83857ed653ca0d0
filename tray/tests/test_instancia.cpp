// One monitor per account and program folder.
#include "tray/InstanciaUnica.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>

#include <gtest/gtest.h>

using salvix::test::CarpetaTemporal;

namespace {

// Gives each test its own temporary tree, with program folders beside a runtime folder. Several
// InstanciaUnica objects within the one test process stand in for separate starts of the program.
class TrayInstancia : public testing::Test
{
protected:
    CarpetaTemporal m_dir;
    // mkpath also succeeds on a folder that is already there, so asking twice for one name gives
    // the same path.
    QString Programas(const char *nombre = "bin")
    {
        const QString ruta = m_dir.ruta(QString::fromLatin1(nombre));
        EXPECT_TRUE(QDir().mkpath(ruta));
        return ruta;
    }
    QString Runtime() { return m_dir.ruta(QStringLiteral("runtime")); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Runtime())); }
};

TEST_F(TrayInstancia, ElSegundoInicioPideLaVentanaAlPrimero)
{
    const QString carpeta = Programas();
    InstanciaUnica primera(carpeta, Runtime());
    ASSERT_EQ(primera.Reclamar(), InstanciaUnica::Resultado::Primera) << primera.Error().toStdString();
    QSignalSpy mostrar(&primera, &InstanciaUnica::Mostrar);
    // The socket sits in the account's private folder, where no other
    // account can take its name first, and only its owner may reach it.
    const QFileInfo socket(InstanciaUnica::RutaSocket(carpeta, Runtime()));
    ASSERT_TRUE(socket.exists());
    EXPECT_EQ(socket.absolutePath(), QDir(Runtime()).absolutePath());
    // The mask keeps only the read and write bits of group and others, so a single one of them set
    // makes the result differ from the empty set.
    EXPECT_EQ(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
        QFile::Permissions());
    // On Unix, QLocalServer puts a plain name in the temporary folder, which other accounts share;
    // nothing may turn up there.
    EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(InstanciaUnica::Nombre(carpeta))));

    InstanciaUnica segunda(carpeta, Runtime());
    EXPECT_EQ(segunda.Reclamar(), InstanciaUnica::Resultado::Entregada) << segunda.Error().toStdString();
    // wait counts only a signal emitted after it is called, so Mostrar has to come from the event
    // loop it runs and not from inside Reclamar.
    ASSERT_TRUE(mostrar.wait(30000));
    EXPECT_EQ(mostrar.count(), 1);

    // The same folder named another way is the same installation.
    InstanciaUnica tercera(carpeta + QStringLiteral("/../bin/"), Runtime());
    // This path reads "bin/../bin/", so it reaches the first monitor only if it is reduced to
    // "bin" before the name is made.
    EXPECT_EQ(tercera.Reclamar(), InstanciaUnica::Resultado::Entregada);
    ASSERT_TRUE(mostrar.wait(30000));
}

TEST_F(TrayInstancia, OtraCarpetaDeProgramasTieneSuPropioMonitor)
{
    InstanciaUnica una(Programas("una"), Runtime());
    // Both objects are alive at once; with a shared name the second claim would be handed over.
    InstanciaUnica otra(Programas("otra"), Runtime());
    EXPECT_EQ(una.Reclamar(), InstanciaUnica::Resultado::Primera);
    EXPECT_EQ(otra.Reclamar(), InstanciaUnica::Resultado::Primera);
    EXPECT_NE(InstanciaUnica::Nombre(Programas("una")), InstanciaUnica::Nombre(Programas("otra")));
}

TEST_F(TrayInstancia, AlTerminarElPrimeroElSiguienteInicioEsElMonitor)
{
    const QString carpeta = Programas();
    {
        // The inner scope destroys the first object, which must give up its claim for the next one
        // to succeed.
        InstanciaUnica primera(carpeta, Runtime());
        ASSERT_EQ(primera.Reclamar(), InstanciaUnica::Resultado::Primera);
    }
    InstanciaUnica despues(carpeta, Runtime());
    EXPECT_EQ(despues.Reclamar(), InstanciaUnica::Resultado::Primera) << despues.Error().toStdString();
}

TEST_F(TrayInstancia, ElBloqueoDeUnMonitorMuertoNoCuenta)
{
    // A monitor that was killed leaves its lock and its socket behind.
    const QString carpeta = Programas();
    QProcess muerto;
    // The shell prints its own process number and ends, which yields the number of a process that
    // has already finished.
    muerto.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    ASSERT_TRUE(muerto.waitForFinished(30000));
    const QByteArray pid = muerto.readAllStandardOutput().trimmed();
    ASSERT_FALSE(pid.isEmpty());
    const QString bloqueo = QDir(Runtime()).filePath(InstanciaUnica::Nombre(carpeta) + QStringLiteral(".lock"));
    // The lines hold process number, program and machine. The real host name is written because a
    // process number can be looked up only on the machine that gave it.
    salvix::test::EscribirArchivo(bloqueo, pid + "\nTrayBQZ\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // An ordinary file is enough to occupy the name: a Unix socket cannot be bound to a path that
    // exists, so the leftover has to be removed first.
    salvix::test::EscribirArchivo(InstanciaUnica::RutaSocket(carpeta, Runtime()), "viejo");

    InstanciaUnica nueva(carpeta, Runtime());
    EXPECT_EQ(nueva.Reclamar(), InstanciaUnica::Resultado::Primera) << nueva.Error().toStdString();
}

} // namespace
