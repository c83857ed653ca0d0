#include "tray/frmMonitor.h"

#include "common/ControlesBasicos.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "common/mLVEstado.h"
#include "plataforma/LanzadorProcesos.h"
#include "tray/frmErrorDiscreto.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The window and the columns were laid out in twips.

struct Columna
{
    const char *titulo;
    int anchoTwips;
};
constexpr Columna Columnas[] = {
    {"Catálogo", 2500},
    {"Estado actual", 1700},
    {"Última copia", 1500},
    {"Próxima copia", 1500},
};

} // namespace

frmMonitor::frmMonitor(std::unique_ptr<PuertoBandeja> bandeja, const QString &carpetaPrograma,
    std::shared_ptr<plataforma::Reloj> reloj, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_bandeja(std::move(bandeja))
    , m_carpetaPrograma(carpetaPrograma)
    , m_monitor(carpetaPrograma, std::move(reloj))
{
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(QStringLiteral("Monitor de tareas de Salvix"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    setFixedSize(Twips::APixelesX(8385), Twips::APixelesY(5055));

    m_lista = new QTreeWidget(this);
    m_lista->setObjectName(QStringLiteral("ListView1"));
    m_lista->setRootIsDecorated(false);
    m_lista->setItemsExpandable(false);
    m_lista->setUniformRowHeights(true);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *rotulo = new QLabel(QStringLiteral("Velocidad de refresco:"), this);
    rotulo->setObjectName(QStringLiteral("Label1"));
    QFont negrita = rotulo->font();
    negrita.setBold(true);
    rotulo->setFont(negrita);
    m_segundos = new QLineEdit(QStringLiteral("10"), this);
    m_segundos->setObjectName(QStringLiteral("Text1"));
    m_segundos->setAlignment(Qt::AlignRight);
    m_segundos->setMaxLength(10);
    m_segundos->setFixedWidth(m_segundos->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    m_segundos->installEventFilter(this);
    rotulo->setBuddy(m_segundos);
    auto *unidad = new QLabel(QStringLiteral("Segundos"), this);
    unidad->setObjectName(QStringLiteral("Label3"));
    m_refrescar = ControlesBasicos::Boton(this, QStringLiteral("Command2"), QStringLiteral("Refrescar ahora"));
    m_cerrar = ControlesBasicos::Boton(this, QStringLiteral("Command1"), QStringLiteral("Cerrar"));

    auto *abajo = new QHBoxLayout;
    abajo->addWidget(rotulo);
    abajo->addWidget(m_segundos);
    abajo->addWidget(unidad);
    abajo->addStretch(1);
    abajo->addWidget(m_refrescar);
    abajo->addWidget(m_cerrar);
    auto *caja = new QVBoxLayout(this);
    caja->addWidget(m_lista, 1);
    caja->addLayout(abajo);
    setTabOrder(m_lista, m_segundos);
    setTabOrder(m_segundos, m_refrescar);
    setTabOrder(m_refrescar, m_cerrar);

    m_temporizador = new QTimer(this);
    m_temporizador->setObjectName(QStringLiteral("Timer1"));
    m_temporizador->setInterval(m_intervalo.Milisegundos());

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("mnu_tray"));
    QAction *monitor = m_menu->addAction(QStringLiteral("Abrir el monitor de tareas"));
    monitor->setObjectName(QStringLiteral("mnu_monitor"));
    QAction *interfaz = m_menu->addAction(QStringLiteral("Abrir el interfaz de usuario"));
    interfaz->setObjectName(QStringLiteral("mnu_gui"));
    m_menu->addSeparator();
    QAction *cerrar = m_menu->addAction(QStringLiteral("Cerrar"));
    cerrar->setObjectName(QStringLiteral("mnu_cerrar"));

    m_error = new frmErrorDiscreto(this);

    CrearColumnas();

    connect(m_refrescar, &QPushButton::clicked, this, &frmMonitor::Refrescar);
    connect(m_cerrar, &QPushButton::clicked, this, &frmMonitor::OcultarEnBandeja);
    connect(m_temporizador, &QTimer::timeout, this, &frmMonitor::Refrescar);
    connect(monitor, &QAction::triggered, this, &frmMonitor::AbrirVentana);
    connect(interfaz, &QAction::triggered, this, &frmMonitor::AbrirInterfaz);
    connect(cerrar, &QAction::triggered, this, &frmMonitor::Descargar);
    connect(m_bandeja.get(), &PuertoBandeja::Pulsado, this, &frmMonitor::Pulsado);
}

frmMonitor::~frmMonitor() = default;

bool frmMonitor::Cargar()
{
    try {
        m_monitor.CargarConfiguracion();
        m_monitor.AbrirBD();
        m_bandeja->setIcono(windowIcon());
        m_bandeja->setTip(Utilidades::NombreProducto);
        if (m_bandeja->Disponible())
            OcultarEnBandeja();
        else
            MostrarVentana(false);
        Rellenar(m_monitor.Consultar());
        return true;
    } catch (const std::exception &e) {
        // Every error of the layers below carries its description as UTF-8.
        MostrarErrorDiscreto(QString::fromStdString(e.what()));
        return false;
    }
}

void frmMonitor::MostrarErrorDiscreto(const QString &texto)
{
    m_temporizador->stop();
    hide();
    m_error->Mostrar(QStringLiteral("Monitor de Salvix: ") + texto);
    Utilidades::Esperar(m_esperaError);
    m_bandeja->Quitar();
    m_error->hide();
}

// ---------------------------------------------------------------------------
// The list.

void frmMonitor::CrearColumnas()
{
    m_lista->clear();
    m_lista->setColumnCount(static_cast<int>(std::size(Columnas)));
    QStringList titulos;
    for (const Columna &c : Columnas)
        titulos.append(QString::fromUtf8(c.titulo));
    m_lista->setHeaderLabels(titulos);
    QHeaderView *cabecera = m_lista->header();
    cabecera->setStretchLastSection(false);
    for (int i = 0; i < static_cast<int>(std::size(Columnas)); ++i)
        cabecera->resizeSection(i, Twips::APixelesX(Columnas[i].anchoTwips));
    cabecera->setSectionResizeMode(0, QHeaderView::Stretch);
    mLVEstado::LVSeleccionFilaCompleta(m_lista);
}

void frmMonitor::Rellenar(const QList<MonitorTareas::Fila> &filas)
{
    CrearColumnas();
    QList<QTreeWidgetItem *> elementos;
    elementos.reserve(filas.size());
    for (const MonitorTareas::Fila &f : filas)
        elementos.append(new QTreeWidgetItem(QStringList {f.nombre, f.estado, f.ultimaCopia, f.proximaCopia}));
    m_lista->addTopLevelItems(elementos); // the list owns the items
    // A state or a date is never cut short, whatever the font: a column too
    // narrow for its texts grows, and the name column takes what is left of
    // the list's width, so the list needs no scrolling sideways.
    QHeaderView *cabecera = m_lista->header();
    const QAbstractItemView *vista = m_lista; // where the measure is public
    for (int c = 1; c < m_lista->columnCount(); ++c) {
        const int necesario = std::max(vista->sizeHintForColumn(c), cabecera->sectionSizeHint(c));
        if (necesario > cabecera->sectionSize(c))
            cabecera->resizeSection(c, necesario);
    }
}

void frmMonitor::Refrescar()
{
    // The rows are read whole before the list changes, so a refresh that
    // fails (a busy or damaged database, a row that does not read) leaves
    // the list as it was and the program running; the next one may succeed.
    try {
        Rellenar(m_monitor.Consultar());
    } catch (const std::exception &e) {
        qWarning("Monitor de Salvix: refresco omitido: %s", e.what());
    }
}

// ---------------------------------------------------------------------------
// The tray and the window.

void frmMonitor::Pulsado(PuertoBandeja::Boton boton)
{
    if (boton == PuertoBandeja::Boton::Izquierdo)
        AbrirVentana();
    else
        m_menu->popup(QCursor::pos());
}

void frmMonitor::OcultarEnBandeja()
{
    m_temporizador->stop();
    if (!m_bandeja->Disponible()) {
        // With no tray to come back from, the window stays within reach.
        if (isVisible())
            showMinimized();
        return;
    }
    hide();
    m_bandeja->Mostrar();
    m_enBandeja = true;
}

void frmMonitor::MostrarVentana(bool activar)
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // The monitor starts with the session or from the first-run wizard, which opens the log-on right after it:
    // appearing must not take the keyboard from the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating, !activar);
    show();
    if (activar) {
        raise();
        activateWindow();
    }
    ActivarTemporizador();
    m_enBandeja = false;
    m_lista->setFocus();
}

void frmMonitor::AbrirVentana()
{
    MostrarVentana();
    Refrescar();
}

void frmMonitor::ActivarTemporizador()
{
    // An activation may still be on its way when the window has gone to the
    // tray: a hidden list is never refreshed by the clock.
    if (m_intervalo.Activo() && isVisible() && !isMinimized())
        m_temporizador->start(m_intervalo.Milisegundos());
}

void frmMonitor::AplicarIntervalo()
{
    m_temporizador->stop();
    const QString texto = m_intervalo.Aplicar(m_segundos->text());
    if (texto != m_segundos->text())
        m_segundos->setText(texto);
    ActivarTemporizador();
}

void frmMonitor::AbrirInterfaz()
{
    const QString programa = Utilidades::AgregarSeparador(m_carpetaPrograma, QLatin1Char('/')) + QStringLiteral("bqz");
    if (!plataforma::LanzadorProcesos::Actual()->IniciarSeparado(programa, {}, m_carpetaPrograma))
        qWarning("Monitor de Salvix: no se pudo iniciar %s", qUtf8Printable(programa));
}

void frmMonitor::Descargar()
{
    if (m_descargado)
        return;
    m_descargado = true;
    m_temporizador->stop();
    m_bandeja->Quitar();
    hide();
    emit Terminado();
}

void frmMonitor::changeEvent(QEvent *evento)
{
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            AplicarIntervalo();
        else
            m_temporizador->stop();
    } else if (evento->type() == QEvent::WindowStateChange) {
        // Hidden once the state change is over, not inside it.
        if (isMinimized() && !m_enBandeja && m_bandeja->Disponible())
            QTimer::singleShot(0, this, &frmMonitor::OcultarEnBandeja);
    }
}

void frmMonitor::closeEvent(QCloseEvent *evento)
{
    Descargar();
    evento->accept();
}

bool frmMonitor::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_segundos && evento->type() == QEvent::FocusOut) {
        // Leaving the window is no leaving of the box: the window's own
        // deactivation already stops the timer.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(evento)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            const QString texto = m_intervalo.TrasPerderFoco(m_segundos->text());
            if (texto != m_segundos->text())
                m_segundos->setText(texto);
            AplicarIntervalo();
        }
    }
    return QWidget::eventFilter(objeto, evento);
}
