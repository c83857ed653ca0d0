// The selector control as the user meets it, on the offscreen platform: a
// load, expansions, boxes clicked with the mouse and the keyboard, the
// catalogue taken back, the splitter bar and Resize, a folder of many files
// and a long check that the user stops.
#include "ArbolPrueba.h"

#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "selector/NucleoSelector.h"
#include "selector/RellenoAplicaciones.h"
#include "selector/SelectorArchivos.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace archpick;
using archpick::prueba::AbrirNodo;
using archpick::prueba::ArbolPrueba;
using archpick::prueba::FilaDe;

namespace {

// Reaches the view's own item options, which decide where a box is drawn.
struct VistaAccesible : QTreeView
{
    using QTreeView::initViewItemOption;
};

QRect Casilla(QTreeView *vista, const QModelIndex &indice)
{
    vista->scrollTo(indice);
    QStyleOptionViewItem opcion;
    (vista->*(&VistaAccesible::initViewItemOption))(&opcion);
    opcion.rect = vista->visualRect(indice);
    opcion.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::HasDecoration;
    opcion.text = indice.data().toString();
    return vista->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcion, vista);
}

void ClicEnCasilla(QTreeView *vista, const QModelIndex &indice)
{
    const QRect casilla = Casilla(vista, indice);
    ASSERT_TRUE(casilla.isValid());
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, casilla.center());
}

// Watches the event loop of the test's thread: a 0 ms timer notes every turn
// of the loop (the control's own deliveries of window events included), and
// the stretches between two turns are measured in the thread's own CPU time.
// A loaded machine stretches the wall-clock time of every stretch, and may
// leave the thread unscheduled for long; it does not add CPU time to it. A
// control that keeps the loop waiting while it lists or checks spends all
// that work in one stretch.
class VigiaBucle
{
public:
    // A stretch longer than this, in CPU time, is a window the user sees
    // frozen.
    static constexpr double HuecoMaximoMs = 200;

    struct Medida
    {
        int turnos = 0;
        double huecoMaximoMs = 0;
        double totalMs = 0;
    };

    VigiaBucle()
    {
        QObject::connect(&m_temporizador, &QTimer::timeout, [this] { Turno(); });
        m_temporizador.start(0);
        Reiniciar();
    }

    // What happened since the last call, which starts a new measure.
    Medida Tomar()
    {
        Medida m = m_medida;
        m.huecoMaximoMs = std::max(m.huecoMaximoMs, Ahora() - m_ultimo);
        m.totalMs = Ahora() - m_inicio;
        Reiniciar();
        return m;
    }

private:
    static double Ahora()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    void Reiniciar()
    {
        m_medida = {};
        m_inicio = m_ultimo = Ahora();
    }
    void Turno()
    {
        const double ahora = Ahora();
        ++m_medida.turnos;
        m_medida.huecoMaximoMs = std::max(m_medida.huecoMaximoMs, ahora - m_ultimo);
        m_ultimo = ahora;
    }

    QTimer m_temporizador;
    Medida m_medida;
    double m_inicio = 0;
    double m_ultimo = 0;
};

struct Ventana
{
    Ventana()
    {
        auto *capas = new QVBoxLayout(&ventana);
        selector = new SelectorArchivos(&ventana);
        otroBoton = new QPushButton(QStringLiteral("Otro"), &ventana);
        capas->addWidget(selector);
        capas->addWidget(otroBoton);
        ventana.resize(800, 500);
        ventana.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&ventana));
        arbol = selector->findChild<QTreeView *>(QStringLiteral("TreeView1"));
        lista = selector->findChild<QTreeView *>(QStringLiteral("ListView1"));
        EXPECT_TRUE(arbol && lista);
    }
    NucleoSelector &nucleo() { return *selector->Nucleo(); }
    QModelIndex Indice(const QString &ruta) { return nucleo().Arbol()->Indice(AbrirNodo(nucleo(), ruta)); }
    QModelIndex Fila(const QString &ruta) { return nucleo().Lista()->index(FilaDe(nucleo(), ruta), 0); }

    QWidget ventana;
    SelectorArchivos *selector = nullptr;
    QPushButton *otroBoton = nullptr;
    QTreeView *arbol = nullptr;
    QTreeView *lista = nullptr;
};

} // namespace

