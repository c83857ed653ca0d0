/*
 * Builds and runs the main window: a toolbar and menus over tabs for copying, restoring and event
 * logs. Abrir sets the editor and the dialogs, then Form_Load opens the database and puts the
 * controls in their first state. Showing the window queues Form_Activate, which loads the
 * catalogues once and enables the tabs. Toolbar and menu commands run through Ejecutar, which
 * stops exceptions. TabStrip1_Click saves and restores a string of button states for each tab.
 * Form_Resize lays out in twips, and its later steps read the places set by earlier ones.
 */
#include "client/workspace/frm_Principal.h"

#include "client/controls/BarrasVentanaQt.h"
#include "client/controls/TiraPestanas.h"
#include "client/controls/button/ToolbarButtons.h"
#include "client/controls/button/VxButton.h"
#include "client/controls/cScrollBars.h"
#include "client/core/MainMod.h"
#include "client/core/UtilsGUIManual.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/core/VistaInforme.h"
#include "client/workspace/IconosPrincipal.h"
#include "client/workspace/ManejadorCopiarAhora.h"
#include "client/workspace/ManejadorCopiasGuardadas.h"
#include "client/workspace/ManejadorRegistros.h"
#include "client/workspace/PestanaCopia.h"
#include "client/workspace/UtilsGUIListas.h"
#include "common/ControlesBasicos.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "common/UtilidadesAplicaciones.h"
#include "common/mLVEstado.h"
#include "plataforma/LanzadorProcesos.h"
#include "plataforma/ProgramasInstalacion.h"
#include "plataforma/Reloj.h"
#include "selector/SelectorArchivos.h"

#include <QAbstractScrollArea>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <exception>
#include <optional>

namespace {

// The margin of the layout: 200 / 1.618 as a whole number of twips.
constexpr double kMargen = 124;
// 200 / 1.618 twice, rounded to the nearest twip, halves to even.
const double kDobleMargenAureo = std::nearbyint(400 / 1.618);

// A button's index is also its array slot, its digit in the EstadoBotones strings and its case in
// EjecutarBoton, so reordering the buttons means changing all of these together.
constexpr int kBotones = controles::ToolbarButtons::Count;
constexpr int kBotonSalir = 3;

// Design sizes, twips.
constexpr double kAnchoVentana = 15615;
constexpr double kAltoVentana = 9480;
constexpr double kAltoBarra = 675;
constexpr double kAnchoBoton = 645;
constexpr double kAltoBoton = 615;
constexpr double kArribaBoton = 30;
constexpr double kAnchoContenido = 11745;
constexpr double kAltoContenido = 8355;

// --- Twips geometry of a control ---------------------------------------------

double Izq(const QWidget *w)
{
    // These four helpers read the geometry the control has now, already rounded to whole pixels,
    // so a value can differ from the one passed to Mover: at 15 twips to the pixel, 124 lands on
    // pixel 8 and reads back as 120.
    return Twips::DesdePixelesX(w->x());
}
double Arr(const QWidget *w)
{
    return Twips::DesdePixelesY(w->y());
}
double Ancho(const QWidget *w)
{
    return Twips::DesdePixelesX(w->width());
}
double Alto(const QWidget *w)
{
    return Twips::DesdePixelesY(w->height());
}

// One row of the layout: every value given is a separate step, and one that
// cannot be applied (a negative size while the window is very small) is
// skipped, keeping the control's previous value.
void Mover(QWidget *w, std::optional<double> izquierda, std::optional<double> arriba = std::nullopt,
    std::optional<double> ancho = std::nullopt, std::optional<double> alto = std::nullopt)
{
    if (w == nullptr)
        return;
    // The changes gather in one rectangle and are applied once at the end. Moving the left or top
    // edge keeps the size, and setting a size keeps the left and top, so the four steps do not
    // disturb each other. Values left out keep what the control has.
    QRect r = w->geometry();
    if (izquierda)
        r.moveLeft(Twips::APixelesX(*izquierda));
    if (arriba)
        r.moveTop(Twips::APixelesY(*arriba));
    // Only sizes are checked: a negative left or top is applied as it is. Width and height are
    // judged separately, so one may change while the other stays.
    if (ancho && *ancho >= 0)
        r.setWidth(Twips::APixelesX(*ancho));
    if (alto && *alto >= 0)
        r.setHeight(Twips::APixelesY(*alto));
    w->setGeometry(r);
}

// A client area (pixels in the parent) to twips: left, top, width, height.
struct Area
{
    double izquierda, arriba, ancho, alto;
};
Area EnTwips(const QRect &r)
{
    return {Twips::DesdePixelesX(r.x()), Twips::DesdePixelesY(r.y()), Twips::DesdePixelesX(r.width()),
        Twips::DesdePixelesY(r.height())};
}

void DentroConMargen(QWidget *w, const Area &a)
{
    // An area 1000 twips wide leaves 752 for the control. Under 248 the width comes out negative,
    // so Mover still moves the control but leaves its old width.
    Mover(w, a.izquierda + kMargen, a.arriba + kMargen, a.ancho - 2 * kMargen, a.alto - 2 * kMargen);
}

QLabel *Etiqueta(QWidget *padre, const QString &nombre, const QString &texto, double izquierda, double arriba)
{
    ControlesBasicos::FormaEtiqueta forma;
    forma.ajustarTamano = true;
    forma.posicionTwips = QPointF(izquierda, arriba);
    return ControlesBasicos::Etiqueta(padre, nombre, texto, forma);
}

// Outside a dialog Qt's own Enter behaviour stands.
QPushButton *Boton(QWidget *padre, const QString &nombre, const QString &texto, double ancho, double alto = 375)
{
    return ControlesBasicos::Boton(padre, nombre, texto, {std::nullopt, QSizeF(ancho, alto)});
}

QDateEdit *Fecha(QWidget *padre, const QString &nombre, double izquierda, double arriba)
{
    auto *fecha = new QDateEdit(padre);
    fecha->setObjectName(nombre);
    fecha->setCalendarPopup(true);
    fecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    fecha->setGeometry(Twips::APixeles(izquierda, arriba, 1500, 315));
    // 1500 twips are 100 pixels at 15 to the pixel; if the font or style asks for 112, the field
    // becomes 112 wide so that the date is not cut off. The height is the style's own.
    fecha->resize(std::max(fecha->width(), fecha->sizeHint().width()), fecha->sizeHint().height());
    return fecha;
}

QTreeWidget *Lista(QWidget *padre, const QString &nombre)
{
    auto *lista = new QTreeWidget(padre);
    lista->setObjectName(nombre);
    lista->setRootIsDecorated(false);
    lista->setUniformRowHeights(true);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->header()->setStretchLastSection(false);
    return lista;
}

QWidget *Panel(QWidget *padre, const QString &nombre)
{
    auto *panel = new QWidget(padre);
    panel->setObjectName(nombre);
    return panel;
}

QFrame *Linea(QWidget *padre, QFrame::Shape forma, const QString &nombre)
{
    auto *linea = new QFrame(padre);
    linea->setObjectName(nombre);
    linea->setFrameShape(forma);
    linea->setFrameShadow(QFrame::Sunken);
    return linea;
}

QString Indexado(const char *nombre, int indice)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(nombre)).arg(indice);
}

