// The build step that keeps an installed scheduler on the program of the
// latest build, run as the build runs it, over a temporary program folder
// and unit folder with a systemctl that records its calls.
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

// The state before the build step and what is expected after it. The contents "v1" and "v2" stand
// for an older program and the one just built.
struct Caso
{
    const char *nombre;
    const char *instalado; // content of ProgramadorSALVIX; nullptr: none
    bool unidad; // a unit file of this ProgramadorSALVIX
    const char *unidadOtra; // ExecStart of a unit of another program, when not null
    bool fallaSystemctl;
    const char *esperado; // ProgramadorSALVIX afterwards; nullptr: none
    bool reinicio;
};

// The step updates a program that is already installed but doesn't install one. It asks for a
// restart only if the content changed and the unit runs this very program; a failure of systemctl
// doesn't fail the build.
TEST(RefrescoProgramador, ElProgramaInstaladoSigueAlDeLaCompilacion)
{
    // Root manages the units of the system, and other users manage their own with --user, so the
    // expected call depends on who runs the test.
    const QString usuario = ::geteuid() == 0 ? QString() : QStringLiteral("--user ");
    const Caso casos[] = {
        {"sin instalar", nullptr, false, nullptr, false, nullptr, false},
        {"igual", "v2", true, nullptr, false, "v2", false},
        {"distinto con su unidad", "v1", true, nullptr, false, "v2", true},
        {"distinto sin unidad", "v1", false, nullptr, false, "v2", false},
        {"distinto, unidad de otro programa", "v1", false, "/otra/carpeta/ProgramadorSALVIX", false, "v2", false},
        {"systemctl falla", "v1", true, nullptr, true, "v2", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        salvix::test::CarpetaTemporal raiz;
        // The spaces check that the paths survive as single arguments and that the quoted
        // ExecStart is compared correctly.
        const QString bin = raiz.ruta(QStringLiteral("programa de salvix"));
        const QString programa = bin + QStringLiteral("/Programador");
        const QString instalado = bin + QStringLiteral("/ProgramadorSALVIX");
        const QString unidades = raiz.ruta(QStringLiteral("unidades"));
        const QString llamadas = raiz.ruta(QStringLiteral("llamadas"));
        const QString systemctl = raiz.ruta(QStringLiteral("systemctl"));
        EscribirArchivo(programa, "v2");
        QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup);
        if (c.instalado) {
            EscribirArchivo(instalado, c.instalado);
            // The installed program has no write permission, not even for its owner, and must
            // still be brought up to date.
            QFile::setPermissions(instalado, QFile::ReadOwner | QFile::ExeOwner);
        }
        if (c.unidad || c.unidadOtra)
            EscribirArchivo(unidades + QStringLiteral("/ProgramadorSALVIX.service"),
                QStringLiteral("[Service]\nExecStart=\"%1\"\nKillMode=process\n")
                    .arg(c.unidadOtra ? QString::fromUtf8(c.unidadOtra) : instalado)
                    .toUtf8());
        // The call is recorded before the possible exit 1, so the failing case also shows that the
        // restart was attempted.
        EscribirArchivo(systemctl,
            QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n%2exit 0\n")
                .arg(llamadas,
                    c.fallaSystemctl ? QStringLiteral("echo 'Failed to connect to bus' >&2; exit 1\n") : QString())
                .toUtf8());
        QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // These variables point the step at the folder and the command of the test, keeping it
        // away from the real units of the machine.
        entorno.insert(QStringLiteral("SALVIX_UNIDADES_SYSTEMD"), unidades);
        entorno.insert(QStringLiteral("SALVIX_SYSTEMCTL"), systemctl);
        p.setProcessEnvironment(entorno);
        // CMake needs the -D definitions before -P, or the script would not see them.
        p.start(QStringLiteral(SALVIX_CMAKE),
            {QStringLiteral("-DPROGRAMA=") + programa, QStringLiteral("-DINSTALADO=") + instalado, QStringLiteral("-P"),
                salvix::test::CarpetaFuentes() + QStringLiteral("/cmake/RefrescarProgramador.cmake")});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        if (c.esperado) {
            EXPECT_EQ(LeerArchivo(instalado), QByteArray(c.esperado));
            // Only the owner may write it, or the installer would refuse it.
            EXPECT_EQ(QFile::permissions(instalado) & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
        } else {
            EXPECT_FALSE(QFile::exists(instalado));
        }
        // With no restart expected, systemctl must not have been called at all, so there is no
        // recorded text. When there is one, try-restart acts only on a running service and
        // --no-block keeps the build from waiting for it.
        EXPECT_EQ(QString::fromUtf8(LeerArchivo(llamadas)),
            c.reinicio ? usuario + QStringLiteral("--no-block try-restart ProgramadorSALVIX.service\n") : QString());
        // No half-finished copy may be left beside the installed program.
        EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/.ProgramadorSALVIX.nuevo")));
    }
}

} // namespace
