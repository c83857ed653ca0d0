// The selection of a catalogue over a real folder tree, as the file selector
// edits it (checking and unchecking folders and files, the walks below a
// checked folder, application data), the marks of a stored copy's contents,
// and the counters that follow every change.
#include "nuvex/aplicaciones/PlantillaAplicacion.h"
#include "nuvex/aplicaciones/RecursoPlantilla.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/RutaCatalogo.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/MontajesPropios.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using nuvex::ArchivoCatalogo;
using nuvex::CarpetaCatalogo;
using nuvex::CatalogoCopia;
using nuvex::RutaCatalogo;
using Tipo = nuvex::CatalogoCopia::TipoEntrada;

namespace {

// --- Paths --------------------------------------------------------------------

struct CasoRuta
{
    // Raw spelling handed to Normalizar; it is also the trace label that names a failing row.
    const char *ruta;
    const char *normalizada;
    // Parent of the normalised path, not of the raw one: for "/datos//" it is the parent of
    // "/datos", which is "/".
    const char *padre;
};

// Each row goes through Normalizar, then through Normalizar again, and the result through Padre,
// so the two functions are checked as the pair callers rely on.
TEST(RutaCatalogoTest, NormalizarYPadreNoConviertenLaRaizEnVacio)
{
    const CasoRuta casos[] = {
        {"/", "/", ""},
        {"/datos/", "/datos", "/"},
        {"/datos/a", "/datos/a", "/datos"},
        {"/datos//", "/datos", "/"},
        {"//", "/", ""},
        {"ED:///srv//", "ED:///srv", "ED:///"},
        {"ED:///", "ED:///", ""},
        {"ED:///srv/app/", "ED:///srv/app", "ED:///srv"},
        {"ED:///srv", "ED:///srv", "ED:///"},
        {"ed:///srv/x", "ed:///srv/x", "ed:///srv"},
        {"//servidor/recurso/", "//servidor/recurso", "//servidor"},
        {"//servidor", "//servidor", ""},
        {"relativa", "relativa", ""},
    };
    for (const CasoRuta &c : casos) {
        SCOPED_TRACE(c.ruta);
        const QString normalizada = RutaCatalogo::Normalizar(QString::fromUtf8(c.ruta));
        EXPECT_EQ(normalizada, QString::fromUtf8(c.normalizada));
        // Normalising must be stable: a path that changed on a second pass would stop matching the
        // key under which it was first stored.
        EXPECT_EQ(RutaCatalogo::Normalizar(normalizada), normalizada) << "normalised twice";
        EXPECT_EQ(RutaCatalogo::Padre(normalizada), QString::fromUtf8(c.padre));
    }
}

// Covers the cut of a path into folder and name, and the below-relation together with its distance
// in folders. The two tables are independent of each other.
TEST(RutaCatalogoTest, SepararDebajoYNiveles)
{
    struct Caso
    {
        const char *archivo, *carpeta, *nombre;
    };
    const Caso separaciones[] = {
        {"/a.txt", "/", "a.txt"},
        {"/datos/a.txt", "/datos", "a.txt"},
        {"ED:///x.mdb", "ED:///", "x.mdb"},
        {"ED:///srv/d/[:.ACCESS.:]emp/1", "ED:///srv/d", "[:.ACCESS.:]emp/1"},
        {"sinbarra", "", "sinbarra"},
    };
    for (const Caso &c : separaciones) {
        SCOPED_TRACE(c.archivo);
        QString carpeta, nombre;
        RutaCatalogo::Separar(QString::fromUtf8(c.archivo), &carpeta, &nombre);
        EXPECT_EQ(carpeta, QString::fromUtf8(c.carpeta));
        EXPECT_EQ(nombre, QString::fromUtf8(c.nombre));
    }
    struct Debajo
    {
        const char *hijo, *padre;
        // Expected answer of EstaDebajo, a strict relation: a path is not below itself.
        bool debajo;
        // Steps from padre down to hijo; the rows expect 0 whenever hijo is not below padre, so
        // the number alone does not tell "same path" from "unrelated path".
        int niveles;
    };
    // A shared text prefix is not enough: "/ab" is not below "/a", because the match has to end at
    // a separator. Plain and "ED:" paths are separate trees, so neither root holds the other's
    // paths. "/a/b/c" below "/a" counts b and c, 2 levels.
    const Debajo debajos[] = {
        {"/a", "/", true, 1},
        {"/a/b/c", "/a", true, 2},
        {"/ab", "/a", false, 0},
        {"/a", "/a", false, 0},
        {"ED:///a", "/", false, 0},
        {"/a", "ED:///", false, 0},
        {"ED:///a/b", "ED:///", true, 2},
        {"/x/y", "", true, 2},
    };
    for (const Debajo &d : debajos) {
        SCOPED_TRACE(std::string(d.hijo) + " bajo " + d.padre);
        EXPECT_EQ(RutaCatalogo::EstaDebajo(QString::fromUtf8(d.hijo), QString::fromUtf8(d.padre)), d.debajo);
        EXPECT_EQ(RutaCatalogo::Niveles(QString::fromUtf8(d.hijo), QString::fromUtf8(d.padre)), d.niveles);
    }
    // The third argument turns on comparison without regard to letter case; without it the same
    // two paths are unrelated.
    EXPECT_TRUE(RutaCatalogo::EstaDebajo(QStringLiteral("/Datos/A"), QStringLiteral("/datos"), true));
    EXPECT_FALSE(RutaCatalogo::EstaDebajo(QStringLiteral("/Datos/A"), QStringLiteral("/datos")));
}

// --- Live selection over a folder tree ------------------------------------------

// The tree every scenario works on (sizes in bytes):
//   a.txt 10, b.txt 20
//   docs/ c.txt 30, d.txt 40
//   docs/sub/ e.txt 50
//   docs/sub/prof/ f.txt 60
//   fotos/ g.jpg 70
//   enlace -> docs (a link to a folder), vinculo.txt -> a.txt (a link to a file)
class SeleccionTest : public ::testing::Test
{
protected:
    // GoogleTest skips the test body when a fatal assertion fails here, so the scenarios never run
    // over a half-built tree.
    void SetUp() override
    {
        ASSERT_TRUE(temporal.valida());
        raiz = temporal.ruta(QStringLiteral("arbol"));
        for (const auto &[rel, tamano] : kArchivos)
            salvix::test::EscribirArchivo(R(QString::fromUtf8(rel)), QByteArray(tamano, 'x'));
        // The links come after the files because a link can only be created in a folder that
        // exists. Both point at absolute paths inside the same tree, so a walk that followed them
        // would count files twice.
        ASSERT_TRUE(QFile::link(R(QStringLiteral("docs")), R(QStringLiteral("enlace"))));
        ASSERT_TRUE(QFile::link(R(QStringLiteral("a.txt")), R(QStringLiteral("vinculo.txt"))));
    }

