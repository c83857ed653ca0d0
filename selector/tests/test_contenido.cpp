// The recorded files of a stored copy in the selector: the tree built from
// the recorded folders, the list of a folder with its copy data, and the
// marks that clicks on boxes leave in the catalogue for a restore or a
// deletion.
#include "CopiaPrueba.h"

#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "selector/NucleoSelector.h"
#include "selector/RellenoCatalogo.h"
#include "selector/UtilidadesSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

using namespace archpick;
using archpick::prueba::CopiaRegistrada;

namespace {

// Sorting makes the result independent of the catalogue's own order. The sort goes by character
// code, capitals before small letters, so "/home/ana/Datos/Sub/c.txt" comes before
// "/home/ana/Datos/a.txt"; expected lists have to be written in that order.
QStringList Marcados(const nuvex::CatalogoCopia &catalogo)
{
    QStringList rutas;
    for (const auto &a : catalogo.ArchivosMarcados())
        rutas.append(a->Ruta());
    rutas.sort();
    return rutas;
}

// Adds a line for a child before going into it, which gives the depth-first order of the expected
// lists. The starting node gets no line of its own and appears just as the parent of its children.
void Recorrer(const NodoSelector &nodo, QStringList &salida)
{
    for (const auto &h : nodo.hijos) {
        salida.append(h->clave + u'|' + h->texto + u'|' + nodo.clave);
        Recorrer(*h, salida);
    }
}

// Needs a loaded tree, since the first top node is used without a check.
QStringList Nodos(NucleoSelector &nucleo)
{
    QStringList salida;
    Recorrer(*nucleo.Arbol()->Superior(0), salida);
    return salida;
}

// Gives the first row with exactly this text, letter case included, so "Fotos" and "fotos" are
// told apart. The result is -1 when the listed node has no such row.
int FilaPorTexto(NucleoSelector &nucleo, const QString &texto)
{
    for (int i = 0; i < nucleo.Lista()->NumFilas(); ++i) {
        if (nucleo.Lista()->Fila(i).texto == texto)
            return i;
    }
    return -1;
}

// One set of recorded paths and the whole tree they must produce. The paths name files, but the
// files themselves never become nodes.
struct CasoArbol
{
    const char *nombre;
    QStringList rutas;
    QStringList nodos; // key|text|parent key, depth first
};

// GoogleTest finds this by argument type and uses it to show the parameter in its messages by name
// instead of as raw bytes.
void PrintTo(const CasoArbol &c, std::ostream *os)
{
    *os << c.nombre;
}

class ArbolDeLaCopia : public testing::TestWithParam<CasoArbol>
{
};

TEST_P(ArbolDeLaCopia, UnNodoPorComponenteConSuRutaRegistradaComoClave)
{
    const CasoArbol &caso = GetParam();
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setNombre(QStringLiteral("Diaria"));
    for (const QString &r : caso.rutas) {
        // CopiaRegistrada takes an initializer list, which cannot be made from a list known at run
        // time. So each path is parsed into a catalogue of its own, and its file is then added to
        // the shared one under the folder name and source it was parsed with.
        auto copia = CopiaRegistrada(QString(), {{r}});
        for (const auto &c : copia->Carpetas())
            for (const auto &a : c->Archivos())
                catalogo->AgregarArchivo(c->NombresArchivos().first(), c->Src(), a);
    }
    NucleoSelector nucleo;
    ASSERT_TRUE(nucleo.CargarSegunCatalogo(catalogo));
    NodoSelector *raiz = nucleo.Arbol()->Superior(0);
    ASSERT_NE(raiz, nullptr);
    EXPECT_EQ(raiz->clave, QStringLiteral("raiz"));
    EXPECT_EQ(raiz->texto, QStringLiteral("Diaria"));
    EXPECT_EQ(raiz->etiqueta, QString());
    // The root shows checked right after loading, although nothing is marked in the catalogue yet.
    EXPECT_EQ(raiz->estado, MarcaSi);
    // The comparison covers order and parents as well as keys, so a node that is extra, missing or
    // hung in the wrong place fails it.
    EXPECT_EQ(Nodos(nucleo), caso.nodos);
    for (const QString &n : caso.nodos) {
        // The part before the first bar is the key. For "/Datos/||/Datos" that is "/Datos/", the
        // node with the empty text.
        const QString clave = n.section(u'|', 0, 0);
        ASSERT_NE(nucleo.Arbol()->PorClave(clave), nullptr) << clave.toStdString();
        EXPECT_EQ(nucleo.Arbol()->PorClave(clave)->etiqueta, clave);
    }
    EXPECT_EQ(nucleo.NodoSeleccionado(), raiz);
    EXPECT_EQ(nucleo.NodoListado(), raiz);
}

INSTANTIATE_TEST_SUITE_P(Rutas, ArbolDeLaCopia,
    testing::Values(CasoArbol {"DosCarpetasHermanas", {"/Datos/A/x.txt", "/Datos/B/y.txt"},
                        {"/|/|raiz", "/Datos|Datos|/", "/Datos/A|A|/Datos", "/Datos/B|B|/Datos"}},
        CasoArbol {"LaRaizDelDisco", {"/x.txt", "/Datos/y.txt"}, {"/|/|raiz", "/Datos|Datos|/"}},
        CasoArbol {
            "RutaDeRed", {"//Servidor/Comun/x.txt"}, {"//Servidor|Servidor|raiz", "//Servidor/Comun|Comun|//Servidor"}},
        CasoArbol {"SeparadorDoble", {"/Datos//Sub/x.txt"},
            {"/|/|raiz", "/Datos|Datos|/", "/Datos/||/Datos", "/Datos//Sub|Sub|/Datos/"}},
        CasoArbol {"DatosDeAplicacion", {"ED:///App/Docs/x.txt"},
            {"ED:///|ED:///|raiz", "ED:///App|App|ED:///", "ED:///App/Docs|Docs|ED:///App"}},
        CasoArbol {"CarpetasQueSoloDifierenEnMayusculas", {"/d/Fotos/a.jpg", "/d/fotos/b.jpg"},
            {"/|/|raiz", "/d|d|/", "/d/Fotos|Fotos|/d", "/d/fotos|fotos|/d"}}),
    [](const testing::TestParamInfo<CasoArbol> &info) { return std::string(info.param.nombre); });

// An empty copy still loads: it has a root, marked "(vacío)" after its name, and a list with its
// six columns and no rows. A null catalogue is refused by the return value.
TEST(ArbolDeLaCopiaVacia, SoloLaRaizYUnaListaVacia)
{
    NucleoSelector nucleo;
    ASSERT_TRUE(nucleo.CargarSegunCatalogo(CopiaRegistrada(QStringLiteral("Semanal"), {})));
    ASSERT_EQ(nucleo.Arbol()->Superiores().size(), 1u);
    EXPECT_EQ(nucleo.Arbol()->Superior(0)->texto, QStringLiteral("Semanal (vacío)"));
    EXPECT_TRUE(nucleo.Arbol()->Superior(0)->hijos.empty());
    EXPECT_EQ(nucleo.Lista()->NumFilas(), 0);
    EXPECT_EQ(nucleo.Lista()->Columnas().size(), 6);
    EXPECT_FALSE(nucleo.CargarSegunCatalogo(nullptr));
}

// A copy of:
//   /home/ana/Datos/a.txt, /home/ana/Datos/b.doc, /home/ana/Datos/Sub/c.txt,
//   /home/ana/Fotos/f.jpg, //srv/Comun/x.txt
class MarcasDeLaCopia : public testing::Test
{
protected:
    // Builds the catalogue but does not load it, so that a case can put marks in it first and then
    // see how Cargar() shows them. The signal is connected here, ahead of any click, and its
    // second argument is kept as the number of marked files.
    void SetUp() override
    {
        catalogo = CopiaRegistrada(QStringLiteral("Diaria"),
            {{QStringLiteral("/home/ana/Datos/a.txt")}, {QStringLiteral("/home/ana/Datos/b.doc")},
                {QStringLiteral("/home/ana/Datos/Sub/c.txt")}, {QStringLiteral("/home/ana/Fotos/f.jpg")},
                {QStringLiteral("//srv/Comun/x.txt")}});
        QObject::connect(
            &nucleo, &NucleoSelector::HayCambios, [this](qint32, qint32 archivos, double) { notificados = archivos; });
    }
    void Cargar()
    {
        ASSERT_TRUE(nucleo.CargarSegunCatalogo(catalogo));
        // The depth is far beyond the deepest path of the copy, so it sets no limit on these
        // cases.
        nucleo.SetTVProfundidadExpand(200);
    }
    NodoSelector *Nodo(const char *clave) { return nucleo.Arbol()->PorClave(QString::fromUtf8(clave)); }
    nuvex::CarpetaCatalogoPtr Entrada(const char *ruta) { return catalogo->Carpeta(QString::fromUtf8(ruta)); }
    // Checks that the selection really changed the listed node; otherwise the row helpers would
    // look at another folder's rows.
    void Listar(const char *clave)
    {
        nucleo.SeleccionarNodo(Nodo(clave));
        ASSERT_EQ(nucleo.NodoListado(), Nodo(clave));
    }
    // Returns a value, so it cannot use a fatal ASSERT, which needs a void function. The missing
    // row is reported with EXPECT and the caller checks the result of the click.
    bool PulsarFila(const char *texto)
    {
        const int fila = FilaPorTexto(nucleo, QString::fromUtf8(texto));
        EXPECT_GE(fila, 0) << texto;
        return nucleo.PulsarCasillaFila(fila);
    }
    // A missing row gives -1, which is none of the row states 2, 3 and 4, so a comparison with a
    // real state fails instead of reading a row that is not there.
    int EstadoFila(const char *texto)
    {
        const int fila = FilaPorTexto(nucleo, QString::fromUtf8(texto));
        return fila < 0 ? -1 : nucleo.Lista()->Fila(fila).estado;
    }

