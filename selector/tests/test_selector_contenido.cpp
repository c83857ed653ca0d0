// The selector showing a stored copy's recorded files, as the user meets it
// on the offscreen platform: the load, a folder's box clicked with the mouse
// in the tree and in the list, the selection moved with the keyboard.
#include "CopiaPrueba.h"

#include "selector/NucleoSelector.h"
#include "selector/SelectorArchivos.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace archpick;
using archpick::prueba::CopiaRegistrada;

namespace {

// Never instantiated. The using-declaration makes the protected initViewItemOption nameable from
// outside, and the member pointer taken through it has the type of the base class that declares
// the function, so it can be called on a plain QTreeView without a cast.
struct VistaAccesible : QTreeView
{
    using QTreeView::initViewItemOption;
};

// Clicks the box where the view's style would draw it, so the press takes the user's route through
// view and model instead of calling setData. A failed ASSERT here returns from this helper alone;
// the calling test goes on.
void ClicEnCasilla(QTreeView *vista, const QModelIndex &indice)
{
    // Must come before visualRect: QTreeView expands the collapsed parents of the index and
    // scrolls it into the viewport, while an item under a closed parent has an empty rectangle.
    vista->scrollTo(indice);
    QStyleOptionViewItem opcion;
    (vista->*(&VistaAccesible::initViewItemOption))(&opcion);
    opcion.rect = vista->visualRect(indice);
    // The delegate normally fills these in from the model. The style lays out box, icon and text
    // from the flags, so without HasCheckIndicator there would be no box to locate.
    opcion.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::HasDecoration;
    opcion.text = indice.data().toString();
    const QRect casilla = vista->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcion, vista);
    ASSERT_TRUE(casilla.isValid());
    // The rectangle derives from visualRect and so is in viewport coordinates; sending the click
    // to the view itself would shift it by the header and the frame.
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, casilla.center());
}

// Each test gets a fresh shown window whose selector has already loaded a copy of four files:
// three below Datos, one of them in Sub, and one in Fotos. The counts expected in the tests come
// from this set.
class VentanaCopia : public testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests use the view pointers
    // without checking them again.
    void SetUp() override
    {
        auto *capas = new QVBoxLayout(&ventana);
        // Owned by the window through its parent, as are the two views found below, so the raw
        // pointers need no delete.
        selector = new SelectorArchivos(&ventana);
        capas->addWidget(selector);
        ventana.resize(800, 500);
        ventana.show();
        // Layout and item rectangles are dependable once the window is exposed, and the mouse
        // clicks are aimed with them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
        // The views are reached by object name; renaming either one in the selector makes the
        // lookup return null and stops every test of this fixture.
        arbol = selector->findChild<QTreeView *>(QStringLiteral("TreeView1"));
        lista = selector->findChild<QTreeView *>(QStringLiteral("ListView1"));
        ASSERT_TRUE(arbol && lista);
        catalogo = CopiaRegistrada(QStringLiteral("Diaria"),
            {{QStringLiteral("/home/ana/Datos/a.txt")}, {QStringLiteral("/home/ana/Datos/b.doc")},
                {QStringLiteral("/home/ana/Datos/Sub/c.txt")}, {QStringLiteral("/home/ana/Fotos/f.jpg")}});
        ASSERT_TRUE(selector->CargarSegunCatalogo(catalogo));
        selector->SetTVProfundidadExpand(200);
    }
    NucleoSelector &nucleo() { return *selector->Nucleo(); }
    // Goes from path to node to model index.
    QModelIndex Indice(const char *clave)
    {
        return nucleo().Arbol()->Indice(nucleo().Arbol()->PorClave(QString::fromUtf8(clave)));
    }
    // Finds a row by its exact text in the folder listed at that moment. No match gives an invalid
    // index, so the tests also use it to ask whether a file is shown.
    QModelIndex Fila(const QString &texto)
    {
        for (int i = 0; i < nucleo().Lista()->NumFilas(); ++i) {
            if (nucleo().Lista()->Fila(i).texto == texto)
                return nucleo().Lista()->index(i, 0);
        }
        return {};
    }

    QWidget ventana;
    SelectorArchivos *selector = nullptr;
    QTreeView *arbol = nullptr;
    QTreeView *lista = nullptr;
    nuvex::CatalogoCopiaPtr catalogo;
};

