// What a click on a box does over a real folder tree: the catalogue's
// selection, the tree's and the list's boxes, the count of checked rows and
// the counters that HayCambios reports; the depth of a check, the stop
// request, and the isolation of two selectors.
#include "ArbolPrueba.h"

#include "nuvex/catalogo/CatalogoCopia.h"
#include "selector/NucleoSelector.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace archpick;
using archpick::prueba::AbrirNodo;
using archpick::prueba::ArbolPrueba;
using archpick::prueba::FilaDe;
using archpick::prueba::Hijo;

namespace {

// Holds the last figures a selector reported. The -1 start values cannot be mistaken for a
// reported zero, so a test that expects 0 files fails if no report ever came. `veces` counts the
// reports, which lets a test tell "reported the same again" from "not reported".
struct Cambios
{
    qint32 carpetas = -1;
    qint32 archivos = -1;
    double tamano = -1;
    int veces = 0;
};

// One selector over the fixture tree:
//   datos/a/a1/x.txt (10 bytes), datos/a/y.txt (20), datos/b/z.bin (30),
//   datos/f1.txt (100), datos/f2.txt (200), datos/vacia/
class SelectorMarcas : public testing::Test
{
protected:
    // Builds the folders on disk first, then loads an empty catalogue over them. The depth is set
    // last because a load puts it back to 0; set before Cargar, the 8 would be lost and checks
    // would expand a single level.
    void SetUp() override
    {
        arbol.Archivo("a/a1/x.txt", 10);
        arbol.Archivo("a/y.txt", 20);
        arbol.Archivo("b/z.bin", 30);
        arbol.Archivo("f1.txt", 100);
        arbol.Archivo("f2.txt", 200);
        arbol.Carpeta("vacia");
        Cargar(nucleo, catalogo, cambios);
        nucleo.SetTVProfundidadExpand(8);
    }

    // Connects before it loads, so the report the load itself raises is recorded too. `registro`
    // is captured by reference and must outlive every emission of `n`. The right-hand side is
    // built before the assignment, so `veces` carries on from its old value while the three
    // figures are replaced. The ASSERT leaves this helper and not the calling test.
    static void Cargar(NucleoSelector &n, const nuvex::CatalogoCopiaPtr &c, Cambios &registro)
    {
        QObject::connect(&n, &NucleoSelector::HayCambios, [&registro](qint32 carpetas, qint32 archivos, double tamano) {
            registro = {carpetas, archivos, tamano, registro.veces + 1};
        });
        ASSERT_TRUE(n.CargarCatalogo(c));
    }

    NodoSelector *Nodo(const QString &relativa) { return AbrirNodo(nucleo, arbol.Ruta(relativa)); }
    int Fila(const QString &relativa) { return FilaDe(nucleo, arbol.Ruta(relativa)); }
    // Reads the row from the list as it stands, so the folder holding `relativa` has to be the
    // listed one. The row codes these tests rely on are 1 for no box, 2 unchecked, 3 partly
    // checked and 4 checked; they are separate from the EstadoMarca values of the tree nodes.
    int EstadoFila(const QString &relativa) { return nucleo.Lista()->Fila(Fila(relativa)).estado; }
    NodoSelector *Personal() { return Hijo(nucleo.Arbol()->Superior(0), "Carpeta personal"); }
    QString Ruta(const QString &relativa) const { return arbol.Ruta(relativa); }

    // Every row with a box shows `estado`.
    void FilasEn(int estado)
    {
        const ModeloListaSelector *lista = nucleo.Lista();
        // Without this an empty list would pass, as the loop would have nothing to compare.
        ASSERT_GT(lista->NumFilas(), 0);
        for (int i = 0; i < lista->NumFilas(); ++i) {
            if (lista->Fila(i).estado != 1) {
                EXPECT_EQ(lista->Fila(i).estado, estado) << qPrintable(lista->Fila(i).ruta);
            }
        }
    }

    // Checks each report from two sides: files and bytes against figures worked out by hand, and
    // all three values against what the catalogue counts itself. Folders have no expected
    // argument, so a test that cares states them apart. Exact comparison of the doubles holds
    // because the sizes are small whole numbers of bytes.
    void CambiosComoElCatalogo(qint32 archivos, double bytes)
    {
        EXPECT_EQ(cambios.archivos, archivos);
        EXPECT_EQ(cambios.tamano, bytes);
        EXPECT_EQ(cambios.archivos, catalogo->NumArchivos());
        EXPECT_EQ(cambios.carpetas, catalogo->NumCarpetas());
        EXPECT_EQ(cambios.tamano, catalogo->TamanoTotal());
    }

    // Members are destroyed in reverse order, so the selector goes before the catalogue pointer
    // and the tree on disk goes last. Keep `arbol` first: the others refer to its folders.
    ArbolPrueba arbol;
    nuvex::CatalogoCopiaPtr catalogo = std::make_shared<nuvex::CatalogoCopia>();
    NucleoSelector nucleo;
    Cambios cambios;
};

} // namespace