    nuvex::CatalogoCopiaPtr catalogo;
    NucleoSelector nucleo;
    // Starts at -1 so that a reported 0 can be told from no signal at all.
    qint32 notificados = -1;
};

// A node to click and the files that must be marked after it, in the order Marcados() sorts them.
struct CasoNodo
{
    const char *clave;
    QStringList marcados;
};

void PrintTo(const CasoNodo &c, std::ostream *os)
{
    *os << c.clave;
}

// Joins the fixture of the copy with a parameter, so the same catalogue and helpers serve a test
// that is repeated for several nodes.
class MarcarNodoDeLaCopia : public MarcasDeLaCopia, public testing::WithParamInterface<CasoNodo>
{
};

TEST_P(MarcarNodoDeLaCopia, MarcaLoDeDebajoYDesmarcarLoQuita)
{
    const CasoNodo &caso = GetParam();
    Cargar();
    NodoSelector *nodo = Nodo(caso.clave);
    ASSERT_NE(nodo, nullptr);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(nodo));
    EXPECT_EQ(nodo->estado, MarcaSi);
    EXPECT_EQ(Marcados(*catalogo), caso.marcados);
    // Three counts have to agree: the paths found marked, the catalogue's own counter and the
    // number the signal reported.
    EXPECT_EQ(catalogo->NumSeleccionados(), caso.marcados.size());
    EXPECT_EQ(notificados, caso.marcados.size());
    // Everything below shows checked, and so does every row of its list.
    std::function<void(const NodoSelector &)> debajo = [&](const NodoSelector &n) {
        for (const auto &h : n.hijos) {
            EXPECT_EQ(h->estado, MarcaSi) << h->clave.toStdString();
            debajo(*h);
        }
    };
    debajo(*nodo);
    // The click also made the node the listed one, so these are the rows of the node under test.
    for (const auto &f : nucleo.Lista()->Filas())
        EXPECT_EQ(f.estado, 4) << f.texto.toStdString();