// The window disabled while a toolbar command runs: the central widget (the
// toolbar lies in it) and the menu bar, and every menu command with its
// shortcut, which a disabled menu bar leaves live. The window itself stays
// enabled, so the dialogs the command opens take input. The states the
// command writes meanwhile are kept: controls and actions remember what was
// set on them while their container or group was off.
class VentanaInhabilitada
{
public:
    VentanaInhabilitada(QMainWindow &ventana, QActionGroup &acciones)
        : m_ventana(ventana)
        , m_acciones(acciones)
        , m_foco(QApplication::focusWidget())
    {
        // The focus widget was read before this point on purpose: disabling the central widget
        // takes the focus away from a control inside it.
        m_ventana.centralWidget()->setEnabled(false);
        m_ventana.menuBar()->setEnabled(false);
        m_acciones.setEnabled(false);
    }
    ~VentanaInhabilitada()
    {
        // When the command has ended the application the window stays disabled, so no further
        // command can start from it during the shutdown.
        if (!m_rehabilitar)
            return;
        m_acciones.setEnabled(true);
        m_ventana.menuBar()->setEnabled(true);
        // This has to come before the focus test below: isEnabled also depends on the parents, so
        // a control inside a disabled central widget would fail it and the focus would not come
        // back.
        m_ventana.centralWidget()->setEnabled(true);
        // Held off, the window let go of the focus; it comes back where it
        // was unless the command put it elsewhere.
        if (m_foco && QApplication::focusWidget() == nullptr && m_foco->isEnabled())
            m_foco->setFocus();
    }
    VentanaInhabilitada(const VentanaInhabilitada &) = delete;
    VentanaInhabilitada &operator=(const VentanaInhabilitada &) = delete;

    void NoRehabilitar() { m_rehabilitar = false; }

private:
    QMainWindow &m_ventana;
    QActionGroup &m_acciones;
    QPointer<QWidget> m_foco;
    bool m_rehabilitar = true;
};

} // namespace

// ---------------------------------------------------------------------------
// Construction.

frm_Principal::frm_Principal(SesionBqz &sesion, QWidget *parent)
    : QMainWindow(parent)
    , m_sesion(sesion)
{
    setObjectName(QStringLiteral("frm_Principal"));
    // The controls come first, so that the handlers below receive a window whose controls exist.
    // m_editor and m_ventanas are still empty here; Abrir sets them afterwards, and code that uses
    // them tests for that.
    CrearControles();
    CrearMenus();
    // The panels' handlers, owned by the window.
    new ManejadorCopiarAhora(*this, m_sesion);
    new ManejadorCopiasGuardadas(*this, m_sesion);
    new ManejadorRegistros(*this, m_sesion);
    const QIcon icono(MainMod::CarpetaProgramas() + QStringLiteral("/img/salvix.png"));
    if (!icono.isNull())
        setWindowIcon(icono);
    resize(Twips::APixelesX(kAnchoVentana), Twips::APixelesY(kAltoVentana));
}

frm_Principal::~frm_Principal()
{
    // The editor's handlers may still reach the controls while it goes.
    m_editor.reset();
    m_cScroll.reset();
}

std::unique_ptr<frm_Principal> frm_Principal::Abrir(SesionBqz &sesion, std::unique_ptr<IVentanasPreparacion> ventanas)
{
    auto ventana = std::make_unique<frm_Principal>(sesion);
    // The editor has to be in place before Form_Load, which calls its PestanaInterna, and it is
    // built on a window whose controls already exist.
    ventana->EstablecerEditor(std::make_unique<PestanaCopia>(*ventana, sesion));
    ventana->EstablecerVentanas(std::move(ventanas));
    // If the database does not open, Form_Load has already shown the message and called Terminar,
    // so the window is destroyed here without being shown and the caller gets a null pointer.
    if (!ventana->Form_Load())
        return nullptr;
    ventana->show();
    return ventana;
}

void frm_Principal::EstablecerEditor(std::unique_ptr<IEditorCatalogo> editor)
{
    m_editor = std::move(editor);
}

void frm_Principal::EstablecerVentanas(std::unique_ptr<IVentanasPreparacion> ventanas)
{
    m_ventanas = std::move(ventanas);
}

IVentanasPreparacion::Datos frm_Principal::DatosVentanas() const
{
    return {BD, AplicasInt};
}

void frm_Principal::CrearControles()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Cliente"));
    setCentralWidget(central);
    CrearBarra();
    TabStrip1 = new TiraPestanas(QStringLiteral("TabStrip1"),
        {QStringLiteral("   Copiar    "), QStringLiteral("   Restaurar   "), QStringLiteral("   Registros    ")},
        central);
    TabStrip1->setEnabled(false); // until the first activation
    connect(TabStrip1, &TiraPestanas::Click, this, &frm_Principal::TabStrip1_Click);
    CrearPanelCopia();
    CrearPanelCopias();
    CrearPanelContenido();
    CrearPanelRegistros();

    auto *estado = new QStatusBar(this);
    estado->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(estado);
    StatusBar1Panel1 = new QLabel(estado);
    StatusBar1Panel1->setObjectName(QStringLiteral("StatusBar1_Panel1"));
    StatusBar1Panel1->setTextFormat(Qt::PlainText);
    StatusBar1Panel2 = new QLabel(estado);
    StatusBar1Panel2->setObjectName(QStringLiteral("StatusBar1_Panel2"));
    StatusBar1Panel2->setTextFormat(Qt::PlainText);
    StatusBar1Panel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    estado->addWidget(StatusBar1Panel1, 1);
    estado->addPermanentWidget(StatusBar1Panel2);

    ImageList1 = IconosPrincipal::ImageList1();
    VistaInforme::EstablecerImagenes(ListView1, ImageList1);
    VistaInforme::EstablecerImagenes(ListView4, ImageList1);
}