// Checks the root of the fixture tree and unchecks it again, following the effect in every place
// it must reach: the catalogue's entry, the nodes below, the ancestors above, the rows of the list
// and the reported counters. The second click has to bring all of them back to the starting state.
TEST_F(SelectorMarcas, MarcarYDesmarcarUnaCarpetaEnElArbol)
{
    NodoSelector *datos = Nodo("");
    ASSERT_TRUE(datos);
    EXPECT_EQ(datos->estado, MarcaNo);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(datos));

    EXPECT_TRUE(catalogo->EsEntrada(Ruta("")));
    // The entry is dynamic, meaning it takes the folder's contents as a whole. Later tests depend
    // on this: a folder taken this way stays checked after one of its files is unchecked.
    EXPECT_TRUE(catalogo->Carpeta(Ruta(""))->ModoDinamico());
    for (const char *r : {"", "a", "a/a1", "b", "vacia"})
        EXPECT_EQ(Nodo(r)->estado, MarcaSi) << r;
    // The home folder holds a checked folder; the desktop has no box.
    EXPECT_EQ(Personal()->estado, MarcaParcial);
    EXPECT_EQ(nucleo.Arbol()->Superior(0)->estado, MarcaSinCasilla);
    // The list shows the clicked folder, every row checked and counted.
    EXPECT_EQ(nucleo.NodoListado(), datos);
    FilasEn(4);
    // Equality holds here because each of the five rows (a, b, vacia, f1.txt, f2.txt) has a box. A
    // link among them would be a row that is never counted.
    EXPECT_EQ(nucleo.Instancia().filasMarcadas, nucleo.Lista()->NumFilas());
    // All five files: 10 + 20 + 30 + 100 + 200 = 360 bytes. The five folders below are the clicked
    // one itself, a, a/a1, b and the empty vacia, so a folder without files counts as well.
    CambiosComoElCatalogo(5, 360);
    EXPECT_EQ(cambios.carpetas, 5);

    ASSERT_TRUE(nucleo.PulsarCasillaNodo(datos));
    for (const char *r : {"", "a", "a/a1", "b", "vacia"})
        EXPECT_EQ(Nodo(r)->estado, MarcaNo) << r;
    EXPECT_EQ(Personal()->estado, MarcaNo);
    EXPECT_FALSE(catalogo->EsEntrada(Ruta("")));
    // Asks from the home folder down, which also catches an entry left behind on a sub-folder or
    // an ancestor and not just the one on the clicked folder.
    EXPECT_FALSE(catalogo->TieneEntradasDebajo(QDir::homePath()));
    FilasEn(2);
    EXPECT_EQ(nucleo.Instancia().filasMarcadas, 0);
    CambiosComoElCatalogo(0, 0);
}

// Runs the same check and uncheck of a file row in two settings: a folder outside any entry, and
// one already taken by a dynamic entry. Both cases share the fixture, so the first must leave the
// catalogue empty, which its closing asserts confirm, before the second begins.
TEST_F(SelectorMarcas, MarcarYDesmarcarArchivosEnLaLista)
{
    struct Caso
    {
        const char *carpeta;
        const char *archivo;
        bool carpetaMarcadaAntes;
        EstadoMarca carpetaTrasMarcar;
        EstadoMarca carpetaTrasDesmarcar;
    };
    const Caso casos[] = {
        // A folder no entry takes: its node shows partly checked, and the
        // last file unchecked takes its entry away.
        {"b", "b/z.bin", false, MarcaParcial, MarcaNo},
        // A folder a dynamic entry takes stays checked both ways.
        {"a", "a/y.txt", true, MarcaSi, MarcaSi},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.archivo);
        if (c.carpetaMarcadaAntes) {
            ASSERT_TRUE(nucleo.PulsarCasillaNodo(Nodo(c.carpeta)));
        }
        nucleo.SeleccionarNodo(Nodo(c.carpeta));
        const int fila = Fila(c.archivo);
        ASSERT_GE(fila, 0);
        // Taken after the folder is listed and before any row is clicked. For "a" it is 2, the
        // rows a1 and y.txt, and unchecking y.txt must bring it to 1.
        const int marcadasAntes = nucleo.Instancia().filasMarcadas;
        if (c.carpetaMarcadaAntes) {
            // Unchecked first, so that the row can be checked again.
            ASSERT_TRUE(nucleo.PulsarCasillaFila(fila));
            // The folder's entry still stands at this point, so the file must be recorded as left
            // out of it; removing an entry would not be enough.
            EXPECT_FALSE(catalogo->ArchivoIncluido(Ruta(c.archivo)));
            EXPECT_EQ(nucleo.Instancia().filasMarcadas, marcadasAntes - 1);
        }
        ASSERT_TRUE(nucleo.PulsarCasillaFila(fila));
        EXPECT_EQ(EstadoFila(c.archivo), 4);
        EXPECT_TRUE(catalogo->ArchivoIncluido(Ruta(c.archivo)));
        EXPECT_EQ(Nodo(c.carpeta)->estado, c.carpetaTrasMarcar);
        // Holds in both cases: the root has no entry, yet something below it is checked, so it and
        // the home folder show partly checked.
        EXPECT_EQ(Nodo("")->estado, MarcaParcial);
        EXPECT_EQ(Personal()->estado, MarcaParcial);
        if (!c.carpetaMarcadaAntes) {
            EXPECT_EQ(nucleo.Instancia().filasMarcadas, 1);
            CambiosComoElCatalogo(1, 30);
        }

        ASSERT_TRUE(nucleo.PulsarCasillaFila(fila));
        EXPECT_EQ(EstadoFila(c.archivo), 2);
        EXPECT_FALSE(catalogo->ArchivoIncluido(Ruta(c.archivo)));
        EXPECT_EQ(Nodo(c.carpeta)->estado, c.carpetaTrasDesmarcar);
        if (!c.carpetaMarcadaAntes) {
            // Checking z.bin had made an entry for its folder to carry the file. With no file left
            // that entry has to go, otherwise b and its ancestors would stay partly checked with
            // nothing selected.
            EXPECT_FALSE(catalogo->EsEntrada(Ruta(c.carpeta)));
            EXPECT_EQ(Nodo("")->estado, MarcaNo);
            EXPECT_EQ(Personal()->estado, MarcaNo);
            CambiosComoElCatalogo(0, 0);
        } else {
            // The dynamic folder still takes its other file.
            EXPECT_TRUE(catalogo->ArchivoIncluido(Ruta("a/a1/x.txt")));
            // y.txt is out and x.txt in the sub-folder is still taken, which gives one file of 10
            // bytes.
            CambiosComoElCatalogo(0 + 1, 10);
        }
    }
}