    ASSERT_TRUE(nucleo.PulsarCasillaNodo(nodo));
    EXPECT_EQ(nodo->estado, MarcaNo);
    EXPECT_TRUE(catalogo->ArchivosMarcados().isEmpty());
    EXPECT_EQ(catalogo->NumSeleccionados(), 0);
    EXPECT_EQ(notificados, 0);
}

// The cases go from a folder with one file to a branch of four. "/home" is itself no recorded
// folder, and its four files leave out "//srv/Comun/x.txt", which hangs from another top-level
// branch of the copy.
INSTANTIATE_TEST_SUITE_P(Nodos, MarcarNodoDeLaCopia,
    testing::Values(CasoNodo {"/home/ana/Datos/Sub", {"/home/ana/Datos/Sub/c.txt"}},
        CasoNodo {"/home/ana/Datos", {"/home/ana/Datos/Sub/c.txt", "/home/ana/Datos/a.txt", "/home/ana/Datos/b.doc"}},
        CasoNodo {"//srv", {"//srv/Comun/x.txt"}},
        CasoNodo {"/home",
            {"/home/ana/Datos/Sub/c.txt", "/home/ana/Datos/a.txt", "/home/ana/Datos/b.doc", "/home/ana/Fotos/f.jpg"}}));

// Since the root starts checked with nothing marked, the first click unchecks it and marks
// nothing. The second one is the click that marks all five files, the network folder's included.
TEST_F(MarcasDeLaCopia, LaRaizEmpiezaMarcadaYSuClicDesmarcaYMarcaTodo)
{
    Cargar();
    NodoSelector *raiz = nucleo.Arbol()->Superior(0);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(raiz));
    EXPECT_EQ(raiz->estado, MarcaNo);
    EXPECT_EQ(catalogo->NumSeleccionados(), 0);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(raiz));
    EXPECT_EQ(catalogo->NumSeleccionados(), 5);
    EXPECT_EQ(Marcados(*catalogo).size(), 5);
    EXPECT_TRUE(Entrada("/home/ana/Datos")->Completo());
    EXPECT_EQ(Nodo("//srv/Comun")->estado, MarcaSi);
}

