// Stopping a run: a cancel from the monitor, a pause that holds the engine
// in its event, and a backup process killed outright. The service must stay
// consistent and the next run must succeed.
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/motor/tests/HijoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <vector>

using namespace nuvex::prueba;

namespace {

// Starts the engine's child program on the test's service with `argumentos`.
void Hijo(QProcess &proceso, const EntornoMotor &e, const QStringList &argumentos)
{
    IniciarHijo(proceso,
        QStringList {QStringLiteral("--repositorio"), e.Repositorio(), QStringLiteral("--cache"),
            e.Ruta(QStringLiteral("cache")), QStringLiteral("--tmp"), e.Ruta(QStringLiteral("tmp"))}
            + argumentos);
}

// Data that takes the engine some time: whole pieces of random bytes.
void DatosLentos(const EntornoMotor &e, int archivos, qsizetype tamano)
{
    for (int i = 0; i < archivos; ++i)
        Escribir(e.Datos() + QStringLiteral("/lento%1.bin").arg(i), BytesAleatorios(tamano, quint64(100 + i)));
}

TEST(MotorCancelar, CopiaCanceladaQuedaIncompletaYLaSiguienteVa)
{
    EntornoMotor e;
    DatosLentos(e, 12, 3 * MiB);
    const auto catalogo = e.Catalogo(QStringLiteral("Cancelable"), {e.Datos()});
    auto motor = e.Motor();
    motor->setCatalogo(catalogo);
    Relato r;
    EntornoMotor::Escuchar(*motor, r, [&](const nuvex::EntradaRegistroPtr &entrada, double porcen) {
        if ((entrada->Tipo() & 4) && porcen >= 25)
            motor->CancelarProceso();
    });
    r.resultado = motor->ProcesarCopia();
    EXPECT_FALSE(r.resultado);
    EXPECT_TRUE(motor->Cancelado());
    EXPECT_EQ(r.cancelacionesConfirmadas, 1);
    EXPECT_EQ(r.eventosTrasCancelacion, 0);
    const auto copias = e.Copias();
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_EQ(copias[0].resultado, 2);
    EXPECT_LT(copias[0].archivos, 12);

    // The next run is whole, and restores byte for byte.
    const Relato siguiente = e.Copiar(catalogo);
    ASSERT_TRUE(siguiente.resultado) << siguiente.Errores();
    EXPECT_FALSE(siguiente.cancelado);
    const qint64 id = e.UltimaCopia(QStringLiteral("Cancelable"));
    const QString base = e.Ruta(QStringLiteral("r"));
    ASSERT_TRUE(e.RestaurarTodo(id, QStringLiteral("Cancelable"), QStringLiteral("r")).resultado);
    EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
}

TEST(MotorCancelar, RestauracionCanceladaSoloDejaArchivosEnteros)
{
    EntornoMotor e;
    DatosLentos(e, 10, 3 * MiB);
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Restaurable"), {e.Datos()})).resultado);
    const qint64 id = e.UltimaCopia(QStringLiteral("Restaurable"));
    const QString base = e.Ruta(QStringLiteral("r"));
    QDir().mkpath(base);
    auto motor = e.Motor();
    motor->setBD(nullptr);
    motor->setCatalogo(e.Contenido(id, QStringLiteral("Restaurable")));
    auto opciones = std::make_shared<nuvex::OpcionesRestauracion>();
    opciones->setUbicacionesOriginales(false);
    opciones->setUsarCarpetaBase(true);
    opciones->setCarpetaBase(base);
    motor->setOpcionesRestauracion(opciones);
    motor->setIdBackup(qint32(id));
    Relato r;
    EntornoMotor::Escuchar(*motor, r, [&](const nuvex::EntradaRegistroPtr &entrada, double) {
        if (entrada->Tipo() & 128)
            motor->CancelarProceso();
    });
    EXPECT_FALSE(motor->ProcesarRestauracion());
    EXPECT_TRUE(motor->Cancelado());
    EXPECT_EQ(r.cancelacionesConfirmadas, 1);
    EXPECT_EQ(r.eventosTrasCancelacion, 0);
    // Every file there is whole; none is half written.
    const QMap<QString, EstadoArchivo> original = Arbol(e.Datos());
    const QMap<QString, EstadoArchivo> restaurado = Arbol(e.BajoBase(base));
    EXPECT_LT(restaurado.size(), original.size());
    for (auto it = restaurado.cbegin(); it != restaurado.cend(); ++it)
        EXPECT_EQ(it.value(), original.value(it.key())) << it.key().toStdString();
    QDirIterator restos(base, {QStringLiteral(".salvix-*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(restos.hasNext());
}

// Pause as the monitor does it: the handler waits inside the event, letting
// window events run, until Resume. Meanwhile the engine stands still: beyond
// the pieces already in its workers' hands nothing more reaches the service.
TEST(MotorCancelar, PausaRetieneElMotorDentroDelEvento)
{
    EntornoMotor e;
    DatosLentos(e, 10, 4 * MiB);
    auto motor = e.Motor();
    motor->setCatalogo(e.Catalogo(QStringLiteral("Pausa"), {e.Datos()}));
    Relato r;
    bool pausado = false;
    qint64 alPausar = 0;
    qint64 alReanudar = 0;
    EntornoMotor::Escuchar(*motor, r, [&](const nuvex::EntradaRegistroPtr &entrada, double porcen) {
        if (pausado || !(entrada->Tipo() & 4) || porcen < 20)
            return;
        pausado = true;
        alPausar = e.Usado();
        QElapsedTimer reloj;
        reloj.start();
        while (reloj.elapsed() < 600) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
        alReanudar = e.Usado();
    });
    ASSERT_TRUE(motor->ProcesarCopia()) << r.Errores();
    ASSERT_TRUE(pausado);
    // Two workers with two pieces of room: at most four pieces of 4 MiB.
    EXPECT_LE(alReanudar - alPausar, 4 * (4 * MiB + 4096));
    EXPECT_GT(e.Usado(), alReanudar);
}

// A backup process killed in the middle (SIGKILL: no chance to close the
// copy) leaves the service consistent: the copy shows as incomplete, nothing
// is damaged, and the next run completes and restores.
TEST(MotorCancelar, ProcesoMatadoNoEstropeaNada)
{
    EntornoMotor e;
    DatosLentos(e, 24, 4 * MiB);
    QProcess proceso;
    Hijo(proceso, e,
        {QStringLiteral("--datos"), e.Datos(), QStringLiteral("--bd"), e.Ruta(QStringLiteral("bqz.mdb")),
            QStringLiteral("--catalogo"), QStringLiteral("Matado")});
    ASSERT_TRUE(proceso.waitForStarted());
    double porcentaje = 0;
    QElapsedTimer reloj;
    reloj.start();
    while (porcentaje < 30 && reloj.elapsed() < 60000) {
        if (!proceso.waitForReadyRead(1000) && proceso.state() != QProcess::Running)
            break;
        while (proceso.canReadLine()) {
            const QByteArray linea = proceso.readLine().trimmed();
            if (linea.startsWith("T "))
                porcentaje = linea.mid(2).toDouble();
        }
    }
    ASSERT_GE(porcentaje, 30) << "the child ended before it could be killed";
    ASSERT_LT(porcentaje, 100);
    ::kill(pid_t(proceso.processId()), SIGKILL);
    ASSERT_TRUE(proceso.waitForFinished());
    EXPECT_EQ(proceso.exitStatus(), QProcess::CrashExit);

    {
        auto bd = dao::Database::Abrir(e.Repositorio() + QStringLiteral("/repositorio.db"), true);
        auto rs = bd->AbrirRecordset(QStringLiteral("SELECT * FROM pragma_integrity_check"));
        EXPECT_EQ(rs->Campo(rs->Campos().first()).toString(), QStringLiteral("ok"));
    }
    auto copias = e.Copias();
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_EQ(copias[0].resultado, 2);

    const auto catalogo = e.Catalogo(QStringLiteral("Matado"), {e.Datos()});
    const Relato siguiente = e.Copiar(catalogo);
    ASSERT_TRUE(siguiente.resultado) << siguiente.Errores();
    copias = e.Copias();
    ASSERT_EQ(copias.size(), 2u);
    EXPECT_EQ(copias[1].resultado, 0);
    EXPECT_EQ(copias[1].archivos, 24);
    const QString base = e.Ruta(QStringLiteral("r"));
    ASSERT_TRUE(e.RestaurarTodo(copias[1].idBackup, QStringLiteral("Matado"), QStringLiteral("r")).resultado);
    EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
}

// A restore process killed at several points (SIGKILL: no chance to clean
// up) into the same folder: whatever lies under a file's own name is that
// file whole, with its mode and moment, never a short one; what is left
// under temporary names goes with the next restore there.
TEST(MotorCancelar, RestauracionMatadaNuncaDejaArchivosCortos)
{
    EntornoMotor e;
    std::mt19937 azar(47);
    // Small files (a piece each, put in place by the writers) and a few of
    // several pieces.
    for (int i = 0; i < 120; ++i) {
        const qsizetype tamano = 32 * 1024 + qsizetype(azar() % (900 * 1024));
        Escribir(e.Datos() + QStringLiteral("/c%1/p%2.bin").arg(i % 4).arg(i), BytesAleatorios(tamano, quint64(i)));
    }
    DatosLentos(e, 3, 5 * MiB);
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Matada"), {e.Datos()})).resultado);
    const qint64 id = e.UltimaCopia(QStringLiteral("Matada"));
    const QMap<QString, EstadoArchivo> original = Arbol(e.Datos());
    const QString base = e.Ruta(QStringLiteral("r"));
    QDir().mkpath(base);
    const auto esTemporal
        = [](const QString &ruta) { return QFileInfo(ruta).fileName().startsWith(QStringLiteral(".salvix-")); };

    // Later kills later in the run (by the share of the bytes handed to the
    // writers): each run goes past the files the run before put in place,
    // to new ones.
    std::vector<double> puntos;
    for (int i = 0; i < 8; ++i)
        puntos.push_back(2.0 + double(azar() % 90));
    std::sort(puntos.begin(), puntos.end());
    for (const double punto : puntos) {
        QProcess proceso;
        Hijo(proceso, e,
            {QStringLiteral("--restaurar"), QString::number(id), QStringLiteral("--base"), base,
                QStringLiteral("--catalogo"), QStringLiteral("Matada")});
        ASSERT_TRUE(proceso.waitForStarted());
        double porcentaje = 0;
        bool fin = false;
        QElapsedTimer guarda;
        guarda.start();
        while (porcentaje < punto && !fin && guarda.elapsed() < 120000) {
            if (!proceso.waitForReadyRead(1000) && proceso.state() != QProcess::Running)
                break;
            while (proceso.canReadLine()) {
                const QByteArray linea = proceso.readLine().trimmed();
                if (linea.startsWith("T "))
                    porcentaje = linea.mid(2).toDouble();
                fin = fin || linea.startsWith("FIN");
            }
        }
        // A run that got to its end before the kill is only checked like the others.
        ::kill(pid_t(proceso.processId()), SIGKILL);
        ASSERT_TRUE(proceso.waitForFinished());

        const QMap<QString, EstadoArchivo> restaurado = Arbol(e.BajoBase(base));
        for (auto it = restaurado.cbegin(); it != restaurado.cend(); ++it) {
            if (esTemporal(it.key()))
                continue;
            ASSERT_TRUE(original.contains(it.key())) << it.key().toStdString();
            EXPECT_EQ(it.value(), original.value(it.key())) << it.key().toStdString() << " killed at " << punto;
        }
    }

    // The next restore there is whole, and takes the leftovers away (one
    // planted as well, in case no kill left any).
    Escribir(e.BajoBase(base) + QStringLiteral("/c1/.salvix-00000000000000aa.tmp"), QByteArray(10, 'x'));
    const Relato ultimo = e.Restaurar(id, e.Contenido(id, QStringLiteral("Matada")), base);
    ASSERT_TRUE(ultimo.resultado) << ultimo.Errores();
    EXPECT_EQ(Arbol(e.BajoBase(base)), original);
}

} // namespace