// Takes one folder through three stages: checked on its own from the list, taken over by a check
// on its parent, and then left out of that parent. The expected files and bytes go from 2 and 30
// to 5 and 360, then to 3 and 330.
TEST_F(SelectorMarcas, MarcarUnaCarpetaEnLaListaMarcaSuNodoYLoDeDebajo)
{
    nucleo.SeleccionarNodo(Nodo(""));
    ASSERT_TRUE(nucleo.PulsarCasillaFila(Fila("a")));
    EXPECT_EQ(EstadoFila("a"), 4);
    EXPECT_TRUE(catalogo->EsEntrada(Ruta("a")));
    EXPECT_EQ(Nodo("a")->estado, MarcaSi);
    EXPECT_EQ(Nodo("a/a1")->estado, MarcaSi);
    EXPECT_EQ(Nodo("")->estado, MarcaParcial);
    EXPECT_EQ(nucleo.Instancia().filasMarcadas, 1);
    CambiosComoElCatalogo(2, 30);

    // A partly checked node becomes checked, never unchecked.
    NodoSelector *datos = Nodo("");
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(datos));
    EXPECT_EQ(datos->estado, MarcaSi);
    EXPECT_TRUE(catalogo->EsEntrada(Ruta("")));
    CambiosComoElCatalogo(5, 360);

    // Unchecking the row of a folder the checked one takes leaves it out.
    ASSERT_TRUE(nucleo.PulsarCasillaFila(Fila("a")));
    EXPECT_EQ(EstadoFila("a"), 2);
    // "a" had an entry of its own from the first click. Unchecking must drop that entry and also
    // leave the folder out of its parent's dynamic one; doing the first alone would still include
    // y.txt through the parent.
    EXPECT_FALSE(catalogo->EsEntrada(Ruta("a")));
    EXPECT_FALSE(catalogo->ArchivoIncluido(Ruta("a/y.txt")));
    EXPECT_EQ(Nodo("a")->estado, MarcaNo);
    EXPECT_EQ(Nodo("a/a1")->estado, MarcaNo);
    // The parent keeps its full check although a sub-folder is left out, because its own dynamic
    // entry is still there. Compare the first stage, where the parent had no entry and showed
    // partly checked.
    EXPECT_EQ(Nodo("")->estado, MarcaSi);
    CambiosComoElCatalogo(3, 330);
}

// Whether the last checked file of a folder went is told by the file rows: a
// checked sub-folder row beside it is an entry of its own and keeps nothing.
TEST_F(SelectorMarcas, ElUltimoArchivoDesmarcadoSeDecidePorLasFilasDeArchivos)
{
    // Checks a sub-folder and a file side by side. The file gives the root an entry, while "b"
    // gets its own. Unchecking f1.txt must then remove the root's entry even though another row of
    // the same list is still checked.
    nucleo.SeleccionarNodo(Nodo(""));
    ASSERT_TRUE(nucleo.PulsarCasillaFila(Fila("b")));
    ASSERT_TRUE(nucleo.PulsarCasillaFila(Fila("f1.txt")));
    ASSERT_TRUE(catalogo->EsEntrada(Ruta("")));
    EXPECT_EQ(Nodo("")->estado, MarcaParcial);

    ASSERT_TRUE(nucleo.PulsarCasillaFila(Fila("f1.txt")));
    EXPECT_FALSE(catalogo->EsEntrada(Ruta("")));
    EXPECT_TRUE(catalogo->EsEntrada(Ruta("b")));
    // An entry remains below the folder: partial, and so up to the home.
    EXPECT_EQ(Nodo("")->estado, MarcaParcial);
    EXPECT_EQ(Personal()->estado, MarcaParcial);
    CambiosComoElCatalogo(1, 30);

    ASSERT_TRUE(nucleo.PulsarCasillaFila(Fila("b")));
    EXPECT_EQ(Nodo("")->estado, MarcaNo);
    EXPECT_EQ(Personal()->estado, MarcaNo);
    CambiosComoElCatalogo(0, 0);
}