TEST_F(MarcasDeLaCopia, LasCasillasSalenDeLasMarcasDelCatalogo)
{
    // The marks are put straight into the catalogue before loading, so the boxes can come from
    // nowhere else. One of the two files in "Datos" gives a partial folder, and the whole of
    // "Fotos" a complete one.
    ASSERT_TRUE(catalogo->MarcarArchivo(QStringLiteral("/home/ana/Datos/b.doc")));
    ASSERT_TRUE(catalogo->MarcarRuta(QStringLiteral("/home/ana/Fotos")));
    Cargar();
    EXPECT_EQ(Nodo("/home/ana/Datos")->estado, MarcaParcial);
    EXPECT_EQ(Nodo("/home/ana/Datos/Sub")->estado, MarcaNo);
    EXPECT_EQ(Nodo("/home/ana/Fotos")->estado, MarcaSi);
    EXPECT_EQ(Nodo("/home/ana")->estado, MarcaParcial);

    // An entry with some files marked shows checked and counts; a complete
    // one shows checked and does not; a folder that only holds entries below
    // shows partial.
    Listar("/home/ana");
    // The same folder that the tree shows as partial shows as checked, 4, in the list. Of the two
    // checked rows just this one counts in filasMarcadas.
    EXPECT_EQ(EstadoFila("Datos"), 4);
    EXPECT_EQ(EstadoFila("Fotos"), 4);
    EXPECT_EQ(nucleo.Instancia().filasMarcadas, 1);
    Listar("/home");
    EXPECT_EQ(EstadoFila("ana"), 3);
    Listar("/home/ana/Datos");
    EXPECT_EQ(EstadoFila("Sub"), 2);
    EXPECT_EQ(EstadoFila("a.txt"), 2);
    EXPECT_EQ(EstadoFila("b.doc"), 4);
    // The single marked row is "b.doc"; the unchecked "Sub" and "a.txt" do not count.
    EXPECT_EQ(nucleo.Instancia().filasMarcadas, 1);
}