void frm_Principal::CrearBarra()
{
    Picture1 = Panel(centralWidget(), QStringLiteral("Picture1"));
    Picture1->resize(Twips::APixelesX(kAnchoVentana), Twips::APixelesY(kAltoBarra));
    // A change of the bar's size reaches AjustarLineasBarra through this filter, which is why the
    // edge lines get no geometry here.
    Picture1->installEventFilter(this);
    CrearBotonesBarra();
    // The etched separators between the groups of buttons.
    int n = 0;
    for (const double x : {3165.0, 4980.0}) {
        QFrame *separador = Linea(Picture1, QFrame::VLine, QStringLiteral("Separador%1").arg(++n));
        separador->setGeometry(Twips::APixelesX(x), Twips::APixelesY(60), 2, Twips::APixelesY(540));
    }
    for (int i = 0; i < 4; ++i) {
        Line1[static_cast<size_t>(i)] = new QFrame(Picture1);
        Line1[static_cast<size_t>(i)]->setObjectName(Indexado("Line1", i));
        Line1[static_cast<size_t>(i)]->setFrameShape(QFrame::NoFrame);
        Line1[static_cast<size_t>(i)]->setAutoFillBackground(true);
        QPalette colores = Line1[static_cast<size_t>(i)]->palette();
        // 0 and 3 in the button shadow, 1 and 2 in white: an etched edge.
        colores.setColor(QPalette::Window, (i == 0 || i == 3) ? palette().color(QPalette::Dark) : QColor(Qt::white));
        Line1[static_cast<size_t>(i)]->setPalette(colores);
    }
}

// The toolbar's seven buttons: owner-drawn buttons configured from their
// saved keys, placed by the window's own layout in twips.
void frm_Principal::CrearBotonesBarra()
{
    for (int i = 0; i < kBotones; ++i) {
        auto *boton = new controles::VxButton(Picture1);
        controles::ToolbarButtons::Configure(*boton, i);
        boton->setObjectName(Indexado("sscommand1", i));
        boton->setCursor(Qt::PointingHandCursor);
        boton->setGeometry(
            Twips::APixeles(controles::ToolbarButtons::LeftTwips(i), kArribaBoton, kAnchoBoton, kAltoBoton));
        connect(boton, &controles::VxButton::Click, this, [this, i] { sscommand1_Click(i); });
        sscommand1[static_cast<size_t>(i)] = boton;
    }
}

void frm_Principal::CrearPanelCopia()
{
    Picture3 = Panel(centralWidget(), QStringLiteral("Picture3"));
    Label2 = Etiqueta(Picture3, QStringLiteral("Label2"), QStringLiteral("Catálogo:"), 200, 165);
    Combo1 = new QComboBox(Picture3);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    QFont negrita = Combo1->font();
    negrita.setBold(true);
    Combo1->setFont(negrita);
    Combo1->setGeometry(Twips::APixeles(1100, 120, 3000, 315));
    Combo1->resize(Combo1->width(), Combo1->sizeHint().height());
    Label1_0 = Etiqueta(Picture3, QStringLiteral("Label1(0)"), QStringLiteral("Descripción:"), 4400, 165);
    Text1 = new QPlainTextEdit(Picture3);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setGeometry(Twips::APixeles(5500, 120, 5000, 315));
    Command4 = Boton(Picture3, QStringLiteral("Command4"), QStringLiteral("Copiar ahora"), 1575);
    Command4->move(Twips::APixelesX(12000), Twips::APixelesY(90));

    TabStrip2 = new TiraPestanas(QStringLiteral("TabStrip2"),
        {QStringLiteral(" Seleccionar Archivos "), QStringLiteral(" Detalles de Selección "),
            QStringLiteral(" Configuración de la Copia ")},
        Picture3);
    TabStrip2->setEnabled(false); // until the first activation
    SelectorArchivos1 = new archpick::SelectorArchivos(Picture3);
    SelectorArchivos1->setObjectName(QStringLiteral("SelectorArchivos1"));
    connect(SelectorArchivos1, &archpick::SelectorArchivos::Resize, this,
        [this](qint16 arbol, qint16 lista) { SelectorArchivos1_Resize(arbol, lista); });
    // The list and the selector share one place inside TabStrip2: Form_Resize gives both the same
    // area, so one has to be hidden while the other shows.
    ListView3 = Lista(Picture3, QStringLiteral("ListView3"));
    ListView3->hide();

    Picture7 = Panel(Picture3, QStringLiteral("Picture7"));
    Picture7->hide();
    PictScr = new QAbstractScrollArea(Picture7);
    PictScr->setObjectName(QStringLiteral("PictScr"));
    PictScr->setFrameShape(QFrame::NoFrame);
    // The area does not scroll its content by itself. PictScrClient is a child of the viewport
    // that m_cScroll_Cambio moves by hand, and this filter tells PictScr_Resize when the visible
    // part changes.
    PictScr->viewport()->installEventFilter(this);
    PictScrClient = Panel(PictScr->viewport(), QStringLiteral("PictScrClient"));
}

