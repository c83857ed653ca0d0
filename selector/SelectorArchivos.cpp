/*
 * Builds the selector's widgets around NucleoSelector: two views show its models, while its
 * signals and hooks drive the timer, progress box, wait cursor and input lock. User actions go
 * from the views to the core, and selections the core asks for come back under m_sincronizando so
 * that they are not reported to it again. Each change of size or drag of the bar computes a new
 * Disposicion from the last one, places the children and raises Resize. The progress box exists
 * only between its first use and CerrarProgreso, so code reaches it through Progreso or tests
 * m_progreso for null. Most public methods hand straight over to the core.
 */
#include "selector/SelectorArchivos.h"

#include "selector/BloqueoEntrada.h"
#include "selector/DelegadoCasillas.h"
#include "selector/IconosSelector.h"
#include "selector/NucleoSelector.h"
#include "selector/SeparadorSelector.h"
#include "selector/cLVHeaderSortIcons.h"
#include "selector/frmSeleccionando.h"

#include "common/UtilidadesGui.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace archpick {

// The models are set on the views before the signals are connected, because setModel gives a view
// a new selection model and a connection to the earlier one would hear nothing.
SelectorArchivos::SelectorArchivos(QWidget *parent)
    : QWidget(parent)
    , m_nucleo(std::make_unique<NucleoSelector>())
    , m_iconos(std::make_unique<IconosSelector>())
    , m_disposicion(Disposicion::Inicial())
{
    m_arbol = new QTreeView(this);
    m_arbol->setObjectName(QStringLiteral("TreeView1"));
    m_arbol->setModel(m_nucleo->Arbol());
    m_arbol->setHeaderHidden(true);
    m_arbol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_arbol->setSelectionMode(QAbstractItemView::SingleSelection);
    m_arbol->setIndentation(19);
    m_arbol->setUniformRowHeights(true);
    m_arbol->setItemDelegate(new DelegadoCasillas(m_arbol));

    m_separador = new SeparadorSelector(this);

    m_lista = new QTreeView(this);
    m_lista->setObjectName(QStringLiteral("ListView1"));
    m_lista->setModel(m_nucleo->Lista());
    m_lista->setRootIsDecorated(false);
    m_lista->setItemsExpandable(false);
    m_lista->setUniformRowHeights(true);
    m_lista->setItemDelegate(new DelegadoCasillas(m_lista));
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lista->setSortingEnabled(false);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->header()->setSectionsClickable(true);
    m_lista->header()->setStretchLastSection(false);
    m_lista->installEventFilter(this);
    // Two filters are needed: key presses reach the list itself, while the resize that matters for
    // the name column is the viewport's.
    m_lista->viewport()->installEventFilter(this);

    m_temporizador = new QTimer(this);
    m_temporizador->setObjectName(QStringLiteral("Timer"));
    // The timer is not single-shot: it keeps firing until it is stopped, which MostrarProgreso
    // allows for.
    m_temporizador->setInterval(300);
    connect(m_temporizador, &QTimer::timeout, this, &SelectorArchivos::MostrarProgreso);

    m_bloqueo = new BloqueoEntrada(this);

    m_nucleo->Arbol()->decoracion = [this](const NodoSelector &nodo, int rol) -> QVariant {
        if (rol == Qt::DecorationRole)
            return m_iconos->Icono(nodo.icono, nodo.texto, nodo.archivoIcono);
        if (rol == Qt::FontRole && nodo.negrita) {
            // Starts from the tree's own font, so bold nodes keep its family and size.
            QFont fuente = m_arbol->font();
            fuente.setBold(true);
            return fuente;
        }
        return QVariant();
    };
    m_nucleo->Lista()->decoracion = [this](const FilaSelector &fila, int rol) -> QVariant {
        if (rol == Qt::DecorationRole)
            return m_iconos->Icono(fila.icono, fila.texto);
        return QVariant();
    };

    GanchosSelector &g = m_nucleo->Ganchos();
    // A walk asks for window events at every folder it reaches; they are
    // delivered at most every kIntervaloBombeoMs: often enough for the window
    // to paint and "Detener" to answer, seldom enough that painting the tree
    // does not cost more than the walk itself.
    g.bombear = [this] {
        // The timer is not valid before its first start, so the first request always goes through.
        // After that a request 10 ms later is dropped and one at 15 ms is served.
        if (m_ultimoBombeo.isValid() && m_ultimoBombeo.elapsed() < kIntervaloBombeoMs)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Started after the events are delivered, so the pause is counted from their end: if
        // painting takes 40 ms, the walk still gets its 15 ms before the next delivery.
        m_ultimoBombeo.start();
    };
    g.temporizador = [this](bool activo) {
        if (activo)
            m_temporizador->start();
        else
            m_temporizador->stop();
    };
    // Progreso creates the box if needed but does not show it, so texts that arrive before the
    // timer fires are already in place when it appears.
    g.textoSeleccionando = [this](const QString &texto) { Progreso()->EstablecerSeleccionando(texto); };
    g.contadores = [this](const QString &archivos, const QString &carpetas, const QString &tamano) {
        Progreso()->EstablecerContadores(archivos, carpetas, tamano);
    };
    g.cerrarProgreso = [this] { CerrarProgreso(); };
    // Qt keeps override cursors on a stack, so every call with true must be matched by one with
    // false or the wait cursor stays.
    g.punteroEspera = [](bool activo) {
        if (activo)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // The lock is given a function and not the pointer, because the box may be created or dropped
    // while the lock is active.
    g.bloquearEntrada = [this](bool activo) {
        if (activo)
            m_bloqueo->Activar([this]() -> QWidget * { return m_progreso; });
        else
            m_bloqueo->Desactivar();
    };
    g.vistaCargada = [this] { EmitirResize(); };

    connect(m_nucleo.get(), &NucleoSelector::HayCambios, this, &SelectorArchivos::HayCambios);
    connect(m_nucleo.get(), &NucleoSelector::SeleccionPedida, this, [this](const QModelIndex &indice) {
        // setCurrentIndex raises currentChanged before it returns; the flag keeps that handler
        // from selecting the same node in the core again.
        m_sincronizando = true;
        m_arbol->setCurrentIndex(indice);
        m_sincronizando = false;
    });
    connect(m_nucleo.get(), &NucleoSelector::ExpansionPedida, this,
        [this](const QModelIndex &indice) { m_arbol->expand(indice); });
    connect(m_nucleo.get(), &NucleoSelector::FilaPedida, this, [this](int fila) {
        const QModelIndex indice = m_nucleo->Lista()->index(fila, 0);
        m_lista->setCurrentIndex(indice);
        m_lista->scrollTo(indice);
    });
    // Handles only changes that come from the view itself, such as a click or an arrow key.
    connect(m_arbol->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &actual) {
        if (!m_sincronizando)
            m_nucleo->SeleccionarNodo(m_nucleo->Arbol()->Nodo(actual));
    });
    connect(m_nucleo->Lista(), &QAbstractItemModel::modelReset, this, &SelectorArchivos::AplicarAnchosColumnas);
    // Rows can arrive in several slices after the reset, so the name column is measured again at
    // each insertion.
    connect(m_nucleo->Lista(), &QAbstractItemModel::rowsInserted, this, &SelectorArchivos::EnsancharNombres);
    connect(m_lista, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex &indice) { m_nucleo->AbrirFila(indice.row()); });
    connect(m_lista->header(), &QHeaderView::sectionClicked, this, [this](int columna) {
        const bool descendente = m_nucleo->OrdenarColumna(columna);
        // The icon helper is created at the first click on a header and kept for later ones.
        // OrdenarColumna runs first because its result picks the icon: 1 for descending, 0
        // otherwise.
        if (!m_iconosOrden) {
            m_iconosOrden = std::make_unique<cLVHeaderSortIcons>();
            m_iconosOrden->setListView(m_lista);
        }
        m_iconosOrden->SetHeaderIcons(columna, descendente ? 1 : 0);
    });
    connect(m_separador, &SeparadorSelector::Arrastre, this, &SelectorArchivos::Arrastrar);

    // 8370 × 5760 twips.
    resize(558, 384);
    // At 15 twips to the pixel, 8370 and 5760 give 558 and 384. A hidden widget gets its resize
    // event only just before it is shown, so the children are placed here without waiting for it.
    Colocar();
}

