/*
 * Shows one log record in a single reusable window: a header, a list of entries and a status line
 * with totals. Abrir is the complete path: it obtains the window from Instancia, stores the record
 * and its id, then calls Mostrar and Cargar. Cargar reads only log and Id, so both must be set
 * before it, and setting them later changes nothing on screen until it runs again. Closing drops
 * the record and destroys the window, after which Instancia builds another.
 */
#include "client/workspace/frmDetalleLog.h"

#include "client/workspace/IconosPrincipal.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "plataforma/AbridorUrl.h"
#include "plataforma/DialogosArchivo.h"
#include "selector/RegistroProgreso.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Does not own the window: QPointer turns null by itself when the widget is destroyed, which is
// how Instancia learns that it needs a new one.
QPointer<frmDetalleLog> g_visor;

// The general date text of the operation monitors, which show the same entries while they happen: the desktop's
// locale is no guide here (under the C locale it wrote English month names among the Spanish texts).
QString Momento(const QDateTime &momento)
{
    return archpick::RegistroProgreso::FechaGeneral(momento);
}

// Makes an empty value label, filled later by Cargar. Plain text format keeps markup characters in
// a record from being rendered as rich text.
QLabel *Valor(QWidget *padre, const char *nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel *Titulo(QWidget *padre, const QString &texto)
{
    auto *l = new QLabel(texto, padre);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// True when every bit of b is set in t, since adding bits already present changes nothing. For t =
// 80 (64 + 16) and b = 16, 80 | 16 is still 80, so true; for b = 8 the result is 88, so false.
bool Tiene(quint8 t, quint8 b)
{
    return (t | b) == t;
}

} // namespace

frmDetalleLog *frmDetalleLog::Instancia()
{
    if (!g_visor)
        g_visor = new frmDetalleLog; // ownerless; deletes itself on close
    return g_visor;
}

frmDetalleLog::frmDetalleLog()
    : QWidget(nullptr, Qt::Window)
{
    // The window has no parent to delete it, so closing is what ends its life. For the same reason
    // it must live on the heap, as Instancia creates it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmDetalleLog"));
    setWindowTitle(QStringLiteral("Detalles del Registro"));

    auto *cabecera = new QWidget(this);
    cabecera->setObjectName(QStringLiteral("Picture1"));
    cabecera->setAutoFillBackground(true);
    QPalette amarillo = cabecera->palette();
    amarillo.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));
    amarillo.setColor(QPalette::WindowText, Qt::black);
    cabecera->setPalette(amarillo);
    m_id = Valor(cabecera, "LblId");
    m_fechaHora = Valor(cabecera, "LblFH");
    m_descripcion = Valor(cabecera, "LblDesc");
    m_codTipo = Valor(cabecera, "LblCodTipo");
    m_usuarioEquipo = Valor(cabecera, "LblUsuarioEquipo");
    auto *rejilla = new QGridLayout(cabecera);
    rejilla->addWidget(Titulo(cabecera, QStringLiteral("Id:")), 0, 0);
    rejilla->addWidget(m_id, 0, 1);
    rejilla->addWidget(Titulo(cabecera, QStringLiteral("Fecha y Hora:")), 0, 2);
    rejilla->addWidget(m_fechaHora, 0, 3);
    rejilla->addWidget(Titulo(cabecera, QStringLiteral("Descripción:")), 0, 4);
    rejilla->addWidget(m_descripcion, 0, 5);
    rejilla->addWidget(Titulo(cabecera, QStringLiteral("Cód.Tipo:")), 1, 0);
    rejilla->addWidget(m_codTipo, 1, 1);
    rejilla->addWidget(Titulo(cabecera, QStringLiteral("Usuario / Equipo:")), 1, 2);
    rejilla->addWidget(m_usuarioEquipo, 1, 3, 1, 3);
    // The description column takes the spare width, and the user and computer value below spans
    // into it.
    rejilla->setColumnStretch(5, 1);

    m_lista = new QTreeWidget(this);
    m_lista->setObjectName(QStringLiteral("ListView1"));
    m_lista->setRootIsDecorated(false);
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setAllColumnsShowFocus(true);
    m_lista->setHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Fecha y Hora"), QStringLiteral("Información")});
    m_lista->setColumnWidth(0, Twips::APixelesX(1600));
    m_lista->setColumnWidth(1, Twips::APixelesX(1900));
    m_lista->setColumnWidth(2, Twips::APixelesX(6800));

    auto *botones = new QWidget(this);
    botones->setObjectName(QStringLiteral("pictZonaBotones"));
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), botones);
    cerrar->setObjectName(QStringLiteral("Cerrar"));
    auto *guardar = new QPushButton(QStringLiteral("Guardar como..."), botones);
    guardar->setObjectName(QStringLiteral("GuardarComo"));
    auto *capaBotones = new QHBoxLayout(botones);
    capaBotones->setContentsMargins(0, 0, 0, 0);
    capaBotones->addWidget(guardar);
    capaBotones->addStretch();
    capaBotones->addWidget(cerrar);

    auto *barra = new QStatusBar(this);
    barra->setObjectName(QStringLiteral("StatusBar1"));
    barra->setSizeGripEnabled(true);
    m_estado = new QLabel(barra);
    m_estado->setTextFormat(Qt::PlainText);
    barra->addWidget(m_estado);

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(7, 7, 7, 0);
    capa->addWidget(cabecera);
    capa->addWidget(m_lista, 1);
    capa->addWidget(botones);
    capa->addWidget(barra);
    // At 96 dpi, with 15 twips to the pixel, this is 928 x 598.
    resize(Twips::APixelesX(13920), Twips::APixelesY(8970));

    connect(cerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(guardar, &QPushButton::clicked, this, &frmDetalleLog::GuardarComo);
}

