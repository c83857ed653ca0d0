/*
 * Drives the browsing of stored copies: it queries the list for a date range, opens one copy's
 * contents, and restores or deletes what is ticked there. The selected row's tag supplies the ids
 * for the requests, and the opened catalogue lives in SelectorArchivos2, from which the sub-tab,
 * the restore and the deletion all take it. The main window holds the shared state: IdBackup,
 * VistaRestaurar and the catalogue handed to each operation. A copy has to be opened before a
 * restore, since that is when IdBackup and the selector's catalogue are set together.
 */
#include "client/workspace/ManejadorCopiasGuardadas.h"

#include "client/controls/TiraPestanas.h"
#include "client/core/Dialogos.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/core/VistaInforme.h"
#include "client/workspace/UtilsGUIListas.h"
#include "client/workspace/frmDecisionesDeRestaurarcion.h"
#include "client/workspace/frmDeleteMonitor.h"
#include "client/workspace/frmDetalleLog.h"
#include "client/workspace/frmRestoreMonitor.h"
#include "client/workspace/frm_Principal.h"
#include "common/Utilidades.h"
#include "selector/SelectorArchivos.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTreeWidget>

namespace {

// The TabStrip index that shows the file selector; any other index shows ListView2.
constexpr int kVerPorRecurso = 1;
constexpr quint8 kProfundidadContenido = 200;

} // namespace

ManejadorCopiasGuardadas::ManejadorCopiasGuardadas(frm_Principal &ventana, SesionBqz &sesion)
    : QObject(&ventana)
    , m_ventana(ventana)
    , m_sesion(sesion)
{
    setObjectName(QStringLiteral("ManejadorCopiasGuardadas"));
    connect(ventana.Command1, &QPushButton::clicked, this, &ManejadorCopiasGuardadas::ConsultarCopias);
    connect(ventana.ListView1, &QTreeWidget::itemDoubleClicked, this, &ManejadorCopiasGuardadas::AbrirCopia);
    // In a scrolling view the mouse events go to the viewport, so a filter on the tree itself
    // would not see the presses.
    ventana.ListView1->viewport()->installEventFilter(this);
    if (auto *cargar = ventana.mnu_lista_backup->findChild<QAction *>(QStringLiteral("mnu_cargar_lista")))
        connect(cargar, &QAction::triggered, this, &ManejadorCopiasGuardadas::AbrirCopia);
    if (auto *registro = ventana.mnu_lista_backup->findChild<QAction *>(QStringLiteral("mnu_mostrar_registro")))
        connect(registro, &QAction::triggered, this, &ManejadorCopiasGuardadas::MostrarRegistroCopia);
    connect(ventana.Command3, &QPushButton::clicked, this, &ManejadorCopiasGuardadas::VolverALista);
    connect(ventana.TabStrip, &TiraPestanas::Click, this, &ManejadorCopiasGuardadas::AplicarSubpestana);
    connect(ventana.SelectorArchivos2, &archpick::SelectorArchivos::HayCambios, this,
        &ManejadorCopiasGuardadas::SelectorArchivos2_HayCambios);
    connect(ventana.Command2, &QPushButton::clicked, this, &ManejadorCopiasGuardadas::Restaurar);
    connect(ventana.Command8, &QPushButton::clicked, this, &ManejadorCopiasGuardadas::EliminarSeleccion);
}

ManejadorCopiasGuardadas::~ManejadorCopiasGuardadas() = default;

// Null when nothing is selected; the callers test for it before they read the row.
QTreeWidgetItem *ManejadorCopiasGuardadas::FilaSeleccionada() const
{
    const QList<QTreeWidgetItem *> filas = m_ventana.ListView1->selectedItems();
    return filas.isEmpty() ? nullptr : filas.first();
}

// Splits the tag at its first comma. For "15,8,2" coma is 2, so part 0 gives "15" and part 1 gives
// "8,2"; for "x,8" part 0 is empty because "x" is not a number. Only part 0 is checked as a
// number.
QString ManejadorCopiasGuardadas::ParteEtiqueta(int parte) const
{
    const QTreeWidgetItem *fila = FilaSeleccionada();
    if (fila == nullptr)
        return QString();
    const QString etiqueta = fila->data(0, VistaInforme::RolEtiqueta).toString();
    const int coma = static_cast<int>(etiqueta.indexOf(QLatin1Char(',')));
    // The log id is all that follows the first comma, as the service wrote it.
    if (parte != 0)
        return coma < 0 ? QString() : etiqueta.mid(coma + 1);
    // The tag comes from the service: a copy id that is no number asks nothing.
    const QString texto = etiqueta.left(coma);
    bool ok = false;
    texto.toLongLong(&ok);
    return ok ? texto : QString();
}