// The members, m_nucleo with its models among them, are destroyed before the QWidget base deletes
// the child views, so the views are detached here while both sides still exist. The timer and the
// input lock are stopped first.
SelectorArchivos::~SelectorArchivos()
{
    m_temporizador->stop();
    m_bloqueo->Desactivar();
    // The views go before the models they show.
    m_lista->setModel(nullptr);
    m_arbol->setModel(nullptr);
    // May be null, when no box was needed or the last one was closed; delete then does nothing.
    delete m_progreso;
}

bool SelectorArchivos::CargarAplicaInt(nuvex::AplicacionIntegradaPtr &AplicaInt)
{
    return m_nucleo->CargarAplicaInt(AplicaInt);
}

bool SelectorArchivos::CargarCatalogo(const nuvex::CatalogoCopiaPtr &ExtCat)
{
    return m_nucleo->CargarCatalogo(ExtCat);
}

bool SelectorArchivos::CargarSegunCatalogo(const nuvex::CatalogoCopiaPtr &ExtCat)
{
    return m_nucleo->CargarSegunCatalogo(ExtCat);
}

void SelectorArchivos::Cargar()
{
    m_nucleo->Cargar();
}

nuvex::CatalogoCopiaPtr SelectorArchivos::ObtenerCatalogo() const
{
    return m_nucleo->ObtenerCatalogo();
}