    // A path of the tree: "" is the tree's folder, "ED:" before a relative
    // path makes it an application data path.
    QString R(const QString &rel) const
    {
        // Cuts the three characters "ED:" and resolves the rest as a plain path before adding the
        // prefix: "ED:fotos" becomes the prefix followed by the absolute path of fotos.
        if (rel.startsWith(QLatin1String("ED:")))
            return RutaCatalogo::PrefijoED + R(rel.mid(3));
        return rel.isEmpty() ? raiz : raiz + QLatin1Char('/') + rel;
    }

    // Every regular file of the tree (links excluded), as catalogue paths.
    std::set<QString> ArchivosDelArbol(const QString &prefijo = QString()) const
    {
        // Built from the table and not from the disk, so a file that a test adds or removes later
        // does not show up here.
        std::set<QString> todos;
        for (const auto &[rel, tamano] : kArchivos)
            todos.insert(prefijo + R(QString::fromUtf8(rel)));
        return todos;
    }

    // The single source of the tree: SetUp writes these files and ArchivosDelArbol lists them. The
    // expected totals in the scenarios are sums of these sizes (all seven make 280), so changing a
    // size or adding a file means recomputing them.
    static constexpr std::pair<const char *, int> kArchivos[] = {
        {"a.txt", 10},
        {"b.txt", 20},
        {"docs/c.txt", 30},
        {"docs/d.txt", 40},
        {"docs/sub/e.txt", 50},
        {"docs/sub/prof/f.txt", 60},
        {"fotos/g.jpg", 70},
    };