void frm_Principal::CrearPanelCopias()
{
    Picture2 = Panel(centralWidget(), QStringLiteral("Picture2"));
    Picture4 = Panel(Picture2, QStringLiteral("Picture4"));
    auto *pista = Etiqueta(Picture4, QStringLiteral("Label5"),
        QStringLiteral("Haga clic en el botón \"Consultar Copias\" para que  Salvix descargue una lista de los grupos "
                       "de copia respaldados según los filtros de fecha que desee"),
        0, 0);
    pista->setWordWrap(true);
    pista->setGeometry(Twips::APixeles(0, 0, 10500, 450));
    Etiqueta(Picture4, QStringLiteral("Label3"), QStringLiteral("Desde"), 0, 555);
    DTPicker1 = Fecha(Picture4, QStringLiteral("DTPicker1"), 600, 500);
    Etiqueta(Picture4, QStringLiteral("Label4"), QStringLiteral("Hasta"), 2400, 555);
    DTPicker2 = Fecha(Picture4, QStringLiteral("DTPicker2"), 3000, 500);
    Command1 = Boton(Picture4, QStringLiteral("Command1"), QStringLiteral("Consultar Copias"), 1800, 345);
    Command1->move(Twips::APixelesX(4800), Twips::APixelesY(500));
    Picture4->resize(Twips::APixelesX(10500), Twips::APixelesY(900));

    ListView1 = Lista(Picture2, QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({QStringLiteral("Catálogo"), QStringLiteral("Fecha / Hora"),
        QStringLiteral("Núm. Archivos"), QStringLiteral("Tamaño descarga"), QStringLiteral("Resultado")});
    const int anchos[] = {260, 140, 100, 120, 100};
    for (int i = 0; i < 5; ++i)
        ListView1->setColumnWidth(i, anchos[i]);
    Label6 = Etiqueta(Picture2, QStringLiteral("Label6"),
        QStringLiteral("Haga doble clic en un grupo de copia para cargar su lista de especificaciones"), 200, 0);

    mnu_lista_backup = new QMenu(this);
    mnu_lista_backup->setObjectName(QStringLiteral("mnu_lista_backup"));
    mnu_lista_backup->addAction(QStringLiteral("Cargar lista de restauración"))
        ->setObjectName(QStringLiteral("mnu_cargar_lista"));
    mnu_lista_backup->addAction(QStringLiteral("Mostrar registro detallado de esta copia"))
        ->setObjectName(QStringLiteral("mnu_mostrar_registro"));
}

void frm_Principal::CrearPanelContenido()
{
    Picture5 = Panel(centralWidget(), QStringLiteral("Picture5"));
    Picture5->hide();
    TabStrip = new TiraPestanas(QStringLiteral("TabStrip"),
        {QStringLiteral("  Ver por recurso  "), QStringLiteral("  Detalles de Selección  ")}, Picture5);
    SelectorArchivos2 = new archpick::SelectorArchivos(Picture5);
    SelectorArchivos2->setObjectName(QStringLiteral("SelectorArchivos2"));
    ListView2 = Lista(Picture5, QStringLiteral("ListView2"));
    ListView2->hide();
    Command2 = Boton(Picture5, QStringLiteral("Command2"), QStringLiteral("Restaurar"), 1500);
    Command3 = Boton(Picture5, QStringLiteral("Command3"), QStringLiteral("Volver a la lista"), 1500);
    Command8 = Boton(Picture5, QStringLiteral("Command8"), QStringLiteral("Eliminar selección"), 1700);
}

void frm_Principal::CrearPanelRegistros()
{
    Picture6 = Panel(centralWidget(), QStringLiteral("Picture6"));
    Picture6->hide();
    Combo2 = new QComboBox(Picture6);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setGeometry(Twips::APixeles(200, 200, 3300, 315));
    Combo2->resize(Combo2->width(), Combo2->sizeHint().height());

    Picture8 = Panel(Picture6, QStringLiteral("Picture8"));
    Etiqueta(Picture8, QStringLiteral("Label7"), QStringLiteral("Desde"), 200, 60);
    DTPicker3 = Fecha(Picture8, QStringLiteral("DTPicker3"), 900, 0);
    Etiqueta(Picture8, QStringLiteral("Label8"), QStringLiteral("Hasta"), 2600, 60);
    DTPicker4 = Fecha(Picture8, QStringLiteral("DTPicker4"), 3200, 0);
    // right() is the last pixel inside the control, not the one after it: a picker 100 wide at 200
    // ends at 299, so the panel is 303 wide and leaves 3 pixels free.
    Picture8->resize(DTPicker4->geometry().right() + 4, DTPicker4->height());
    Picture8->hide(); // shown for the period "Entre rango de fechas"

    Picture9 = Panel(Picture6, QStringLiteral("Picture9"));
    const char *niveles[] = {"Información", "Avisos", "Errores"};
    // Each box is placed from the measured width of the one before, as the texts differ in length.
    // At 15 twips to the pixel the first starts at 13, and if it is 90 wide the second starts at
    // 113.
    int x = Twips::APixelesX(200);
    for (int i = 0; i < 3; ++i) {
        auto *casilla = new QCheckBox(QString::fromUtf8(niveles[i]), Picture9);
        casilla->setObjectName(QStringLiteral("Check%1").arg(3 + i));
        casilla->setChecked(true);
        casilla->adjustSize();
        casilla->move(x, 0);
        x += casilla->width() + Twips::APixelesX(150);
        NivelesRegistro[static_cast<size_t>(i)] = casilla;
    }
    Picture9->resize(x, std::max(Combo2->height(), NivelesRegistro[0]->height()));
    Command7 = Boton(Picture6, QStringLiteral("Command7"), QStringLiteral("Consultar"), 1200, 345);
    ListView4 = Lista(Picture6, QStringLiteral("ListView4"));
}

void frm_Principal::CrearMenus()
{
    // Builds one menu entry whose command runs inside Ejecutar, so that an exception is logged
    // under the entry's name. The lambda keeps the pointer nombre and not a copy of the text, so
    // it has to be a string literal or live as long as the entry. An empty key sequence means no
    // shortcut.
    auto accion = [this](QMenu *menu, const char *texto, const char *nombre, const QKeySequence &atajo,
                      std::function<void()> orden) {
        QAction *a = menu->addAction(QString::fromUtf8(texto));
        a->setObjectName(QLatin1String(nombre));
        a->setShortcut(atajo);
        connect(a, &QAction::triggered, this, [this, nombre, orden = std::move(orden)] { Ejecutar(nombre, orden); });
        return a;
    };
    // Turns an IEditorCatalogo method into a command. m_editor is looked up when the entry is
    // chosen, not here: the menus are built in the constructor, before EstablecerEditor is called.
    auto editor = [this](void (IEditorCatalogo::*orden)()) {
        return [this, orden] {
            if (m_editor)
                (m_editor.get()->*orden)();
        };
    };

    QMenu *archivo = menuBar()->addMenu(QStringLiteral("Archivo"));
    archivo->setObjectName(QStringLiteral("mnu_archivo"));
    mnu_nuevo = accion(archivo, "Nuevo catálogo de copia", "mnu_nuevo", QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        if (m_editor)
            m_editor->NuevoCatalogo(false);
    });
    mnu_guardar = accion(archivo, "Guardar catálogo", "mnu_guardar", QKeySequence(Qt::CTRL | Qt::Key_G), [this] {
        // As the toolbar's route: no second command starts during the save's questions.
        VentanaInhabilitada inhabilitada(*this, *m_acciones);
        if (m_editor)
            m_editor->GuardarCatalogo();
    });
    mnu_eliminar = accion(archivo, "Eliminar catálogo", "mnu_eliminar", {}, editor(&IEditorCatalogo::EliminarCatalogo));
    archivo->addSeparator();
    salir = accion(archivo, "Salir", "salir", {}, [this] { close(); });

    QMenu *herramientas = menuBar()->addMenu(QStringLiteral("Herramientas"));
    herramientas->setObjectName(QStringLiteral("mnu_herramientas"));
    mnu_programacion = accion(herramientas, "Programar copia", "mnu_programacion", QKeySequence(Qt::CTRL | Qt::Key_P),
        editor(&IEditorCatalogo::ProgramarCopia));
    asistente_aplica = accion(herramientas, "Integración de Aplicaciones de Dalmoria", "asistente_aplica",
        QKeySequence(Qt::CTRL | Qt::Key_I), [this] { MenuRastrearAplicaciones(); });
    opciones
        = accion(herramientas, "Opciones", "opciones", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { MenuOpciones(); });

    QMenu *ayuda = menuBar()->addMenu(QStringLiteral("Ayuda"));
    ayuda->setObjectName(QStringLiteral("mnu_ayuda"));
    abrir_ayuda = accion(ayuda, "Temas de ayuda", "abrir_ayuda", QKeySequence(Qt::Key_F1),
        [this] { UtilsGUI::AbrirManual(m_sesion, QString()); });
    ayuda_online = accion(ayuda, "Ayuda online", "ayuda_online", {}, [this] { MenuAyudaOnline(); });
    soporte_tecnico = accion(ayuda, "Obtener soporte técnico", "soporte_tecnico", {}, [this] {
        if (m_ventanas)
            m_ventanas->SoporteTecnico(this);
    });
    ayuda->addSeparator();
    acercade = accion(ayuda, "Acerca de...", "acercade", {}, [this] {
        if (m_ventanas)
            m_ventanas->AcercaDe(this);
    });

    // Every command of the menus goes off with the window while a toolbar
    // command runs.
    m_acciones = new QActionGroup(this);
    m_acciones->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    // A new menu entry has to be added here too, or its shortcut would stay live while a toolbar
    // command runs.
    for (QAction *a : {mnu_nuevo, mnu_guardar, mnu_eliminar, salir, mnu_programacion, asistente_aplica, opciones,
             abrir_ayuda, ayuda_online, soporte_tecnico, acercade})
        m_acciones->addAction(a);
}