TEST(SelectorControl, CargaExpandeYMarcaConRatonYTeclado)
{
    ArbolPrueba datos;
    datos.Archivo("a/y.txt", 20);
    datos.Archivo("b/z.bin", 30);
    datos.Archivo("f1.txt", 100);
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    Ventana v;
    QSignalSpy cambios(v.selector, &SelectorArchivos::HayCambios);
    QSignalSpy anchos(v.selector, &SelectorArchivos::Resize);
    ASSERT_TRUE(v.selector->CargarCatalogo(catalogo));
    v.selector->SetTVProfundidadExpand(8);
    ASSERT_EQ(cambios.count(), 1);
    EXPECT_EQ(cambios.last().at(1).toInt(), 0);
    EXPECT_GE(anchos.count(), 1);

    // The desktop is bold, expanded and listed; "Equipo" has no box.
    const QModelIndex escritorio = v.arbol->model()->index(0, 0);
    EXPECT_EQ(escritorio.data().toString(), "Escritorio");
    EXPECT_TRUE(escritorio.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(v.arbol->isExpanded(escritorio));
    EXPECT_EQ(v.lista->model()->rowCount(), 2);
    EXPECT_FALSE(v.lista->model()->index(1, 0).data(Qt::CheckStateRole).isValid());

    // Expanding in the view reads the folders below.
    const QModelIndex personal = v.arbol->model()->index(0, 0, escritorio);
    v.arbol->expand(personal);
    ASSERT_GT(v.arbol->model()->rowCount(personal), 0);

    const QModelIndex raiz = v.Indice(datos.Raiz());
    ClicEnCasilla(v.arbol, raiz);
    EXPECT_EQ(raiz.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(v.arbol->currentIndex(), raiz);
    EXPECT_TRUE(v.arbol->isExpanded(raiz));
    EXPECT_TRUE(catalogo->EsEntrada(datos.Raiz()));
    EXPECT_EQ(cambios.last().at(1).toInt(), 3);
    EXPECT_EQ(cambios.last().at(2).toDouble(), 150.0);
    EXPECT_EQ(personal.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);

    // The keyboard: Space on the current node unchecks it.
    const QModelIndex b = v.Indice(datos.Ruta("b"));
    v.arbol->setFocus();
    v.arbol->setCurrentIndex(b);
    QTest::keyClick(v.arbol, Qt::Key_Space);
    EXPECT_EQ(b.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(catalogo->EsEntrada(datos.Ruta("b")));
    EXPECT_EQ(cambios.last().at(1).toInt(), 2);

    // The list shows "b": its file, checked with the mouse, then unchecked
    // with the keyboard.
    const QModelIndex zbin = v.Fila(datos.Ruta("b/z.bin"));
    ASSERT_TRUE(zbin.isValid());
    ClicEnCasilla(v.lista, zbin);
    EXPECT_EQ(zbin.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(catalogo->ArchivoIncluido(datos.Ruta("b/z.bin")));
    EXPECT_EQ(b.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    v.lista->setFocus();
    v.lista->setCurrentIndex(zbin);
    QTest::keyClick(v.lista, Qt::Key_Space);
    EXPECT_EQ(zbin.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(catalogo->ArchivoIncluido(datos.Ruta("b/z.bin")));

    // Enter does nothing in the live list; a double click opens a folder row.
    v.arbol->setCurrentIndex(raiz);
    const QModelIndex filaA = v.Fila(datos.Ruta("a"));
    v.lista->setCurrentIndex(filaA);
    QTest::keyClick(v.lista, Qt::Key_Return);
    EXPECT_EQ(v.arbol->currentIndex(), raiz);
    EXPECT_EQ(v.nucleo().NodoListado(), v.nucleo().Arbol()->Nodo(raiz));
    const QRect filaRect = v.lista->visualRect(filaA);
    const QPoint enLaFila(filaRect.right() - 4, filaRect.center().y());
    QTest::mouseClick(v.lista->viewport(), Qt::LeftButton, {}, enLaFila);
    QTest::mouseDClick(v.lista->viewport(), Qt::LeftButton, {}, enLaFila);
    EXPECT_EQ(v.arbol->currentIndex().data(ModeloArbolSelector::RolEtiqueta).toString(), datos.Ruta("a"));

    // The catalogue comes back as the very object, with the edits in it.
    EXPECT_EQ(v.selector->ObtenerCatalogo(), catalogo);
    EXPECT_TRUE(catalogo->ArchivoIncluido(datos.Ruta("a/y.txt")));
    EXPECT_FALSE(catalogo->ArchivoIncluido(datos.Ruta("b/z.bin")));
}

TEST(SelectorControl, LaColumnaPulsadaOrdenaYMuestraLaFlecha)
{
    ArbolPrueba datos;
    datos.Archivo("alfa.txt", 1);
    datos.Archivo("Beta.txt", 1);
    Ventana v;
    ASSERT_TRUE(v.selector->CargarCatalogo(std::make_shared<nuvex::CatalogoCopia>()));
    v.arbol->setCurrentIndex(v.Indice(datos.Raiz()));
    QHeaderView *cabecera = v.lista->header();
    ASSERT_EQ(v.lista->model()->headerData(3, Qt::Horizontal).toString(), "Fecha de modificación");
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
        QPoint(cabecera->sectionViewportPosition(0) + 5, cabecera->height() / 2));
    EXPECT_EQ(v.lista->model()->index(0, 0).data().toString(), "Beta.txt");
    // The arrow is the icon file beside the library, on the sorted column only.
    const auto flecha = [&](int columna) {
        return v.lista->model()
            ->headerData(columna, Qt::Horizontal, Qt::DecorationRole)
            .value<QIcon>()
            .pixmap(16, 16)
            .toImage();
    };
    const auto archivo = [](const char *nombre) {
        return QIcon(salvix::test::CarpetaProgramas() + u'/' + QString::fromLatin1(nombre)).pixmap(16, 16).toImage();
    };
    ASSERT_FALSE(archivo("sortdescending.ico").isNull());
    ASSERT_NE(archivo("sortdescending.ico"), archivo("sortascending.ico"));
    EXPECT_FALSE(cabecera->isSortIndicatorShown());
    EXPECT_EQ(flecha(0), archivo("sortdescending.ico"));
    EXPECT_TRUE(flecha(2).isNull());
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
        QPoint(cabecera->sectionViewportPosition(2) + 5, cabecera->height() / 2));
    EXPECT_EQ(flecha(2), archivo("sortascending.ico"));
    EXPECT_TRUE(flecha(0).isNull());
}

TEST(SelectorControl, ElSeparadorSigueAlRatonSoloConElBotonIzquierdo)
{
    SelectorArchivos selector;
    selector.resize(558, 384);
    selector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
    QWidget *barra = selector.findChild<QWidget *>(QStringLiteral("Frame"));
    auto *arbol = selector.findChild<QTreeView *>(QStringLiteral("TreeView1"));
    ASSERT_TRUE(barra && arbol);
    EXPECT_EQ(barra->cursor().shape(), Qt::SizeHorCursor);
    struct Caso
    {
        Qt::MouseButtons botones;
        int dx;
        bool resize; // Resize raised
        int movido; // how far the bar moved
    };
    const int borde = barra->x();
    const Caso casos[] = {
        {Qt::LeftButton, 20, true, 20},
        {Qt::LeftButton, -400, true, 0}, // would pass the left limit
        {Qt::RightButton, 20, false, 0},
        {Qt::LeftButton | Qt::RightButton, 20, false, 0},
        {Qt::NoButton, 20, false, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.dx);
        const int antes = barra->x();
        const int anchoAntes = arbol->width();
        QSignalSpy anchos(&selector, &SelectorArchivos::Resize);
        const QPoint punto(c.dx, 10);
        QMouseEvent mover(QEvent::MouseMove, punto, barra->mapToGlobal(punto), Qt::NoButton, c.botones, Qt::NoModifier);
        QApplication::sendEvent(barra, &mover);
        EXPECT_EQ(anchos.count(), c.resize ? 1 : 0);
        EXPECT_EQ(barra->x(), antes + c.movido);
        EXPECT_EQ(arbol->width(), anchoAntes + c.movido);
        if (c.resize) {
            EXPECT_EQ(anchos.last().at(0).toInt(), arbol->width());
            EXPECT_EQ(
                anchos.last().at(1).toInt(), selector.findChild<QTreeView *>(QStringLiteral("ListView1"))->width());
        }
    }
    EXPECT_EQ(barra->x(), borde + 20);

    // A wider control keeps the tree's share of the width.
    QSignalSpy anchos(&selector, &SelectorArchivos::Resize);
    const double parte = static_cast<double>(arbol->width())
        / (arbol->width() + barra->width() + selector.findChild<QTreeView *>("ListView1")->width());
    selector.resize(1116, 300);
    ASSERT_GE(anchos.count(), 1);
    EXPECT_NEAR(arbol->width(), 1116 * std::round(parte * 100) / 100, 1);
    EXPECT_EQ(arbol->height(), 300);
    EXPECT_EQ(anchos.last().at(0).toInt(), arbol->width());
    anchos.clear();
    selector.UserControl_Resize();
    EXPECT_EQ(anchos.count(), 1);
}

TEST(SelectorControl, UnaCarpetaDeVeinteMilArchivosSeListaYMarcaConLaVentanaViva)
{
    ArbolPrueba datos;
    datos.Carpeta("mucho");
    for (int i = 0; i < 20000; ++i)
        datos.Archivo(QStringLiteral("mucho/f%1.dat").arg(i, 5, 10, QLatin1Char('0')), 1);
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    Ventana v;
    ASSERT_TRUE(v.selector->CargarCatalogo(catalogo));
    v.selector->SetTVProfundidadExpand(8);
    const QModelIndex mucho = v.Indice(datos.Ruta("mucho"));

    // The window's event loop keeps turning while the list fills and the
    // check runs: no stretch between two turns is longer than the bound. The
    // stretch is measured in processor time up to the end of the work, so a
    // run that never let the loop turn fails the bound too; how many turns
    // there were depends on the wall clock (events are let through every few
    // milliseconds) and is not asserted.
    VigiaBucle vigia;
    v.arbol->setCurrentIndex(mucho);
    const VigiaBucle::Medida listando = vigia.Tomar();
    ASSERT_EQ(v.lista->model()->rowCount(), 20000);
    EXPECT_LT(listando.huecoMaximoMs, VigiaBucle::HuecoMaximoMs) << "over " << listando.totalMs << " ms of listing";

    QSignalSpy cambios(v.selector, &SelectorArchivos::HayCambios);
    ClicEnCasilla(v.arbol, mucho);
    const VigiaBucle::Medida marcando = vigia.Tomar();
    EXPECT_LT(marcando.huecoMaximoMs, VigiaBucle::HuecoMaximoMs) << "over " << marcando.totalMs << " ms of checking";
    EXPECT_TRUE(catalogo->EsEntrada(datos.Ruta("mucho")));
    ASSERT_GE(cambios.count(), 1);
    EXPECT_EQ(cambios.last().at(1).toInt(), 20000);
    EXPECT_EQ(cambios.last().at(2).toDouble(), 20000.0);
    EXPECT_EQ(v.nucleo().Instancia().filasMarcadas, 20000);
    EXPECT_EQ(v.lista->model()->index(19999, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(SelectorControl, DetenerTerminaUnaMarcaLargaYNadaMasLlegaMientras)
{
    ArbolPrueba datos;
    datos.Ramas("ancho", 8, 3);
    datos.Carpeta("suelta");
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    Ventana v;
    ASSERT_TRUE(v.selector->CargarCatalogo(catalogo));
    v.selector->SetTVProfundidadExpand(8);
    const QModelIndex ancho = v.Indice(datos.Ruta("ancho"));
    const QModelIndex suelta = v.Indice(datos.Ruta("suelta"));
    int pulsacionesOtro = 0;
    QObject::connect(v.otroBoton, &QPushButton::clicked, [&] { ++pulsacionesOtro; });

    struct
    {
        bool caja = false;
        bool detenida = false;
        QString titulo;
        QString linea;
    } visto;
    // Some folders into the walk, the user waits for the progress box,
    // tries the rest of the window, then presses "Detener".
    int avisos = 0;
    QObject::connect(v.selector, &SelectorArchivos::HayCambios, [&] {
        if (++avisos != 10)
            return;
        // The box comes from the selector's own timer: wait for it, however
        // slow the machine, instead of guessing how long it takes.
        QDialog *caja = nullptr;
        const bool abierta = QTest::qWaitFor(
            [&] {
                caja = v.selector->findChild<QDialog *>(QStringLiteral("frmSeleccionando"));
                return caja && caja->isVisible();
            },
            60000);
        if (!abierta)
            return;
        visto.caja = true;
        visto.titulo = caja->windowTitle();
        visto.linea = caja->findChild<QLabel *>(QStringLiteral("Label(1)"))->text();
        QTest::mouseClick(v.otroBoton, Qt::LeftButton);
        ClicEnCasilla(v.arbol, suelta);
        QTest::mouseClick(caja->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
        visto.detenida = v.nucleo().Instancia().detener;
    });
    ClicEnCasilla(v.arbol, ancho);

    ASSERT_TRUE(visto.caja);
    EXPECT_EQ(visto.titulo, "Seleccionando archivos...");
    EXPECT_TRUE(visto.linea.startsWith("Seleccionando " + datos.Ruta("ancho/r0")));
    EXPECT_TRUE(visto.detenida);
    EXPECT_EQ(pulsacionesOtro, 0);
    EXPECT_EQ(suelta.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(catalogo->EsEntrada(datos.Ruta("suelta")));
    // The walk ended early: the last level was never read.
    NodoSelector *r7 = AbrirNodo(v.nucleo(), datos.Ruta("ancho/r7"));
    ASSERT_TRUE(r7);
    EXPECT_EQ(r7->estado, MarcaSi);
    EXPECT_FALSE(r7->hijosCargados);
    EXPECT_EQ(ancho.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The box went with the check; the window takes input again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(v.selector->findChild<QDialog *>(QStringLiteral("frmSeleccionando")), nullptr);
    QTest::mouseClick(v.otroBoton, Qt::LeftButton);
    EXPECT_EQ(pulsacionesOtro, 1);
}

// The application branch shows the icon files beside the control library:
// the root application.ico, a data item database.ico, an external document
// folder.ico, a template resource the icon file its template names.
TEST(SelectorControl, LaRamaDeAplicacionesMuestraLosIconosDeLaLibreria)
{
    const QString img = salvix::test::CarpetaProgramas() + QStringLiteral("/img/");
    const auto imagen = [](const QVariant &decoracion) { return decoracion.value<QIcon>().pixmap(16, 16).toImage(); };
    const auto deArchivo
        = [&](const char *nombre) { return QIcon(img + QString::fromLatin1(nombre)).pixmap(16, 16).toImage(); };
    for (const char *icono : {"application.ico", "database.ico", "folder.ico"})
        ASSERT_FALSE(deArchivo(icono).isNull()) << icono;

    salvix::test::CarpetaTemporal tmp;
    const QString datos = tmp.ruta("datos");
    QDir().mkpath(datos);
    QFile(datos + QStringLiteral("/empresa.mdb")).open(QIODevice::WriteOnly);
    QDir().mkpath(tmp.ruta("plantillas"));
    QFile plantilla(tmp.ruta("plantillas/conta.json"));
    ASSERT_TRUE(plantilla.open(QIODevice::WriteOnly));
    plantilla.write(R"({"formato": 1, "nombre": "Contabilidad", "recursos": [
        {"nombre": "datos", "descripcion": "Datos", "carpeta": "{datos}", "lista_documentos": true,
         "icono": "img\\database.ico"}]})");
    plantilla.close();
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    auto gestor = std::make_shared<nuvex::GestorPlantillas>();
    gestor->setRutaPlantillas(tmp.ruta("plantillas"));
    catalogo->setPlantillas(gestor);
    auto aplicacion = std::make_shared<nuvex::AplicacionIntegrada>();
    aplicacion->setNombre(QStringLiteral("Contabilidad"));
    aplicacion->setNombreClave(QStringLiteral("conta"));
    aplicacion->setRuta(QStringLiteral("/prog"));
    aplicacion->setRutaDatos(datos);
    auto base = std::make_shared<nuvex::ElementoAplicacion>();
    base->setNombre(QStringLiteral("Empresa"));
    base->setArchivo(QStringLiteral("empresa.mdb"));
    base->setClave(QStringLiteral("[:.ACCESS.:]empresa.mdb"));
    base->setOcultarRuta(true);
    auto externo = std::make_shared<nuvex::ElementoAplicacion>();
    externo->setNombre(QStringLiteral("Contrato"));
    externo->setClave(QStringLiteral("D:contrato.pdf"));
    externo->setRutaRelativa(QStringLiteral("D:contrato.pdf"));
    externo->setDocumentoExterno(true);
    externo->setOcultarRuta(true);
    aplicacion->setElementos({base, externo});

    Ventana v;
    ASSERT_TRUE(v.selector->CargarCatalogo(catalogo));
    ASSERT_TRUE(v.selector->CargarAplicaInt(aplicacion));
    ModeloArbolSelector &arbol = *v.nucleo().Arbol();
    NodoSelector *raiz = arbol.PorClave(RellenoAplicaciones::ClaveRaiz);
    ASSERT_TRUE(raiz);
    EXPECT_EQ(imagen(arbol.Indice(raiz).data(Qt::DecorationRole)), deArchivo("application.ico"));
    ASSERT_EQ(raiz->hijos.size(), 1u);
    ASSERT_EQ(raiz->hijos[0]->hijos.size(), 1u);
    NodoSelector *recurso = raiz->hijos[0]->hijos[0].get();
    EXPECT_EQ(imagen(arbol.Indice(recurso).data(Qt::DecorationRole)), deArchivo("database.ico"));

    v.nucleo().SeleccionarNodo(recurso);
    const auto fila = [&](const QString &texto) {
        for (int i = 0; i < v.nucleo().Lista()->NumFilas(); ++i) {
            if (v.nucleo().Lista()->Fila(i).texto == texto)
                return imagen(v.nucleo().Lista()->index(i, 0).data(Qt::DecorationRole));
        }
        ADD_FAILURE() << "no row " << texto.toStdString();
        return QImage();
    };
    EXPECT_EQ(fila(QStringLiteral("Empresa")), deArchivo("database.ico"));
    EXPECT_EQ(fila(QStringLiteral("Contrato")), deArchivo("folder.ico"));
}