void ManejadorCopiasGuardadas::ConsultarCopias()
{
    m_ventana.Command1->setEnabled(false);
    // Enables the button again on every way out, an exception included.
    const auto habilitar = qScopeGuard([this] { m_ventana.Command1->setEnabled(true); });
    m_ventana.Ejecutar("Consultar Copias", [this] {
        // Cleared before the request, so a failed query does not leave the rows of an earlier date
        // range on show.
        m_ventana.ListView1->clear();
        UtilsGUI::CargarListaCopias(
            m_sesion, m_ventana.DTPicker1->date(), m_ventana.DTPicker2->date(), m_ventana.ListView1);
    });
}

void ManejadorCopiasGuardadas::AbrirCopia()
{
    // The request pumps the window's messages: a second double click meanwhile is ignored.
    if (m_abriendo)
        return;
    // Puts the flag back to false on each exit, the early returns inside the lambda included;
    // otherwise no further copy could be opened.
    const QScopedValueRollback<bool> abriendo(m_abriendo, true);
    m_ventana.Ejecutar("Abrir copia", [this] {
        const QTreeWidgetItem *fila = FilaSeleccionada();
        if (fila == nullptr)
            return;
        // Name and id are read before the request, because the selection can change while it pumps
        // messages.
        const QString nombre = fila->text(0);
        bool ok = false;
        // ParteEtiqueta accepts any 64-bit number, but the id must fit 32 bits: "3000000000"
        // passes there and stops here, as does an empty part.
        const qint32 id = ParteEtiqueta(0).toInt(&ok);
        if (!ok)
            return;
        bool rechazada = false;
        nuvex::CatalogoCopiaPtr catalogo = UtilsGUI::ObtenerCatalogoCopia(m_sesion, QString::number(id), &rechazada);
        // The refusal was shown; the panel keeps the copy it showed, and
        // IdBackup stays that copy's, for a restore from it.
        if (rechazada)
            return;
        m_ventana.IdBackup = id;
        // An answer that is neither refused nor carries a catalogue opens as an empty one, so the
        // calls below have an object to work on.
        if (!catalogo)
            catalogo = std::make_shared<nuvex::CatalogoCopia>();
        // Created once and left in the window, so the catalogue and the contents list in
        // AplicarSubpestana use the same holder.
        if (!m_ventana.AplicasInt)
            m_ventana.AplicasInt = std::make_shared<nuvex::AplicacionesIntegradas>();
        catalogo->setAplicasInt(m_ventana.AplicasInt);
        catalogo->setNombre(nombre);

        m_ventana.Picture2->hide();
        m_ventana.Picture5->show();
        m_ventana.Picture5->raise();
        // 2 marks the contents panel as the one showing, 1 the list; VolverALista sets it back.
        m_ventana.VistaRestaurar = 2;
        m_ventana.SelectorArchivos2->CargarSegunCatalogo(catalogo);
        m_ventana.SelectorArchivos2->SetTVProfundidadExpand(kProfundidadContenido);
        // Must follow the loading: on the contents sub-tab it fills ListView2 from the catalogue
        // the selector now holds.
        AplicarSubpestana();
        m_ventana.Form_Resize();
    });
}

// Makes a right click act on the row under the pointer. Returning true swallows the press; a left
// press on a row goes on to the tree, which needs it for its own selection and double click.
bool ManejadorCopiasGuardadas::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::MouseButtonPress && objeto == m_ventana.ListView1->viewport()) {
        const auto *raton = static_cast<QMouseEvent *>(evento);
        QTreeWidgetItem *fila = m_ventana.ListView1->itemAt(raton->position().toPoint());
        // A right click beside the rows offers nothing and keeps the selection.
        if (fila == nullptr)
            return raton->button() == Qt::RightButton;
        // The menu's actions find their copy through the selected row, so the row has to be
        // current before the menu appears.
        m_ventana.ListView1->setCurrentItem(fila);
        if (raton->button() == Qt::RightButton) {
            m_ventana.mnu_lista_backup->popup(raton->globalPosition().toPoint());
            return true;
        }
    }
    return QObject::eventFilter(objeto, evento);
}

// Unlike the copy id, the log id is passed on as the text it is; only an empty one ends the call.
void ManejadorCopiasGuardadas::MostrarRegistroCopia()
{
    m_ventana.Ejecutar("Mostrar registro", [this] {
        const QString idLog = ParteEtiqueta(1);
        if (idLog.isEmpty())
            return;
        frmDetalleLog::Abrir(UtilsGUI::ObtenerDetalleLog(m_sesion, idLog), idLog);
    });
}

// Only swaps the panels: IdBackup and the selector's catalogue stay as they were, and the list of
// copies is not queried again.
void ManejadorCopiasGuardadas::VolverALista()
{
    m_ventana.Picture2->show();
    m_ventana.Picture2->raise();
    m_ventana.Picture5->hide();
    m_ventana.VistaRestaurar = 1;
    AplicarSubpestana();
}

