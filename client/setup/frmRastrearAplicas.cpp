/*
 * Shows a fixed-size window where the user sees, adds and removes integrated applications, while
 * RastreadorAplicaciones does the work on the list. The constructor builds the controls and then
 * hands ListView1 to m_rastreador, which the buttons call. When the program shows the window, its
 * state is reset and PrimeraActivacionVentana is queued; that call fills the list, runs the scan
 * and then sets the text under the list or closes the window. PrimeraActivacion, raised by the
 * reset and dropped after the scan, tells whether a scan is still due.
 */
#include "client/setup/frmRastrearAplicas.h"

#include "client/controls/CajaImagen.h"
#include "client/core/ImagenDialogo.h"
#include "client/core/MainMod.h"
#include "client/core/UtilsGUIAplicaciones.h"
#include "client/core/UtilsGUIManual.h"
#include "common/ControlesBasicos.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "common/mLVEstado.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The header's width, which is the client area's, and the window's height.
constexpr double kAnchoEncabezado = 8100;
constexpr double kAlto = 7200;

QString TextoEncontradas()
{
    return QStringLiteral("La lista superior muestra un resumen de las aplicaciones integradas ahora mismo en "
                          "Salvix. Estas ")
        + QStringLiteral("aplicaciones aparecerán en el selector de archivos junto con el resto de ficheros.");
}

QString TextoNadaNuevo()
{
    return QStringLiteral("No se han detectado nuevas aplicaciones. Puede hacer una búsqueda manual haciendo clic "
                          "en \"Agregar aplicación manualmente\"");
}

// A QFrame without a frame shape draws no line of its own, so the background is the line:
// autoFillBackground makes Qt fill the one-pixel-high widget with the palette's Window colour.
QFrame *Linea(const QString &nombre, const QColor &color, QWidget *padre)
{
    auto *linea = new QFrame(padre);
    linea->setObjectName(nombre);
    linea->setFixedHeight(1);
    linea->setAutoFillBackground(true);
    QPalette paleta = linea->palette();
    paleta.setColor(QPalette::Window, color);
    linea->setPalette(paleta);
    return linea;
}

// WindowText is set along with Window so that text stays dark on the white even under a dark
// desktop palette. Child labels take both over, since Qt passes a palette on to children that set
// none of their own.
void FondoBlanco(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette blanco = widget->palette();
    blanco.setColor(QPalette::Window, Qt::white);
    blanco.setColor(QPalette::WindowText, Qt::black);
    widget->setPalette(blanco);
}

} // namespace

frmRastrearAplicas::frmRastrearAplicas(SesionBqz &sesion, QWidget *propietario, std::shared_ptr<dao::Database> bd,
    nuvex::AplicacionesIntegradasPtr aplicasInt)
    : QDialog(propietario,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , m_sesion(sesion)
{
    setObjectName(QStringLiteral("frmRastrearAplicas"));
    setWindowTitle(QStringLiteral("Integración de aplicaciones de Dalmoria"));
    // Construir has to come first, because it creates the ListView1 that the tracker receives. The
    // button actions it connects read m_rastreador only when clicked, and by then it is set.
    Construir();
    m_rastreador
        = std::make_unique<RastreadorAplicaciones>(sesion, ListView1, this, std::move(bd), std::move(aplicasInt));
}

frmRastrearAplicas::~frmRastrearAplicas() = default;

void frmRastrearAplicas::Construir()
{
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);
    principal->addWidget(CrearEncabezado());
    principal->addWidget(CrearPagina(), 1);
    principal->addWidget(CrearZonaBotones());
    // At 15 twips per pixel, 8100 by 7200 twips are 540 by 480 pixels. Only the page was added
    // with a stretch factor, so it takes the height that the header and the button zone leave.
    setFixedSize(Twips::APixelesX(kAnchoEncabezado), Twips::APixelesY(kAlto));

    // The connections have to follow the Crear calls, which create the buttons.
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command2, &QPushButton::clicked, this,
        [this] { UtilsGUI::AbrirManual(m_sesion, QStringLiteral("rastrear_aplicas")); });
    connect(Command3, &QPushButton::clicked, this, [this] { m_rastreador->QuitarSeleccionadas(); });
    connect(Command8, &QPushButton::clicked, this, [this] { m_rastreador->AgregarAplicacionManual(); });
}