// The home folder shows under "Carpeta personal" and again under "Equipo":
// a check in either shows in both, ancestors included.
TEST_F(SelectorMarcas, UnaCarpetaDeLosDosSitiosMuestraLaMismaCasillaEnAmbos)
{
    // Reaches a path through "Equipo" by finding the "/" node by its label and descending one part
    // at a time. Each node is expanded before its child is looked up, since children exist only
    // once the folder is read. Skipping empty parts matters for the leading slash: "/home/u" gives
    // "home" and "u", with no empty name in front.
    const auto porEquipo = [this](const QString &ruta) -> NodoSelector * {
        NodoSelector *equipo = Hijo(nucleo.Arbol()->Superior(0), "Equipo");
        if (!equipo)
            return nullptr;
        nucleo.ExpandirNodo(equipo);
        NodoSelector *nodo = nullptr;
        for (const auto &h : equipo->hijos) {
            if (h->etiqueta == QLatin1String("/"))
                nodo = h.get();
        }
        for (const QString &parte : ruta.split(u'/', Qt::SkipEmptyParts)) {
            nucleo.ExpandirNodo(nodo);
            nodo = Hijo(nodo, parte);
        }
        return nodo;
    };
    // All the nodes are fetched before the first click, so the asserts look at nodes that already
    // existed on both sides. A node read after the click could take its state from the catalogue
    // and would not show whether the click updated the other branch.
    NodoSelector *aPersonal = Nodo("a");
    NodoSelector *aEquipo = porEquipo(Ruta("a"));
    NodoSelector *casaEquipo = porEquipo(QDir::cleanPath(QDir::homePath()));
    ASSERT_TRUE(aPersonal && aEquipo && casaEquipo);
    ASSERT_NE(aPersonal, aEquipo);
    NodoSelector *a1Equipo = porEquipo(Ruta("a/a1"));
    ASSERT_TRUE(a1Equipo);

    ASSERT_TRUE(nucleo.PulsarCasillaNodo(aPersonal));
    EXPECT_EQ(aEquipo->estado, MarcaSi);
    EXPECT_EQ(a1Equipo->estado, MarcaSi);
    EXPECT_EQ(casaEquipo->estado, MarcaParcial);
    EXPECT_EQ(casaEquipo->padre->estado, MarcaParcial);

    // Unchecks through the other branch, so the copying of states is tested in both directions,
    // including descendants and ancestors.
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(aEquipo));
    EXPECT_EQ(aPersonal->estado, MarcaNo);
    EXPECT_EQ(Nodo("a/a1")->estado, MarcaNo);
    EXPECT_EQ(Nodo("")->estado, MarcaNo);
    EXPECT_EQ(Personal()->estado, MarcaNo);
    EXPECT_EQ(casaEquipo->estado, MarcaNo);
    EXPECT_FALSE(catalogo->TieneEntradasDebajo(QStringLiteral("/")));
}

// Checking "b" leaves its parent partly checked; listing the home folder then shows that parent as
// a row in state 3. A single click must take it to 4 and include files outside "b", such as
// a/y.txt, as a partly checked node does in the tree.
TEST_F(SelectorMarcas, UnaFilaParcialSeMarcaConUnClic)
{
    nucleo.SeleccionarNodo(Nodo(""));
    ASSERT_TRUE(nucleo.PulsarCasillaFila(Fila("b")));
    nucleo.SeleccionarNodo(Personal());
    const int fila = FilaDe(nucleo, arbol.Raiz());
    ASSERT_GE(fila, 0);
    EXPECT_EQ(nucleo.Lista()->Fila(fila).estado, 3);
    ASSERT_TRUE(nucleo.PulsarCasillaFila(fila));
    EXPECT_EQ(nucleo.Lista()->Fila(fila).estado, 4);
    EXPECT_TRUE(catalogo->EsEntrada(Ruta("")));
    EXPECT_TRUE(catalogo->ArchivoIncluido(Ruta("a/y.txt")));
    EXPECT_EQ(Nodo("")->estado, MarcaSi);
    EXPECT_EQ(Nodo("a/a1")->estado, MarcaSi);
    EXPECT_EQ(Personal()->estado, MarcaParcial);
    CambiosComoElCatalogo(5, 360);
}

TEST_F(SelectorMarcas, LasFilasSeMarcanConSuRutaCompleta)
{
    // On the desktop the home folder's row shows "Carpeta personal"; its
    // check writes the home folder's path, not a path built from that text.
    NodoSelector *escritorio = nucleo.Arbol()->Superior(0);
    nucleo.SeleccionarNodo(escritorio);
    const ModeloListaSelector *lista = nucleo.Lista();
    ASSERT_EQ(lista->NumFilas(), 2);
    EXPECT_EQ(lista->Fila(0).texto, "Carpeta personal");
    EXPECT_EQ(lista->Fila(1).texto, "Equipo");
    // This row has no box, so the click below is refused. The home folder's row beside it does
    // have one, although the desktop that lists both has none.
    EXPECT_EQ(lista->Fila(1).estado, 1);
    EXPECT_FALSE(nucleo.PulsarCasillaFila(1));

    ASSERT_TRUE(nucleo.PulsarCasillaFila(0));
    const QString personal = QDir::cleanPath(QDir::homePath());
    // Exactly one entry, with the real path as its source. A path made from the displayed text
    // would appear here as a wrong or second entry.
    ASSERT_EQ(catalogo->Carpetas().size(), 1);
    EXPECT_EQ(catalogo->Carpetas().first()->Src(), personal);
    EXPECT_EQ(Personal()->estado, MarcaSi);
    EXPECT_EQ(Nodo("b")->estado, MarcaSi);
}

TEST_F(SelectorMarcas, UnaFilaSinCasillaNoCambiaNada)
{
    arbol.Enlace("atajo", Ruta("a"));
    nucleo.SeleccionarNodo(Nodo(""));
    const int fila = Fila("atajo");
    ASSERT_GE(fila, 0);
    EXPECT_EQ(EstadoFila("atajo"), 1);
    // Remembers the number of reports, so the refused click is shown to raise none; comparing
    // figures alone would miss a report that repeated the same values.
    const int veces = cambios.veces;
    EXPECT_FALSE(nucleo.PulsarCasillaFila(fila));
    EXPECT_EQ(EstadoFila("atajo"), 1);
    EXPECT_TRUE(catalogo->Carpetas().isEmpty());
    EXPECT_EQ(cambios.veces, veces);
    // The link is no folder of the tree, so nothing ever descends into it,
    // and checking the folder that holds it does not count through it.
    EXPECT_EQ(Hijo(Nodo(""), "atajo"), nullptr);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(Nodo("")));
    EXPECT_EQ(EstadoFila("atajo"), 1);
    // The link points to "a", which holds two files and 30 bytes. Had it been followed, the total
    // would be 7 files and 390 bytes instead of 5 and 360.
    CambiosComoElCatalogo(5, 360);
}