void ManejadorCopiasGuardadas::AplicarSubpestana()
{
    m_ventana.Ejecutar("TabStrip", [this] {
        if (m_ventana.TabStrip->Seleccionada() == kVerPorRecurso) {
            m_ventana.ListView2->hide();
            m_ventana.SelectorArchivos2->show();
            return;
        }
        m_ventana.ListView2->show();
        m_ventana.ListView2->raise();
        m_ventana.SelectorArchivos2->hide();
        // Filled again at each switch, so the list follows the selector's catalogue as it is at
        // that moment.
        UtilsGUI::MostrarContenidoCatalogo(
            m_ventana.SelectorArchivos2->ObtenerCatalogo(), m_ventana.ListView2, 1, m_ventana.AplicasInt.get());
    });
}

// Keeps the text in the window as well as in the status bar panel. With 3 files and 2 folders it
// ends in "en 3 archivos (2 carpetas)".
void ManejadorCopiasGuardadas::SelectorArchivos2_HayCambios(qint32 NumDirs, qint32 NumFichs, double SizeTotal)
{
    m_ventana.TextoEstadoRestaurar = QStringLiteral("Selección: ") + Utilidades::FormatearTamano(SizeTotal, 2, 2, false)
        + QStringLiteral(" en ") + QString::number(NumFichs) + QStringLiteral(" archivos (") + QString::number(NumDirs)
        + QStringLiteral(" carpetas") + QStringLiteral(")");
    m_ventana.StatusBar1Panel1->setText(m_ventana.TextoEstadoRestaurar);
}

void ManejadorCopiasGuardadas::Restaurar()
{
    m_ventana.CatalogoRestore = m_ventana.SelectorArchivos2->ObtenerCatalogo();
    // Drops the window's reference on every exit. It is declared before the monitor, so the
    // monitor is destroyed first and has the catalogue for its whole life.
    const auto soltar = qScopeGuard([this] { m_ventana.CatalogoRestore.reset(); });
    if (!m_ventana.CatalogoRestore || m_ventana.CatalogoRestore->NumSeleccionados() == 0) {
        Utilidades::MostrarMensaje(QStringLiteral("La selección está vacía. \r\n\r\nPor favor, seleccione primero qué "
                                                  "archivos de la copia desea restaurar y vuelva a intentarlo."),
            Utilidades::Indicadores::IconoAviso);
        return;
    }
    {
        // The choices come back through objOpcionesRestauracion and not through the dialog, which
        // can therefore be destroyed before the monitor opens. A null value there means that
        // nothing is restored.
        frmDecisionesDeRestaurarcion opciones(&m_ventana);
        Dialogos::Mostrar(opciones);
    }
    if (!objOpcionesRestauracion)
        return;
    frmRestoreMonitor monitor(m_sesion, &m_ventana);
    monitor.setRestoreConfig(objOpcionesRestauracion);
    monitor.setCatalogo(m_ventana.CatalogoRestore);
    // The id stored by AbrirCopia when it loaded this same catalogue; the two must belong to one
    // copy, or files would be asked of another.
    monitor.setIdBackup(m_ventana.IdBackup);
    monitor.setMostrarCuota([this] { UtilsGUI::MostrarCuota(m_sesion, m_ventana.StatusBar1Panel2); });
    Dialogos::Mostrar(monitor);
}

// Deletes the ticked files of the opened copy once ConfirmarEliminacion agrees. An empty selection
// is refused before the question is put.
void ManejadorCopiasGuardadas::EliminarSeleccion()
{
    m_ventana.CatalogoDelete = m_ventana.SelectorArchivos2->ObtenerCatalogo();
    if (!m_ventana.CatalogoDelete || m_ventana.CatalogoDelete->NumSeleccionados() == 0) {
        Utilidades::MostrarMensaje(QStringLiteral("La selección está vacía. \r\n\r\nPor favor, seleccione primero qué "
                                                  "archivos desea eliminar y vuelva a intentarlo."),
            Utilidades::Indicadores::IconoAviso);
        m_ventana.CatalogoDelete.reset();
        return;
    }
    if (!UtilsGUI::ConfirmarEliminacion(m_sesion, &m_ventana, m_ventana.CatalogoDelete, m_ventana.AplicasInt.get()))
        return;
    {
        // The inner block destroys the monitor before the panels change and the list is queried.
        frmDeleteMonitor monitor(m_sesion, &m_ventana);
        monitor.setBD(m_ventana.BD);
        monitor.setCatalogo(m_ventana.CatalogoDelete);
        monitor.setMostrarCuota([this] { UtilsGUI::MostrarCuota(m_sesion, m_ventana.StatusBar1Panel2); });
        Dialogos::Mostrar(monitor);
    }
    // Done however the monitor ended: the contents on show may no longer match the stored copy, so
    // the user returns to a freshly queried list.
    VolverALista();
    ConsultarCopias();
}
