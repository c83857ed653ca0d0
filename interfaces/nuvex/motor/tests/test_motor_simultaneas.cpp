// Backups side by side from one address, as bqz's copy beside the
// scheduler's, or several workstations behind one router: four engines at
// a time, each a process of its own with the usual workers, against the
// real salvix-servidor on loopback. None may end short of a whole copy.
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/motor/tests/HijoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "nuvex/tests/support/ServidorPrueba.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

using namespace nuvex::prueba;

namespace {

constexpr int kPuestos = 4;
constexpr int kRondas = 5;
// The workers of one engine: four engines open what the server allows one
// address (see the per-address limit of the server).
constexpr int kHilos = 12;

// A workstation's tree for round `ronda`: small files that go in lotes,
// larger ones of their own pieces; each round changes, grows and adds.
void Preparar(const QString &raiz, int puesto, int ronda)
{
    if (ronda == 0) {
        for (int i = 0; i < 40; ++i)
            Escribir(raiz + QStringLiteral("/c%1/f%2.txt").arg(i % 5).arg(i),
                TextoRepetido(300 + i * 37) + QByteArray::number(puesto));
        for (int i = 0; i < 2; ++i)
            Escribir(raiz + QStringLiteral("/grande%1.bin").arg(i),
                BytesAleatorios(3 * MiB / 2, quint64(1000 * puesto + i)));
        return;
    }
    for (int i = 0; i < 3; ++i)
        Escribir(raiz + QStringLiteral("/c%1/f%2.txt").arg(i).arg(i * 5 + ronda % 5),
            TextoRepetido(500 + ronda) + QByteArray::number(ronda * 10 + puesto));
    Escribir(raiz + QStringLiteral("/nuevo/r%1.txt").arg(ronda), TextoRepetido(ronda * 700) + "nuevo");
    Escribir(raiz + QStringLiteral("/nuevo/r%1.bin").arg(ronda),
        BytesAleatorios(MiB + ronda, quint64(5000 + 100 * puesto + ronda)));
}

TEST(MotorSimultaneas, VeinteCopiasDeCuatroEnCuatroDesdeUnaDireccionSalenTodas)
{
    EntornoMotor e;
    ServidorPrueba servidor;
    ASSERT_NO_FATAL_FAILURE(servidor.Iniciar(e.Repositorio()));
    e.UsarServidor(QStringLiteral("http://127.0.0.1"), servidor.Puerto());

    auto Puesto = [&](int k) { return e.Ruta(QStringLiteral("puesto%1").arg(k)); };
    auto Catalogo = [](int k) { return QStringLiteral("Puesto %1").arg(k); };
    for (int k = 0; k < kPuestos; ++k) {
        for (const char *carpeta : {"datos", "cache", "tmp"})
            ASSERT_TRUE(QDir().mkpath(Puesto(k) + QLatin1Char('/') + QLatin1String(carpeta)));
        dao::Database::CrearPlantilla(Puesto(k) + QStringLiteral("/bqz.mdb"));
    }

    // What every workstation's tree held at each round, to compare restores with.
    std::array<std::vector<QMap<QString, EstadoArchivo>>, kPuestos> arboles;
    for (int ronda = 0; ronda < kRondas; ++ronda) {
        SCOPED_TRACE(ronda);
        std::vector<std::unique_ptr<QProcess>> motores;
        for (int k = 0; k < kPuestos; ++k) {
            const QString raiz = Puesto(k);
            Preparar(raiz + QStringLiteral("/datos"), k, ronda);
            arboles[std::size_t(k)].push_back(Arbol(raiz + QStringLiteral("/datos")));
            motores.push_back(std::make_unique<QProcess>());
            ASSERT_NO_FATAL_FAILURE(IniciarHijo(*motores.back(),
                {QStringLiteral("--repositorio"), e.Repositorio(), QStringLiteral("--datos"),
                    raiz + QStringLiteral("/datos"), QStringLiteral("--cache"), raiz + QStringLiteral("/cache"),
                    QStringLiteral("--tmp"), raiz + QStringLiteral("/tmp"), QStringLiteral("--bd"),
                    raiz + QStringLiteral("/bqz.mdb"), QStringLiteral("--catalogo"), Catalogo(k),
                    QStringLiteral("--servidor"), QStringLiteral("http://127.0.0.1"), QStringLiteral("--puerto"),
                    QString::number(servidor.Puerto()), QStringLiteral("--hilos"), QString::number(kHilos)}));
        }
        for (int k = 0; k < kPuestos; ++k) {
            QProcess &motor = *motores[std::size_t(k)];
            // A hang guard only.
            ASSERT_TRUE(motor.waitForFinished(15 * 60 * 1000)) << k;
            const QByteArray salida = motor.readAllStandardOutput();
            EXPECT_EQ(motor.exitStatus(), QProcess::NormalExit) << k;
            EXPECT_EQ(motor.exitCode(), 0) << k << " " << motor.readAllStandardError().right(2000).toStdString();
            QByteArray errores;
            for (const QByteArray &linea : salida.split('\n')) {
                if (linea.startsWith("E "))
                    errores += linea + '\n';
            }
            EXPECT_TRUE(salida.endsWith("FIN 0\n")) << k << "\n" << errores.toStdString();
        }
    }

    // Every run is a stored copy that ended well ("Copia OK" in the copies
    // list) with every file of its tree at the time.
    std::map<QString, std::vector<CopiaServicio>> porCatalogo;
    for (const CopiaServicio &c : e.Copias())
        porCatalogo[c.catalogo].push_back(c);
    ASSERT_EQ(porCatalogo.size(), std::size_t(kPuestos));
    for (int k = 0; k < kPuestos; ++k) {
        SCOPED_TRACE(k);
        std::vector<CopiaServicio> &copias = porCatalogo[Catalogo(k)];
        ASSERT_EQ(copias.size(), std::size_t(kRondas));
        std::sort(copias.begin(), copias.end(), [](const auto &a, const auto &b) { return a.idBackup < b.idBackup; });
        for (int ronda = 0; ronda < kRondas; ++ronda) {
            const CopiaServicio &c = copias[std::size_t(ronda)];
            EXPECT_EQ(c.resultado, 0) << ronda;
            EXPECT_EQ(c.archivos, arboles[std::size_t(k)][std::size_t(ronda)].size()) << ronda;
        }
    }

    // A spot check of what was stored: the first and last rounds of two
    // workstations come back byte for byte.
    const std::pair<int, int> muestras[] = {{0, kRondas - 1}, {kPuestos - 1, 0}};
    for (const auto &[k, ronda] : muestras) {
        SCOPED_TRACE(k * 100 + ronda);
        const CopiaServicio &c = porCatalogo[Catalogo(k)][std::size_t(ronda)];
        const QString carpeta = QStringLiteral("r%1_%2").arg(k).arg(ronda);
        const Relato r = e.RestaurarTodo(c.idBackup, Catalogo(k), carpeta);
        ASSERT_TRUE(r.resultado) << r.Errores();
        EXPECT_EQ(
            Arbol(e.Ruta(carpeta) + Puesto(k) + QStringLiteral("/datos")), arboles[std::size_t(k)][std::size_t(ronda)]);
    }
}

} // namespace