// ---------------------------------------------------------------------------
// Load and first activation.

bool frm_Principal::Form_Load()
{
    // bqz.mdb lies in the folder of master.ini.
    const QString archivoMaster = m_sesion.objConfig ? m_sesion.objConfig->ArchivoMaster() : QString();
    const QString rutaBD = QFileInfo(archivoMaster).absolutePath() + QStringLiteral("/bqz.mdb");
    try {
        BD = dao::Database::Abrir(rutaBD);
    } catch (const std::exception &e) {
        Utilidades::MostrarMensaje(QStringLiteral("Salvix no puede abrir la base de datos ") + rutaBD
                + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()),
            Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
        MainMod::Terminar(1);
        return false;
    }
    AjustarLineasBarra();
    // The bars report to this window through Scroll and Change. Until this object exists,
    // PictScr_Resize and m_cScroll_Cambio return at once, so a resize that arrives earlier has no
    // effect on the content.
    m_cScroll = std::make_unique<controles::cScrollBars>(static_cast<controles::IEventosScrollBars &>(*this));
    m_cScroll->Create(new controles::BarrasVentanaQt(PictScr));
    PictScrClient->setGeometry(Twips::APixeles(0, 0, kAnchoContenido, kAltoContenido));
    QApplication::setApplicationName(QStringLiteral("Salvix"));

    // One string for each tab and one digit for each button, 1 meaning enabled. The first tab
    // starts with only the save button, index 2, off; the other two leave just exit, options and
    // the manual, indexes 3 to 5, on.
    EstadoBotones = {QStringLiteral("1101111"), QStringLiteral("0001110"), QStringLiteral("0001110")};
    PestanaActual = 1;
    // The states are applied before TabStrip1_Click because that call begins by saving the buttons
    // under PestanaActual; without this step it would overwrite the first string with the state
    // the buttons had after their creation.
    AplicarEstadoBotones(0);
    TabStrip1_Click();
    if (m_editor)
        m_editor->PestanaInterna();
    VistaRestaurar = 1;

    Catalogo = std::make_shared<nuvex::CatalogoCopia>();
    Catalogo->setCliente(m_sesion.objCom);
    Catalogo->setInteractivo(true);
    setWindowTitle(QStringLiteral("Salvix v") + MainMod::VersionPrograma());
    UtilsGUI::MostrarCuota(m_sesion, StatusBar1Panel2);
    const QDate hoy = plataforma::Reloj::Actual()->Ahora().date();
    DTPicker1->setDate(hoy.addDays(-15));
    DTPicker2->setDate(hoy);
    // Label9 is looked up by name because this window does not create it, and the text is skipped
    // if it is absent.
    if (auto *politica = PictScrClient->findChild<QLabel *>(QStringLiteral("Label9")))
        politica->setText(Utilidades::TextoPoliticaRetencion());
    UtilsGUI::CargarComboPeriodos(Combo2, DTPicker3, DTPicker4);
    UtilsGUI::ColumnasRegistros(ListView4);
    AplicasInt = Utilidades::ObtenerAplicasInt(*BD);
    PrimeraActivacion = true;
    Form_Resize();
    return true;
}

void frm_Principal::Form_Activate()
{
    // Without objConfig the flag stays set, so the activation is tried again the next time the
    // window is shown; until it succeeds both tab strips remain disabled.
    if (!PrimeraActivacion || !m_sesion.objConfig)
        return;
    PrimeraActivacion = false;

    const QString slave
        = Utilidades::AgregarSeparador(MainMod::CarpetaProgramas(), QLatin1Char('/')) + QStringLiteral("slave.ini");
    // The tracker opens on its own only while this key holds no date. The stamp is written below
    // whatever the tracker returned, so later starts find a date and go straight on.
    const QString ejecutado = Utilidades::LeerIni(QStringLiteral("BACKUPQZ"), QStringLiteral("FHEjecutado"), slave);
    // The applications the user registered meanwhile join the holder every
    // catalogue of this session is given.
    if (!EsFecha(ejecutado) && m_ventanas && m_ventanas->RastrearAplicaciones(this, DatosVentanas(), true))
        AplicasInt = Utilidades::ObtenerAplicasInt(*BD);
    Utilidades::EscribirIni(
        QStringLiteral("BACKUPQZ"), QStringLiteral("FHEjecutado"), plataforma::Reloj::Actual()->Ahora(), slave);

    CarpetaCatalogos = Utilidades::AgregarSeparador(m_sesion.objConfig->RutaCatalogos(), QLatin1Char('/'));
    UtilsGUI::CargarComboCatalogos(m_sesion, Combo1, m_sesion.objConfig->UltimoCatalogo());
    // If loading left no name in the box, the first catalogue is taken. With an empty list the
    // editor is asked for a new one instead, with true, where the menu and the toolbar pass false.
    if (Combo1->currentText().trimmed().isEmpty()) {
        if (Combo1->count() > 0)
            Combo1->setCurrentIndex(0);
        else if (m_editor)
            m_editor->NuevoCatalogo(true);
    }
    for (QTreeWidget *lista : {ListView1, ListView2, ListView3, ListView4})
        mLVEstado::LVSeleccionFilaCompleta(lista);
    TabStrip1->setEnabled(true);
    TabStrip2->setEnabled(true);
    SelectorArchivos1->UserControl_Resize();
}

bool frm_Principal::EsFecha(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    static const char *const formatos[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd HH:mm",
        "yyyy-MM-dd", "dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss", "dd/MM/yyyy HH:mm", "d/M/yyyy H:mm", "dd/MM/yyyy",
        "d/M/yyyy", "dd-MM-yyyy HH:mm:ss", "dd-MM-yyyy"};
    // fromString needs the whole text to match and the date to exist: a day, month and hour of one
    // digit each pass through "d/M/yyyy H:mm", while the 31st of February fails in all the
    // formats. A text with a T between date and time is left to the ISO test after the loop.
    for (const char *formato : formatos) {
        if (QDateTime::fromString(t, QLatin1String(formato)).isValid())
            return true;
    }
    return QDateTime::fromString(t, Qt::ISODate).isValid();
}