QWidget *frmRastrearAplicas::CrearEncabezado()
{
    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    FondoBlanco(Picture2);
    lblApartado = ControlesBasicos::Etiqueta(Picture2, QStringLiteral("lblApartado"), QString());
    lblApartado->setText(QStringLiteral("Integración de aplicaciones"));
    QFont negrita = lblApartado->font();
    negrita.setBold(true);
    lblApartado->setFont(negrita);
    lblExplicaciones = ControlesBasicos::Etiqueta(Picture2, QStringLiteral("lblExplicaciones"), QString());
    lblExplicaciones->setText(
        QStringLiteral("Este apartado le permite asociar otras aplicaciones de Dalmoria en Salvix, haciendo más "
                       "sencilla la tarea de creación y ejecución de copias programadas de sus Bases de Datos."));
    lblExplicaciones->setWordWrap(true);
    lblExplicaciones->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Image1 = new controles::CajaImagen(Picture2);
    Image1->setObjectName(QStringLiteral("Image1"));
    FondoBlanco(Image1);
    Image1->setFrameShape(QFrame::NoFrame);
    Image1->setFixedSize(64, 64);
    CargarImagenDialogo(m_cargador, *Image1,
        Utilidades::AgregarSeparador(MainMod::CarpetaProgramas(), QLatin1Char('/')) + QStringLiteral("img/salvix.png"));

    auto *rejilla = new QGridLayout(Picture2);
    rejilla->setContentsMargins(12, 9, 12, 9);
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(4);
    rejilla->addWidget(lblApartado, 0, 0);
    rejilla->addWidget(lblExplicaciones, 1, 0);
    rejilla->addWidget(Image1, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    rejilla->setColumnStretch(0, 1);
    rejilla->setRowStretch(1, 1);
    Picture2->setFixedWidth(Twips::APixelesX(kAnchoEncabezado));
    return Picture2;
}

QWidget *frmRastrearAplicas::CrearPagina()
{
    auto *pagina = new QWidget(this);
    pagina->setObjectName(QStringLiteral("pictApartado(0)"));
    ListView1 = new QTreeWidget(pagina);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    // Several rows can be marked at once, so Command3 can act on more than one application per
    // click.
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->header()->setStretchLastSection(true);
    UtilsGUI::ColumnasAplicaciones(ListView1);
    mLVEstado::LVSeleccionFilaCompleta(ListView1);

    Command3 = ControlesBasicos::Boton(
        pagina, QStringLiteral("Command3"), QStringLiteral("&Quitar aplicaciones seleccionadas"));
    Command8
        = ControlesBasicos::Boton(pagina, QStringLiteral("Command8"), QStringLiteral("Agregar aplicación manualmente"));
    lblAppsEncontradas = ControlesBasicos::Etiqueta(pagina, QStringLiteral("lblAppsEncontradas"), QString());
    lblAppsEncontradas->setWordWrap(true);
    lblAppsEncontradas->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *acciones = new QHBoxLayout;
    acciones->addWidget(Command3);
    acciones->addStretch(1);
    acciones->addWidget(Command8);
    auto *columna = new QVBoxLayout(pagina);
    columna->setContentsMargins(12, 12, 12, 9);
    columna->addWidget(ListView1, 1);
    columna->addLayout(acciones);
    columna->addWidget(lblAppsEncontradas);
    return pagina;
}

QWidget *frmRastrearAplicas::CrearZonaBotones()
{
    auto *zona = new QWidget(this);
    zona->setObjectName(QStringLiteral("pictZonaBotones"));
    auto *botones = new QWidget(zona);
    botones->setObjectName(QStringLiteral("PictBotones"));
    Command1 = ControlesBasicos::Boton(botones, QStringLiteral("Command1"), QStringLiteral("&Aceptar"));
    Command1->setDefault(true);
    Command2 = ControlesBasicos::Boton(botones, QStringLiteral("Command2"), QStringLiteral("Ayuda"));
    auto *fila = new QHBoxLayout(botones);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addWidget(Command1);
    fila->addWidget(Command2);

    auto *columna = new QVBoxLayout(zona);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    // With no spacing between them, the grey line over the white one reads as an engraved edge
    // above the buttons.
    columna->addWidget(Linea(QStringLiteral("Line1"), QColor(0x99, 0x99, 0x99), zona));
    columna->addWidget(Linea(QStringLiteral("Line2"), Qt::white, zona));
    auto *derecha = new QHBoxLayout;
    derecha->setContentsMargins(12, 8, 12, 8);
    derecha->addStretch(1);
    derecha->addWidget(botones);
    columna->addLayout(derecha);
    return zona;
}

// Returns the window to its state before a scan, so the same dialog object can be shown again.
// Raising PrimeraActivacion lets the queued call do its work.
void frmRastrearAplicas::Form_Load()
{
    lblAppsEncontradas->clear();
    ListView1->clear();
    m_rastreador->Reiniciar();
    PrimeraActivacion = true;
}

void frmRastrearAplicas::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored. Going on would clear the list and scan again.
    if (evento->spontaneous())
        return;
    Form_Load();
    // The scan asks its questions over the window, so it runs once the
    // window is up, never inside its showing.
    QTimer::singleShot(0, this, &frmRastrearAplicas::PrimeraActivacionVentana);
}

void frmRastrearAplicas::PrimeraActivacionVentana()
{
    // The call was queued, so the window may have been hidden in the meantime; the flag then stays
    // raised, and the next showing queues the scan anew. A further call that arrives after a
    // finished scan finds the flag down and returns.
    if (!PrimeraActivacion || !isVisible())
        return;
    m_rastreador->CargarLista();
    m_rastreador->RastrearAplicacionesEquipo();
    PrimeraActivacion = false;
    // A count other than zero shows the summary text even when m_cerrar is set. With a count of
    // zero, m_cerrar closes the window as accepted; otherwise the hint about adding by hand
    // appears.
    if (m_rastreador->NumAplicasNuevas() != 0)
        lblAppsEncontradas->setText(TextoEncontradas());
    else if (m_cerrar)
        accept();
    else
        lblAppsEncontradas->setText(TextoNadaNuevo());
}

void frmRastrearAplicas::keyPressEvent(QKeyEvent *evento)
{
    // Esc is "&Aceptar": the window closes the one way it always does.
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        Command1->click();
        return;
    }
    QDialog::keyPressEvent(evento);
}