// Deletes a folder from disk while its node is still in the tree. Listing it must succeed with no
// rows, and expanding it must correct `tieneHijos`, which was true when the node was made because
// of the sub-folder "dentro".
TEST_F(SelectorMarcas, UnaCarpetaQueNoSePuedeLeerSeMuestraVacia)
{
    arbol.Carpeta("efimera/dentro");
    NodoSelector *efimera = Nodo("efimera");
    ASSERT_TRUE(efimera);
    EXPECT_TRUE(efimera->tieneHijos);
    ASSERT_TRUE(QDir(Ruta("efimera")).removeRecursively());
    nucleo.SeleccionarNodo(efimera);
    EXPECT_EQ(nucleo.NodoListado(), efimera);
    EXPECT_EQ(nucleo.Lista()->NumFilas(), 0);
    nucleo.ExpandirNodo(efimera);
    EXPECT_TRUE(efimera->hijos.empty());
    EXPECT_FALSE(efimera->tieneHijos);
}

// Loads a catalogue that already has entries into a second selector, so the states come from the
// load and not from clicks. The load reports once, with z.bin and f1.txt: 2 files and 30 + 100 =
// 130 bytes. The root shows partly checked, as it holds one chosen file and the entry "b".
TEST_F(SelectorMarcas, UnaCargaMuestraElCatalogoYLoCuenta)
{
    auto previo = std::make_shared<nuvex::CatalogoCopia>();
    previo->AgregarRuta(Ruta("b"));
    previo->AgregarArchivo("f1.txt", Ruta(""));
    Cambios otros;
    NucleoSelector otro;
    Cargar(otro, previo, otros);
    EXPECT_EQ(otros.veces, 1);
    EXPECT_EQ(otros.archivos, 2);
    EXPECT_EQ(otros.tamano, 130);
    EXPECT_EQ(AbrirNodo(otro, Ruta("b"))->estado, MarcaSi);
    EXPECT_EQ(AbrirNodo(otro, Ruta(""))->estado, MarcaParcial);
    EXPECT_EQ(AbrirNodo(otro, Ruta("a"))->estado, MarcaNo);
    otro.SeleccionarNodo(AbrirNodo(otro, Ruta("")));
    EXPECT_EQ(otro.Lista()->Fila(FilaDe(otro, Ruta("f1.txt"))).estado, 4);
    EXPECT_EQ(otro.Lista()->Fila(FilaDe(otro, Ruta("f2.txt"))).estado, 2);
    EXPECT_EQ(otro.Lista()->Fila(FilaDe(otro, Ruta("b"))).estado, 4);
    EXPECT_EQ(otro.Instancia().filasMarcadas, 2);
}

// Covers the three kinds of load: none yet, a null catalogue, and a second catalogue replacing the
// first. A null one is refused before anything changes, so even the node pointers stay valid. A
// real one resets depth and shell events and rebuilds the tree, so node pointers taken earlier
// must not be used afterwards.
TEST_F(SelectorMarcas, CadaCargaEmpiezaDeCeroYNoTocaNadaSinCatalogo)
{
    NucleoSelector nuevo;
    EXPECT_EQ(nuevo.ObtenerCatalogo(), nullptr);
    EXPECT_EQ(nuevo.GetTVProfundidadExpand(), 0);
    EXPECT_FALSE(nuevo.PermitirEventosShell());

    nucleo.SetPermitirEventosShell(true);
    NodoSelector *datos = Nodo("");
    ASSERT_TRUE(datos);
    EXPECT_FALSE(nucleo.CargarCatalogo(nullptr));
    // Nothing was torn down.
    EXPECT_EQ(Nodo(""), datos);
    EXPECT_EQ(nucleo.ObtenerCatalogo(), catalogo);

    // Each live load hands the catalogue a new, empty holder of applications.
    const auto primerContenedor = catalogo->AplicasInt();
    ASSERT_TRUE(primerContenedor);
    EXPECT_EQ(primerContenedor->Aplicaciones()->Cantidad(), 0);
    auto segundo = std::make_shared<nuvex::CatalogoCopia>();
    // Gives the second catalogue the first one's holder on purpose: the load must replace a holder
    // that is already set, not just fill in a missing one.
    segundo->setAplicasInt(primerContenedor);
    ASSERT_TRUE(nucleo.CargarCatalogo(segundo));
    EXPECT_EQ(nucleo.ObtenerCatalogo(), segundo);
    ASSERT_TRUE(segundo->AplicasInt());
    EXPECT_NE(segundo->AplicasInt(), primerContenedor);
    EXPECT_EQ(nucleo.Instancia().aplicaciones, segundo->AplicasInt());
    EXPECT_EQ(nucleo.GetTVProfundidadExpand(), 0);
    EXPECT_FALSE(nucleo.PermitirEventosShell());
    // The view was rebuilt from the desktop: earlier expansions are gone.
    ASSERT_EQ(nucleo.Arbol()->Superiores().size(), 1u);
    EXPECT_EQ(nucleo.Arbol()->Superior(0)->texto, "Escritorio");
    // The home folder had been expanded by the earlier Nodo call, so an unread node here proves
    // that the tree was built anew.
    EXPECT_FALSE(Personal()->hijosCargados);
}