void frm_Principal::showEvent(QShowEvent *evento)
{
    QMainWindow::showEvent(evento);
    // The activation waits for the event loop, so showing the window is finished before the
    // tracker or the editor can open a dialog. m_activacionPendiente stops a second show from
    // queuing another one, and the timer is bound to this window, so it is dropped if the window
    // is destroyed first.
    if (PrimeraActivacion && !m_activacionPendiente) {
        m_activacionPendiente = true;
        QTimer::singleShot(0, this, [this] {
            m_activacionPendiente = false;
            Form_Activate();
        });
    }
}

// ---------------------------------------------------------------------------
// Tabs and toolbar states.

bool frm_Principal::BotonHabilitado(int indice) const
{
    const QWidget *boton = sscommand1.at(static_cast<size_t>(indice));
    // isEnabledTo leaves out the state of what lies above Picture1. During a toolbar command the
    // central widget is disabled, and a plain isEnabled would answer false for each button, so
    // GuardarEstadoBotones would record only zeros.
    return boton->isEnabledTo(Picture1);
}

void frm_Principal::HabilitarBoton(int indice, bool habilitado)
{
    sscommand1.at(static_cast<size_t>(indice))->setEnabled(habilitado);
}

bool frm_Principal::HayCambiosSinGuardar() const
{
    // The editor's flag outlives the tab switch, which takes the save button
    // off on the other tabs: an exit from there must not drop the edits.
    return m_editor ? m_editor->SinGuardar() : BotonHabilitado(2);
}

// Writes the buttons down as a string such as "1101111", in index order. pestana counts from 0
// while PestanaActual counts from 1, hence the subtraction in TabStrip1_Click.
void frm_Principal::GuardarEstadoBotones(int pestana)
{
    QString estado;
    for (int i = 0; i < kBotones; ++i)
        estado.append(BotonHabilitado(i) ? QLatin1Char('1') : QLatin1Char('0'));
    EstadoBotones.at(static_cast<size_t>(pestana)) = estado;
}

void frm_Principal::AplicarEstadoBotones(int pestana)
{
    const QString &estado = EstadoBotones.at(static_cast<size_t>(pestana));
    for (int i = 0; i < estado.size() && i < kBotones; ++i) {
        if (estado[i] == QLatin1Char('1'))
            HabilitarBoton(i, true);
        else if (estado[i] == QLatin1Char('0'))
            HabilitarBoton(i, false);
    }
}

void frm_Principal::TabStrip1_Click()
{
    // The order matters: the buttons still belong to the tab being left, so they are saved under
    // the old PestanaActual before it changes. Going from tab 1 to tab 3 stores string 0 and
    // applies string 2.
    GuardarEstadoBotones(PestanaActual - 1);
    PestanaActual = static_cast<quint8>(TabStrip1->Seleccionada());
    AplicarEstadoBotones(PestanaActual - 1);
    switch (PestanaActual) {
    case 1:
        Picture3->show();
        Picture3->raise();
        Picture2->hide();
        Picture5->hide();
        Picture6->hide();
        StatusBar1Panel1->setText(TextoEstadoCopia);
        break;
    case 2:
        Picture3->hide();
        Picture6->hide();
        // The second tab has two views: 1 is the list of stored copies, anything else the contents
        // of one. Changing tabs does not touch VistaRestaurar, so the user comes back to the same
        // view.
        if (VistaRestaurar == 1) {
            Picture5->hide();
            Picture2->show();
            Picture2->raise();
        } else {
            Picture5->show();
            Picture5->raise();
            Picture2->hide();
        }
        StatusBar1Panel1->setText(TextoEstadoRestaurar);
        break;
    default:
        Picture3->hide();
        Picture2->hide();
        Picture5->hide();
        Picture6->show();
        Picture6->raise();
        StatusBar1Panel1->setText(TextoEstadoRegistros);
        break;
    }
    // These entries copy the state of their toolbar buttons, which were just set for the new tab,
    // so a command cannot be on in one place and off in the other after a tab change.
    mnu_guardar->setEnabled(BotonHabilitado(2));
    mnu_nuevo->setEnabled(BotonHabilitado(1));
    mnu_programacion->setEnabled(BotonHabilitado(0));
    mnu_eliminar->setEnabled(BotonHabilitado(6));
}

// ---------------------------------------------------------------------------
// Commands.

void frm_Principal::Ejecutar(const char *nombre, const std::function<void()> &orden)
{
    // Qt does not support exceptions leaving a slot, so they end here with a line in the log and
    // the window goes on running. The caller gets no sign of the failure.
    try {
        orden();
    } catch (const std::exception &e) {
        qWarning("frm_Principal: la orden %s falló: %s", nombre, e.what());
    } catch (...) {
        qWarning("frm_Principal: la orden %s falló", nombre);
    }
}

void frm_Principal::sscommand1_Click(int indice)
{
    if (indice < 0 || indice >= kBotones || !BotonHabilitado(indice))
        return;
    VentanaInhabilitada inhabilitada(*this, *m_acciones);
    // The buffer behind qPrintable lives until the end of this statement, long enough for
    // Ejecutar, which uses the name only while it runs. As exceptions stop there, the test of
    // m_terminado is reached after a failed command too.
    Ejecutar(qPrintable(Indexado("sscommand1", indice)), [this, indice] { EjecutarBoton(indice); });
    if (m_terminado)
        inhabilitada.NoRehabilitar();
}

void frm_Principal::EjecutarBoton(int indice)
{
    switch (indice) {
    case 0:
        if (m_editor)
            m_editor->ProgramarCopia();
        break;
    case 1:
        if (m_editor)
            m_editor->NuevoCatalogo(false);
        break;
    case 2:
        if (m_editor)
            m_editor->GuardarCatalogo();
        break;
    case kBotonSalir:
        // The toolbar exit calls CerrarAplicacion directly instead of closing the window; a close
        // event that comes later finds m_terminado set and is accepted without a second question.
        CerrarAplicacion();
        break;
    case 4:
        MenuOpciones();
        break;
    case 5:
        UtilsGUI::AbrirManual(m_sesion, QString());
        break;
    case 6:
        if (m_editor)
            m_editor->EliminarCatalogo();
        break;
    default:
        break;
    }
}

void frm_Principal::MenuRastrearAplicaciones()
{
    if (!m_ventanas || !m_ventanas->RastrearAplicaciones(this, DatosVentanas(), false))
        return;
    AplicasInt = Utilidades::ObtenerAplicasInt(*BD);
    UtilsGUI::CargarComboCatalogos(m_sesion, Combo1, Combo1->currentText() + QStringLiteral(".bqc"));
}

