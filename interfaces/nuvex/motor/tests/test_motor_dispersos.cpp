// Sparse files: a restore leaves the holes of a file holes, whichever way
// the file is written (whole by the writers, from a piece they fetch or one
// the engine's thread hands them, or at its places by the threads of large
// files).
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nuvex::prueba;

namespace {

constexpr qint64 KiB = 1024;

struct Tramo
{
    qint64 desde;
    qint64 largo;
};

// A file of `tamano` bytes holding random data only in `tramos`, the rest
// never written.
void Disperso(const QString &ruta, qint64 tamano, const std::vector<Tramo> &tramos, quint64 semilla)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (const Tramo &t : tramos) {
        const QByteArray datos = BytesAleatorios(t.largo, semilla++);
        ASSERT_EQ(::pwrite(fd, datos.constData(), size_t(datos.size()), off_t(t.desde)), t.largo);
    }
    ASSERT_EQ(::ftruncate(fd, off_t(tamano)), 0);
    ::close(fd);
}

qint64 Ocupado(const QString &ruta)
{
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(ruta).constData(), &st), 0) << ruta.toStdString();
    return qint64(st.st_blocks) * 512;
}

TEST(MotorDispersos, LosHuecosVuelvenComoHuecos)
{
    EntornoMotor e;
    const struct
    {
        const char *nombre;
        qint64 tamano;
        std::vector<Tramo> tramos;
    } casos[] = {
        // One piece, put in place by a writer: a hole inside and one at the end.
        {"pequeno.bin", 600 * KiB, {{0, 64 * KiB}, {320 * KiB, 4 * KiB}}},
        // Data that does not start or end at a block's edge.
        {"desalineado.bin", 900 * KiB, {{100, 5000}, {500 * KiB + 7, 9000}}},
        // All a hole.
        {"vacio.bin", 3 * MiB, {}},
        // Over a mebibyte: a piece the engine's thread hands to a writer.
        {"mediano.bin", 3 * MiB + 5, {{MiB, 4 * KiB}, {3 * MiB, 5}}},
        // A large file, written at its places by the writers of large files.
        {"grande.bin", 14 * MiB, {{0, 4 * KiB}, {8 * MiB, 1 * MiB}, {12 * MiB + 4 * KiB, 4 * KiB}}},
    };
    for (const auto &c : casos)
        Disperso(e.Datos() + QLatin1Char('/') + QLatin1String(c.nombre), c.tamano, c.tramos, 7);
    // Zeros written as data come back as zeros (a hole reads the same).
    Escribir(e.Datos() + QStringLiteral("/ceros.bin"), QByteArray(256 * KiB, '\0'));
    const QString muestra = e.Datos() + QStringLiteral("/vacio.bin");
    if (Ocupado(muestra) >= 3 * MiB)
        GTEST_SKIP() << "this file system keeps no holes";

    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Dispersos"), {e.Datos()})).resultado);
    const qint64 id = e.UltimaCopia(QStringLiteral("Dispersos"));
    const Relato r = e.RestaurarTodo(id, QStringLiteral("Dispersos"), QStringLiteral("r"));
    ASSERT_TRUE(r.resultado) << r.Errores();
    const QString base = e.BajoBase(e.Ruta(QStringLiteral("r")));
    EXPECT_EQ(Arbol(base), Arbol(e.Datos()));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        qint64 datos = 0;
        for (const Tramo &t : c.tramos)
            datos += t.largo;
        // The data's blocks, and one more at each edge of a stretch at most.
        const qint64 maximo = datos + qint64(c.tramos.size()) * 2 * 4 * KiB;
        EXPECT_LE(Ocupado(base + QLatin1Char('/') + QLatin1String(c.nombre)), maximo);
        EXPECT_LT(Ocupado(base + QLatin1Char('/') + QLatin1String(c.nombre)), c.tamano);
    }
}

} // namespace