TEST_F(MarcasDeLaCopia, MarcarArchivosEnLaListaMueveElNodoListado)
{
    Cargar();
    Listar("/home/ana/Datos");
    NodoSelector *datos = Nodo("/home/ana/Datos");
    ASSERT_TRUE(PulsarFila("a.txt"));
    EXPECT_EQ(Marcados(*catalogo), QStringList {QStringLiteral("/home/ana/Datos/a.txt")});
    // One marked file is enough for a click in the list to show the listed node as checked, while
    // a load with the same kind of mark shows it as partial. Whether the folder is complete has to
    // be asked of the catalogue entry.
    EXPECT_EQ(datos->estado, MarcaSi);
    EXPECT_EQ(notificados, 1);
    EXPECT_FALSE(Entrada("/home/ana/Datos")->Completo());
    EXPECT_EQ(Entrada("/home/ana/Datos")->NumSeleccionados(), 1);
    ASSERT_TRUE(PulsarFila("b.doc"));
    // Complete refers to the folder's own files: both are marked now, while "Sub/c.txt" below it
    // is not.
    EXPECT_TRUE(Entrada("/home/ana/Datos")->Completo());
    EXPECT_EQ(nucleo.Instancia().filasMarcadas, 2);

    ASSERT_TRUE(PulsarFila("a.txt"));
    // The node stays checked while one file is still marked and goes to unchecked with the last
    // one.
    EXPECT_EQ(datos->estado, MarcaSi);
    ASSERT_TRUE(PulsarFila("b.doc"));
    EXPECT_EQ(datos->estado, MarcaNo);
    EXPECT_EQ(catalogo->NumSeleccionados(), 0);
    EXPECT_EQ(nucleo.Instancia().filasMarcadas, 0);
}

// A click on a folder's row has to do the same as a click on its node, going down into sub-folders
// and back again.
TEST_F(MarcasDeLaCopia, MarcarCarpetasEnLaListaMarcaSuNodo)
{
    Cargar();
    // "ana" only lies above recorded folders; "Datos" is one itself.
    for (const char *fila : {"ana", "Datos"}) {
        SCOPED_TRACE(fila);
        // Converted to std::string because comparing two char pointers would compare addresses,
        // not text.
        const char *listado = std::string(fila) == "ana" ? "/home" : "/home/ana";
        const char *clave = std::string(fila) == "ana" ? "/home/ana" : "/home/ana/Datos";
        Listar(listado);
        ASSERT_TRUE(PulsarFila(fila));
        EXPECT_EQ(EstadoFila(fila), 4);
        EXPECT_EQ(Nodo(clave)->estado, MarcaSi);
        EXPECT_TRUE(Marcados(*catalogo).contains(QStringLiteral("/home/ana/Datos/Sub/c.txt")));
        EXPECT_TRUE(Entrada("/home/ana/Datos")->Completo());
        // The second click also clears the catalogue, so the next round starts with nothing
        // marked.
        ASSERT_TRUE(PulsarFila(fila));
        EXPECT_EQ(Nodo(clave)->estado, MarcaNo);
        EXPECT_TRUE(catalogo->ArchivosMarcados().isEmpty());
    }
}

TEST_F(MarcasDeLaCopia, AbrirUnaFilaDeCarpetaSeleccionaSuNodo)
{
    Cargar();
    Listar("/home/ana");
    nucleo.AbrirFila(FilaPorTexto(nucleo, QStringLiteral("Datos")));
    EXPECT_EQ(nucleo.NodoSeleccionado(), Nodo("/home/ana/Datos"));
    EXPECT_EQ(nucleo.NodoListado(), Nodo("/home/ana/Datos"));
    // Opening a file's row changes nothing: the list stays on the folder that holds it.
    nucleo.AbrirFila(FilaPorTexto(nucleo, QStringLiteral("a.txt")));
    EXPECT_EQ(nucleo.NodoListado(), Nodo("/home/ana/Datos"));
}

