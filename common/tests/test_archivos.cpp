// Files and folders on the real file system.
#include "common/Utilidades.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Utilidades;
using salvix::test::CarpetaTemporal;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

// Gives each test a fresh folder with a file, a subfolder and three links: one to the file, one to
// the folder and one to nothing.
class ComunArchivos : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-made tree.
        ASSERT_TRUE(m_carpeta.valida());
        EscribirArchivo(R("archivo.txt"), "contenido");
        ASSERT_TRUE(QDir().mkpath(R("carpeta")));
        ASSERT_EQ(::symlink(qPrintable(R("archivo.txt")), qPrintable(R("enlace-archivo"))), 0);
        ASSERT_EQ(::symlink(qPrintable(R("carpeta")), qPrintable(R("enlace-carpeta"))), 0);
        // The target is never created, which leaves the link dangling.
        ASSERT_EQ(::symlink(qPrintable(R("no-existe")), qPrintable(R("enlace-roto"))), 0);
    }

    QString R(const QString &relativa) const { return m_carpeta.ruta(relativa); }

    CarpetaTemporal m_carpeta;
};

// Runs the four predicates over one table of paths. Links are judged by what they point at, so a
// dangling one counts as neither file nor folder.
TEST_F(ComunArchivos, ArchivosYCarpetasSeDistinguen)
{
    struct Caso
    {
        QString ruta;
        bool archivo;
        bool carpeta;
        // Expected from PuedeAbrirArchivo; in this table it equals archivo in each row, as the one
        // file involved is readable.
        bool legible;
    };
    const Caso casos[] = {
        {R("archivo.txt"), true, false, true},
        {R("carpeta"), false, true, false},
        {R("carpeta/"), false, true, false},
        {R("enlace-archivo"), true, false, true},
        {R("enlace-carpeta"), false, true, false},
        {R("enlace-roto"), false, false, false},
        {R("no-existe"), false, false, false},
        {QString(), false, false, false},
        {QStringLiteral("/"), false, true, false},
    };
    for (const Caso &c : casos) {
        // Adds the path to the message of a failed check, which would otherwise not tell which row
        // it came from.
        SCOPED_TRACE(c.ruta.toStdString());
        EXPECT_EQ(EsArchivo(c.ruta), c.archivo);
        EXPECT_EQ(ExisteArchivo(c.ruta), c.archivo);
        EXPECT_EQ(ExisteCarpeta(c.ruta), c.carpeta);
        // A folder opens for reading on this system: it must still not count.
        EXPECT_EQ(PuedeAbrirArchivo(c.ruta), c.legible);
    }
}

// Existence and readability are separate answers: taking away the permission bits changes the
// second and leaves the first.
TEST_F(ComunArchivos, UnArchivoSinPermisoDeLecturaNoSePuedeAbrir)
{
    // Permission bits do not stop a process whose effective user is root, so the check below would
    // prove nothing there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    ASSERT_EQ(::chmod(qPrintable(R("archivo.txt")), 0), 0);
    EXPECT_FALSE(PuedeAbrirArchivo(R("archivo.txt")));
    EXPECT_TRUE(ExisteArchivo(R("archivo.txt")));
}

// An empty file has size 0, so a missing one cannot be reported as 0: it has to raise an error
// instead.
TEST_F(ComunArchivos, ElTamanoEsElDelArchivoYSinArchivoElFalloPasaAlLlamante)
{
    // "contenido" is 9 bytes long; the size is compared as a floating-point number.
    EXPECT_EQ(TamanoArchivo(R("archivo.txt")), 9.0);
    EscribirArchivo(R("vacio"), QByteArray());
    EXPECT_EQ(TamanoArchivo(R("vacio")), 0.0);
    // A missing path, a folder and an empty path must all raise the same error number.
    for (const QString &ruta : {R("no-existe"), R("carpeta"), QString()}) {
        try {
            TamanoArchivo(ruta);
            // Reached only when the call returned normally. Being non-fatal, it lets the remaining
            // paths be tried.
            ADD_FAILURE() << "sin fallo para " << ruta.toStdString();
        } catch (const ErrorEjecucion &e) {
            EXPECT_EQ(e.Numero(), ErrorEjecucion::ArchivoNoEncontrado);
        }
    }
}