TEST_F(SelectorMarcas, LasColumnasDeLaLista)
{
    arbol.Archivo("paquete.zip", 5000);
    nucleo.SeleccionarNodo(Nodo(""));
    const ModeloListaSelector *lista = nucleo.Lista();
    QStringList titulos;
    for (const ColumnaLista &c : lista->Columnas())
        titulos.append(c.titulo);
    EXPECT_EQ(titulos, QStringList({"Nombre", "Tamaño", "Tipo", "Fecha de modificación"}));
    EXPECT_EQ(lista->Columnas()[1].alineacion & Qt::AlignRight, Qt::AlignRight);

    const QDateTime cambio = QFileInfo(Ruta("f1.txt")).lastModified();
    const int f1 = Fila("f1.txt");
    EXPECT_EQ(lista->Texto(f1, 0), "f1.txt");
    // The file has 100 bytes, so a size below one kilobyte is shown as 1KB and not cut down to
    // 0KB.
    EXPECT_EQ(lista->Texto(f1, 1), "1KB");
    EXPECT_FALSE(lista->Texto(f1, 2).isEmpty());
    EXPECT_EQ(lista->Texto(f1, 3), cambio.toString("dd/MM/yyyy HH:mm"));
    // A folder shows 0KB; an archive that is no folder neither size nor date.
    EXPECT_EQ(lista->Texto(Fila("a"), 1), "0KB");
    EXPECT_FALSE(lista->Texto(Fila("a"), 3).isEmpty());
    EXPECT_EQ(lista->Texto(Fila("paquete.zip"), 1), QString());
    EXPECT_EQ(lista->Texto(Fila("paquete.zip"), 3), QString());

    // A virtual folder has a name and a type only.
    nucleo.SeleccionarNodo(nucleo.Arbol()->Superior(0));
    // `lista` is the same model as before; selecting a node replaces its set of columns, four for
    // a real folder and two here. Column indexes are therefore tied to the folder on show.
    ASSERT_EQ(lista->Columnas().size(), 2);
    EXPECT_EQ(lista->Columnas()[1].titulo, "Tipo");
}

// OrdenarColumna flips one direction shared by all columns and returns true for descending, as
// "vacia" in the first row shows. The calls give true, false, true. With a direction kept per
// column, the second would be true and the third false.
TEST_F(SelectorMarcas, UnaSolaDireccionDeOrdenParaTodasLasColumnas)
{
    nucleo.SeleccionarNodo(Nodo(""));
    EXPECT_TRUE(nucleo.OrdenarColumna(0));
    EXPECT_EQ(nucleo.Lista()->Fila(0).texto, "vacia");
    EXPECT_FALSE(nucleo.OrdenarColumna(2));
    EXPECT_TRUE(nucleo.OrdenarColumna(0));
}

// Follows a chain of single folders down from the clicked one. With depth 2, l1 and l2 are read
// and checked, l3 is checked but not read, and nothing exists below it in the tree. Depth 0
// behaves as depth 1. The chain has six levels, so even at depth 4 the unread node l5 still has a
// folder on disk.
TEST(SelectorProfundidad, UnaMarcaExpandeHastaLaProfundidadYVisitaUnNivelMas)
{
    struct Caso
    {
        quint8 profundidad;
        int expandidos; // levels below the clicked folder whose folders were read
    };
    const Caso casos[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.profundidad);
        ArbolPrueba arbol;
        arbol.Carpeta("cadena/l1/l2/l3/l4/l5/l6");
        auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
        NucleoSelector nucleo;
        ASSERT_TRUE(nucleo.CargarCatalogo(catalogo));
        nucleo.SetTVProfundidadExpand(c.profundidad);
        NodoSelector *nodo = AbrirNodo(nucleo, arbol.Ruta("cadena"));
        ASSERT_TRUE(nucleo.PulsarCasillaNodo(nodo));
        for (int nivel = 1; nivel <= c.expandidos + 1; ++nivel) {
            nodo = nodo->hijos.empty() ? nullptr : nodo->hijos.front().get();
            ASSERT_TRUE(nodo) << "nivel " << nivel;
            EXPECT_EQ(nodo->estado, MarcaSi) << "nivel " << nivel;
            // Compares the flag with the condition itself: true up to the depth, false on the one
            // extra level that was visited without being read.
            EXPECT_EQ(nodo->hijosCargados, nivel <= c.expandidos) << "nivel " << nivel;
        }
        EXPECT_TRUE(nodo->hijos.empty());
    }
}

// Opening l3 first puts its node in the tree before the check. With depth 1 the check reads l1 and
// visits l2, then stops, so l3 keeps its unchecked box although the catalogue's entry lies above
// it.
TEST(SelectorProfundidad, LoLeidoAntesPorDebajoDeLaProfundidadConservaSuCasilla)
{
    ArbolPrueba arbol;
    arbol.Carpeta("cadena/l1/l2/l3");
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    NucleoSelector nucleo;
    ASSERT_TRUE(nucleo.CargarCatalogo(catalogo));
    nucleo.SetTVProfundidadExpand(1);
    NodoSelector *l3 = AbrirNodo(nucleo, arbol.Ruta("cadena/l1/l2/l3"));
    ASSERT_TRUE(l3);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(AbrirNodo(nucleo, arbol.Ruta("cadena"))));
    EXPECT_EQ(AbrirNodo(nucleo, arbol.Ruta("cadena/l1/l2"))->estado, MarcaSi);
    EXPECT_EQ(l3->estado, MarcaNo);
}