    // GoogleTest builds a new fixture object for each test, so a test may change its tree without
    // disturbing the others. Within one test the tree is shared by all its cases.
    salvix::test::CarpetaTemporal temporal;
    QString raiz;
};

// What the user does in the selector. Marcar and Recorrido are both AgregarRuta with depth 255 and
// differ only in the last argument, true for the clicked folder and false for a folder met in the
// walk below it; MarcarHasta1 is a click with depth 1.
enum class Op { Marcar, MarcarHasta1, Recorrido, Quitar, MarcarArchivo, QuitarArchivo };

// One step of a scenario; the steps run in order on the same catalogue, each on top of the state
// the previous one left.
struct Paso
{
    Op op;
    const char *ruta; // relative to the tree; a file for the file operations
};

// An entry expected from EntradasEfectivas. Folders merely covered by a dynamic entry above them
// are not listed, while an excluded folder is, with its own type.
struct EntradaEsperada
{
    const char *ruta;
    Tipo tipo;
};

// 0: not an entry (EsEntrada False); 1: an entry the selector shows partly
// checked (ModoDinamico False); 2: one it shows checked.
struct EstadoEsperado
{
    const char *ruta;
    int estado;
};

// One row of the selector table: the steps, then the state expected after the last of them.
// Nothing but the return values of the calls is checked between steps.
struct Escenario
{
    const char *nombre;
    std::vector<Paso> pasos;
    // Rows may stand in any order, since the test sorts them; their number is also the expected
    // size of Carpetas().
    std::vector<EntradaEsperada> entradas;
    std::vector<EstadoEsperado> estados;
    std::vector<std::pair<const char *, bool>> debajo; // TieneEntradasDebajo
    std::vector<std::pair<const char *, bool>> incluidos; // ArchivoIncluido
    // Folders that count, covered ones included: a checked docs gives 3 (docs, docs/sub,
    // docs/sub/prof) although it is a single entry.
    int carpetas;
    int archivos;
    // Bytes of the files taken, e.g. 30 + 40 + 50 + 60 = 180 for the whole of docs.
    double tamano;
};

// The calls the selector makes for a check of a folder in the tree: the
// clicked folder, then every folder of the walk below it.
void MarcarComoElSelector(CatalogoCopia &c, const QString &carpeta, const QStringList &recorrido)
{
    // The clicked folder goes first, with true as last argument; the walked ones follow with
    // false. Covered by the clicked entry, they add no entry of their own, as the first scenario
    // of the table below shows.
    c.AgregarRuta(carpeta, true, 255, {}, false, true);
    for (const QString &hija : recorrido)
        c.AgregarRuta(hija, true, 255, {}, false, false);
}

// Replays each scenario on a new catalogue, then asks the same state in several ways: entries,
// item of a folder, answer per file, counters and the real walk. A change that keeps one view
// right and breaks another fails here.
TEST_F(SeleccionTest, EscenariosDelSelector)
{
    // Worked row: docs is checked and docs/sub/e.txt unchecked. The exclusion needs a holder, so
    // docs/sub gets its own dynamic entry beside docs; the files left are c 30, d 40 and f 60, so
    // 3 files and 130 bytes, still in 3 folders. Checking e.txt again removes that extra entry and
    // brings back 4 files and 180 bytes.
    const std::vector<Escenario> escenarios = {
        {"marcar una carpeta y su recorrido",
            {{Op::Marcar, "docs"}, {Op::Recorrido, "docs/sub"}, {Op::Recorrido, "docs/sub/prof"}},
            {{"docs", Tipo::Dinamica}}, {{"docs", 2}, {"docs/sub", 2}, {"docs/sub/prof", 2}, {"", 0}, {"fotos", 0}},
            {{"", true}, {"docs", false}},
            {{"docs/c.txt", true}, {"docs/sub/prof/f.txt", true}, {"a.txt", false}, {"fotos/g.jpg", false}}, 3, 4, 180},
        {"desmarcar una subcarpeta",
            {{Op::Marcar, "docs"}, {Op::Recorrido, "docs/sub"}, {Op::Quitar, "docs/sub"},
                {Op::Quitar, "docs/sub/prof"}},
            {{"docs", Tipo::Dinamica}, {"docs/sub", Tipo::Excluida}},
            {{"docs", 2}, {"docs/sub", 0}, {"docs/sub/prof", 0}}, {{"docs", false}, {"", true}},
            {{"docs/c.txt", true}, {"docs/sub/e.txt", false}, {"docs/sub/prof/f.txt", false}}, 1, 2, 70},
        {"desmarcar un archivo de la carpeta marcada", {{Op::Marcar, "docs"}, {Op::QuitarArchivo, "docs/c.txt"}},
            {{"docs", Tipo::Dinamica}}, {{"docs", 2}, {"docs/sub", 2}}, {},
            {{"docs/c.txt", false}, {"docs/d.txt", true}, {"docs/sub/e.txt", true}}, 3, 3, 150},
        {"desmarcar un archivo de una subcarpeta cubierta",
            {{Op::Marcar, "docs"}, {Op::QuitarArchivo, "docs/sub/e.txt"}},
            {{"docs", Tipo::Dinamica}, {"docs/sub", Tipo::Dinamica}}, {{"docs/sub", 2}, {"docs/sub/prof", 2}}, {},
            {{"docs/sub/e.txt", false}, {"docs/sub/prof/f.txt", true}, {"docs/c.txt", true}}, 3, 3, 130},
        {"volver a marcar el archivo quita la exclusión",
            {{Op::Marcar, "docs"}, {Op::QuitarArchivo, "docs/sub/e.txt"}, {Op::MarcarArchivo, "docs/sub/e.txt"}},
            {{"docs", Tipo::Dinamica}}, {{"docs/sub", 2}}, {}, {{"docs/sub/e.txt", true}}, 3, 4, 180},
        {"marcar un archivo en una carpeta sin marcar", {{Op::MarcarArchivo, "a.txt"}}, {{"", Tipo::Archivos}},
            {{"", 1}, {"docs", 0}}, {{"", false}}, {{"a.txt", true}, {"b.txt", false}, {"docs/c.txt", false}}, 1, 1,
            10},
        {"desmarcar el último archivo y la carpeta",
            {{Op::MarcarArchivo, "a.txt"}, {Op::QuitarArchivo, "a.txt"}, {Op::Quitar, ""}}, {}, {{"", 0}},
            {{"", false}}, {{"a.txt", false}}, 0, 0, 0},
        {"archivo en una subcarpeta excluida",
            {{Op::Marcar, "docs"}, {Op::Quitar, "docs/sub"}, {Op::MarcarArchivo, "docs/sub/e.txt"}},
            {{"docs", Tipo::Dinamica}, {"docs/sub", Tipo::Archivos}},
            {{"docs", 2}, {"docs/sub", 1}, {"docs/sub/prof", 0}}, {{"docs", true}},
            {{"docs/sub/e.txt", true}, {"docs/sub/prof/f.txt", false}, {"docs/d.txt", true}}, 2, 3, 120},
        {"quitar ese archivo deja la subcarpeta excluida",
            {{Op::Marcar, "docs"}, {Op::Quitar, "docs/sub"}, {Op::MarcarArchivo, "docs/sub/e.txt"},
                {Op::QuitarArchivo, "docs/sub/e.txt"}, {Op::Quitar, "docs/sub"}},
            {{"docs", Tipo::Dinamica}, {"docs/sub", Tipo::Excluida}}, {{"docs/sub", 0}}, {{"docs", false}},
            {{"docs/sub/e.txt", false}, {"docs/c.txt", true}}, 1, 2, 70},
        {"quitar la entrada dinámica se lleva sus exclusiones",
            {{Op::Marcar, "docs"}, {Op::Quitar, "docs/sub"}, {Op::QuitarArchivo, "docs/d.txt"}, {Op::Quitar, "docs"}},
            {}, {{"docs", 0}, {"docs/sub", 0}}, {{"", false}, {"docs", false}},
            {{"docs/c.txt", false}, {"docs/sub/e.txt", false}}, 0, 0, 0},
        {"marcar otra vez la carpeta borra las exclusiones",
            {{Op::Marcar, "docs"}, {Op::Quitar, "docs/sub"}, {Op::Marcar, "docs"}, {Op::Recorrido, "docs/sub"},
                {Op::Recorrido, "docs/sub/prof"}},
            {{"docs", Tipo::Dinamica}}, {{"docs/sub", 2}}, {}, {{"docs/sub/e.txt", true}}, 3, 4, 180},
        {"marcar la carpeta de arriba absorbe la de abajo",
            {{Op::Marcar, "docs/sub"}, {Op::Marcar, ""}, {Op::Recorrido, "docs"}, {Op::Recorrido, "docs/sub"},
                {Op::Recorrido, "fotos"}},
            {{"", Tipo::Dinamica}}, {{"", 2}, {"docs/sub/prof", 2}, {"enlace", 2}}, {},
            {{"a.txt", true}, {"fotos/g.jpg", true}, {"docs/sub/prof/f.txt", true}}, 5, 7, 280},
        {"profundidad de un nivel", {{Op::MarcarHasta1, "docs"}}, {{"docs", Tipo::Dinamica}},
            {{"docs", 2}, {"docs/sub", 2}, {"docs/sub/prof", 0}}, {},
            {{"docs/sub/e.txt", true}, {"docs/sub/prof/f.txt", false}}, 2, 3, 120},
    };

    for (const Escenario &e : escenarios) {
        SCOPED_TRACE(e.nombre);
        // The catalogue is new for every scenario, but the tree on disk is the same one; that
        // works because these steps only edit the selection.
        CatalogoCopia c;
        for (const Paso &p : e.pasos) {
            const QString ruta = R(QString::fromUtf8(p.ruta));
            QString carpeta, nombre;
            // Done for every step, though only MarcarArchivo needs the two halves: AgregarArchivo
            // takes name and folder apart, while QuitarArchivo takes the whole path.
            RutaCatalogo::Separar(ruta, &carpeta, &nombre);
            switch (p.op) {
            case Op::Marcar:
                EXPECT_TRUE(c.AgregarRuta(ruta, true, 255, {}, false, true));
                break;
            case Op::MarcarHasta1:
                EXPECT_TRUE(c.AgregarRuta(ruta, true, 1, {}, false, true));
                break;
            case Op::Recorrido:
                EXPECT_TRUE(c.AgregarRuta(ruta, true, 255, {}, false, false));
                break;
            case Op::Quitar:
                // True is expected also for a folder already left out by an exclusion above it:
                // unchecking docs/sub and then docs/sub/prof succeeds twice and leaves one
                // exclusion, that of docs/sub.
                EXPECT_TRUE(c.QuitarRuta(ruta));
                break;
            case Op::MarcarArchivo:
                EXPECT_TRUE(c.AgregarArchivo(nombre, carpeta));
                break;
            case Op::QuitarArchivo:
                EXPECT_TRUE(c.QuitarArchivo(ruta));
                break;
            }
            // The selector reads the counters after every step; what it read
            // must never stand for the next one.
            c.NumArchivos();
        }

        std::vector<std::pair<QString, Tipo>> obtenidas;
        for (const auto &entrada : c.EntradasEfectivas())
            obtenidas.emplace_back(entrada.ruta, entrada.tipo);
        std::vector<std::pair<QString, Tipo>> esperadas;
        for (const EntradaEsperada &x : e.entradas)
            esperadas.emplace_back(R(QString::fromUtf8(x.ruta)), x.tipo);
        // Only the expected list is sorted. The obtained one is compared as it comes, so
        // EntradasEfectivas has to answer in path order and without duplicates.
        std::sort(esperadas.begin(), esperadas.end());
        EXPECT_EQ(obtenidas, esperadas);
        // Held items and effective entries must be equally many: an entry absorbed by a folder
        // above it, or one emptied and removed, may not linger in Carpetas().
        EXPECT_EQ(c.Carpetas().size(), qsizetype(e.entradas.size()));

        for (const EstadoEsperado &x : e.estados) {
            SCOPED_TRACE(std::string("estado de \"") + x.ruta + "\"");
            const QString ruta = R(QString::fromUtf8(x.ruta));
            // An excluded folder has an item in the catalogue and still is no entry, so EsEntrada
            // must not be read as "an item exists".
            EXPECT_EQ(c.EsEntrada(ruta), x.estado != 0);
            // Whenever it is an entry the selector finds its item, with a
            // trailing "/" as well.
            if (x.estado != 0) {
                EXPECT_EQ(c.Carpeta(ruta)->ModoDinamico(), x.estado == 2);
                EXPECT_EQ(c.Carpeta(ruta + QLatin1Char('/'))->ModoDinamico(), x.estado == 2);
                EXPECT_TRUE(c.EsEntrada(ruta + QLatin1Char('/')));
            } else {
                // Not an entry: no item, or the held exclusion itself.
                try {
                    // Both outcomes are accepted: an item that says it is excluded, or the
                    // NoEncontrado error caught below. A caller that has not asked EsEntrada first
                    // must be ready for the throw.
                    EXPECT_TRUE(c.Carpeta(ruta)->Excluida());
                } catch (const nuvex::Error &error) {
                    EXPECT_EQ(error.Numero(), nuvex::ErroresCatalogo::NoEncontrado);
                }
            }
        }
        for (const auto &[rel, esperado] : e.debajo) {
            SCOPED_TRACE(std::string("debajo de \"") + rel + "\"");
            EXPECT_EQ(c.TieneEntradasDebajo(R(QString::fromUtf8(rel))), esperado);
        }
        for (const auto &[rel, esperado] : e.incluidos) {
            SCOPED_TRACE(std::string("archivo ") + rel);
            EXPECT_EQ(c.ArchivoIncluido(R(QString::fromUtf8(rel))), esperado);
        }
        EXPECT_EQ(c.NumCarpetas(), e.carpetas);
        EXPECT_EQ(c.NumArchivos(), e.archivos);
        EXPECT_DOUBLE_EQ(c.TamanoTotal(), e.tamano);
        // This counter belongs to the marks on a stored copy's contents; a live selection leaves
        // it at 0 however many files it takes.
        EXPECT_EQ(c.NumSeleccionados(), 0);

        // The walk the engine runs takes exactly the files that
        // ArchivoIncluido answers for, each once, and as many as counted.
        std::set<QString> recorridos;
        // Counted apart from the set, because a set would hide a file visited twice.
        int visitas = 0;
        EXPECT_TRUE(c.RecorrerArchivos([&](const CatalogoCopia::ArchivoSeleccionado &a) {
            recorridos.insert(a.ruta);
            ++visitas;
            // Holds here because the scenarios use plain paths only, where catalogue path and disk
            // path are the same text.
            EXPECT_EQ(a.rutaDisco, a.ruta);
            EXPECT_EQ(a.tamano, QFileInfo(a.rutaDisco).size());
            return true;
        }));
        std::set<QString> incluidos;
        // Asks about the regular files of the table only. A link handed over by the walk would
        // therefore be an extra member of recorridos and fail the comparison.
        for (const QString &archivo : ArchivosDelArbol()) {
            if (c.ArchivoIncluido(archivo))
                incluidos.insert(archivo);
        }
        EXPECT_EQ(recorridos, incluidos);
        // With the equality of the sets above, this ties the counter to the walk: the number the
        // selector shows is the number of files the visitor gets.
        EXPECT_EQ(visitas, c.NumArchivos());
    }
}

TEST_F(SeleccionTest, LosEnlacesNoSeSiguenNiCuentan)
{
    CatalogoCopia c;
    // The walk list is empty on purpose: the one dynamic entry on the tree's folder already covers
    // everything below it.
    MarcarComoElSelector(c, raiz, {});
    // The link to docs is a folder entry name like any other, but the walk
    // does not go through it: docs' files count once, through docs itself.
    std::vector<QString> vistos;
    c.RecorrerArchivos([&](const CatalogoCopia::ArchivoSeleccionado &a) {
        vistos.push_back(a.ruta);
        return true;
    });
    // Seven regular files; following "enlace" would add the four files of docs again.
    EXPECT_EQ(vistos.size(), 7u);
    EXPECT_EQ(std::count(vistos.begin(), vistos.end(), R(QStringLiteral("vinculo.txt"))), 0);
    EXPECT_EQ(std::count_if(vistos.begin(), vistos.end(),
                  [&](const QString &v) { return v.startsWith(R(QStringLiteral("enlace"))); }),
        0);
    // A visitor that stops ends the walk.
    int llamadas = 0;
    // The first call returns true (1 < 2) and the second false, so the walk must stop after two
    // calls and pass the false on as its own result.
    EXPECT_FALSE(c.RecorrerArchivos([&](const CatalogoCopia::ArchivoSeleccionado &) { return ++llamadas < 2; }));
    EXPECT_EQ(llamadas, 2);
}

// A folder the walk was about to enter, gone or swapped for a file once its
// parent was listed: each told with its path, never read as an empty folder.
TEST_F(SeleccionTest, UnaCarpetaQueFaltaAlEntrarSeDice)
{
    struct Caso
    {
        const char *nombre;
        // Alters the folder on disk while the walk is running; it receives the path of
        // docs/sub/prof.
        std::function<void(const QString &)> cambiar;
        bool grave;
        // Only the start of the expected reason; the text may go on after it.
        const char *motivo;
    };
    // A vanished folder is an ordinary event and not grave; a path that exists but cannot be
    // listed is grave. The ASSERT_TRUE inside a lambda leaves only that lambda, which is why the
    // outcome is checked again after the walk.
    const Caso casos[] = {
        {"borrada", [](const QString &c) { ASSERT_TRUE(QDir(c).removeRecursively()); }, false,
            "la carpeta ya no existe"},
        {"cambiada_por_archivo",
            [](const QString &c) {
                // The folder has to go first, since a file cannot be written at a path a folder
                // still occupies.
                ASSERT_TRUE(QDir(c).removeRecursively());
                salvix::test::EscribirArchivo(c, "ahora soy un archivo");
            },
            true, "no se puede leer la carpeta"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Puts back f.txt, which the previous case removed together with its folder, so each case
        // starts from the same docs/sub/prof.
        salvix::test::EscribirArchivo(R(QStringLiteral("docs/sub/prof/f.txt")), QByteArray(60, 'x'));
        CatalogoCopia c;
        c.AgregarRuta(R(QStringLiteral("docs")));
        std::vector<CatalogoCopia::Omision> omisiones;
        // Makes the change happen once, and proves afterwards that the trigger file was reached;
        // without it a walk that never came to e.txt could not be told from a wrong result.
        bool cambiada = false;
        c.RecorrerSeleccion(
            [&](const CatalogoCopia::ArchivoSeleccionado &a) {
                // docs/sub's files come before its sub-folders are entered.
                if (!cambiada && a.ruta == R(QStringLiteral("docs/sub/e.txt"))) {
                    caso.cambiar(R(QStringLiteral("docs/sub/prof")));
                    cambiada = true;
                }
                // True keeps the walk going after the change, so that it does reach the altered
                // folder.
                return true;
            },
            [&](const CatalogoCopia::Omision &o) { omisiones.push_back(o); });
        ASSERT_TRUE(cambiada);
        // Fatal, because the lines below index the first element. Exactly one omission also means
        // that the folder is not reported twice.
        ASSERT_EQ(omisiones.size(), 1u);
        EXPECT_EQ(omisiones[0].rutaDisco, R(QStringLiteral("docs/sub/prof")));
        EXPECT_TRUE(omisiones[0].motivo.startsWith(QLatin1String(caso.motivo))) << omisiones[0].motivo.toStdString();
        EXPECT_EQ(omisiones[0].grave, caso.grave);
        // After the second case a file stands where the folder was and would keep the next round
        // from creating it. After the first case there is nothing to remove and the false result
        // is ignored.
        QFile::remove(R(QStringLiteral("docs/sub/prof")));
    }
}

// A folder mounted inside itself: the walk goes through it once, where it
// met it first, tells the place it stopped, and ends.
TEST_F(SeleccionTest, UnaCarpetaMontadaDentroDeSiMismaSeRecorreUnaVez)
{
    // GTEST_SKIP returns from the test, so nothing below runs where mounting is not possible.
    if (!salvix::test::MontajesPropios())
        GTEST_SKIP() << "este sistema no deja montar carpetas";
    const QString bucle = R(QStringLiteral("docs/sub/bucle"));
    ASSERT_TRUE(QDir().mkpath(bucle));
    ASSERT_TRUE(salvix::test::Enlazar(QFile::encodeName(R(QStringLiteral("docs"))), QFile::encodeName(bucle)));
    // Declared after the mount succeeded, so it undoes only a mount that exists. It runs on every
    // way out, a failed ASSERT included, and before the fixture and its temporary folder are
    // destroyed.
    const auto fuera = qScopeGuard([&] { salvix::test::Desmontar(QFile::encodeName(bucle)); });
    CatalogoCopia c;
    c.AgregarRuta(R(QStringLiteral("docs")));
    std::multiset<QString> vistos;
    std::vector<CatalogoCopia::Omision> omisiones;
    c.RecorrerSeleccion(
        [&](const CatalogoCopia::ArchivoSeleccionado &a) {
            // This walk hands over folders as well as files; only the files are compared here.
            if (a.clase != nuvex::ExploradorCarpetas::Clase::Carpeta)
                vistos.insert(a.ruta);
            // A bound for the failing case: a walk that kept going round the loop would collect
            // the same files again and be stopped at 1000 instead of running on.
            return vistos.size() < 1000;
        },
        [&](const CatalogoCopia::Omision &o) { omisiones.push_back(o); });
    // A multiset keeps repeats, so a file reached a second time through the mount makes the
    // comparison fail.
    EXPECT_EQ(vistos,
        (std::multiset<QString> {R(QStringLiteral("docs/c.txt")), R(QStringLiteral("docs/d.txt")),
            R(QStringLiteral("docs/sub/e.txt")), R(QStringLiteral("docs/sub/prof/f.txt"))}));
    ASSERT_EQ(omisiones.size(), 1u);
    EXPECT_EQ(omisiones[0].rutaDisco, bucle);
    EXPECT_FALSE(omisiones[0].grave);
    EXPECT_EQ(omisiones[0].motivo, QStringLiteral("la carpeta está dentro de sí misma; no se recorre otra vez"));
}

// Counters are answered from the present state of the entries, also when an entry is changed
// through its own pointer and not through a method of the catalogue.
TEST_F(SeleccionTest, LosContadoresSiguenLosCambiosHechosEnLaEntrada)
{
    CatalogoCopia c;
    c.AgregarRuta(R(QStringLiteral("docs")));
    ASSERT_EQ(c.NumArchivos(), 4);
    // A change made through the held entry itself counts at once.
    c.Carpeta(R(QStringLiteral("docs")))->setArchivosExcluidos({QStringLiteral("c.txt"), QStringLiteral("d.txt")});
    EXPECT_EQ(c.NumArchivos(), 2);
    // c.txt and d.txt are out, which leaves e 50 + f 60.
    EXPECT_DOUBLE_EQ(c.TamanoTotal(), 110);
    c.Carpeta(R(QStringLiteral("docs")))->setProfundidad(0);
    // Depth 0 takes only the folder's own files, and both of those are excluded.
    EXPECT_EQ(c.NumArchivos(), 0);
    EXPECT_FALSE(c.EsEntrada(R(QStringLiteral("docs/sub"))));
    // The item answered for a covered folder is detached: changing it
    // changes nothing.
    c.Carpeta(R(QStringLiteral("docs")))->setProfundidad(255);
    c.Carpeta(R(QStringLiteral("docs/sub")))->setModoDinamico(false);
    // Raising the depth again brings back e.txt and f.txt but not c.txt and d.txt: the list of
    // excluded names survives a change of depth.
    EXPECT_EQ(c.NumArchivos(), 2);
    // Asking again answers from the covering entry, so the change made to the earlier detached
    // item has left no trace.
    EXPECT_TRUE(c.Carpeta(R(QStringLiteral("docs/sub")))->ModoDinamico());
}

TEST_F(SeleccionTest, RaizYMayusculasEnElModoVivo)
{
    CatalogoCopia c;
    // The whole disk: "/" stays "/" and takes every folder below it. (No
    // counter is read here: they would walk the whole disk.)
    EXPECT_TRUE(c.AgregarRuta(QStringLiteral("/")));
    EXPECT_TRUE(c.EsEntrada(QStringLiteral("/")));
    EXPECT_TRUE(c.Carpeta(QStringLiteral("/"))->ModoDinamico());
    EXPECT_EQ(c.Carpetas().value(0)->Src(), QStringLiteral("/"));
    EXPECT_TRUE(c.EsEntrada(raiz + QLatin1Char('/')));
    EXPECT_TRUE(c.ArchivoIncluido(R(QStringLiteral("a.txt"))));
    // The same folder as application data is a different path: an entry on "/" covers plain paths
    // only.
    EXPECT_FALSE(c.EsEntrada(QStringLiteral("ED://") + raiz));
    EXPECT_TRUE(c.QuitarRuta(QStringLiteral("/")));
    // Removing the entry leaves neither an item nor an exclusion behind.
    EXPECT_TRUE(c.Carpetas().isEmpty());

    // Live paths are case-sensitive.
    c.AgregarRuta(R(QStringLiteral("docs")));
    EXPECT_FALSE(c.EsEntrada(R(QStringLiteral("DOCS"))));
    EXPECT_FALSE(c.ArchivoIncluido(R(QStringLiteral("DOCS/c.txt"))));
    // Refused arguments.
    EXPECT_FALSE(c.AgregarRuta(QString()));
    // A name holding a slash is refused; the folder belongs in the second argument.
    EXPECT_FALSE(c.AgregarArchivo(QStringLiteral("x/y"), raiz));
    EXPECT_FALSE(c.AgregarArchivo(QString(), raiz));
    EXPECT_FALSE(c.QuitarArchivo(R(QStringLiteral("fotos/g.jpg")))); // nothing takes it
}

TEST_F(SeleccionTest, DatosDeAplicacionesIntegradas)
{
    auto plantilla = std::make_shared<nuvex::PlantillaAplicacion>();
    plantilla->setNombre(QStringLiteral("Gestión Comercial"));
    auto recurso = std::make_shared<nuvex::RecursoPlantilla>();
    recurso->setNombre(QStringLiteral("datos"));
    recurso->setPlantilla(plantilla);
    // The second list names what to leave out. The first one, with no patterns, restricts nothing:
    // g.jpg passes below.
    recurso->setFiltro({}, {QStringLiteral("*.tmp")});
    // A fifth-byte-sized extra is enough: its 5 bytes would show in the total if the filter were
    // ignored.
    salvix::test::EscribirArchivo(R(QStringLiteral("fotos/basura.tmp")), QByteArray(5, 'x'));
    const QString tag = R(QStringLiteral("ED:fotos"));
    // A data item is addressed like a file of the entry's folder, yet no such file exists on disk.
    const QString item = tag + QStringLiteral("/[:.ACCESS.:]Empresa 1");

    CatalogoCopia c;
    EXPECT_TRUE(c.IncluirAplicacion(QStringLiteral("Gestión Comercial"), true));
    EXPECT_TRUE(c.AgregarRuta(tag, true, 0, recurso, false, true));
    EXPECT_TRUE(c.AplicacionIncluida(QStringLiteral("Gestión Comercial")));
    // Application names compare with their letter case.
    EXPECT_FALSE(c.AplicacionIncluida(QStringLiteral("gestión comercial")));
    ASSERT_TRUE(c.EsEntrada(tag));
    const auto entrada = c.Carpeta(tag);
    EXPECT_TRUE(entrada->ModoDinamico());
    EXPECT_TRUE(entrada->DatosGestion());
    EXPECT_EQ(entrada->Recurso(), recurso);
    EXPECT_EQ(entrada->NombrePlantilla(), QStringLiteral("Gestión Comercial"));
    EXPECT_EQ(entrada->NombreRecurso(), QStringLiteral("datos"));
    EXPECT_EQ(entrada->Src(), tag);
    // The data item and the files the resource's filter lets pass.
    EXPECT_TRUE(c.ArchivoIncluido(item));
    EXPECT_TRUE(c.ArchivoIncluido(tag + QStringLiteral("/g.jpg")));
    EXPECT_FALSE(c.ArchivoIncluido(tag + QStringLiteral("/basura.tmp")));
    // The plain path of the same folder is another path.
    EXPECT_FALSE(c.EsEntrada(R(QStringLiteral("fotos"))));
    // Only g.jpg counts, with 70 bytes: the data item is included but is no file on disk, and
    // basura.tmp is filtered out.
    EXPECT_EQ(c.NumArchivos(), 1);
    EXPECT_DOUBLE_EQ(c.TamanoTotal(), 70);

    // Unchecking the item leaves it out by name, as the contents list reads it.
    EXPECT_TRUE(c.QuitarArchivo(item));
    EXPECT_FALSE(c.ArchivoIncluido(item));
    // In a dynamic entry NombresArchivos holds the names left out, whereas in a stored copy's
    // folder it lists the recorded files; readers of the list have to know which kind they hold.
    EXPECT_TRUE(c.Carpeta(tag)->NombresArchivos().contains(QStringLiteral("[:.ACCESS.:]Empresa 1")));
    EXPECT_TRUE(c.AgregarArchivo(QStringLiteral("[:.ACCESS.:]Empresa 1"), tag));
    EXPECT_TRUE(c.ArchivoIncluido(item));

    // The same folder selected plainly as well counts once.
    c.AgregarRuta(R(QStringLiteral("fotos")));
    EXPECT_EQ(c.NumArchivos(), 2); // g.jpg and basura.tmp, through the plain entry
    EXPECT_EQ(c.NumCarpetas(), 1);
    c.QuitarRuta(R(QStringLiteral("fotos")));
    // Removing the plain entry takes basura.tmp with it; the application entry for the same folder
    // is untouched and still gives g.jpg.
    EXPECT_EQ(c.NumArchivos(), 1);

    // Unchecking the resource and the application.
    EXPECT_TRUE(c.QuitarRuta(tag));
    EXPECT_TRUE(c.IncluirRecurso(QStringLiteral("Gestión Comercial"), QStringLiteral("datos")));
    EXPECT_TRUE(c.ExcluirAplicacion(QStringLiteral("Gestión Comercial")));
    EXPECT_FALSE(c.EsEntrada(tag));
    EXPECT_FALSE(c.AplicacionIncluida(QStringLiteral("Gestión Comercial")));
    // Excluding the application does not drop the resource recorded just before; the two lists are
    // kept apart.
    EXPECT_EQ(c.RecursosIncluidos().size(), 1);
    EXPECT_EQ(c.NumArchivos(), 0);
}

// The catalogue shares the caller's object instead of copying it: the pointer comparisons below
// check identity, so later changes through the caller's pointer reach the catalogue.
TEST_F(SeleccionTest, CarpetaHechaPorElLlamante)
{
    CatalogoCopia c;
    auto carpeta = std::make_shared<CarpetaCatalogo>();
    // The trailing slash is deliberate: the path is looked up and read back without it further
    // down.
    carpeta->setSrc(R(QStringLiteral("ED:docs/")));
    carpeta->setDatosGestion(true);
    carpeta->setProfundidad(0);
    EXPECT_TRUE(c.AgregarCarpeta(carpeta, false));
    // A second entry of the same path is refused unless it replaces.
    auto otra = std::make_shared<CarpetaCatalogo>();
    otra->setSrc(R(QStringLiteral("ED:docs")));
    EXPECT_FALSE(c.AgregarCarpeta(otra, false));
    EXPECT_EQ(c.Carpeta(R(QStringLiteral("ED:docs"))), carpeta);
    EXPECT_EQ(carpeta->Src(), R(QStringLiteral("ED:docs")));
    EXPECT_TRUE(carpeta->ModoDinamico()); // management data is dynamic
    EXPECT_TRUE(c.ArchivoIncluido(R(QStringLiteral("ED:docs/c.txt"))));
    EXPECT_FALSE(c.EsEntrada(R(QStringLiteral("ED:docs/sub")))); // depth 0
    EXPECT_EQ(c.NumArchivos(), 2);
    EXPECT_EQ(c.NumCarpetas(), 1);
    // With true the new object takes the place of the old one under the same path, and the number
    // of entries stays 1.
    EXPECT_TRUE(c.AgregarCarpeta(otra, true));
    EXPECT_EQ(c.Carpetas().size(), 1);
    EXPECT_EQ(c.Carpeta(R(QStringLiteral("ED:docs"))), otra);
}

// --- Contents of a stored copy ---------------------------------------------------

nuvex::ArchivoCatalogoPtr Registrado(const char *real, const char *descarga, const char *version)
{
    auto a = std::make_shared<ArchivoCatalogo>();
    a->setTamanoReal(QString::fromUtf8(real));
    a->setTamanoDescarga(QString::fromUtf8(descarga));
    // This text field carries the version number that IdVersion later reads, e.g. "11" for
    // uno.txt.
    a->setCampo2(QString::fromUtf8(version));
    a->setTipoCopia(QStringLiteral("Completa"));
    return a;
}

// Six recorded files in five folders, marked and counted without touching the disk: the paths need
// not exist.
class ContenidoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As the parser of the stored-copy listing fills it: folder as
        // recorded, name, recorded file.
        const struct
        {
            const char *carpeta, *nombre, *real, *descarga, *version;
        } lineas[] = {
            {"/Datos/A", "uno.txt", "100", "10", "11"},
            {"/Datos/A", "Dos.txt", "200 bytes", "20", "12"},
            {"/Datos/B", "tres.txt", "", "300", "13"},
            {"/otro", "cuatro.txt", "400", "40", "14"},
            {"ED:///srv/app/datos", "[:.ACCESS.:]emp", "50", "5", "15"},
            {"", "raiz.txt", "7", "7", "16"},
        };
        for (const auto &l : lineas) {
            // The third argument, the recorded file, is what sets these calls apart from the
            // selector's AgregarArchivo(nombre, carpeta) in the live tests.
            ASSERT_TRUE(c.AgregarArchivo(
                QString::fromUtf8(l.nombre), QString::fromUtf8(l.carpeta), Registrado(l.real, l.descarga, l.version)));
        }
    }

