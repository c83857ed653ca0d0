/*
 * Tests the service manager and the registry layer with files in a temporary folder. The fixture
 * points m_gestor at a shell script in place of systemctl; the script logs its arguments, and
 * Llamadas() reads them back, so a test can compare the exact sequence of calls. InstalarPrograma
 * has to succeed before InstalarServicio, which fails while no program is named. The registry
 * tests use no fixture: they write through RegistroWindows, then look at the autostart entry or
 * read the value back with a RegistroAlmacen opened on the same path.
 */
#include "nuvex/sistema/GestorServicios.h"
#include "nuvex/sistema/RegistroWindows.h"

#include "plataforma/RegistroAlmacen.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace nuvex;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

namespace {

// A systemctl that records each call as one line and fails every call once
// the file "falla" exists beside it.
class ServiciosFalsos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // under a folder that was not created.
        ASSERT_TRUE(m_dir.valida());
        m_systemctl = m_dir.ruta(QStringLiteral("bin/systemctl"));
        // "$*" joins the arguments with spaces, so one call gives one line such as "--user
        // daemon-reload". The line is written before the check for "falla", so a call that fails
        // is logged too.
        EscribirArchivo(m_systemctl,
            QStringLiteral(
                "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n[ -e '%2' ] && { echo roto >&2; exit 1; }\nexit 0\n")
                .arg(m_dir.ruta(QStringLiteral("llamadas")), m_dir.ruta(QStringLiteral("falla")))
                .toUtf8());
        QFile::setPermissions(m_systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The space in the folder's name makes the tests compare a path that has to be quoted in
        // ExecStart.
        m_programa = m_dir.ruta(QStringLiteral("Salvix 1/ProgramadorSALVIX"));
        EscribirArchivo(m_programa, "#!/bin/sh\n");
        QFile::setPermissions(m_programa, QFile::ReadOwner | QFile::ExeOwner);

        m_gestor.setCarpetaUnidades(m_dir.ruta(QStringLiteral("unidades")));
        m_gestor.setComandoSystemctl(m_systemctl);
        m_gestor.setUnidadDeUsuario(true);
    }

    // The script ends each line with a newline; skipping empty parts drops the empty piece after
    // the last one, so the list has one entry for each call.
    QStringList Llamadas() const
    {
        return QString::fromUtf8(LeerArchivo(m_dir.ruta(QStringLiteral("llamadas")))).split('\n', Qt::SkipEmptyParts);
    }

    // Declared before m_gestor and therefore destroyed after it: the folder outlives the object
    // that holds paths into it.
    salvix::test::CarpetaTemporal m_dir;
    QString m_systemctl;
    QString m_programa;
    GestorServicios m_gestor;
};