// Two recorded folders whose names differ only in letter case are two
// folders on disk: each lists its own files, and a check marks only its own.
TEST(CarpetasQueSoloDifierenEnMayusculas, CadaUnaListaYMarcaLoSuyo)
{
    // One file against two, so the number of rows alone already shows whether the folders were
    // mixed up.
    auto catalogo = CopiaRegistrada(QStringLiteral("Diaria"),
        {{QStringLiteral("/d/Fotos/a.jpg")}, {QStringLiteral("/d/fotos/b.jpg")}, {QStringLiteral("/d/fotos/c.jpg")}});
    NucleoSelector nucleo;
    ASSERT_TRUE(nucleo.CargarSegunCatalogo(catalogo));
    nucleo.SetTVProfundidadExpand(200);
    NodoSelector *mayuscula = nucleo.Arbol()->PorClave(QStringLiteral("/d/Fotos"));
    NodoSelector *minuscula = nucleo.Arbol()->PorClave(QStringLiteral("/d/fotos"));
    ASSERT_NE(mayuscula, nullptr);
    ASSERT_NE(minuscula, nullptr);
    ASSERT_NE(mayuscula, minuscula);

    nucleo.SeleccionarNodo(mayuscula);
    ASSERT_EQ(nucleo.Lista()->NumFilas(), 1);
    EXPECT_EQ(nucleo.Lista()->Fila(0).texto, QStringLiteral("a.jpg"));
    nucleo.SeleccionarNodo(minuscula);
    ASSERT_EQ(nucleo.Lista()->NumFilas(), 2);

    // The tree's box.
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(mayuscula));
    EXPECT_EQ(Marcados(*catalogo), QStringList {QStringLiteral("/d/Fotos/a.jpg")});
    // The twin with the other letter case has to stay unchecked, both here for the tree's box and
    // below for the list's.
    EXPECT_EQ(minuscula->estado, MarcaNo);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(mayuscula));
    EXPECT_TRUE(catalogo->ArchivosMarcados().isEmpty());

    // A folder row of the list, and a file row.
    nucleo.SeleccionarNodo(nucleo.Arbol()->PorClave(QStringLiteral("/d")));
    // The parent "/d" lists both folders, and the exact text picks the one in small letters.
    ASSERT_TRUE(nucleo.PulsarCasillaFila(FilaPorTexto(nucleo, QStringLiteral("fotos"))));
    EXPECT_EQ(Marcados(*catalogo), (QStringList {QStringLiteral("/d/fotos/b.jpg"), QStringLiteral("/d/fotos/c.jpg")}));
    EXPECT_EQ(minuscula->estado, MarcaSi);
    EXPECT_EQ(mayuscula->estado, MarcaNo);
    EXPECT_EQ(nucleo.Lista()->Fila(FilaPorTexto(nucleo, QStringLiteral("Fotos"))).estado, 2);
    nucleo.SeleccionarNodo(mayuscula);
    ASSERT_TRUE(nucleo.PulsarCasillaFila(0));
    // Two files from the click on the folder's row and one from the click on the file, with
    // neither click undoing the other.
    EXPECT_EQ(Marcados(*catalogo).size(), 3);
    nucleo.SeleccionarNodo(minuscula);
    EXPECT_EQ(nucleo.Lista()->Fila(0).estado, 4);
    EXPECT_EQ(nucleo.Lista()->Fila(1).estado, 4);
}