    CatalogoCopia c;
};

TEST_F(ContenidoTest, ElArbolDeContenidosPreguntaConLasRutasRegistradas)
{
    EXPECT_TRUE(c.EsContenidoCopia());
    // Folders keep the order in which the listing first names them, which the positions 0 and 4
    // below depend on.
    ASSERT_EQ(c.Carpetas().size(), 5);
    EXPECT_EQ(c.Carpetas().value(0)->Src(), QStringLiteral("/Datos/A"));
    EXPECT_EQ(
        c.Carpetas().value(0)->NombresArchivos(), (QStringList {QStringLiteral("uno.txt"), QStringLiteral("Dos.txt")}));
    EXPECT_EQ(c.Carpetas().value(4)->Src(), QStringLiteral("/")); // a file right below the root
    // Exactly, letter case included: "/datos/a" would be another folder.
    EXPECT_TRUE(c.EsEntrada(QStringLiteral("/Datos/A")));
    EXPECT_FALSE(c.EsEntrada(QStringLiteral("/datos/a")));
    EXPECT_TRUE(c.EsEntrada(QStringLiteral("ED:///srv/app/datos")));
    // "/Datos" holds no recorded file of its own, so it is no entry; a tree view has to ask
    // TieneEntradasDebajo to learn that it leads to A and B.
    EXPECT_FALSE(c.EsEntrada(QStringLiteral("/Datos")));
    EXPECT_TRUE(c.TieneEntradasDebajo(QStringLiteral("/Datos")));
    EXPECT_FALSE(c.TieneEntradasDebajo(QStringLiteral("/datos")));
    EXPECT_TRUE(c.TieneEntradasDebajo(QString()));
    EXPECT_FALSE(c.TieneEntradasDebajo(QStringLiteral("/Datos/A")));
    EXPECT_EQ(c.Carpeta(QStringLiteral("/Datos/B"))->Src(), QStringLiteral("/Datos/B"));
    EXPECT_THROW(c.Carpeta(QStringLiteral("/datos/b")), nuvex::Error);
    const auto uno = c.Carpeta(QStringLiteral("/Datos/A"))->Archivo(QStringLiteral("uno.txt"));
    EXPECT_EQ(uno->Ruta(), QStringLiteral("/Datos/A/uno.txt"));
    EXPECT_EQ(uno->IdVersion(), 11);
    EXPECT_THROW(c.Carpeta(QStringLiteral("/Datos/A"))->Archivo(QStringLiteral("no.txt")), nuvex::Error);
    EXPECT_EQ(c.NumArchivos(), 6);
    EXPECT_EQ(c.NumSeleccionados(), 0);
    // A stored copy's contents are not a selection to edit nor to save.
    EXPECT_FALSE(c.AgregarRuta(QStringLiteral("/otro")));
    EXPECT_FALSE(c.QuitarRuta(QStringLiteral("/otro")));
    EXPECT_FALSE(c.Guardar(QString(), false));
    // Guardar reports the refusal by its result and keeps the error here instead of throwing. The
    // check is fatal because the next line reads through the optional.
    ASSERT_TRUE(c.UltimoError().has_value());
    EXPECT_EQ(c.UltimoError()->Numero(), nuvex::ErroresCatalogo::ContenidoCopia);
}