// An already open viewer is reused, so its previous record is replaced rather than shown in a
// second window.
void frmDetalleLog::Abrir(nuvex::RegistroPtr registro, const QString &id)
{
    frmDetalleLog *visor = Instancia();
    // A null record becomes an empty one, which keeps the rule that log is not null and gives a
    // blank window instead of a crash.
    visor->log = registro ? std::move(registro) : std::make_shared<nuvex::Registro>();
    visor->Id = id;
    visor->Mostrar();
    visor->Cargar();
}

// show() does nothing for a window that is already visible, so raise() and activateWindow() are
// needed to bring a viewer out from behind others.
void frmDetalleLog::Mostrar()
{
    show();
    raise();
    activateWindow();
}

// The type is a set of flags and several may be present, so the order of the tests is the order of
// severity. For 80 (64 + 16) the error test matches first and the warning bit is ignored; 136 (128
// + 8) reads as a warning, not as completed; 0 falls through to plain information.
frmDetalleLog::Clase frmDetalleLog::Clasificar(quint8 t)
{
    if (Tiene(t, 32) || Tiene(t, 16))
        return {QStringLiteral("i"), QStringLiteral("Error"), true, false};
    if (Tiene(t, 64) || Tiene(t, 8))
        return {QStringLiteral("h"), QStringLiteral("Aviso"), false, true};
    if (Tiene(t, 128))
        return {QStringLiteral("j"), QStringLiteral("Completado"), false, false};
    return {QStringLiteral("g"), QStringLiteral("Información"), false, false};
}