void SelectorArchivos::SetTVProfundidadExpand(quint8 prof)
{
    m_nucleo->SetTVProfundidadExpand(prof);
}

quint8 SelectorArchivos::GetTVProfundidadExpand() const
{
    return m_nucleo->GetTVProfundidadExpand();
}

bool SelectorArchivos::PermitirEventosShell() const
{
    return m_nucleo->PermitirEventosShell();
}

void SelectorArchivos::SetPermitirEventosShell(bool b)
{
    m_nucleo->SetPermitirEventosShell(b);
}

void SelectorArchivos::UserControl_Resize()
{
    // The previous layout is an input, so the new one is worked out from it and not from the size
    // alone. The order is fixed: compute, place, then report the widths.
    m_disposicion = Disposicion::Calcular(m_disposicion, width(), height());
    Colocar();
    EmitirResize();
}

void SelectorArchivos::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UserControl_Resize();
}

// The one place that sets the children's geometry; m_disposicion must be up to date before the
// call.
void SelectorArchivos::Colocar()
{
    m_arbol->setGeometry(m_disposicion.arbol);
    m_separador->setGeometry(m_disposicion.separador);
    m_lista->setGeometry(m_disposicion.lista);
}

// Takes the bar's horizontal movement and follows the same path as a resize, so the host also
// hears of widths changed by dragging.
void SelectorArchivos::Arrastrar(int dx)
{
    m_disposicion = Disposicion::Arrastrar(m_disposicion, dx, width());
    Colocar();
    EmitirResize();
}

void SelectorArchivos::EmitirResize()
{
    emit Resize(static_cast<qint16>(m_disposicion.arbol.width()), static_cast<qint16>(m_disposicion.lista.width()));
}

// Runs after each reset of the list model, when the set of columns may have changed.
void SelectorArchivos::AplicarAnchosColumnas()
{
    QHeaderView *cabecera = m_lista->header();
    cabecera->setSortIndicatorShown(false);
    const auto &columnas = m_nucleo->Lista()->Columnas();
    for (int i = 0; i < columnas.size(); ++i)
        cabecera->resizeSection(i, columnas[i].ancho);
    // The design's widths are the least: no caption is cut in the font at hand, and the names read whole while the
    // list has room beside the other columns.
    Utilidades::AnchoMinimoColumnas(m_lista, cabecera);
    // Must come last, since the room left for names depends on the final widths of the other
    // columns.
    EnsancharNombres();
}

// Widens the name column to its longest content or to the room left, whichever is less, and never
// narrows it. With other columns of 300, a viewport of 600 and names needing 150, it grows from
// 120 to 150; with a viewport of 400 only 100 is left, so it stays at 120.
void SelectorArchivos::EnsancharNombres()
{
    // A list loaded before it is shown has no room yet: the names widen again as the list grows or fills.
    QHeaderView *cabecera = m_lista->header();
    if (cabecera->count() == 0)
        return;
    int otras = 0;
    for (int i = 1; i < cabecera->count(); ++i)
        otras += cabecera->sectionSize(i);
    // The cast is needed because QTreeView redeclares sizeHintForColumn as protected; the call is
    // virtual, so the tree's own version still runs. When the other columns overfill the viewport
    // the result is negative and nothing changes.
    const int nombres = std::min(
        static_cast<const QAbstractItemView *>(m_lista)->sizeHintForColumn(0), m_lista->viewport()->width() - otras);
    if (nombres > cabecera->sectionSize(0))
        cabecera->resizeSection(0, nombres);
}

bool SelectorArchivos::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_lista->viewport() && evento->type() == QEvent::Resize)
        EnsancharNombres();
    if (objeto == m_lista && evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            const QModelIndex actual = m_lista->currentIndex();
            if (actual.isValid())
                m_nucleo->PulsarEnterFila(actual.row());
            // The key is consumed even without a current row, so the view never applies its own
            // handling of Enter.
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

// Each new box needs its own connection to the core, because closing one deletes it together with
// its connections.
frmSeleccionando *SelectorArchivos::Progreso()
{
    if (!m_progreso) {
        m_progreso = new frmSeleccionando(this);
        connect(m_progreso, &frmSeleccionando::Detener, m_nucleo.get(), &NucleoSelector::Detener);
    }
    return m_progreso;
}

void SelectorArchivos::MostrarProgreso()
{
    frmSeleccionando *caja = Progreso();
    // The timer fires again every 300 ms while it is active, so a box already on screen is left
    // alone.
    if (!caja->isVisible())
        caja->show();
}

void SelectorArchivos::CerrarProgreso()
{
    if (!m_progreso)
        return;
    m_progreso->hide();
    // Deletion waits for the event loop, since this can be reached while the box is still handling
    // an event of its own. The pointer is cleared at once, so the next Progreso builds a new box
    // and the input lock no longer sees the old one.
    m_progreso->deleteLater();
    m_progreso = nullptr;
}

} // namespace archpick
