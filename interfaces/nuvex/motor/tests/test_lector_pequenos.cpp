// Small files read ahead on other threads come back in the order they were
// asked for, each with its own bytes or its own reason, whatever groups they
// were read in; what waits to be taken stays under the budget.
#include "nuvex/motor/LectorPequenos.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using nuvex::LectorPequenos;
using nuvex::prueba::BytesAleatorios;
using Estado = LectorPequenos::Estado;

namespace {

void Escribir(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << ruta.toStdString();
    ASSERT_EQ(f.write(datos), datos.size());
}

// A folder of its own per test, with the files it writes.
class LectorPequenosPrueba : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Archivo(const QString &nombre, const QByteArray &datos)
    {
        const QString ruta = dir.filePath(nombre);
        Escribir(ruta, datos);
        return ruta;
    }
    QTemporaryDir dir;
};

struct Caso
{
    QString ruta;
    qint64 tamanoRecorrido; // what the walk saw
    Estado estado;
    QByteArray datos; // what the read must give
};

// Regular files of many sizes (crossing the groups' file and byte bounds),
// and among them a missing file, a FIFO, a link, a folder, a file that grew
// and one that shrank after the walk.
std::vector<Caso> Arbol(const QTemporaryDir &dir)
{
    std::vector<Caso> casos;
    const qsizetype tamanos[] = {0, 1, 100, 4096, 16 * 1024, 300 * 1024, 1024 * 1024 - 1};
    for (int i = 0; i < 120; ++i) {
        const qsizetype n = tamanos[i % std::size(tamanos)];
        const QString ruta = dir.filePath(QStringLiteral("f%1.bin").arg(i));
        const QByteArray datos = BytesAleatorios(n, quint64(i) + 1);
        Escribir(ruta, datos);
        casos.push_back({ruta, n, Estado::Leido, datos});
        if (i == 10)
            casos.push_back({dir.filePath(QStringLiteral("no_existe")), 10, Estado::Fallo, {}});
        if (i == 40) {
            const QString fifo = dir.filePath(QStringLiteral("fifo"));
            EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
            casos.push_back({fifo, 0, Estado::NoRegular, {}});
        }
        if (i == 41) {
            const QString enlace = dir.filePath(QStringLiteral("enlace"));
            EXPECT_EQ(::symlink(QFile::encodeName(ruta).constData(), QFile::encodeName(enlace).constData()), 0);
            casos.push_back({enlace, datos.size(), Estado::NoRegular, {}});
        }
        if (i == 42) {
            const QString carpeta = dir.filePath(QStringLiteral("carpeta"));
            EXPECT_TRUE(QDir().mkdir(carpeta));
            casos.push_back({carpeta, 0, Estado::NoRegular, {}});
        }
    }
    // Walked at 10 bytes, then grown past a group's bytes; walked at 50 KB,
    // then cut to 3 bytes.
    const QString crece = dir.filePath(QStringLiteral("crece.bin"));
    Escribir(crece, BytesAleatorios(400 * 1024, 900));
    casos.insert(casos.begin() + 60, {crece, 10, Estado::Leido, BytesAleatorios(400 * 1024, 900)});
    const QString encoge = dir.filePath(QStringLiteral("encoge.bin"));
    Escribir(encoge, "abc");
    casos.insert(casos.begin() + 61, {encoge, 50 * 1024, Estado::Leido, "abc"});
    return casos;
}

TEST_F(LectorPequenosPrueba, CadaArchivoVuelveEnOrdenConSusBytesOSuMotivo)
{
    const std::vector<Caso> casos = Arbol(dir);
    // One reader and many: the order never depends on which thread read what.
    for (const int hilos : {1, 4}) {
        LectorPequenos lector(hilos, qint64(1) << 40);
        for (const Caso &c : casos)
            ASSERT_TRUE(lector.Pedir(c.ruta, c.tamanoRecorrido));
        lector.Soltar();
        for (const Caso &c : casos) {
            ASSERT_FALSE(lector.Vacio());
            const LectorPequenos::Leido l = lector.Tomar();
            EXPECT_EQ(l.ruta, c.ruta);
            EXPECT_EQ(l.estado, c.estado) << c.ruta.toStdString();
            EXPECT_TRUE(l.datos == c.datos) << c.ruta.toStdString() << " " << l.datos.size();
            EXPECT_EQ(l.motivo.isEmpty(), c.estado == Estado::Leido) << c.ruta.toStdString();
        }
        EXPECT_TRUE(lector.Vacio());
    }
}

// Files are let in only while what was asked for and not taken fits the
// budget, but one file always is, however large; taking makes room again.
// A group not full yet is read when it is taken.
TEST_F(LectorPequenosPrueba, LoPedidoSinTomarNoPasaDelPresupuesto)
{
    const QString grande = Archivo(QStringLiteral("grande"), BytesAleatorios(200 * 1024, 1));
    const QString pequeno = Archivo(QStringLiteral("pequeno"), BytesAleatorios(30 * 1024, 2));

    LectorPequenos lector(2, 64 * 1024);
    EXPECT_TRUE(lector.Pedir(grande, 200 * 1024));
    EXPECT_FALSE(lector.Pedir(pequeno, 30 * 1024));
    EXPECT_EQ(lector.Tomar().datos.size(), 200 * 1024);
    EXPECT_TRUE(lector.Vacio());
    EXPECT_TRUE(lector.Pedir(pequeno, 30 * 1024));
    EXPECT_TRUE(lector.Pedir(pequeno, 30 * 1024));
    EXPECT_FALSE(lector.Pedir(pequeno, 30 * 1024));
    EXPECT_TRUE(lector.Tomar().datos == BytesAleatorios(30 * 1024, 2));
    EXPECT_TRUE(lector.Pedir(pequeno, 30 * 1024));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lector.Tomar().datos.size(), 30 * 1024);
    EXPECT_TRUE(lector.Vacio());
}

// A run that stops with reads asked for and not taken lets them go.
TEST_F(LectorPequenosPrueba, LoQueNoSeTomaSeSueltaAlTerminar)
{
    const QString ruta = Archivo(QStringLiteral("a"), BytesAleatorios(8 * 1024, 3));
    {
        LectorPequenos lector(3, qint64(1) << 30);
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(lector.Pedir(ruta, 8 * 1024));
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(lector.Tomar().datos.size(), 8 * 1024);
    }
}

} // namespace