// Unchecking is led by the entries and not by the depth alone: it has to descend as far as l3 to
// remove the inner entry. Folders with no entries below them stay unread, which keeps an uncheck
// from walking the whole tree.
TEST(SelectorProfundidad, DesmarcarQuitaLasEntradasDeCualquierNivelSinLeerLoQueNoLasTiene)
{
    ArbolPrueba arbol;
    arbol.Carpeta("cadena/l1/l2/l3/l4/l5");
    arbol.Carpeta("cadena/otra/mas");
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    // An entry deep below, made before the folder above was checked.
    catalogo->AgregarRuta(arbol.Ruta("cadena/l1/l2/l3"));
    catalogo->AgregarRuta(arbol.Ruta("cadena"));
    NucleoSelector nucleo;
    ASSERT_TRUE(nucleo.CargarCatalogo(catalogo));
    nucleo.SetTVProfundidadExpand(8);
    NodoSelector *cadena = AbrirNodo(nucleo, arbol.Ruta("cadena"));
    ASSERT_EQ(cadena->estado, MarcaSi);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(cadena));
    EXPECT_FALSE(catalogo->EsEntrada(arbol.Ruta("cadena")));
    EXPECT_FALSE(catalogo->EsEntrada(arbol.Ruta("cadena/l1/l2/l3")));
    EXPECT_FALSE(catalogo->TieneEntradasDebajo(arbol.Ruta("cadena")));
    EXPECT_EQ(catalogo->NumCarpetas(), 0);
    NodoSelector *l3 = Hijo(Hijo(Hijo(cadena, "l1"), "l2"), "l3");
    ASSERT_TRUE(l3);
    EXPECT_EQ(l3->estado, MarcaNo);
    // Below the last entry, and beside the entries' path, nothing was read.
    EXPECT_FALSE(l3->hijosCargados);
    EXPECT_FALSE(Hijo(cadena, "otra")->hijosCargados);
}

namespace {

// A wide tree for the walks: 6 folders on each of 3 levels (258 folders).
struct ArbolAncho
{
    ArbolAncho() { arbol.Ramas("ancho", 6, 3); }
    // Counts the nodes whose folder has been read, the given one included. For a complete walk of
    // this tree that is 1 + 6 + 36 + 216 = 259, one more than the folders below the root.
    static int Cargados(const NodoSelector *nodo)
    {
        int n = nodo->hijosCargados ? 1 : 0;
        for (const auto &h : nodo->hijos)
            n += Cargados(h.get());
        return n;
    }
    ArbolPrueba arbol;
};

} // namespace

TEST(SelectorRecorrido, UnaPeticionDeParadaTerminaElRecorrido)
{
    struct Caso
    {
        int pararEn; // pump after which the user presses "Detener"; 0 never
    };
    for (const Caso c : {Caso {0}, Caso {12}}) {
        SCOPED_TRACE(c.pararEn);
        ArbolAncho ancho;
        auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
        NucleoSelector nucleo;
        ASSERT_TRUE(nucleo.CargarCatalogo(catalogo));
        nucleo.SetTVProfundidadExpand(8);
        NodoSelector *raiz = AbrirNodo(nucleo, ancho.arbol.Ruta("ancho"));
        ASSERT_TRUE(raiz);
        int bombeos = 0;
        int bombeosTrasParar = 0;
        // Stands in for the delivery of window events during the walk. The stop flag is looked at
        // before Detener is called, so the pump that makes the request is not counted among those
        // after it. Pumps are numbered from 1, which is why a `pararEn` of 0 never matches.
        nucleo.Ganchos().bombear = [&] {
            ++bombeos;
            if (nucleo.Instancia().detener)
                ++bombeosTrasParar;
            if (bombeos == c.pararEn)
                nucleo.Detener();
        };
        Cambios ultimo;
        QObject::connect(&nucleo, &NucleoSelector::HayCambios, [&](qint32 d, qint32 f, double t) {
            ultimo = {d, f, t, ultimo.veces + 1};
        });
        ASSERT_TRUE(nucleo.PulsarCasillaNodo(raiz));
        const int cargados = ArbolAncho::Cargados(raiz);
        if (c.pararEn == 0) {
            // Every folder of the three levels was read (the last level has none).
            EXPECT_EQ(cargados, 1 + 6 + 36 + 216);
        } else {
            // Only the sibling lists already entered were finished.
            EXPECT_LT(cargados, 1 + 6 + 36);
            EXPECT_LT(bombeosTrasParar, 2 * 6 * 3);
        }
        // Whatever was reached is checked, and the closing steps ran.
        EXPECT_EQ(raiz->estado, MarcaSi);
        EXPECT_TRUE(catalogo->EsEntrada(ancho.arbol.Ruta("ancho")));
        for (const auto &h : raiz->hijos)
            EXPECT_EQ(h->estado, MarcaSi);
        // The flag must be cleared when the walk ends, otherwise the next check would stop as soon
        // as it began.
        EXPECT_FALSE(nucleo.Instancia().detener);
        EXPECT_FALSE(nucleo.Ocupado());
        EXPECT_EQ(ultimo.carpetas, catalogo->NumCarpetas());
        EXPECT_EQ(nucleo.Instancia().filasMarcadas, 6);
    }
}