// A refused move must leave both sides as they were, so each refusal is followed by a look at the
// files concerned.
TEST_F(ComunArchivos, MoverRenombraYNuncaPisaUnDestino)
{
    EXPECT_TRUE(MoverArchivo(R("archivo.txt"), R("carpeta/movido.txt")));
    EXPECT_FALSE(QFile::exists(R("archivo.txt")));
    EXPECT_EQ(LeerArchivo(R("carpeta/movido.txt")), QByteArray("contenido"));

    // The target is taken by the file moved above, so the move must fail with both contents
    // unchanged.
    EscribirArchivo(R("otro.txt"), "otro");
    EXPECT_FALSE(MoverArchivo(R("otro.txt"), R("carpeta/movido.txt")));
    EXPECT_EQ(LeerArchivo(R("otro.txt")), QByteArray("otro"));
    EXPECT_EQ(LeerArchivo(R("carpeta/movido.txt")), QByteArray("contenido"));

    EXPECT_FALSE(MoverArchivo(R("no-existe"), R("x")));
    // Folders are refused even when the target name is free.
    EXPECT_FALSE(MoverArchivo(R("carpeta"), R("carpeta2")));
    EXPECT_TRUE(QFileInfo(R("carpeta")).isDir());
    // The target's folder does not exist, and the move is expected to fail rather than create it.
    EXPECT_FALSE(MoverArchivo(R("otro.txt"), R("falta/x.txt")));
    EXPECT_TRUE(QFile::exists(R("otro.txt")));
}