// Follows one service from install to removal, and checks the unit's text while the file still
// exists.
TEST_F(ServiciosFalsos, InstallStartUninstall)
{
    bool ok = false;
    const QString unidad = m_dir.ruta(QStringLiteral("unidades/ProgramadorSALVIX.service"));
    EXPECT_TRUE(m_gestor.InstalarPrograma(m_programa, ok));
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_TRUE(m_gestor.InstalarServicio(QStringLiteral("ProgramadorSALVIX"), ok));
    EXPECT_TRUE(ok) << m_gestor.TextoError().toStdString();

    const QString texto = QString::fromUtf8(LeerArchivo(unidad));
    // The newlines on both sides make this match a whole line, so extra arguments or a missing
    // quote would fail it.
    EXPECT_TRUE(texto.contains(QStringLiteral("\nExecStart=\"%1\"\n").arg(m_programa))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\nKillMode=process\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\n[Install]\nWantedBy=default.target\n")));

    ok = false;
    EXPECT_TRUE(m_gestor.IniciarServicio(QStringLiteral("ProgramadorSALVIX"), ok));
    EXPECT_TRUE(m_gestor.DetenerServicio(QStringLiteral("ProgramadorSALVIX"), ok));
    EXPECT_TRUE(m_gestor.DesinstalarServicio(QStringLiteral("ProgramadorSALVIX"), ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(QFileInfo::exists(unidad));
    // Comparing the whole list fixes both order and number: a reload once the unit is written,
    // then enable, and another reload after disable. InstalarPrograma adds no entry of its own.
    EXPECT_EQ(Llamadas(),
        QStringList({QStringLiteral("--user daemon-reload"), QStringLiteral("--user enable ProgramadorSALVIX.service"),
            QStringLiteral("--user start ProgramadorSALVIX.service"),
            QStringLiteral("--user stop ProgramadorSALVIX.service"),
            QStringLiteral("--user disable ProgramadorSALVIX.service"), QStringLiteral("--user daemon-reload")}));
}

TEST_F(ServiciosFalsos, SystemUnitAndQuotingOfSpecialCharacters)
{
    m_gestor.setUnidadDeUsuario(false);
    // The path is /opt/a "b"/%h$X\y once C++ has read the literal. Inside the quotes of ExecStart
    // a quote and a backslash each get a backslash, % becomes %% because systemd expands
    // specifiers such as %h, and $ becomes $$ because it substitutes variables.
    const QString texto
        = m_gestor.TextoUnidad(QStringLiteral("ProgramadorSALVIX"), QStringLiteral("/opt/a \"b\"/%h$X\\y"));
    EXPECT_TRUE(texto.contains(QStringLiteral("\nExecStart=\"/opt/a \\\"b\\\"/%%h$$X\\\\y\"\n")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("WantedBy=multi-user.target")));
    bool ok = false;
    ASSERT_TRUE(m_gestor.InstalarPrograma(m_programa, ok));
    ASSERT_TRUE(m_gestor.InstalarServicio(QStringLiteral("ProgramadorSALVIX"), ok));
    // Entry 0 is the reload and entry 1 the enable, here without "--user". value(1) gives an empty
    // string if there are fewer calls, so the comparison fails instead of reading past the end.
    EXPECT_EQ(Llamadas().value(1), QStringLiteral("enable ProgramadorSALVIX.service"));
}

// The system unit whole: its display name, after the network and the remote
// file systems, a stop long enough for the shut-down copies, and the owner of
// the program's folder as its user unless that is root.
TEST_F(ServiciosFalsos, SystemUnitTextRunsAsTheInstallationsOwner)
{
    m_gestor.setUnidadDeUsuario(false);
    const QString carpeta = QFileInfo(m_programa).absolutePath();
    // An empty user drops the whole User= line, since %2 stands directly before KillMode with no
    // newline of its own. Both arguments go in with one arg() call, so a % in the path is not
    // taken for a placeholder.
    const auto esperado = [&](const QString &usuario) {
        return QStringLiteral("[Unit]\n"
                              "Description=Programador de Salvix\n"
                              "Wants=network-online.target\n"
                              "After=network-online.target remote-fs.target\n"
                              "\n"
                              "[Service]\n"
                              "Type=simple\n"
                              "ExecStart=\"%1\"\n"
                              "%2"
                              "KillMode=process\n"
                              "TimeoutStopSec=30min\n"
                              "\n"
                              "[Install]\n"
                              "WantedBy=multi-user.target\n")
            .arg(m_programa, usuario.isEmpty() ? QString() : QStringLiteral("User=%1\n").arg(usuario));
    };
    const passwd *propio = ::getpwuid(::geteuid());
    ASSERT_NE(propio, nullptr);
    // The name is copied here because getpwuid may return static storage that the later lookup
    // overwrites. For root it stays empty, which stands for a unit without a User= line.
    const QString yo = ::geteuid() == 0 ? QString() : QString::fromLocal8Bit(propio->pw_name);
    EXPECT_EQ(m_gestor.TextoUnidad(QStringLiteral("ProgramadorSALVIX"), m_programa), esperado(yo));
    // Giving the folder to another account takes root's rights, so this part runs only when the
    // tests do.
    if (::geteuid() == 0) {
        // An installation of another account runs as that account.
        const passwd *otro = ::getpwuid(65534);
        // The User= line carries the account's name, not its number, so uid 65534 needs an entry
        // in the user database.
        ASSERT_NE(otro, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(carpeta).constData(), 65534, 65534), 0);
        EXPECT_EQ(m_gestor.TextoUnidad(QStringLiteral("ProgramadorSALVIX"), m_programa),
            esperado(QString::fromLocal8Bit(otro->pw_name)));
    }
    // A user unit runs as its user by nature.
    m_gestor.setUnidadDeUsuario(true);
    EXPECT_FALSE(
        m_gestor.TextoUnidad(QStringLiteral("ProgramadorSALVIX"), m_programa).contains(QStringLiteral("User=")));
}

TEST_F(ServiciosFalsos, FailuresAreReportedNotOk)
{
    // Starting from true shows that the failing call itself sets ok to false.
    bool ok = true;
    EXPECT_FALSE(m_gestor.InstalarServicio(QStringLiteral("ProgramadorSALVIX"), ok)) << "no program named";
    EXPECT_FALSE(ok);

    const struct
    {
        const char *caso;
        QString programa;
    } programas[] = {
        {"relative", QStringLiteral("ProgramadorSALVIX")},
        {"missing", m_dir.ruta(QStringLiteral("no/existe"))},
        {"not executable", m_dir.ruta(QStringLiteral("llamadas.txt"))},
    };
    // The table only names this path. The file has to exist before the loop, or the case would
    // fail as missing rather than as not executable. It is not the script's log, which is called
    // "llamadas" without a suffix.
    EscribirArchivo(m_dir.ruta(QStringLiteral("llamadas.txt")), "x");
    for (const auto &c : programas) {
        ok = true;
        EXPECT_FALSE(m_gestor.InstalarPrograma(c.programa, ok)) << c.caso;
        EXPECT_FALSE(ok) << c.caso;
    }

    // With a valid program in place, the refusals that follow can only come from the service's
    // name.
    ASSERT_TRUE(m_gestor.InstalarPrograma(m_programa, ok));
    for (const QString &nombre : {QStringLiteral("../x"), QStringLiteral("a b"), QStringLiteral("")}) {
        ok = true;
        EXPECT_FALSE(m_gestor.InstalarServicio(nombre, ok)) << nombre.toStdString();
        EXPECT_FALSE(ok);
    }
    // The names were refused before systemctl was called at all, the reload included.
    EXPECT_TRUE(Llamadas().isEmpty());

    // A unit that could not be disabled stays, so that it can be removed later.
    ASSERT_TRUE(m_gestor.InstalarServicio(QStringLiteral("ProgramadorSALVIX"), ok));
    // From here on the script exits with 1 on each call. The marker is written only after the
    // install, which has to succeed for there to be a unit to keep.
    EscribirArchivo(m_dir.ruta(QStringLiteral("falla")), "");
    ok = true;
    EXPECT_FALSE(m_gestor.IniciarServicio(QStringLiteral("ProgramadorSALVIX"), ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(m_gestor.DesinstalarServicio(QStringLiteral("ProgramadorSALVIX"), ok));
    EXPECT_TRUE(QFileInfo::exists(m_gestor.ArchivoUnidad(QStringLiteral("ProgramadorSALVIX"))));
}

// An install that systemd refuses says what systemctl said (the reason a
// user needs: no systemd running, no session bus) and leaves no unit behind,
// whichever call failed.
TEST_F(ServiciosFalsos, RefusedInstallGivesSystemctlsReasonAndLeavesNoUnit)
{
    // A failed reload ends the install with no further call, while a failed enable is followed by
    // a second reload, because systemd had already read the unit that is taken away.
    const struct
    {
        const char *caso;
        const char *falla; // the call that fails
        QStringList llamadas;
    } casos[] = {
        {"reload", "daemon-reload", {QStringLiteral("--user daemon-reload")}},
        {"enable", "enable",
            {QStringLiteral("--user daemon-reload"), QStringLiteral("--user enable ProgramadorSALVIX.service"),
                QStringLiteral("--user daemon-reload")}},
    };
    for (const auto &c : casos) {
        // The script appends to its log, so without this the second case would also see the first
        // one's call.
        QFile::remove(m_dir.ruta(QStringLiteral("llamadas")));
        // The pattern is looked for in the joined arguments: "enable" matches "--user enable
        // ProgramadorSALVIX.service" but not "--user daemon-reload". In that case both reloads
        // therefore succeed and only the enable fails.
        EscribirArchivo(m_systemctl,
            QStringLiteral(
                "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n"
                "case \"$*\" in *%2*) echo 'System has not been booted with systemd as init system (PID 1).' >&2;"
                " echo \"Can't operate.\" >&2; exit 1;; esac\nexit 0\n")
                .arg(m_dir.ruta(QStringLiteral("llamadas")), QString::fromLatin1(c.falla))
                .toUtf8());
        bool ok = true;
        ASSERT_TRUE(m_gestor.InstalarPrograma(m_programa, ok)) << c.caso;
        EXPECT_FALSE(m_gestor.InstalarServicio(QStringLiteral("ProgramadorSALVIX"), ok)) << c.caso;
        EXPECT_FALSE(ok) << c.caso;
        // The script writes its reason on two lines, which the message joins with a space. The
        // message names the call without "--user".
        EXPECT_EQ(m_gestor.TextoError(),
            QStringLiteral("systemctl %1 falló: System has not been booted with systemd as init system (PID 1). "
                           "Can't operate.")
                .arg(QString::fromLatin1(c.falla) == QLatin1String("enable")
                        ? QStringLiteral("enable ProgramadorSALVIX.service")
                        : QStringLiteral("daemon-reload")))
            << c.caso;
        EXPECT_FALSE(QFileInfo::exists(m_gestor.ArchivoUnidad(QStringLiteral("ProgramadorSALVIX")))) << c.caso;
        EXPECT_EQ(Llamadas(), c.llamadas) << c.caso;
    }
}

// A user unit's account is asked to linger, so that the scheduler outlives
// the session; a refusal is a failure with loginctl's reason. A system unit
// needs no session and asks nothing.
TEST_F(ServiciosFalsos, UserUnitAsksToLingerAndReportsARefusal)
{
    const QString loginctl = m_dir.ruta(QStringLiteral("bin/loginctl"));
    const QString llamadas = m_dir.ruta(QStringLiteral("llamadas-loginctl"));
    // loginctl gets its own log but shares the marker "falla" with the systemctl script, so one
    // file makes both fail.
    EscribirArchivo(loginctl,
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n"
                       "[ -e '%2' ] && { echo 'Could not enable linger: Access denied' >&2; exit 1; }\nexit 0\n")
            .arg(llamadas, m_dir.ruta(QStringLiteral("falla")))
            .toUtf8());
    QFile::setPermissions(loginctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_gestor.setComandoLoginctl(loginctl);
    const passwd *cuenta = ::getpwuid(::geteuid());
    ASSERT_NE(cuenta, nullptr);
    const QString yo = QString::fromLocal8Bit(cuenta->pw_name);

    bool ok = false;
    EXPECT_TRUE(m_gestor.MantenerSinSesion(ok));
    EXPECT_TRUE(ok);
    // The whole log is compared: a single call, naming the account of the effective user.
    EXPECT_EQ(QString::fromUtf8(LeerArchivo(llamadas)), QStringLiteral("enable-linger %1\n").arg(yo));

    EscribirArchivo(m_dir.ruta(QStringLiteral("falla")), "");
    EXPECT_FALSE(m_gestor.MantenerSinSesion(ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(m_gestor.TextoError(),
        QStringLiteral("loginctl enable-linger %1 falló: Could not enable linger: Access denied").arg(yo));

    // With the old log gone, its absence below proves that no call was made. The marker is still
    // there, so a call would also have come back as a failure.
    QFile::remove(llamadas);
    m_gestor.setUnidadDeUsuario(false);
    EXPECT_TRUE(m_gestor.MantenerSinSesion(ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(QFileInfo::exists(llamadas));
}

// A program that another account could replace, or put in place through its
// folder, is not installed as a service.
TEST_F(ServiciosFalsos, ProgramOthersCanWriteIsRefused)
{
    const QString carpeta = QFileInfo(m_programa).absolutePath();
    // This is mode 0755. Each refused case adds a single write bit to it, for the group on the
    // program (0775) or for others on the folder (0757).
    const auto lectura = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    struct Caso
    {
        const char *caso;
        QFileDevice::Permissions programa;
        QFileDevice::Permissions carpeta;
        bool admitido;
    };
    const Caso casos[] = {
        {"OnlyTheOwner", lectura, lectura, true},
        {"GroupWritesProgram", lectura | QFile::WriteGroup, lectura, false},
        {"OthersWriteFolder", lectura, lectura | QFile::WriteOther, false},
    };
    for (const Caso &c : casos) {
        ASSERT_TRUE(QFile::setPermissions(m_programa, c.programa));
        ASSERT_TRUE(QFile::setPermissions(carpeta, c.carpeta));
        // Starts as the opposite of the expected answer, so a call that left ok untouched would
        // fail the check: the admitted case begins with false, the refused ones with true.
        bool ok = !c.admitido;
        EXPECT_EQ(m_gestor.InstalarPrograma(m_programa, ok), c.admitido) << c.caso;
        EXPECT_EQ(ok, c.admitido) << c.caso;
        if (!c.admitido) {
            EXPECT_TRUE(m_gestor.TextoError().contains(QStringLiteral("otro usuario"))) << c.caso;
        }
    }
    // The last case leaves the folder writable for others; the program already has its plain mode
    // again.
    QFile::setPermissions(carpeta, lectura);
}

TEST(RegistroWindows, RunKeyBecomesAutostartEntry)
{
    salvix::test::CarpetaTemporal dir;
    RegistroWindows registro(dir.ruta(QStringLiteral("registro")));
    // An autostart entry must name a program that exists.
    const QString programa = dir.ruta(QStringLiteral("Salvix 1/TrayBQZ"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(programa).absolutePath()));
    salvix::test::EscribirArchivo(programa, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    int error = -1;
    // The key carries its hive by name and ends in a backslash; both are accepted as long as the
    // name agrees with the root number.
    EXPECT_EQ(
        registro.EscribirValor(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\"),
            QStringLiteral("TrayBQZ"), QVariant(programa), 0x80000001u, 1, true, error),
        0);
    EXPECT_EQ(error, 0);
    // The value's name becomes the file's name. The folder is the one RegistroAlmacen reports, not
    // one derived from the temporary folder.
    const QString entrada = plataforma::RegistroAlmacen::CarpetaAutoarranque() + QStringLiteral("/TrayBQZ.desktop");
    const QString texto = QString::fromUtf8(LeerArchivo(entrada));
    EXPECT_TRUE(texto.contains(QStringLiteral("Exec=\"%1\"").arg(programa))) << texto.toStdString();
}

TEST(RegistroWindows, ValuesRoundTripAndBadArgumentsAreRefused)
{
    salvix::test::CarpetaTemporal dir;
    RegistroWindows registro(dir.ruta(QStringLiteral("registro")));
    // A second object on the same path, so the value is read from the store and not from the
    // writer's own state.
    plataforma::RegistroAlmacen almacen(dir.ruta(QStringLiteral("registro")));
    int error = -1;
    // This key names no hive, so the root number supplies it: SOFTWARE\QZ\conta with 0x80000002 is
    // read back under HKLM.
    registro.EscribirValor(
        QStringLiteral("SOFTWARE\\QZ\\conta"), QStringLiteral("Version"), 7, 0x80000002u, 4, true, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(almacen.Leer(QStringLiteral("HKLM\\SOFTWARE\\QZ\\conta"), QStringLiteral("Version")),
        plataforma::RegistroAlmacen::Valor::DeNumero(7));

    // Each row has one thing wrong. In the first, the key says HKEY_LOCAL_MACHINE but the number
    // is the one that went with HKEY_CURRENT_USER above; in the last, type 4, which took 7 above,
    // gets a word.
    const struct
    {
        const char *caso;
        QString clave;
        QVariant valor;
        quint32 raiz;
        int tipo;
    } malos[] = {
        {"hive and root differ", QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\x"), QStringLiteral("a"), 0x80000001u,
            1},
        {"unknown root", QStringLiteral("SOFTWARE\\x"), QStringLiteral("a"), 0x80000003u, 1},
        {"unknown type", QStringLiteral("SOFTWARE\\x"), QStringLiteral("a"), 0x80000001u, 3},
        {"number that is not one", QStringLiteral("SOFTWARE\\x"), QStringLiteral("doce"), 0x80000001u, 4},
    };
    for (const auto &c : malos) {
        // Reset for each row, so that a nonzero error comes from this call and not from the row
        // before.
        error = 0;
        EXPECT_NE(registro.EscribirValor(c.clave, QStringLiteral("v"), c.valor, c.raiz, c.tipo, true, error), 0)
            << c.caso;
        EXPECT_NE(error, 0) << c.caso;
    }
}

} // namespace