// Tries three ways into the selector from inside a running check: a node's box, a row's box and a
// load. Each must be refused without touching either catalogue.
TEST(SelectorRecorrido, NadaEntraEnUnaMarcaEnCurso)
{
    ArbolAncho ancho;
    ancho.arbol.Carpeta("suelta");
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    auto intruso = std::make_shared<nuvex::CatalogoCopia>();
    NucleoSelector nucleo;
    ASSERT_TRUE(nucleo.CargarCatalogo(catalogo));
    nucleo.SetTVProfundidadExpand(8);
    NodoSelector *raiz = AbrirNodo(nucleo, ancho.arbol.Ruta("ancho"));
    NodoSelector *suelta = AbrirNodo(nucleo, ancho.arbol.Ruta("suelta"));
    bool intentado = false;
    // The answers start as true, so a false afterwards can only come from a call that was made and
    // refused.
    struct
    {
        bool nodo = true, fila = true, carga = true;
    } respuestas;
    // Waits until a check is running, then acts once. `intentado` is set before the calls, so that
    // a pump raised from inside one of them would return at once and not start the attempt again.
    nucleo.Ganchos().bombear = [&] {
        if (intentado || !nucleo.Marcando())
            return;
        intentado = true;
        respuestas.nodo = nucleo.PulsarCasillaNodo(suelta);
        respuestas.fila = nucleo.PulsarCasillaFila(0);
        respuestas.carga = nucleo.CargarCatalogo(intruso);
    };
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(raiz));
    ASSERT_TRUE(intentado);
    EXPECT_FALSE(respuestas.nodo);
    EXPECT_FALSE(respuestas.fila);
    EXPECT_FALSE(respuestas.carga);
    EXPECT_EQ(suelta->estado, MarcaNo);
    EXPECT_FALSE(catalogo->EsEntrada(ancho.arbol.Ruta("suelta")));
    EXPECT_TRUE(intruso->Carpetas().isEmpty());
    EXPECT_EQ(nucleo.ObtenerCatalogo(), catalogo);
    // The refused load asked the walk to stop; the tree it walked is whole.
    EXPECT_LT(ArbolAncho::Cargados(raiz), 1 + 6 + 36 + 216);
    EXPECT_EQ(AbrirNodo(nucleo, ancho.arbol.Ruta("ancho")), raiz);
}

// A catalogue whose entry lies high up: its counters read every folder
// below it. Meanwhile the window's events are delivered, always with the core
// busy (so a click that comes is refused); counted once, the figures are
// kept; a catalogue that outlives its selector counts on its own.
TEST(SelectorRecorrido, LosContadoresBombeanMientrasLeen)
{
    ArbolAncho ancho;
    ancho.arbol.Carpeta("suelta");
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->AgregarRuta(ancho.arbol.Ruta("ancho"), true, 255, {}, false, true);
    int bombeos = 0;
    int libres = 0;
    {
        // The block ends the selector's life while the catalogue lives on, which the asserts after
        // it depend on.
        NucleoSelector nucleo;
        nucleo.Ganchos().bombear = [&] {
            ++bombeos;
            if (!nucleo.Ocupado())
                ++libres;
        };
        ASSERT_TRUE(nucleo.CargarCatalogo(catalogo));
        // In whole numbers 259 / 32 is 8, so at least eight pumps are expected while the folders
        // are counted.
        EXPECT_GE(bombeos, (1 + 6 + 36 + 216) / 32);
        EXPECT_EQ(libres, 0);
        EXPECT_EQ(catalogo->NumCarpetas(), 1 + 6 + 36 + 216);
        EXPECT_FALSE(nucleo.Ocupado());
        const int tras = bombeos;
        (void)catalogo->TamanoTotal();
        EXPECT_EQ(bombeos, tras) << "lo contado no se vuelve a leer";
    }
    const int fin = bombeos;
    catalogo->AgregarRuta(ancho.arbol.Ruta("suelta"), true, 255, {}, false, true);
    // The new entry adds one folder to the 259 and forces a fresh count with the selector gone.
    // The pump count must not move: the hook refers to the destroyed selector, so the catalogue
    // may no longer call it.
    EXPECT_EQ(catalogo->NumCarpetas(), 1 + 6 + 36 + 216 + 1);
    EXPECT_EQ(bombeos, fin);
}

// Nests a whole check of one selector inside a pump of the other, the moment when shared state
// would show. The first walk must still read all 259 folders, and each catalogue must hold its own
// entry alone. `hecho` is set before the click so that it happens once.
TEST(SelectorRecorrido, DosSelectoresNoCompartenNada)
{
    ArbolAncho ancho;
    ancho.arbol.Carpeta("otra/sub");
    auto catalogoA = std::make_shared<nuvex::CatalogoCopia>();
    auto catalogoB = std::make_shared<nuvex::CatalogoCopia>();
    NucleoSelector a;
    NucleoSelector b;
    ASSERT_TRUE(a.CargarCatalogo(catalogoA));
    ASSERT_TRUE(b.CargarCatalogo(catalogoB));
    a.SetTVProfundidadExpand(8);
    b.SetTVProfundidadExpand(200);
    NodoSelector *raizA = AbrirNodo(a, ancho.arbol.Ruta("ancho"));
    NodoSelector *otraB = AbrirNodo(b, ancho.arbol.Ruta("otra"));
    bool hecho = false;
    // A click in the second selector while the first one's check runs.
    a.Ganchos().bombear = [&] {
        if (!hecho) {
            hecho = true;
            EXPECT_TRUE(b.PulsarCasillaNodo(otraB));
        }
    };
    ASSERT_TRUE(a.PulsarCasillaNodo(raizA));
    ASSERT_TRUE(hecho);
    EXPECT_EQ(ArbolAncho::Cargados(raizA), 1 + 6 + 36 + 216);
    EXPECT_TRUE(catalogoA->EsEntrada(ancho.arbol.Ruta("ancho")));
    EXPECT_FALSE(catalogoA->EsEntrada(ancho.arbol.Ruta("otra")));
    EXPECT_TRUE(catalogoB->EsEntrada(ancho.arbol.Ruta("otra")));
    EXPECT_FALSE(catalogoB->EsEntrada(ancho.arbol.Ruta("ancho")));
    EXPECT_FALSE(catalogoB->TieneEntradasDebajo(ancho.arbol.Ruta("ancho")));
    EXPECT_EQ(a.GetTVProfundidadExpand(), 8);
    EXPECT_EQ(b.GetTVProfundidadExpand(), 200);
    EXPECT_EQ(a.ObtenerCatalogo(), catalogoA);
    EXPECT_EQ(b.ObtenerCatalogo(), catalogoB);
}