// A rename cannot cross file systems, so this move has to copy the data and then remove the
// source. The result must look the same as a rename: same content, same permissions, no source
// left.
TEST_F(ComunArchivos, MoverAOtroSistemaDeArchivosCopiaYLuegoBorra)
{
    QTemporaryDir otro(QStringLiteral("/dev/shm/salvix-prueba-XXXXXX"));
    // The struct keyword is needed because the function stat hides the type of the same name. Both
    // start zeroed.
    struct stat a
    {
    }, b {};
    // Equal device numbers mean both folders share a file system, where a plain rename would do
    // and the copy would go untested.
    if (!otro.isValid() || ::stat(qPrintable(R("")), &a) != 0 || ::stat(qPrintable(otro.path()), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no hay un segundo sistema de archivos escribible";
    // An uncommon mode, so that a copy created with default permissions (0644 under the usual
    // umask of 022) would be noticed.
    ASSERT_EQ(::chmod(qPrintable(R("archivo.txt")), 0640), 0);
    // Read before the move, because the source is gone afterwards.
    const QFileDevice::Permissions permisos = QFileInfo(R("archivo.txt")).permissions();
    const QString destino = otro.filePath(QStringLiteral("llegado.txt"));
    EXPECT_TRUE(MoverArchivo(R("archivo.txt"), destino));
    EXPECT_FALSE(QFile::exists(R("archivo.txt")));
    EXPECT_EQ(LeerArchivo(destino), QByteArray("contenido"));
    EXPECT_EQ(QFileInfo(destino).permissions(), permisos);

    // The rule against overwriting holds across file systems too, and the source must survive the
    // refusal.
    EscribirArchivo(R("segundo.txt"), "dos");
    EXPECT_FALSE(MoverArchivo(R("segundo.txt"), destino));
    EXPECT_EQ(LeerArchivo(destino), QByteArray("contenido"));
    EXPECT_EQ(LeerArchivo(R("segundo.txt")), QByteArray("dos"));
}

// The second argument forces the removal of a read-only file; it does not turn a missing path or a
// folder into something that can be removed.
TEST_F(ComunArchivos, BorrarRespetaLosArchivosDeSoloLecturaSalvoQueSeFuerce)
{
    EXPECT_TRUE(BorrarArchivo(R("archivo.txt"), false));
    EXPECT_FALSE(QFile::exists(R("archivo.txt")));

    EscribirArchivo(R("protegido.txt"), "x");
    // On this system unlinking needs write permission on the folder, not on the file, so the
    // refusal has to come from BorrarArchivo itself.
    ASSERT_EQ(::chmod(qPrintable(R("protegido.txt")), 0444), 0);
    EXPECT_FALSE(BorrarArchivo(R("protegido.txt"), false));
    EXPECT_TRUE(QFile::exists(R("protegido.txt")));
    EXPECT_TRUE(BorrarArchivo(R("protegido.txt"), true));
    EXPECT_FALSE(QFile::exists(R("protegido.txt")));

    EXPECT_FALSE(BorrarArchivo(R("no-existe"), true));
    EXPECT_FALSE(BorrarArchivo(R("carpeta"), true));
    EXPECT_TRUE(QFileInfo(R("carpeta")).isDir());
    // A link goes, what it points at stays.
    EscribirArchivo(R("destino-enlace"), "y");
    ASSERT_EQ(::symlink(qPrintable(R("destino-enlace")), qPrintable(R("enlace2"))), 0);
    EXPECT_TRUE(BorrarArchivo(R("enlace2"), false));
    EXPECT_TRUE(QFile::exists(R("destino-enlace")));
}

// ---------------------------------------------------------------------------
// Moving a folder's content.

class ComunMoverContenidoCarpeta : public testing::Test
{
protected:
    // The tree covers the entries a move could miss: a file at the root, a hidden one, two nested
    // levels and an empty folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_carpeta.valida());
        EscribirArchivo(R("cache/raiz.dat"), "raiz");
        EscribirArchivo(R("cache/.oculto"), "oculto");
        EscribirArchivo(R("cache/sub/a.dat"), "a");
        EscribirArchivo(R("cache/sub/hondo/b.dat"), "b");
        ASSERT_TRUE(QDir().mkpath(R("cache/vacia")));
    }

    QString R(const QString &relativa) const { return m_carpeta.ruta(relativa); }

    // Checks that the whole tree of SetUp is under destino. The checks are non-fatal, so one run
    // reports every entry that is missing.
    void EsperarContenidoEn(const QString &destino)
    {
        EXPECT_EQ(LeerArchivo(destino + QStringLiteral("/raiz.dat")), QByteArray("raiz"));
        EXPECT_EQ(LeerArchivo(destino + QStringLiteral("/.oculto")), QByteArray("oculto"));
        EXPECT_EQ(LeerArchivo(destino + QStringLiteral("/sub/a.dat")), QByteArray("a"));
        EXPECT_EQ(LeerArchivo(destino + QStringLiteral("/sub/hondo/b.dat")), QByteArray("b"));
        EXPECT_TRUE(QFileInfo(destino + QStringLiteral("/vacia")).isDir());
    }

    // Hidden entries have to be asked for, as a listing leaves them out by default and a forgotten
    // ".oculto" would pass for an empty folder. System adds entries such as broken links.
    bool Vacia(const QString &carpeta)
    {
        return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    }

    CarpetaTemporal m_carpeta;
};

// The content moves but the source folder itself stays, empty.
TEST_F(ComunMoverContenidoCarpeta, LosArchivosDeLaRaizTambienSeMueven)
{
    ASSERT_TRUE(QDir().mkpath(R("nueva")));
    // An empty optional means success; a failure comes back as a value, not as an exception.
    EXPECT_FALSE(MoverContenido(R("cache"), R("nueva")).has_value());
    EsperarContenidoEn(R("nueva"));
    EXPECT_TRUE(QFileInfo(R("cache")).isDir());
    EXPECT_TRUE(Vacia(R("cache")));
}

// Two missing levels, "otra" and "nueva", must be created, and a trailing slash on either path
// must make no difference.
TEST_F(ComunMoverContenidoCarpeta, UnDestinoQueFaltaSeCrea)
{
    EXPECT_FALSE(MoverContenido(R("cache/"), R("otra/nueva/")).has_value());
    EsperarContenidoEn(R("otra/nueva"));
}

// Unlike MoverArchivo, this move overwrites files of the same name. Folders are merged, so
// "propio.dat", which has no counterpart in the source, must survive.
TEST_F(ComunMoverContenidoCarpeta, LoQueYaEstaEnElDestinoSeFundeYSeSobrescribe)
{
    EscribirArchivo(R("nueva/sub/a.dat"), "viejo");
    EscribirArchivo(R("nueva/sub/propio.dat"), "propio");
    EscribirArchivo(R("nueva/raiz.dat"), "viejo");
    EXPECT_FALSE(MoverContenido(R("cache"), R("nueva")).has_value());
    EsperarContenidoEn(R("nueva"));
    EXPECT_EQ(LeerArchivo(R("nueva/sub/propio.dat")), QByteArray("propio"));
    EXPECT_TRUE(Vacia(R("cache")));
}

// Moving a folder into itself would have it copy its own copy, so the refusal must come before any
// entry is touched.
TEST_F(ComunMoverContenidoCarpeta, UnDestinoDentroDelOrigenSeRechazaSinTocarNada)
{
    // A folder that does not exist yet, the source itself, and a path that leads back inside by
    // way of "..".
    for (const QString &destino : {R("cache/sub/dentro"), R("cache"), R("cache/../cache/sub")}) {
        SCOPED_TRACE(destino.toStdString());
        const std::optional<ErrorEjecucion> fallo = MoverContenido(R("cache"), destino);
        ASSERT_TRUE(fallo.has_value());
        EXPECT_FALSE(fallo->Descripcion().isEmpty());
        EXPECT_EQ(LeerArchivo(R("cache/raiz.dat")), QByteArray("raiz"));
        EXPECT_EQ(LeerArchivo(R("cache/sub/hondo/b.dat")), QByteArray("b"));
    }
}

// A missing source has its own error number; for an empty source or target only the failure is
// asked for.
TEST_F(ComunMoverContenidoCarpeta, SinOrigenEsUnFallo)
{
    const std::optional<ErrorEjecucion> fallo = MoverContenido(R("no-existe"), R("nueva"));
    ASSERT_TRUE(fallo.has_value());
    EXPECT_EQ(fallo->Numero(), ErrorEjecucion::RutaNoEncontrada);
    EXPECT_TRUE(MoverContenido(QString(), R("nueva")).has_value());
    EXPECT_TRUE(MoverContenido(R("cache"), QString()).has_value());
    // The empty target of the last call must not have cost the source its files.
    EXPECT_EQ(LeerArchivo(R("cache/raiz.dat")), QByteArray("raiz"));
}

TEST_F(ComunMoverContenidoCarpeta, UnaCopiaFallidaDejaLosOrigenesEnteros)
{
    // A file where the target needs a folder of the same name: that entry
    // cannot be copied, and no source may be lost.
    EscribirArchivo(R("nueva/sub"), "un archivo");
    const std::optional<ErrorEjecucion> fallo = MoverContenido(R("cache"), R("nueva"));
    ASSERT_TRUE(fallo.has_value());
    // The joined contents give "a" only if exactly one side holds the file: a loss would give an
    // empty result and a duplicate "aa".
    EXPECT_EQ(LeerArchivo(R("cache/sub/a.dat")) + LeerArchivo(R("nueva/sub/a.dat")), QByteArray("a"));
    EXPECT_EQ(LeerArchivo(R("cache/sub/hondo/b.dat")), QByteArray("b"));
    // Whatever moved is in the target; whatever did not is still in the source.
    for (const char *nombre : {"raiz.dat", ".oculto"}) {
        const QString n = QString::fromLatin1(nombre);
        EXPECT_TRUE(QFile::exists(R("cache/") + n) || QFile::exists(R("nueva/") + n)) << nombre;
    }
}

// Repeats the basic move between two file systems, where entries have to be copied and then
// deleted, and adds a symbolic link to the tree.
TEST_F(ComunMoverContenidoCarpeta, HaciaOtroSistemaDeArchivosCopiaYBorraLosOrigenes)
{
    QTemporaryDir otro(QStringLiteral("/dev/shm/salvix-prueba-XXXXXX"));
    struct stat a
    {
    }, b {};
    if (!otro.isValid() || ::stat(qPrintable(R("")), &a) != 0 || ::stat(qPrintable(otro.path()), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no hay un segundo sistema de archivos escribible";
    // The link's text is relative, so it is resolved from the folder that holds the link.
    ASSERT_EQ(::symlink("sub/a.dat", qPrintable(R("cache/enlace"))), 0);
    EXPECT_FALSE(MoverContenido(R("cache"), otro.path()).has_value());
    EsperarContenidoEn(otro.path());
    // symLinkTarget gives an absolute path, so this shows that the link arrived as a link and now
    // leads to the moved file, not back to the source.
    EXPECT_EQ(
        QFileInfo(otro.filePath(QStringLiteral("enlace"))).symLinkTarget(), otro.filePath(QStringLiteral("sub/a.dat")));
    EXPECT_TRUE(Vacia(R("cache")));
}

// ---------------------------------------------------------------------------
// Silent copies.

class ComunCopiaSilenciosa : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_carpeta.valida());
        EscribirArchivo(R("programas/bqz.mdb"), "plantilla");
        EscribirArchivo(R("arbol/a.txt"), "a");
        EscribirArchivo(R("arbol/sub/b.txt"), "b");
    }
    QString R(const QString &relativa) const { return m_carpeta.ruta(relativa); }
    CarpetaTemporal m_carpeta;
};