// A copy of an integrated application's data keeps the "ED://" paths in its
// keys, so that the catalogue recognises them as its own.
TEST(CopiaDeAplicacion, SusCarpetasSeListanYMarcanPorSuRutaEspecial)
{
    auto catalogo = CopiaRegistrada(QStringLiteral("Conta"),
        {{QStringLiteral("ED:///srv/conta/empresas/e1.dat")}, {QStringLiteral("ED:///srv/conta/empresas/e2.dat")},
            {QStringLiteral("/home/ana/x.txt")}});
    NucleoSelector nucleo;
    ASSERT_TRUE(nucleo.CargarSegunCatalogo(catalogo));
    nucleo.SetTVProfundidadExpand(200);
    NodoSelector *empresas = nucleo.Arbol()->PorClave(QStringLiteral("ED:///srv/conta/empresas"));
    ASSERT_NE(empresas, nullptr);
    EXPECT_EQ(empresas->texto, QStringLiteral("empresas"));
    nucleo.SeleccionarNodo(empresas);
    ASSERT_EQ(nucleo.Lista()->NumFilas(), 2);
    EXPECT_EQ(nucleo.Lista()->Texto(0, 2), QStringLiteral("Completa"));

    // Row 1 is "e2.dat", as the rows follow the order in which the files were recorded.
    ASSERT_TRUE(nucleo.PulsarCasillaFila(1));
    EXPECT_EQ(Marcados(*catalogo), QStringList {QStringLiteral("ED:///srv/conta/empresas/e2.dat")});
    EXPECT_EQ(empresas->estado, MarcaSi);
    NodoSelector *conta = nucleo.Arbol()->PorClave(QStringLiteral("ED:///srv/conta"));
    ASSERT_NE(conta, nullptr);
    // With "e2.dat" already marked, the click on the folder above adds "e1.dat" and does not
    // unmark the branch.
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(conta));
    EXPECT_EQ(Marcados(*catalogo),
        (QStringList {
            QStringLiteral("ED:///srv/conta/empresas/e1.dat"), QStringLiteral("ED:///srv/conta/empresas/e2.dat")}));
}