void frm_Principal::MenuOpciones()
{
    const bool nuevasAplicas = m_ventanas && m_ventanas->Opciones(this, DatosVentanas());
    UtilsGUI::MostrarCuota(m_sesion, StatusBar1Panel2);
    if (!nuevasAplicas)
        return;
    // The tracker opened from the settings may have registered or removed
    // applications: the holder is read again with the catalogues.
    AplicasInt = Utilidades::ObtenerAplicasInt(*BD);
    UtilsGUI::CargarComboCatalogos(m_sesion, Combo1, QString());
}

void frm_Principal::MenuAyudaOnline()
{
    const QString programa
        = plataforma::ProgramasInstalacion::Ruta(QStringLiteral("telvora.exe"), MainMod::CarpetaProgramas());
    if (!plataforma::LanzadorProcesos::Actual()->IniciarSeparado(programa, {}, MainMod::CarpetaProgramas()))
        Utilidades::MostrarMensaje(QStringLiteral("No se pudo iniciar la ayuda online:\r\n\r\n") + programa,
            Utilidades::Indicadores::IconoAviso | Utilidades::Indicadores::Aceptar);
}

// ---------------------------------------------------------------------------
// Exit.

bool frm_Principal::CerrarAplicacion()
{
    if (HayCambiosSinGuardar()) {
        const int respuesta
            = Utilidades::MostrarMensaje(QStringLiteral("¿Desea guardar los cambios del catálogo actual?"),
                Utilidades::Indicadores::SiNoCancelar | Utilidades::Indicadores::IconoInformacion);
        // 0 is treated like Cancel: without a clear answer neither the edits nor the window are
        // given up.
        if (respuesta == Utilidades::Respuestas::Cancelar || respuesta == 0)
            return false;
        // A save that stopped or failed keeps the window open with the mark
        // set: the edits would be lost otherwise.
        if (respuesta == Utilidades::Respuestas::Si && !(m_editor && m_editor->GuardarCatalogo()))
            return false;
    }
    // Reached with nothing to save, after a successful save, or after No, in which case the edits
    // are dropped.
    MainMod::GuardarAlSalir(m_sesion);
    // Set before Terminar so that a close event set off by the shutdown passes closeEvent at once,
    // without asking again. sscommand1_Click reads it too, to leave the window disabled.
    m_terminado = true;
    MainMod::Terminar(0);
    return true;
}

void frm_Principal::closeEvent(QCloseEvent *evento)
{
    if (m_terminado || CerrarAplicacion())
        evento->accept();
    else
        evento->ignore();
}

// ---------------------------------------------------------------------------
// Layout and scrolling.

void frm_Principal::resizeEvent(QResizeEvent *evento)
{
    QMainWindow::resizeEvent(evento);
    Form_Resize();
}

bool frm_Principal::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::Resize) {
        if (objeto == Picture1)
            AjustarLineasBarra();
        else if (PictScr && objeto == PictScr->viewport())
            PictScr_Resize();
    }
    return QMainWindow::eventFilter(objeto, evento);
}

void frm_Principal::AjustarLineasBarra()
{
    const int ancho = Picture1->width();
    const int alto = Picture1->height();
    // With a bar 45 pixels high the lines lie at 0, 1, 44 and 43. The last two are swapped so that
    // number 2, white, is the outermost line at the bottom and number 3, dark, lies just inside
    // it.
    const int y[4] = {0, 1, alto - 1, alto - 2};
    for (int i = 0; i < 4; ++i)
        Line1[static_cast<size_t>(i)]->setGeometry(0, y[i], ancho, 1);
}

// Works from the outer controls to the inner ones. Many steps read back positions set just before,
// so a step moved further up would work with the geometry left from the previous window size.
void frm_Principal::Form_Resize()
{
    QWidget *cliente = centralWidget();
    if (cliente == nullptr || Picture1 == nullptr)
        return;
    const double anchoInterior = Ancho(cliente);
    // The status bar lies inside the window's client area, as the original's did.
    const double altoEstado = statusBar()->isVisible() ? Alto(statusBar()) : 0;
    const double altoInterior = Alto(cliente) + altoEstado;

    Mover(Picture1, 0, 0, anchoInterior);
    Mover(TabStrip1, 15, Arr(Picture1) + Alto(Picture1), anchoInterior, altoInterior - altoEstado - Alto(Picture1));
    // AreaCliente is read after the strip has its new size. The four panels fill the same area,
    // one over another, and TabStrip1_Click decides which one shows.
    const Area panel = EnTwips(TabStrip1->AreaCliente());
    for (QWidget *p : {Picture3, Picture2, Picture5, Picture6})
        Mover(p, panel.izquierda, panel.arriba, panel.ancho, panel.alto);

    // Copy panel.
    Mover(Label2, 200);
    Mover(Combo1, Izq(Label2) + Ancho(Label2) + 100);
    // Command4 goes to the right edge first, because the description's width and the exit button
    // are measured from it. With Picture3 15000 twips wide and the button 1575, it starts at
    // 13225.
    Mover(Command4, Ancho(Picture3) - Ancho(Command4) - 200);
    AcotarDescripcion();
    QWidget *salirBoton = sscommand1[kBotonSalir];
    // The exit button follows Command4 although it lies in the toolbar: with the numbers above,
    // 14800 - 645 + 150 puts its left edge at 14305 and its right edge at 14950, before rounding
    // to pixels.
    Mover(salirBoton, Izq(Command4) + Ancho(Command4) - Ancho(salirBoton) + 150);
    Mover(TabStrip2, 200, Arr(Command4) + Alto(Command4) + 80, Ancho(Picture3) - 400,
        Alto(Picture3) - Alto(Command4) - Arr(Command4) - 200);
    const Area interior = EnTwips(TabStrip2->AreaCliente());
    DentroConMargen(SelectorArchivos1, interior);
    DentroConMargen(ListView3, interior);
    // Picture7 takes the area without the margin, shifted 20 twips to the left, and PictScr then
    // gets its full height and width. These size changes can reach PictScr_Resize through the
    // event filter.
    Mover(Picture7, interior.izquierda - 20, interior.arriba, interior.ancho, interior.alto);
    Mover(PictScr, std::nullopt, std::nullopt, std::nullopt, Alto(Picture7));
    Mover(PictScr, std::nullopt, std::nullopt, Ancho(Picture7));

    // Stored-copies panel.
    Mover(Picture4, 200, 200, Ancho(Picture2) - 400);
    // The top depends on Picture4, and the height in the next call needs that new top, hence two
    // calls. With Picture4 at 200 and 900 high the list starts at 1224.
    Mover(ListView1, 200, Arr(Picture4) + Alto(Picture4) + kMargen, Ancho(Picture2) - 400);
    Mover(ListView1, std::nullopt, std::nullopt, std::nullopt, Alto(Picture2) - Arr(ListView1) - Alto(Label6) - 100);
    Mover(Label6, 200, Alto(Picture2) - Alto(Label6));

    // Stored-copy contents panel.
    Mover(TabStrip, kMargen, kMargen, Ancho(Picture5) - kDobleMargenAureo,
        Alto(Picture5) - Alto(Command2) - kDobleMargenAureo);
    Mover(Command2, kMargen, Alto(TabStrip) + 170);
    Mover(Command3, Izq(Command2) + Ancho(Command2) + 100, Arr(Command2));
    Mover(Command8, Izq(TabStrip) + Ancho(TabStrip) - Ancho(Command8), Arr(Command2));
    const Area contenido = EnTwips(TabStrip->AreaCliente());
    DentroConMargen(ListView2, contenido);
    DentroConMargen(SelectorArchivos2, contenido);

    // Event-log panel.
    Mover(Combo2, 200, 200);
    Mover(Picture8, Izq(Combo2) + Ancho(Combo2), Arr(Combo2));
    // isHidden looks at the panel's own flag. isVisible would be false whenever the log tab is not
    // showing, and the level boxes would then be laid out over the dates.
    Mover(Picture9, !Picture8->isHidden() ? Izq(Picture8) + Ancho(Picture8) : Izq(Combo2) + Ancho(Combo2) + 200,
        Arr(Combo2));
    Mover(Command7, Izq(Picture9) + Ancho(Picture9), 200);
    Mover(ListView4, 200, Arr(Picture8) + Alto(Picture8) + kMargen, Ancho(Picture6) - 400);
    Mover(ListView4, std::nullopt, std::nullopt, std::nullopt, Alto(Picture6) - Arr(ListView4) - 200);
}