// One marking step and the whole state expected after it. Marks accumulate from row to row, so a
// row cannot be moved or removed without recomputing those below.
struct PasoMarca
{
    enum { Ruta, NoRuta, Archivo, NoArchivo } op;
    const char *clave;
    int seleccionados; // NumSeleccionados afterwards
    int carpetas; // NumCarpetas afterwards
    double tamano; // TamanoTotal afterwards
    bool completoA; // Completo of /Datos/A
    int marcadosA; // NumSeleccionados of /Datos/A
};

// Sizes traced: everything is 1057; unmarking "/Datos" takes away 100 + 200 + 300 and leaves 457;
// marking A adds 300, 757; without Dos.txt 557; with tres.txt 857. Unmarking "/" leaves only emp,
// 50; then raiz.txt makes 57, dropping the "ED:" folder 7, Dos.txt 207 and uno.txt 307.
TEST_F(ContenidoTest, MarcasYContadores)
{
    // Sizes: uno 100, Dos 200 (leading number), tres 300 (no real size: the
    // download size), cuatro 400, emp 50, raiz.txt 7.
    const PasoMarca pasos[] = {
        {PasoMarca::Ruta, "", 6, 5, 1057, true, 2},
        {PasoMarca::NoRuta, "/Datos", 3, 3, 457, false, 0},
        {PasoMarca::Ruta, "/Datos/A", 5, 4, 757, true, 2},
        {PasoMarca::NoArchivo, "/Datos/A/Dos.txt", 4, 4, 557, false, 1},
        {PasoMarca::Archivo, "/Datos/B/tres.txt", 5, 5, 857, false, 1},
        {PasoMarca::NoRuta, "/", 1, 1, 50, false, 0}, // "/" does not hold the "ED://" paths
        {PasoMarca::Archivo, "/raiz.txt", 2, 2, 57, false, 0},
        {PasoMarca::NoRuta, "ED:///srv", 1, 1, 7, false, 0},
        {PasoMarca::Archivo, "/Datos/A/Dos.txt", 2, 2, 207, false, 1},
        {PasoMarca::Archivo, "/Datos/A/uno.txt", 3, 2, 307, true, 2},
    };
    for (const PasoMarca &p : pasos) {
        SCOPED_TRACE(p.clave);
        const QString clave = QString::fromUtf8(p.clave);
        bool resultado = false;
        switch (p.op) {
        case PasoMarca::Ruta:
            EXPECT_TRUE(c.MarcarRuta(clave, &resultado));
            EXPECT_TRUE(resultado);
            break;
        case PasoMarca::NoRuta:
            // The second result is not checked for unmarking; only the return value is, which says
            // that the key matched something.
            EXPECT_TRUE(c.DesmarcarRuta(clave, &resultado));
            break;
        case PasoMarca::Archivo:
            EXPECT_TRUE(c.MarcarArchivo(clave));
            break;
        case PasoMarca::NoArchivo:
            EXPECT_TRUE(c.DesmarcarArchivo(clave));
            break;
        }
        EXPECT_EQ(c.NumSeleccionados(), p.seleccionados);
        EXPECT_EQ(c.NumCarpetas(), p.carpetas);
        EXPECT_DOUBLE_EQ(c.TamanoTotal(), p.tamano);
        // The folder is found even with no mark left in it: marks never add or remove entries,
        // they only change what is counted.
        const auto a = c.Carpeta(QStringLiteral("/Datos/A"));
        // Completo needs every file of the folder marked: with one of two it is false.
        EXPECT_EQ(a->Completo(), p.completoA);
        EXPECT_EQ(a->NumSeleccionados(), p.marcadosA);
        EXPECT_EQ(c.ArchivosMarcados().size(), p.seleccionados);
    }
    // A mark set on the file itself counts the same.
    c.Carpeta(QStringLiteral("/otro"))->Archivo(QStringLiteral("cuatro.txt"))->setSeleccionado(true);
    // Three marks were left by the last step (Dos.txt, uno.txt, raiz.txt); this one makes four.
    EXPECT_EQ(c.NumSeleccionados(), 4);
    EXPECT_TRUE(c.ArchivoIncluido(QStringLiteral("/otro/cuatro.txt")));
    // What the restore takes: the recorded paths and versions.
    QStringList rutas;
    for (const auto &archivo : c.ArchivosMarcados())
        rutas << archivo->Ruta() + QLatin1Char('#') + QString::number(archivo->IdVersion());
    // The order is that of the listing, not of the marking: uno.txt was marked after Dos.txt and
    // raiz.txt and still comes first.
    EXPECT_EQ(rutas,
        (QStringList {QStringLiteral("/Datos/A/uno.txt#11"), QStringLiteral("/Datos/A/Dos.txt#12"),
            QStringLiteral("/otro/cuatro.txt#14"), QStringLiteral("/raiz.txt#16")}));
    // Keys nothing answers to.
    EXPECT_FALSE(c.MarcarRuta(QStringLiteral("/nada")));
    EXPECT_FALSE(c.MarcarArchivo(QStringLiteral("/Datos/A/nada.txt")));
    // Paths and names compare with their letter case.
    EXPECT_FALSE(c.MarcarRuta(QStringLiteral("/datos/a")));
    EXPECT_FALSE(c.MarcarArchivo(QStringLiteral("/Datos/B/TRES.TXT")));
}