// Compares every column of six files chosen for their odd values: an old date, no date, sizes of
// zero, sizes that are no number, a size with text after it, and two databases.
TEST(ListaDeLaCopia, LasColumnasDeCadaArchivo)
{
    using archpick::prueba::Registrado;
    const QDateTime reciente(QDate(2024, 3, 5), QTime(10, 30));
    auto catalogo = CopiaRegistrada(QStringLiteral("Diaria"),
        {Registrado {QStringLiteral("/d/antiguo.txt"), QStringLiteral("1000"), QStringLiteral("1000"),
             QDateTime(QDate(1950, 1, 1), QTime(0, 0))},
            Registrado {QStringLiteral("/d/cero.txt"), QStringLiteral("0"), QStringLiteral("0"), QDateTime()},
            Registrado {QStringLiteral("/d/raro.txt"), QStringLiteral("mucho"), QStringLiteral("?"), reciente},
            Registrado {QStringLiteral("/d/real.txt"), QStringLiteral("1500"), QStringLiteral("2500 bytes"), reciente,
                QStringLiteral("Diferencial")},
            Registrado {
                QStringLiteral("/d/Conta[:.ACCESS.:]"), QStringLiteral("1000"), QStringLiteral("1000"), reciente},
            Registrado {QStringLiteral("/d/Gestion[:.SQLServer.:]"), QStringLiteral("1000"), QStringLiteral("1000"),
                reciente}});
    NucleoSelector nucleo;
    ASSERT_TRUE(nucleo.CargarSegunCatalogo(catalogo));
    nucleo.SeleccionarNodo(nucleo.Arbol()->PorClave(QStringLiteral("/d")));
    // Built from the same moment as the recorded files and in the list's format, so the
    // expectation does not depend on the time zone of the machine.
    const QString fecha = reciente.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // The cells of one row in the order of the columns. The text is the name as shown, so for the
    // databases it lacks the bracketed suffix they are recorded with.
    struct Esperado
    {
        const char *texto;
        QString tipo;
        QString tipoCopia;
        QString fecha;
        QString descarga;
        QString real;
    };
    // Sizes are expected as whole kilobytes: 1000 and 1500 bytes both show "2 KB", and "2500
    // bytes" is read as 2500 and shows "3 KB". The date of 1950 shows "-", just as a missing one
    // does.
    const Esperado esperados[] = {
        {"antiguo.txt", Utilidades::NombreTipoArchivo(QStringLiteral("*.txt")), QStringLiteral("Completa"),
            QStringLiteral("-"), QStringLiteral("2 KB"), QStringLiteral("2 KB")},
        {"cero.txt", Utilidades::NombreTipoArchivo(QStringLiteral("*.txt")), QStringLiteral("Completa"),
            QStringLiteral("-"), Utilidades::TamanoKB(0), Utilidades::TamanoKB(0)},
        // A size that is no number shows none, and the rows after it are
        // listed all the same.
        {"raro.txt", Utilidades::NombreTipoArchivo(QStringLiteral("*.txt")), QStringLiteral("Completa"), fecha,
            QStringLiteral("-"), QStringLiteral("-")},
        {"real.txt", Utilidades::NombreTipoArchivo(QStringLiteral("*.txt")), QStringLiteral("Diferencial"), fecha,
            QStringLiteral("2 KB"), QStringLiteral("3 KB")},
        {"Conta", QStringLiteral("Datos de gestión - Access"), QStringLiteral("Completa"), fecha,
            QStringLiteral("2 KB"), QStringLiteral("2 KB")},
        {"Gestion", QStringLiteral("Datos de gestión - SQLServer"), QStringLiteral("Completa"), fecha,
            QStringLiteral("2 KB"), QStringLiteral("2 KB")},
    };
    // Has to be fatal: the loop takes its index from the list, and a longer list would read past
    // the end of the expected rows. The array follows the order of the rows.
    ASSERT_EQ(nucleo.Lista()->NumFilas(), static_cast<int>(std::size(esperados)));
    for (int i = 0; i < nucleo.Lista()->NumFilas(); ++i) {
        const Esperado &e = esperados[i];
        SCOPED_TRACE(e.texto);
        const ModeloListaSelector &lista = *nucleo.Lista();
        EXPECT_EQ(lista.Texto(i, 0), QString::fromUtf8(e.texto));
        EXPECT_EQ(lista.Texto(i, 1), e.tipo);
        EXPECT_EQ(lista.Texto(i, 2), e.tipoCopia);
        EXPECT_EQ(lista.Texto(i, 3), e.fecha);
        EXPECT_EQ(lista.Texto(i, 4), e.descarga);
        EXPECT_EQ(lista.Texto(i, 5), e.real);
        // Nothing has been marked yet, so every row starts unchecked.
        EXPECT_EQ(lista.Fila(i).estado, 2);
    }
    // The pseudo-file of a database is marked by its recorded name.
    ASSERT_TRUE(nucleo.PulsarCasillaFila(4));
    ASSERT_EQ(catalogo->ArchivosMarcados().size(), 1);
    EXPECT_EQ(catalogo->ArchivosMarcados().first()->Ruta(), QStringLiteral("/d/Conta[:.ACCESS.:]"));

    const QStringList titulos {QStringLiteral("Nombre"), QStringLiteral("Tipo"), QStringLiteral("Tipo copia"),
        QStringLiteral("Fecha Modificado"), QStringLiteral("Tamaño Descarga"), QStringLiteral("Tamaño Real")};
    ASSERT_EQ(nucleo.Lista()->Columnas().size(), titulos.size());
    for (int i = 0; i < titulos.size(); ++i)
        EXPECT_EQ(nucleo.Lista()->Columnas()[i].titulo, titulos[i]);
    // Tests the one bit, because the alignment can hold a vertical flag as well.
    EXPECT_TRUE(nucleo.Lista()->Columnas()[4].alineacion & Qt::AlignRight);
}

} // namespace
