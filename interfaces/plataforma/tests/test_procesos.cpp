/*
 * Runs real programs of the host through the launcher and checks what comes back. Ejecutar waits
 * for the program and returns a ResultadoProceso with its state, exit code and both output
 * streams. IniciarSeparado gives back a bool and a process id, so its effect is watched through a
 * file the child creates. The last test swaps the launcher shared by the whole process for a
 * recording one and must put the system one back.
 */
#include "plataforma/LanzadorProcesos.h"

#include "ImpresionQt.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/LanzadorGrabado.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using plataforma::LanzadorProcesos;
using plataforma::ResultadoProceso;
using salvix::test::CarpetaTemporal;
using salvix::test::LeerArchivo;

namespace {

using Estado = ResultadoProceso::Estado;

TEST(PlataformaProcesos, EjecutarEntregaCodigoYSalidas)
{
    const ResultadoProceso r = LanzadorProcesos::Sistema()->Ejecutar(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf hola; printf fallo >&2; exit 3")});
    // A program that ends with code 3 still counts as Terminado; the nonzero code is what makes
    // Exito false.
    EXPECT_EQ(r.estado, Estado::Terminado);
    EXPECT_EQ(r.codigoSalida, 3);
    EXPECT_EQ(r.salida, QByteArray("hola"));
    EXPECT_EQ(r.errores, QByteArray("fallo"));
    EXPECT_FALSE(r.Exito());
}

TEST(PlataformaProcesos, LosArgumentosLleganIntactosSinShell)
{
    // printf reuses its format until the arguments run out, so "%s|" with five arguments prints
    // five pieces. A shell in between would have run $(id), expanded * and removed the quotes.
    const QStringList argumentos = {QStringLiteral("%s|"), QStringLiteral("a b"), QStringLiteral("\"c\""),
        QStringLiteral("$(id);x"), QStringLiteral("*"), QStringLiteral("'q'")};
    const ResultadoProceso r = LanzadorProcesos::Sistema()->Ejecutar(QStringLiteral("/usr/bin/printf"), argumentos);
    ASSERT_TRUE(r.Exito()) << r.error.toStdString();
    EXPECT_EQ(r.salida, QByteArray("a b|\"c\"|$(id);x|*|'q'|"));
}

TEST(PlataformaProcesos, EntradaPorLaEntradaEstandar)
{
    // cat ends at end of input, so the launcher has to close the child's input once the bytes are
    // sent, or the time limit would run out.
    const ResultadoProceso r
        = LanzadorProcesos::Sistema()->Ejecutar(QStringLiteral("/bin/cat"), {}, 10000, QByteArray("clave secreta\n"));
    ASSERT_TRUE(r.Exito());
    EXPECT_EQ(r.salida, QByteArray("clave secreta\n"));
}

TEST(PlataformaProcesos, ProgramasQueNoSeInician)
{
    // An sh exists on the usual search path, so refusing "sh" shows that a bare name is not looked
    // up there.
    const struct
    {
        const char *caso;
        QString programa;
    } casos[] = {
        {"SinRuta", "sh"},
        {"RutaRelativa", "./sh"},
        {"Vacio", ""},
        {"Inexistente", "/no/existe/programa"},
    };
    CarpetaTemporal dir;
    for (const auto &c : casos) {
        const ResultadoProceso r
            = LanzadorProcesos::Sistema()->Ejecutar(c.programa, {QStringLiteral("-c"), QStringLiteral("exit 0")});
        EXPECT_EQ(r.estado, Estado::NoIniciado) << c.caso;
        EXPECT_FALSE(r.error.isEmpty()) << c.caso;
        const QString marca = dir.ruta(QStringLiteral("marca"));
        EXPECT_FALSE(LanzadorProcesos::Sistema()->IniciarSeparado(
            c.programa, {QStringLiteral("-c"), QStringLiteral("touch ") + marca}))
            << c.caso;
    }
}

TEST(PlataformaProcesos, TiempoAgotadoMataElProceso)
{
    const ResultadoProceso r
        = LanzadorProcesos::Sistema()->Ejecutar(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 200);
    EXPECT_EQ(r.estado, Estado::TiempoAgotado);
    EXPECT_FALSE(r.Exito());
}

TEST(PlataformaProcesos, ProcesoInterrumpidoPorUnaSenal)
{
    // $$ is the shell's own process id, and signal 9 cannot be caught: the shell dies without an
    // exit code of its own.
    const ResultadoProceso r = LanzadorProcesos::Sistema()->Ejecutar(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")});
    EXPECT_EQ(r.estado, Estado::Interrumpido);
    EXPECT_FALSE(r.Exito());
}

TEST(PlataformaProcesos, IniciarSeparadoNoEspera)
{
    CarpetaTemporal dir;
    const QString marca = dir.ruta(QStringLiteral("con blanco y 'comilla'"));
    qint64 pid = 0;
    ASSERT_TRUE(
        LanzadorProcesos::Sistema()->IniciarSeparado(QStringLiteral("/usr/bin/touch"), {marca}, dir.ruta(), &pid));
    EXPECT_GT(pid, 0);
    // The call may return before touch has done its work, so the file is polled every 20 ms for up
    // to 20 s.
    QDeadlineTimer plazo(20000);
    while (!QFile::exists(marca) && !plazo.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marca));
}

TEST(PlataformaProcesos, CosturaSustituibleYRestaurable)
{
    const auto sistema = LanzadorProcesos::Actual();
    EXPECT_EQ(sistema, LanzadorProcesos::Sistema());
    const auto falso = std::make_shared<salvix::test::LanzadorGrabado>();
    LanzadorProcesos::Establecer(falso);
    EXPECT_EQ(LanzadorProcesos::Actual(), falso);
    EXPECT_TRUE(LanzadorProcesos::Actual()->IniciarSeparado(QStringLiteral("/x"), {}));
    EXPECT_EQ(falso->Programas(), QStringList({"/x"}));
    // A null launcher selects the system one again, the same object as at the start.
    LanzadorProcesos::Establecer(nullptr);
    EXPECT_EQ(LanzadorProcesos::Actual(), sistema);
}

} // namespace