// Recorded sizes and versions are free text, so both conversions must give a number for whatever
// was recorded, without raising an error.
TEST(ArchivoCatalogoTest, TamanosEIdDeVersion)
{
    struct Caso
    {
        const char *real, *descarga;
        qint64 bytes;
    };
    // The leading digits count and the rest is ignored, units included: " 45 KB" is 45, not 45
    // times anything. Text without a leading number falls back on the download size, so "abc" with
    // "12x" gives 12. Twenty nines exceed what a qint64 can hold and count as unreadable too,
    // which gives 5.
    const Caso casos[] = {
        {"123", "9", 123},
        {" 45 KB", "9", 45},
        {"", "300", 300},
        {"abc", "12x", 12},
        {"", "", 0},
        {"99999999999999999999", "5", 5},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.real);
        ArchivoCatalogo a;
        a.setTamanoReal(QString::fromUtf8(c.real));
        a.setTamanoDescarga(QString::fromUtf8(c.descarga));
        EXPECT_EQ(a.TamanoBytes(), c.bytes);
    }
    ArchivoCatalogo a;
    a.setCampo2(QStringLiteral("no es un número"));
    // Text that is no number reads as version 0, so 0 cannot be told from a recorded "0".
    EXPECT_EQ(a.IdVersion(), 0);
    a.setCampo2(QStringLiteral("42"));
    EXPECT_EQ(a.IdVersion(), 42);
    a.setIdVersion(7);
    // A number set directly wins over the text set before it.
    EXPECT_EQ(a.IdVersion(), 7);
}

} // namespace