void frmDetalleLog::Cargar()
{
    m_lista->clear();
    m_entradas = m_errores = m_avisos = 0;
    // log is a public member that a caller may have set to null, and the lines below dereference
    // it.
    if (!log)
        log = std::make_shared<nuvex::Registro>();
    m_id->setText(Id);
    m_descripcion->setText(log->Descripcion());
    m_usuarioEquipo->setText(log->Usuario() + QStringLiteral(" / ") + log->Equipo());
    m_fechaHora->setText(Momento(log->FechaHora()));
    m_codTipo->setText(log->Codigo());
    const QMap<QString, QIcon> iconos = IconosPrincipal::ImageList1();
    // Entries are numbered from 1 to NumEntradas() inclusive. A null entry is skipped and not
    // counted, so the totals match the rows on screen.
    for (int i = 1; i <= log->NumEntradas(); ++i) {
        const nuvex::EntradaRegistroPtr e = log->Entradas(i);
        if (!e)
            continue;
        const Clase c = Clasificar(e->Tipo());
        auto *fila = new QTreeWidgetItem(m_lista, {c.tipo, Momento(e->FechaHora()), e->Texto()});
        fila->setIcon(0, iconos.value(c.icono));
        // The icon's key is kept with the row because a QIcon cannot be turned back into its name.
        fila->setData(0, Qt::UserRole, c.icono);
        ++m_entradas;
        m_errores += c.error ? 1 : 0;
        m_avisos += c.aviso ? 1 : 0;
    }
    // The design widths are for a smaller font: a date must read whole.
    for (int columna : {0, 1}) {
        const int diseno = m_lista->columnWidth(columna);
        m_lista->resizeColumnToContents(columna);
        // The larger of the present width and the content width wins: a column of 126 pixels grows
        // to 150 for longer text but stays at 126 when the text needs 90. A reload therefore does
        // not narrow a column.
        m_lista->setColumnWidth(columna, std::max(diseno, m_lista->columnWidth(columna)));
    }
    m_estado->setText(QStringLiteral("Registro de fecha ") + Momento(log->FechaHora())
        + QStringLiteral("  Núm. registros: ") + QString::number(m_entradas) + QStringLiteral("  Núm. Errores: ")
        + QString::number(m_errores) + QStringLiteral("  Núm. Avisos: ") + QString::number(m_avisos));
}

// Writes the record itself, not the rows of the list. An empty path means the file dialog was
// cancelled and ends quietly; a failed write is reported and skips the offer to open the file.
void frmDetalleLog::GuardarComo()
{
    const QString ruta
        = plataforma::DialogosArchivo::GuardarArchivo(this, QStringLiteral("Nombre de archivo para volcar el LOG"),
            QDir::homePath(), QStringLiteral("Archivos TXT (*.txt)"), QStringLiteral("txt"));
    if (ruta.isEmpty())
        return;
    if (!log || !log->GuardarComoTexto(ruta)) {
        Utilidades::MostrarMensaje(
            QStringLiteral("No se pudo guardar el volcado en ") + ruta, Utilidades::Indicadores::IconoAviso);
        return;
    }
    const QString crlf = QStringLiteral("\r\n");
    if (Utilidades::MostrarMensaje(QStringLiteral("Se ha guardado un volcado de este registro en: ") + crlf + crlf
                + ruta + crlf + crlf + QStringLiteral("¿Desea abrirlo?"),
            Utilidades::Indicadores::SiNo | Utilidades::Indicadores::IconoInformacion)
        == Utilidades::Respuestas::Si) {
        // A failure to open is reported separately, since the file has already been saved by then.
        if (!plataforma::AbridorUrl::AbrirArchivo(ruta))
            Utilidades::MostrarMensaje(
                QStringLiteral("No se pudo abrir el archivo ") + ruta, Utilidades::Indicadores::IconoAviso);
    }
}

void frmDetalleLog::keyPressEvent(QKeyEvent *evento)
{
    // A plain QWidget, unlike a QDialog, does not close on Esc by itself.
    if (evento->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(evento);
}

void frmDetalleLog::closeEvent(QCloseEvent *evento)
{
    // Releases the viewer's hold on the record at once, without waiting for the window to be
    // destroyed, and leaves an empty record so that log stays valid.
    log = std::make_shared<nuvex::Registro>();
    Id.clear();
    m_entradas = m_errores = m_avisos = 0;
    QWidget::closeEvent(evento);
}