// Whether the target exists decides the result: a missing one becomes the copy, while an existing
// folder receives the source under its own name. Hence "arbol" to "copia" gives "copia/sub/b.txt",
// but "arbol" to "existe" gives "existe/arbol/sub/b.txt".
TEST_F(ComunCopiaSilenciosa, CopiaArchivosYCarpetasSinPreguntar)
{
    struct Caso
    {
        QString origen;
        QString destino;
        QString esperado; // a file the copy must have made
        QByteArray contenido;
    };
    // Made before the table runs, since the rows share one tree and are copied in order.
    ASSERT_TRUE(QDir().mkpath(R("existe")));
    EscribirArchivo(R("datos/bqz.mdb"), "anterior");
    const Caso casos[] = {
        // A file under a new name, its folders made on the way.
        {R("programas/bqz.mdb"), R("comun/datos/bqz.mdb"), R("comun/datos/bqz.mdb"), "plantilla"},
        // Into an existing folder.
        {R("programas/bqz.mdb"), R("existe"), R("existe/bqz.mdb"), "plantilla"},
        // Over an existing file.
        {R("programas/bqz.mdb"), R("datos/bqz.mdb"), R("datos/bqz.mdb"), "plantilla"},
        // A tree as a new folder, and into an existing one.
        {R("arbol"), R("copia"), R("copia/sub/b.txt"), "b"},
        {R("arbol/"), R("existe"), R("existe/arbol/sub/b.txt"), "b"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.origen.toStdString() + " -> " + c.destino.toStdString());
        // Starts away from 0, so the check below passes only if the call writes its result.
        int resultado = -1;
        EXPECT_TRUE(CopiarCarpetaSilenciosa(c.origen, c.destino, resultado));
        EXPECT_EQ(resultado, 0);
        EXPECT_EQ(LeerArchivo(c.esperado), c.contenido);
    }
    // The sources must outlast the copies; a move would pass the checks above.
    EXPECT_EQ(LeerArchivo(R("programas/bqz.mdb")), QByteArray("plantilla"));
    EXPECT_EQ(LeerArchivo(R("arbol/a.txt")), QByteArray("a"));
}

// Covers a missing source, an empty one, a tree copied into itself and a file copied onto itself.
TEST_F(ComunCopiaSilenciosa, LosFallosDanFalsoYUnResultadoDistintoDeCero)
{
    struct Caso
    {
        QString origen;
        QString destino;
    };
    const Caso casos[] = {
        {R("no-existe"), R("x")},
        {QString(), R("x")},
        {R("arbol"), R("arbol/sub/dentro")},
        {R("programas/bqz.mdb"), R("programas/bqz.mdb")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.origen.toStdString() + " -> " + c.destino.toStdString());
        // Starts at 0, the value of success, so a failure that left it untouched would be caught.
        int resultado = 0;
        EXPECT_FALSE(CopiarCarpetaSilenciosa(c.origen, c.destino, resultado));
        EXPECT_NE(resultado, 0);
    }
    // Copying a file onto itself must not truncate it.
    EXPECT_EQ(LeerArchivo(R("programas/bqz.mdb")), QByteArray("plantilla"));
    EXPECT_FALSE(QFile::exists(R("arbol/sub/dentro")));
}

} // namespace
