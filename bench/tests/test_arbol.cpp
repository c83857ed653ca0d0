/*
 * Checks the benchmark's file tools against real trees on disk: the comparison of two trees, the
 * making and reuse of data sets, their edits and undoing, and the readable form of names. The
 * fixture builds the same tree twice from fixed contents, permissions and dates, spoils one and
 * expects the comparison to name the damage. The data set tests use ArbolArchivos::Comparar as
 * their judge, so a fault in it would show in them too. Trees are made and deleted through open
 * folders, because the deepest path is too long to be used whole.
 */
#include "bench/ArbolArchivos.h"
#include "bench/CambiosConjunto.h"
#include "bench/ConjuntoDatos.h"
#include "bench/RecorridoArbol.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using salvix::banco::ArbolArchivos;
using salvix::banco::CambiosConjunto;
using salvix::banco::ConjuntoDatos;
using salvix::banco::RecorridoArbol;

namespace {

// Folders nested deep enough that the whole path is longer than the system's
// limit, so that only a walk by open folders reaches the end.
constexpr int Niveles = 25;
// Each name is within the usual 255-byte limit for one name, but 25 levels of 180 bytes and a
// slash make 4525, past Linux's 4096 for a path.
const std::string NivelLargo(180, 'n');

// Writes a file with exact contents, permissions and date. `nombre` is relative to the open folder
// and may hold a subfolder, as in "sub/b.txt". A failed ASSERT leaves only this helper, not the
// test that called it.
void Escribir(int carpeta, const char *nombre, const QByteArray &contenido, mode_t modo = 0644)
{
    const int f = ::openat(carpeta, nombre, O_WRONLY | O_CREAT | O_TRUNC, modo);
    ASSERT_GE(f, 0) << nombre;
    ASSERT_EQ(::write(f, contenido.constData(), size_t(contenido.size())), contenido.size());
    // The mode given to openat is cut by the umask, and ignored when the file exists already;
    // fchmod sets it exactly in both cases.
    ASSERT_EQ(::fchmod(f, modo), 0);
    // The dates go last because writing moves the modification time. The nanoseconds are not zero,
    // so a copy that keeps whole seconds only is noticed.
    const timespec fechas[2] = {{1700000000, 0}, {1700000000, 123456789}};
    ASSERT_EQ(::futimens(f, fechas), 0);
    ::close(f);
}

// The deepest folder of the long path, open (the caller closes it).
int Profunda(const QByteArray &raiz)
{
    // Goes down one level at a time, closing each folder once its child has been tried. A missing
    // level makes `fd` negative, which stops the loop and is the answer.
    int fd = ::open((raiz + "/largo").constData(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; fd >= 0 && i < Niveles; ++i) {
        const int hija = ::openat(fd, NivelLargo.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = hija;
    }
    return fd;
}

// Every kind of entry a restore must bring back, the same each time it is
// made (dates included); with `largo`, a path past the system's limit too.
void CrearArbol(const QByteArray &r, bool largo = true)
{
    // mkdir fails on an existing folder, so a tree is never built over the remains of another.
    ASSERT_EQ(::mkdir(r.constData(), 0755), 0);
    const int raiz = ::open(r.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(raiz, 0);
    Escribir(raiz, "a.txt", "contenido de a");
    ASSERT_EQ(::mkdirat(raiz, "sub", 0755), 0);
    Escribir(raiz, "sub/b.txt", "contenido de b");
    ASSERT_EQ(::mkdirat(raiz, "vacia", 0755), 0);
    // One link leads to a file and the other to nothing: a copy must keep both as links, whether
    // or not their target exists.
    ASSERT_EQ(::symlinkat("sub/b.txt", raiz, "enlace"), 0);
    ASSERT_EQ(::symlinkat("no-existe", raiz, "roto"), 0);
    // The byte 0xff cannot occur in UTF-8, so a copy that passes names through text would lose it.
    Escribir(raiz, "nombre\xff.txt", "un nombre que no es UTF-8");
    Escribir(raiz, "privado", "solo para el dueño", 0600);
    ASSERT_EQ(::mkfifoat(raiz, "tuberia", 0644), 0);
    // Without the long branch there are four files and two folders; with it, one more file and 26
    // more folders.
    if (!largo) {
        ::close(raiz);
        return;
    }
    ASSERT_EQ(::mkdirat(raiz, "largo", 0755), 0);
    int fd = ::openat(raiz, "largo", O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < Niveles; ++i) {
        ASSERT_EQ(::mkdirat(fd, NivelLargo.c_str(), 0755), 0);
        const int hija = ::openat(fd, NivelLargo.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = hija;
    }
    Escribir(fd, "fin.txt", "al final de un camino muy largo");
    ::close(fd);
    ::close(raiz);
}

// Gives each test a fresh `original`. The second tree, `copia`, does not exist until a test calls
// Copiar, which lets one test compare against a missing folder.
class ArbolArchivosTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(t.valida());
        CrearArbol(Bytes(original));
    }

    void TearDown() override
    {
        // Borrar reaches the end of the long branch, which a removal by whole paths could not. A
        // `copia` that was never made counts as removed.
        RecorridoArbol::Borrar(AT_FDCWD, Bytes(original).constData());
        RecorridoArbol::Borrar(AT_FDCWD, Bytes(copia).constData());
    }

    void Copiar()
    {
        // Nothing is copied: the same tree is built again from its fixed contents, after dropping
        // what an earlier case spoiled.
        RecorridoArbol::Borrar(AT_FDCWD, Bytes(copia).constData());
        CrearArbol(Bytes(copia));
    }

    static QByteArray Bytes(const QString &ruta) { return QFile::encodeName(ruta); }

    // Declared before the two paths because their initializers use it, and members are initialized
    // in order of declaration.
    salvix::test::CarpetaTemporal t;
    const QString original = t.ruta(QStringLiteral("original"));
    const QString copia = t.ruta(QStringLiteral("copia"));
};

TEST_F(ArbolArchivosTest, UnaCopiaExactaEsIgualConTodasSusEntradas)
{
    Copiar();
    const ArbolArchivos::Comparacion c = ArbolArchivos::Comparar(original, copia);
    EXPECT_TRUE(c.iguales) << c.diferencias.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(c.numeroDiferencias, 0);
    // The five files are a.txt, sub/b.txt, the one with the odd name, privado and fin.txt. The
    // folders are sub, vacia and largo plus the nested levels, without the root; the other entry
    // is the FIFO.
    EXPECT_EQ(c.archivos, 5);
    EXPECT_EQ(c.carpetas, 3 + Niveles);
    EXPECT_EQ(c.enlaces, 2);
    EXPECT_EQ(c.otros, 1);
}

TEST_F(ArbolArchivosTest, LoQueLaCopiaPierdeOCambiaSeNombra)
{
    // Each case damages a good copy in one way and gives a piece of the text the comparison must
    // report. The renamed file gets the bytes ef bf bd, the UTF-8 replacement character, which is
    // what decoding and encoding its name again would leave.
    const struct
    {
        const char *caso;
        std::function<void(const QByteArray &)> estropear;
        const char *diferencia;
    } casos[] = {
        {"un enlace perdido", [](const QByteArray &c) { ::unlink((c + "/enlace").constData()); }, "falta enlace"},
        {"un enlace seguido al copiar",
            [](const QByteArray &c) {
                ::unlink((c + "/enlace").constData());
                // Puts a regular file with the target's contents where the link was, as a copy
                // that follows links would.
                const int raiz = ::open(c.constData(), O_RDONLY | O_DIRECTORY);
                Escribir(raiz, "enlace", "contenido de b");
                ::close(raiz);
            },
            "tipo distinto en enlace: enlace en el original, archivo en la copia"},
        {"un enlace con otro destino",
            [](const QByteArray &c) {
                ::unlink((c + "/roto").constData());
                ::symlink("otro", (c + "/roto").constData());
            },
            "destino distinto en roto: «no-existe» en el original, «otro» en la copia"},
        {"un permiso cambiado", [](const QByteArray &c) { ::chmod((c + "/privado").constData(), 0644); },
            "permisos distintos en privado: 0600 en el original, 0644 en la copia"},
        {"una carpeta vacía perdida", [](const QByteArray &c) { ::rmdir((c + "/vacia").constData()); }, "falta vacia"},
        {"los bytes de un nombre cambiados",
            [](const QByteArray &c) {
                ::rename((c + "/nombre\xff.txt").constData(), (c + "/nombre\xef\xbf\xbd.txt").constData());
            },
            "falta nombre\\xff.txt"},
        {"una FIFO perdida", [](const QByteArray &c) { ::unlink((c + "/tuberia").constData()); }, "falta tuberia"},
        {"un archivo de más",
            [](const QByteArray &c) {
                const int raiz = ::open((c + "/vacia").constData(), O_RDONLY | O_DIRECTORY);
                Escribir(raiz, "nuevo", "x");
                ::close(raiz);
            },
            "sobra vacia/nuevo"},
        {"el contenido cambiado con la fecha puesta como estaba",
            [](const QByteArray &c) {
                // Only the case of one letter changes: the size is equal and Escribir sets the
                // same date, so nothing but reading the contents can tell the files apart.
                const int raiz = ::open((c + "/sub").constData(), O_RDONLY | O_DIRECTORY);
                Escribir(raiz, "b.txt", "contenido de B");
                ::close(raiz);
            },
            "contenido distinto en sub/b.txt"},
        {"la fecha redondeada al segundo",
            [](const QByteArray &c) {
                // The same second with the 123456789 nanoseconds dropped, as a format that keeps
                // whole seconds would restore it.
                const timespec fechas[2] = {{1700000000, 0}, {1700000000, 0}};
                ::utimensat(AT_FDCWD, (c + "/a.txt").constData(), fechas, 0);
            },
            "fecha distinta en a.txt"},
        {"un archivo al final de un camino más largo que el límite",
            [](const QByteArray &c) {
                // The replaced word has as many letters as the original, so size and date agree
                // here too, and the comparison has to open the file at the bottom of the long
                // path.
                const int fd = Profunda(c);
                Escribir(fd, "fin.txt", "al final de un camino muy corto");
                ::close(fd);
            },
            "contenido distinto en largo/nnn"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Rebuilt for each case, so damage does not pile up from one to the next.
        Copiar();
        caso.estropear(Bytes(copia));
        const ArbolArchivos::Comparacion c = ArbolArchivos::Comparar(original, copia);
        EXPECT_FALSE(c.iguales);
        ASSERT_FALSE(c.diferencias.isEmpty());
        // Looks for the piece inside the joined report, since one act may give more than one
        // difference: a renamed file can be missing under one name and extra under another.
        EXPECT_TRUE(c.diferencias.join(QLatin1Char('\n')).contains(QString::fromUtf8(caso.diferencia)))
            << c.diferencias.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ArbolArchivosTest, SinCopiaLaComparacionFallaNombrandoLaCarpeta)
{
    // Copiar has not been called, so there is no second folder. A single difference naming it is
    // expected, not one for each entry of the original.
    const ArbolArchivos::Comparacion c = ArbolArchivos::Comparar(original, copia);
    EXPECT_FALSE(c.iguales);
    ASSERT_EQ(c.diferencias.size(), 1);
    EXPECT_TRUE(c.diferencias.front().contains(copia));
}

TEST(ConjuntoDatos, LaCopiaDeUnaCarpetaLaConservaEntera)
{
    salvix::test::CarpetaTemporal t;
    const QString origen = t.ruta(QStringLiteral("origen"));
    // Without the long branch: links, the FIFO, the odd name and the private file are what the
    // copy is tested on here.
    CrearArbol(QFile::encodeName(origen), false);
    // A hard link comes back as an equal file at least.
    ASSERT_EQ(::link(QFile::encodeName(origen + QStringLiteral("/a.txt")).constData(),
                  QFile::encodeName(origen + QStringLiteral("/sub/duro")).constData()),
        0);
    QString error;
    // Starts with the opposite of the expected answer, so the check below proves that Preparar
    // wrote it.
    bool reutilizado = true;
    ConjuntoDatos conjunto(ConjuntoDatos::Copia(origen), t.ruta(QStringLiteral("datos")));
    ASSERT_TRUE(conjunto.Preparar(&reutilizado, &error)) << error.toStdString();
    EXPECT_FALSE(reutilizado);
    // A copied set takes the folder name `usr`, whatever the name of its origin.
    EXPECT_EQ(conjunto.Carpeta(), t.ruta(QStringLiteral("datos/usr")));
    const ArbolArchivos::Comparacion c = ArbolArchivos::Comparar(origen, conjunto.Carpeta());
    EXPECT_TRUE(c.iguales) << c.diferencias.join(QLatin1Char('\n')).toStdString();
    // Only the symbolic links count as links; the hard link is one more regular file.
    EXPECT_EQ(c.enlaces, 2);
    EXPECT_EQ(c.otros, 1);

    EXPECT_TRUE(RecorridoArbol::Borrar(AT_FDCWD, QFile::encodeName(origen).constData()));
    EXPECT_TRUE(RecorridoArbol::Borrar(AT_FDCWD, QFile::encodeName(conjunto.Carpeta()).constData()));
    EXPECT_FALSE(QFileInfo::exists(origen));

    // An origin that does not exist must make Preparar fail with a message that names it.
    ConjuntoDatos falta(ConjuntoDatos::Copia(t.ruta(QStringLiteral("no-existe"))), t.ruta(QStringLiteral("otros")));
    EXPECT_FALSE(falta.Preparar(&reutilizado, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no-existe"))) << error.toStdString();
}

TEST(RecorridoArbol, LosNombresSeLeenSinPerderBytes)
{
    EXPECT_EQ(RecorridoArbol::Legible("año/b.txt"), QStringLiteral("año/b.txt"));
    // 0xff starts no sequence, and 0xc3 announces two bytes when only one is left, so each is
    // escaped by itself.
    EXPECT_EQ(RecorridoArbol::Legible("a\xff\xc3"), QStringLiteral("a\\xff\\xc3"));
    EXPECT_EQ(RecorridoArbol::Legible("\xc0\xaf"), QStringLiteral("\\xc0\\xaf")); // an overlong '/'
    // A line break is valid UTF-8 but is escaped all the same, which keeps a name on one line of a
    // report.
    EXPECT_EQ(RecorridoArbol::Legible("dos\nlineas"), QStringLiteral("dos\\x0alineas"));
}

// The values follow the order of the fields: name, 1203 files, sizes from 1 to 3000 bytes, the
// seed, and an empty origin, which makes the set a generated one.
ConjuntoDatos::Especificacion Pequeno(quint64 semilla)
{
    // Past one folder's worth of files, small enough to be quick.
    return {QStringLiteral("prueba"), 1203, 1, 3000, semilla, {}};
}

TEST(ConjuntoDatos, LaMismaSemillaDaElMismoArbol)
{
    salvix::test::CarpetaTemporal t;
    QString error;
    const QString a = t.ruta(QStringLiteral("a")), b = t.ruta(QStringLiteral("b")), c = t.ruta(QStringLiteral("c"));
    ::umask(0022);
    // The umask belongs to the whole process, so it is set before each call and left at 0022 for
    // the tests that follow.
    ASSERT_TRUE(ConjuntoDatos::Generar(Pequeno(7), a, &error)) << error.toStdString();
    ::umask(0077); // the set's permissions do not depend on who makes it
    ASSERT_TRUE(ConjuntoDatos::Generar(Pequeno(7), b, &error)) << error.toStdString();
    ::umask(0022);
    ASSERT_TRUE(ConjuntoDatos::Generar(Pequeno(8), c, &error)) << error.toStdString();

    const ArbolArchivos::Comparacion igual = ArbolArchivos::Comparar(a, b);
    EXPECT_TRUE(igual.iguales) << igual.diferencias.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(igual.archivos, 1203);
    EXPECT_EQ(igual.carpetas, 2);
    // Another seed must change the tree; otherwise the equality above would prove nothing about
    // the seed.
    EXPECT_FALSE(ArbolArchivos::Comparar(a, c).iguales);

    qint64 archivos = 0;
    // Counts the files by a walk of its own, independent of the comparison's count, and checks
    // that both ends of the size range are respected.
    RecorridoArbol::Recorrer(
        QFile::encodeName(a),
        [&](const RecorridoArbol::Entrada &e) {
            if (!S_ISREG(e.st.st_mode))
                return;
            ++archivos;
            EXPECT_GE(e.st.st_size, 1);
            EXPECT_LE(e.st.st_size, 3000);
        },
        nullptr);
    EXPECT_EQ(archivos, 1203);
    EXPECT_FALSE(ConjuntoDatos::Generar(Pequeno(7), a, &error)) << "a folder already there is never written over";
}

TEST(ConjuntoDatos, UnSoloArchivoTieneElTamanoPedido)
{
    salvix::test::CarpetaTemporal t;
    QString error;
    // Equal minimum and maximum leave the size no room to vary. The total is 3145733 bytes, five
    // past a whole number of MiB, so a writer working in round blocks must also get the short last
    // piece right.
    const qint64 tamano = 3 * 1024 * 1024 + 5;
    const ConjuntoDatos::Especificacion grande {QStringLiteral("grande"), 1, tamano, tamano, 1, {}};
    ASSERT_TRUE(ConjuntoDatos::Generar(grande, t.ruta(QStringLiteral("a")), &error)) << error.toStdString();
    ASSERT_TRUE(ConjuntoDatos::Generar(grande, t.ruta(QStringLiteral("b")), &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(t.ruta(QStringLiteral("a/archivo.bin"))).size(), tamano);
    EXPECT_TRUE(ArbolArchivos::Comparar(t.ruta(QStringLiteral("a")), t.ruta(QStringLiteral("b"))).iguales);
}

TEST(ConjuntoDatos, SeReutilizaSoloSiUnaEjecucionLoTermino)
{
    salvix::test::CarpetaTemporal t;
    QString error;
    bool reutilizado = true;
    ConjuntoDatos conjunto(Pequeno(7), t.ruta(QStringLiteral("datos")));
    ASSERT_TRUE(conjunto.Preparar(&reutilizado, &error)) << error.toStdString();
    EXPECT_FALSE(reutilizado);
    // A file that the generator does not make. If it is still there after Preparar, the folder was
    // reused; if it is gone, the set was made again.
    const QString marcado = conjunto.Carpeta() + QStringLiteral("/000/marcado");
    // The temporary QFile creates the empty file and closes it at the end of the statement.
    QFile(marcado).open(QIODevice::WriteOnly);

    ASSERT_TRUE(conjunto.Preparar(&reutilizado, &error));
    EXPECT_TRUE(reutilizado);
    EXPECT_TRUE(QFile::exists(marcado));

    // Stopped while edited: made again from the seed.
    ASSERT_TRUE(conjunto.Invalidar());
    ASSERT_TRUE(conjunto.Preparar(&reutilizado, &error));
    EXPECT_FALSE(reutilizado);
    EXPECT_FALSE(QFile::exists(marcado));

    // Another seed under the same name is another set.
    QFile(marcado).open(QIODevice::WriteOnly);
    // It has the same name and data folder as the first set, so both share one folder, and only
    // the recorded description can tell them apart.
    ConjuntoDatos otro(Pequeno(9), t.ruta(QStringLiteral("datos")));
    ASSERT_TRUE(otro.Preparar(&reutilizado, &error));
    EXPECT_FALSE(reutilizado);
    EXPECT_FALSE(QFile::exists(marcado));
}

TEST(CambiosConjunto, CambiaUnoDeCadaCienArchivosYSeDeshace)
{
    salvix::test::CarpetaTemporal t;
    QString error;
    const QString a = t.ruta(QStringLiteral("a")), b = t.ruta(QStringLiteral("b"));
    ASSERT_TRUE(ConjuntoDatos::Generar(Pequeno(7), a, &error));
    ASSERT_TRUE(ConjuntoDatos::Generar(Pequeno(7), b, &error));

    CambiosConjunto cambios;
    ASSERT_TRUE(cambios.Aplicar(b, 11, &error)) << error.toStdString();
    // One in a hundred of 1203 files gives 12.
    EXPECT_EQ(cambios.Archivos(), 12);
    const ArbolArchivos::Comparacion cambiado = ArbolArchivos::Comparar(a, b);
    EXPECT_FALSE(cambiado.iguales);
    // Each edited file's content and date.
    EXPECT_EQ(cambiado.numeroDiferencias, 24);
    // Differences come in pairs for each file, date first and contents second, so the 12 edited
    // files give 24 and the loop advances by two.
    for (qsizetype i = 0; i + 1 < cambiado.diferencias.size(); i += 2) {
        EXPECT_TRUE(cambiado.diferencias[i].startsWith(QStringLiteral("fecha distinta")));
        EXPECT_TRUE(cambiado.diferencias[i + 1].startsWith(QStringLiteral("contenido distinto")));
    }

    ASSERT_TRUE(cambios.Deshacer(&error)) << error.toStdString();
    // Equality here covers the dates too, so undoing must bring back the modification times and
    // not just the bytes.
    const ArbolArchivos::Comparacion deshecho = ArbolArchivos::Comparar(a, b);
    EXPECT_TRUE(deshecho.iguales) << deshecho.diferencias.join(QLatin1Char('\n')).toStdString();

    // The same seed edits the same files the same way.
    CambiosConjunto otra;
    ASSERT_TRUE(cambios.Aplicar(a, 11, &error));
    ASSERT_TRUE(otra.Aplicar(b, 11, &error));
    // The two trees are edited at different moments, so their dates may differ. A difference in
    // contents would mean that the seed does not settle which files change or how.
    for (const QString &d : ArbolArchivos::Comparar(a, b).diferencias)
        EXPECT_TRUE(d.startsWith(QStringLiteral("fecha distinta"))) << d.toStdString();
}

TEST(CambiosConjunto, UnSoloArchivoSeCambiaIgualmente)
{
    salvix::test::CarpetaTemporal t;
    QString error;
    // One file of exactly 10000 bytes: a hundredth of one file rounds down to none, yet one must
    // be edited.
    const ConjuntoDatos::Especificacion uno {QStringLiteral("uno"), 1, 10000, 10000, 1, {}};
    ASSERT_TRUE(ConjuntoDatos::Generar(uno, t.ruta(QStringLiteral("a")), &error));
    CambiosConjunto cambios;
    ASSERT_TRUE(cambios.Aplicar(t.ruta(QStringLiteral("a")), 1, &error));
    EXPECT_EQ(cambios.Archivos(), 1);
    // The edit of this single file amounts to one stretch of Tramo bytes.
    EXPECT_EQ(cambios.Bytes(), CambiosConjunto::Tramo);
    CambiosConjunto vacio;
    ASSERT_TRUE(QDir().mkpath(t.ruta(QStringLiteral("vacia"))));
    // With no file to edit, Aplicar must fail and say why, instead of reporting a change that did
    // not happen.
    EXPECT_FALSE(vacio.Aplicar(t.ruta(QStringLiteral("vacia")), 1, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