// The root comes up checked although no file is marked yet: marking Fotos afterwards brings the
// reported count to just 1.
TEST_F(VentanaCopia, LaCargaMuestraLaRaizListadaYMarcada)
{
    const QModelIndex raiz = nucleo().Arbol()->index(0, 0);
    EXPECT_EQ(raiz.data().toString(), QStringLiteral("Diaria"));
    EXPECT_EQ(raiz.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(arbol->currentIndex(), raiz);
    ASSERT_EQ(nucleo().Lista()->NumFilas(), 1);
    EXPECT_EQ(nucleo().Lista()->Texto(0, 0), QStringLiteral("/"));
    EXPECT_EQ(nucleo().Lista()->Texto(0, 1), QStringLiteral("Carpeta de archivos"));
    EXPECT_EQ(lista->header()->count(), 6);
    EXPECT_EQ(selector->ObtenerCatalogo(), catalogo);

    // A load reports the widths and the marks it shows.
    catalogo->MarcarRuta(QStringLiteral("/home/ana/Fotos"));
    // Both spies are created after the load in SetUp, so they record the second load alone.
    // Argument 1 of HayCambios is the number of marked files, here 1 for f.jpg.
    QSignalSpy cambios(selector, &SelectorArchivos::HayCambios);
    QSignalSpy anchos(selector, &SelectorArchivos::Resize);
    ASSERT_TRUE(selector->CargarSegunCatalogo(catalogo));
    ASSERT_EQ(cambios.size(), 1);
    EXPECT_EQ(cambios.first().at(1).toInt(), 1);
    EXPECT_FALSE(anchos.isEmpty());
    // A null catalogue is refused and the one already loaded stays in place.
    EXPECT_FALSE(selector->CargarSegunCatalogo(nullptr));
    EXPECT_EQ(selector->ObtenerCatalogo(), catalogo);
}

// Follows one folder through three clicks, comparing the view's box with the catalogue's own count
// each time: 3 files marked, then 2, then none.
TEST_F(VentanaCopia, UnClicEnLaCasillaDeUnaCarpetaMarcaSusArchivos)
{
    QSignalSpy cambios(selector, &SelectorArchivos::HayCambios);
    const QModelIndex datos = Indice("/home/ana/Datos");
    ASSERT_TRUE(datos.isValid());
    ClicEnCasilla(arbol, datos);
    EXPECT_EQ(datos.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // a.txt, b.doc and Sub/c.txt: the mark reaches files in subfolders too.
    EXPECT_EQ(catalogo->NumSeleccionados(), 3);
    EXPECT_TRUE(catalogo->Carpeta(QStringLiteral("/home/ana/Datos"))->Completo());
    EXPECT_EQ(catalogo->Carpeta(QStringLiteral("/home/ana/Fotos"))->NumSeleccionados(), 0);
    ASSERT_FALSE(cambios.isEmpty());
    // Reads the last signal, so the test does not depend on how many are sent during one click.
    EXPECT_EQ(cambios.last().at(1).toInt(), 3);
    // The list shows the clicked folder, all of it checked.
    EXPECT_EQ(nucleo().NodoListado(), nucleo().Arbol()->Nodo(datos));
    for (const auto &f : nucleo().Lista()->Filas())
        EXPECT_EQ(f.estado, 4) << f.texto.toStdString();

    // A file row unchecked with the mouse leaves the folder partly marked.
    const QModelIndex b = Fila(QStringLiteral("b.doc"));
    ASSERT_TRUE(b.isValid());
    // Takes one file from the three, leaving a.txt and Sub/c.txt marked, so Datos is no longer
    // complete.
    ClicEnCasilla(lista, b);
    EXPECT_EQ(b.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(catalogo->NumSeleccionados(), 2);
    EXPECT_FALSE(catalogo->Carpeta(QStringLiteral("/home/ana/Datos"))->Completo());

    // With two of its three files still marked, the click clears the folder instead of filling the
    // gap.
    ClicEnCasilla(arbol, datos);
    EXPECT_EQ(datos.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(catalogo->ArchivosMarcados().isEmpty());
}

TEST_F(VentanaCopia, MoverLaSeleccionConElTecladoListaElNodo)
{
    arbol->setFocus();
    const QModelIndex ana = Indice("/home/ana");
    // Changing the current index is enough to list the node; no click or activation is needed.
    arbol->setCurrentIndex(ana);
    EXPECT_EQ(nucleo().NodoListado(), nucleo().Arbol()->Nodo(ana));
    // With the node open, Down goes to its first child, Datos; closed, it would pass over the
    // children.
    arbol->expand(ana);
    QTest::keyClick(arbol, Qt::Key_Down);
    const QModelIndex datos = Indice("/home/ana/Datos");
    EXPECT_EQ(arbol->currentIndex(), datos);
    EXPECT_EQ(nucleo().NodoListado(), nucleo().Arbol()->Nodo(datos));
    EXPECT_TRUE(Fila(QStringLiteral("a.txt")).isValid());
}

TEST_F(VentanaCopia, EnterAbreUnaFilaDeCarpetaYNadaEnUnaDeArchivo)
{
    arbol->setCurrentIndex(Indice("/home/ana"));
    lista->setFocus();
    // Fotos can be found as a row because /home/ana was made current first, which filled the list
    // with its contents.
    lista->setCurrentIndex(Fila(QStringLiteral("Fotos")));
    QTest::keyClick(lista, Qt::Key_Return);
    // Opening a folder row moves the tree's current node, and the list follows it.
    EXPECT_EQ(arbol->currentIndex(), Indice("/home/ana/Fotos"));
    EXPECT_TRUE(Fila(QStringLiteral("f.jpg")).isValid());
    // A file row has nothing to open.
    lista->setCurrentIndex(Fila(QStringLiteral("f.jpg")));
    // Tree position and listed node must both stay on Fotos.
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_EQ(arbol->currentIndex(), Indice("/home/ana/Fotos"));
    EXPECT_EQ(nucleo().NodoListado(), nucleo().Arbol()->Nodo(Indice("/home/ana/Fotos")));
}

} // namespace

// A selector filled while still hidden, as the copy tab's is: once shown, a long name reads whole in the room the
// list has beside the other columns; a list too narrow for it keeps the design's width.
TEST(SelectorLlenoAntesDeMostrarse, LosNombresSeLeenEnterosAlTenerSitio)
{
    struct Caso
    {
        int ancho;
        bool entero;
    };
    // The same name is measured in a wide window, where the column must reach its full width, and
    // in a narrow one, where it must stay below it. Each pass builds its own window, so no column
    // width carries over.
    for (const Caso &caso : {Caso {1600, true}, Caso {800, false}}) {
        QWidget ventana;
        auto *capas = new QVBoxLayout(&ventana);
        auto *selector = new SelectorArchivos(&ventana);
        capas->addWidget(selector);
        auto catalogo = CopiaRegistrada(QStringLiteral("Diaria"),
            {{QStringLiteral("/home/ana/Una carpeta de nombre bastante largo para la columna/a.txt")}});
        // Loading and selecting must stay ahead of show(), since filling the list while hidden is
        // the situation under test.
        ASSERT_TRUE(selector->CargarSegunCatalogo(catalogo));
        selector->SetTVProfundidadExpand(200);
        NucleoSelector &nucleo = *selector->Nucleo();
        // Lists the parent of the long-named folder, so that name is the single row and alone
        // decides the width needed.
        nucleo.SeleccionarNodo(nucleo.Arbol()->PorClave(QStringLiteral("/home/ana")));
        ASSERT_EQ(nucleo.Lista()->NumFilas(), 1);
        ventana.resize(caso.ancho, 500);
        ventana.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
        // Handles events still queued after the exposure before the column is measured.
        QCoreApplication::processEvents();
        auto *lista = selector->findChild<QTreeView *>(QStringLiteral("ListView1"));
        // QTreeView redeclares sizeHintForColumn as protected, while it is public in
        // QAbstractItemView. The call is virtual, so the tree view's own calculation still runs.
        const int necesario = static_cast<const QAbstractItemView *>(lista)->sizeHintForColumn(0);
        const int nombres = lista->header()->sectionSize(0);
        EXPECT_EQ(nombres >= necesario, caso.entero) << caso.ancho << ": " << nombres << " of " << necesario;
    }
}
