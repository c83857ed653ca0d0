// setup.sh run in a folder of its own against stand-ins of the tools it calls:
// what reaches apt-get, and what it says when it cannot install.
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

// One row of the table: `uid` and `conSudo` set the scene, the other fields say what must follow.
// `llamadas` is compared in full, while `aviso` is searched for as a substring, so "" matches
// whatever was printed.
struct CasoPreparacion
{
    const char *nombre;
    const char *uid; // what "id -u" answers
    bool conSudo;
    int codigo; // setup.sh's exit code
    const char *llamadas; // calls to apt-get and sudo, in order
    const char *aviso; // a text its standard error must hold ("" none)
};

// sudo resets the environment, as its default configuration does.
const CasoPreparacion kCasos[] = {
    {"UsuarioConSudo", "1000", true, 0,
        "sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq\n"
        "apt-get update DEBIAN_FRONTEND=noninteractive\n"
        "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends paquete-a paquete-b\n"
        "apt-get install DEBIAN_FRONTEND=noninteractive\n",
        ""},
    {"Root", "0", false, 0,
        "apt-get update DEBIAN_FRONTEND=noninteractive\n"
        "apt-get install DEBIAN_FRONTEND=noninteractive\n",
        ""},
    {"UsuarioSinSudo", "1000", false, 1, "", "needs root, and sudo is not installed"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failing case is shown as raw bytes.
void PrintTo(const CasoPreparacion &c, std::ostream *os)
{
    *os << c.nombre;
}

class Preparacion : public testing::TestWithParam<CasoPreparacion>
{
};

void Herramienta(const QString &ruta, const QString &guion)
{
    EscribirArchivo(ruta, (QStringLiteral("#!/bin/sh\n") + guion).toUtf8());
    ASSERT_TRUE(QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

TEST_P(Preparacion, PaquetesSinPreguntasYSinPrivilegiosUnAvisoClaro)
{
    const CasoPreparacion &c = GetParam();
    salvix::test::CarpetaTemporal dir;
    const QString guion = dir.ruta(QStringLiteral("proyecto/setup.sh"));
    // Only two packages, so that the calls are short to compare.
    QByteArray texto = LeerArchivo(salvix::test::CarpetaFuentes() + QStringLiteral("/setup.sh"));
    // Cuts from the opening of the array to the first ")" that ends a line. The length `fin + 1 -
    // inicio` takes in that parenthesis but leaves the newline, so the next statement of the
    // script stays on its own line.
    const qsizetype inicio = texto.indexOf("PAQUETES=(");
    const qsizetype fin = texto.indexOf(")\n", inicio);
    ASSERT_TRUE(inicio >= 0 && fin > inicio);
    texto.replace(inicio, fin + 1 - inicio, "PAQUETES=(paquete-a paquete-b)");
    EscribirArchivo(guion, texto);
    ASSERT_TRUE(QFile::setPermissions(guion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QString falsos = dir.ruta(QStringLiteral("falsos"));
    const QString llamadas = dir.ruta(QStringLiteral("llamadas"));
    ASSERT_TRUE(QDir().mkpath(falsos));
    // PATH will be this folder alone, so the real tools must be linked in by name. A sudo
    // installed on the machine stays out of reach when `conSudo` is false.
    for (const char *real : {"/bin/bash", "/usr/bin/env", "/usr/bin/dirname", "/bin/grep"})
        ASSERT_TRUE(QFile::link(QString::fromLatin1(real), falsos + QLatin1Char('/') + QFileInfo(real).fileName()));
    Herramienta(falsos + QStringLiteral("/dpkg-query"), QStringLiteral("exit 1\n"));
    Herramienta(falsos + QStringLiteral("/id"), QStringLiteral("echo %1\n").arg(QString::fromLatin1(c.uid)));
    Herramienta(falsos + QStringLiteral("/nproc"), QStringLiteral("echo 1\n"));
    Herramienta(falsos + QStringLiteral("/cmake"), QStringLiteral("exit 0\n"));
    // `%1` is filled in here, while `$1` and `$DEBIAN_FRONTEND` are left for the shell to expand
    // at each call, which logs the value that reached apt-get.
    Herramienta(falsos + QStringLiteral("/apt-get"),
        QStringLiteral("echo \"apt-get $1 DEBIAN_FRONTEND=$DEBIAN_FRONTEND\" >> '%1'\n").arg(llamadas));
    // `env -i` drops every variable but PATH, so DEBIAN_FRONTEND reaches apt-get only if it was
    // named on the command line given to sudo.
    if (c.conSudo)
        Herramienta(falsos + QStringLiteral("/sudo"),
            QStringLiteral("echo \"sudo $*\" >> '%1'\nexec env -i PATH=\"$PATH\" \"$@\"\n").arg(llamadas));

    QProcess p;
    // Starts empty instead of copying the test's own environment, so a DEBIAN_FRONTEND set outside
    // cannot make a case pass.
    QProcessEnvironment entorno;
    entorno.insert(QStringLiteral("PATH"), falsos);
    p.setProcessEnvironment(entorno);
    p.setProgram(falsos + QStringLiteral("/bash"));
    p.setArguments({guion});
    p.start();
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString errores = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), c.codigo) << errores.toStdString();
    // When nothing was called the log does not exist; LeerArchivo then returns an empty array,
    // which equals the "" of UsuarioSinSudo.
    EXPECT_EQ(QString::fromUtf8(LeerArchivo(llamadas)), QString::fromLatin1(c.llamadas));
    EXPECT_TRUE(errores.contains(QString::fromLatin1(c.aviso))) << errores.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, Preparacion, testing::ValuesIn(kCasos),
    [](const testing::TestParamInfo<CasoPreparacion> &i) { return std::string(i.param.nombre); });

} // namespace