void frm_Principal::SelectorArchivos1_Resize(int anchoArbol, int anchoLista)
{
    const double t = Twips::PorPixelX();
    if (anchoArbol <= 0)
        return;
    // The selector reports pixels and the layout works in twips. With 15 to the pixel, a tree of
    // 250 and Label2 750 twips wide, a is 3750 - 750 + 150 = 3150.
    const double a = std::nearbyint(anchoArbol * t - Ancho(Label2) + 150);
    // Both tests must hold: more than 100 pixels for the box and a list over 1.618 times as wide
    // as the tree. 3150 / 15 is 210, and a list of 500 against 250 gives 2, so the controls move;
    // otherwise they keep their last layout.
    if (!(a / t > 100 && static_cast<double>(anchoLista) / anchoArbol > 1.618))
        return;
    Mover(Combo1, std::nullopt, std::nullopt, a - 100);
    Mover(Label1_0, anchoArbol * t + 650);
    Mover(Text1, Izq(Label1_0) + Ancho(Label1_0) + 100);
    // The wanted width is kept in a member because Form_Resize applies the limit again after
    // moving Command4. With a label of 900 and a button of 1575 the example gives 7500 - 900 -
    // 1575 - 130 = 4895.
    m_anchoDescripcion = anchoLista * t - Ancho(Label1_0) - Ancho(Command4) - 130;
    AcotarDescripcion();
}

void frm_Principal::AcotarDescripcion()
{
    // The box keeps the width the selector gave it where there is room, and
    // never runs under "Copiar ahora" or past the window's edge.
    const double hueco = Izq(Command4) - 100 - Izq(Text1);
    // If Command4 starts left of the text box the room is negative; 0 is used then, since Mover
    // would skip a negative width and leave the box as wide as before.
    Mover(Text1, std::nullopt, std::nullopt, std::max(0.0, std::min(m_anchoDescripcion, hueco)));
}

void frm_Principal::PictScr_Resize()
{
    if (!m_cScroll)
        return;
    const QWidget *vista = PictScr->viewport();
    // Bar 1 vertical, bar 0 horizontal; the bars count pixels.
    struct Eje
    {
        int barra;
        double contenido;
        double visible;
        double porPixel;
    };
    const Eje ejes[] = {
        {1, Alto(PictScrClient), Alto(vista), Twips::PorPixelY()},
        {0, Ancho(PictScrClient), Ancho(vista), Twips::PorPixelX()},
    };
    for (const Eje &e : ejes) {
        // The lengths are in twips and are divided by whole twips per pixel, dropping the
        // remainder. Content 8355 high in a view of 6000 gives 2355 / 15 = 157 hidden pixels and
        // 400 visible ones.
        const auto porPixel = static_cast<qint64>(std::nearbyint(e.porPixel));
        const qint64 ocultos = static_cast<qint64>(std::nearbyint(e.contenido - e.visible)) / porPixel;
        const qint64 visibles = static_cast<qint64>(std::nearbyint(e.visible)) / porPixel;
        // A viewport under one pixel has nothing to page through: its bar goes.
        if (ocultos < 1 || visibles < 1) {
            // Back to the start, and no range left: a hidden bar keeps its
            // state, and the wheel would go on moving the content with no bar
            // to show it.
            m_cScroll->Value(e.barra, 0);
            m_cScroll->LargeChange(e.barra, 0);
            m_cScroll->Max(e.barra, 0);
            m_cScroll->Visible(e.barra, false);
            // The content goes back to 0 on the axis of this bar and keeps its place on the other,
            // where the second bar may still be in use.
            if (e.barra == 1)
                PictScrClient->move(PictScrClient->x(), 0);
            else
                PictScrClient->move(0, PictScrClient->y());
            continue;
        }
        // Cuts the hidden range into proporcion + 1 pages, so that a page step stays shorter than
        // the view. 157 hidden and 400 visible pixels give one step of 157; 457 hidden and 100
        // visible give a proportion of 4 and steps of 457 / 5 = 91.
        const qint64 proporcion = ocultos / visibles;
        m_cScroll->LargeChange(e.barra, static_cast<int32_t>(ocultos / (proporcion + 1)));
        m_cScroll->Max(e.barra, static_cast<int32_t>(ocultos));
        m_cScroll->Visible(e.barra, true);
    }
}

void frm_Principal::Scroll(int32_t &eBar)
{
    m_cScroll_Cambio(eBar);
}

void frm_Principal::Change(int32_t &eBar)
{
    m_cScroll_Cambio(eBar);
}

void frm_Principal::m_cScroll_Cambio(int barra)
{
    if (!m_cScroll)
        return;
    // The value counts pixels from the start, and the content moves the other way: 157 on the
    // vertical bar becomes 2355 twips at 15 to the pixel, then a top of -157. The other coordinate
    // is left as it is.
    const int valor = m_cScroll->Value(barra);
    if (barra == 1)
        PictScrClient->move(PictScrClient->x(), -Twips::APixelesY(valor * Twips::PorPixelY()));
    else
        PictScrClient->move(-Twips::APixelesX(valor * Twips::PorPixelX()), PictScrClient->y());
}
