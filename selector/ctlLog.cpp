/*
 * Lays out a fixed-height header, a list and a two-bar panel, and feeds them from m_registro,
 * which holds the texts and percentages shown. A setter stores its value there first and then
 * copies the result into the label or bar; a log entry passes through it to become a row for the
 * model, after which the labels are refreshed together. The constructor builds the widgets from
 * twip positions, captions before the values placed against them. Colocar redoes the geometry on
 * each resize, so the widgets must exist before the first resize event.
 */
#include "selector/ctlLog.h"

#include "common/Twips.h"
#include "common/UtilidadesGui.h"
#include "selector/ModeloListaLog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace archpick {

namespace {

// The control was laid out in twips.
int PxX(int twips)
{
    return Twips::APixelesX(twips);
}

int PxY(int twips)
{
    return Twips::APixelesY(twips);
}

int AltoCabecera()
{
    return PxY(705);
}

int AltoPanelBarras()
{
    return PxY(1125);
}

int MargenBarras()
{
    return PxX(50);
}

int AltoEtiqueta()
{
    return PxY(225);
}

// Between a caption and its value, and between a value and the next caption.
constexpr int kSeparacion = 4;

QFont FuenteControl(bool negrita)
{
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setPointSizeF(8.25);
    fuente.setBold(negrita);
    return fuente;
}

} // namespace

ctlLog::ctlLog(QWidget *parent)
    : QWidget(parent)
{
    m_cabecera = new QFrame(this);
    m_cabecera->setObjectName(QStringLiteral("Picture1"));
    m_cabecera->setFrameShape(QFrame::NoFrame);
    m_cabecera->setAutoFillBackground(true);
    QPalette paleta = m_cabecera->palette();
    paleta.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));
    paleta.setColor(QPalette::WindowText, Qt::black);
    m_cabecera->setPalette(paleta);
    m_cabecera->setGeometry(0, 0, width(), AltoCabecera());

    // Each value follows its caption, however wide the font draws the caption, and ends before the next caption.
    QLabel *titulo = Titulo(QStringLiteral("Descripción:"), 150, 90);
    m_lblDesc = Etiqueta(QStringLiteral("LblDesc"), 1290, 90, 4725, titulo);
    m_tituloEstado = Titulo(QStringLiteral("Estado:"), 5340, 90);
    m_lblEstado = Etiqueta(QStringLiteral("lblEstado"), 6120, 90, 9165, m_tituloEstado);
    titulo = Titulo(QStringLiteral("Archivos procesados:"), 180, 420);
    m_lblArchivosProcesados = Etiqueta(QStringLiteral("lblArchivosProcesados"), 2190, 420, 915, titulo);
    QLabel *errores = Titulo(QStringLiteral("Errores:"), 3390, 420);
    m_lblErrores = Etiqueta(QStringLiteral("lblErrores"), 4230, 420, 765, errores);
    QLabel *avisos = Titulo(QStringLiteral("Avisos:"), 5340, 420);
    m_lblAvisos = Etiqueta(QStringLiteral("lblAvisos"), 6180, 420, 765, avisos);
    QLabel *actual = Titulo(QStringLiteral("% Actual:"), 7830, 420);
    m_lblPorcenAct = Etiqueta(QStringLiteral("lblPorcenAct"), 8760, 420, 1005, actual);
    QLabel *total = Titulo(QStringLiteral("% Total:"), 9810, 420);
    m_lblPorcenTotal = Etiqueta(QStringLiteral("lblPorcenTotal"), 10740, 420, 1185, total);
    // Pairs a value with the caption to its right. lblEstado and lblPorcenTotal have none, so
    // Colocar sizes them against the header's edge.
    const std::pair<QLabel *, const QLabel *> seguidas[] = {{m_lblDesc, m_tituloEstado},
        {m_lblArchivosProcesados, errores}, {m_lblErrores, avisos}, {m_lblAvisos, actual}, {m_lblPorcenAct, total}};
    // Clips each value before the next caption. A value at x 100 and 301 wide, with the next
    // caption at 356, shrinks to 356 - 4 - 100 = 252; the lower bound of 0 covers captions that
    // leave no room.
    for (const auto &[valor, siguiente] : seguidas)
        valor->resize(
            std::max(0, std::min(valor->width(), siguiente->x() - kSeparacion - valor->x())), valor->height());

    // Qt's parent link deletes the model; setModel does not take ownership of it.
    m_modelo = new ModeloListaLog(this);
    QStyle *estilo = QApplication::style();
    m_modelo->SetIconos({
        {QStringLiteral("g"), estilo->standardIcon(QStyle::SP_MessageBoxInformation)},
        {QStringLiteral("h"), estilo->standardIcon(QStyle::SP_MessageBoxWarning)},
        {QStringLiteral("i"), estilo->standardIcon(QStyle::SP_MessageBoxCritical)},
        {QStringLiteral("j"), estilo->standardIcon(QStyle::SP_DialogApplyButton)},
    });

    // A table, not a tree: a tree lays out every row again after each insertion at the top, which an operation of
    // tens of thousands of entries pays at every entry; the table's rows share one height and cost nothing until
    // they are painted.
    m_lista = new QTableView(this);
    m_lista->setObjectName(QStringLiteral("ListView1"));
    m_lista->setFont(FuenteControl(false));
    m_lista->setShowGrid(false);
    m_lista->setWordWrap(false);
    m_lista->verticalHeader()->hide();
    m_lista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_lista->verticalHeader()->setDefaultSectionSize(QFontMetrics(FuenteControl(false)).height() + 4);
    m_lista->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lista->horizontalHeader()->setHighlightSections(false);
    m_lista->setIconSize(QSize(16, 16));
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model has to be set before the column widths, since a header without sections ignores
    // them.
    m_lista->setModel(m_modelo);
    m_lista->horizontalHeader()->setStretchLastSection(false);
    m_lista->setColumnWidth(ModeloListaLog::ColTipo, PxX(1600));
    m_lista->setColumnWidth(ModeloListaLog::ColFechaHora, PxX(1900));
    m_lista->setColumnWidth(ModeloListaLog::ColInformacion, PxX(6800));
    // The entries' dates carry their seconds; the design's widths are for a narrower font.
    Utilidades::AnchoMinimoColumnas(
        m_lista, m_lista->horizontalHeader(), {ModeloListaLog::ColFechaHora}, QStringLiteral("00/00/0000 00:00:00"));
    m_lista->move(0, PxY(720));

    m_panelBarras = new QFrame(this);
    m_panelBarras->setObjectName(QStringLiteral("pictProgressBars"));
    m_panelBarras->setFrameShape(QFrame::NoFrame);
    m_panelBarras->setGeometry(PxX(30), PxY(6990), width(), AltoPanelBarras());

    const auto nuevaBarra = [this](const QString &nombre, int yTwips) {
        auto *barra = new QProgressBar(m_panelBarras);
        barra->setObjectName(nombre);
        barra->setRange(0, 100);
        barra->setValue(0);
        barra->setTextVisible(false);
        barra->setGeometry(0, PxY(yTwips), m_panelBarras->width(), PxY(360));
        return barra;
    };
    // At 15 twips per pixel the bars start at 8 and 40 and are 24 high, which leaves 8 between
    // them; Colocar changes only their width.
    m_barraActual = nuevaBarra(QStringLiteral("ProgressBar2"), 120);
    m_barraTotal = nuevaBarra(QStringLiteral("ProgressBar1"), 600);

    MostrarEtiquetas();
    // The widget is still hidden, so Qt holds the resize event back until it is about to be shown;
    // Colocar first runs then.
    resize(sizeHint());
}

ctlLog::~ctlLog() = default;

// The font is set before adjustSize, because Etiqueta reads the caption's real width from its
// geometry to place the value.
QLabel *ctlLog::Titulo(const QString &texto, int xTwips, int yTwips)
{
    auto *titulo = new QLabel(texto, m_cabecera);
    titulo->setFont(FuenteControl(true));
    titulo->setTextFormat(Qt::PlainText);
    titulo->adjustSize();
    titulo->move(PxX(xTwips), PxY(yTwips));
    return titulo;
}

QLabel *ctlLog::Etiqueta(const QString &nombre, int xTwips, int yTwips, int anchoTwips, const QLabel *titulo)
{
    auto *etiqueta = new QLabel(m_cabecera);
    etiqueta->setObjectName(nombre);
    etiqueta->setFont(FuenteControl(false));
    // Texts come from the engine and the host: never read as markup.
    etiqueta->setTextFormat(Qt::PlainText);
    // right() is the last pixel inside the caption, hence the + 1. With the design x at 86 and a
    // caption ending at pixel 95, the value starts at 100.
    const int x = std::max(PxX(xTwips), titulo->geometry().right() + 1 + kSeparacion);
    // What the start moved is taken off the width, so the right edge stays where the design put
    // it: 315 - (100 - 86) = 301.
    etiqueta->setGeometry(x, PxY(yTwips), PxX(anchoTwips) - (x - PxX(xTwips)), AltoEtiqueta());
    return etiqueta;
}

// Copies the whole record to the screen, since one entry can change the state line and the
// counters together.
void ctlLog::MostrarEtiquetas()
{
    m_lblDesc->setText(m_registro.Descripcion());
    m_lblEstado->setText(m_registro.Estado());
    m_lblArchivosProcesados->setText(m_registro.ArchivosProcesados());
    m_lblErrores->setText(m_registro.NumErrores());
    m_lblAvisos->setText(m_registro.NumAvisos());
    m_lblPorcenAct->setText(m_registro.PorcenActual());
    m_lblPorcenTotal->setText(m_registro.PorcenTotal());
    m_barraActual->setValue(m_registro.BarraActual());
    m_barraTotal->setValue(m_registro.BarraTotal());
}

void ctlLog::SetEntradaLog(const nuvex::EntradaRegistro &entrada)
{
    // The record must take the entry first: it returns the row to insert and updates the counts
    // that MostrarEtiquetas shows.
    m_modelo->AgregarArriba(m_registro.EntradaLog(entrada));
    // The insertion pushes the selected row down, so the new top row is selected anew.
    m_lista->setCurrentIndex(m_lista->model()->index(0, ModeloListaLog::ColTipo));
    MostrarEtiquetas();
}

void ctlLog::SetEntradaLog(const nuvex::EntradaRegistroPtr &entrada)
{
    if (entrada)
        SetEntradaLog(*entrada);
}

// The entries still go through the record one by one, in order, so counts and state line end as
// after single calls; the model and the labels are updated once. For entries A, null, B the rows
// are A and B, and B ends on top.
void ctlLog::SetEntradasLog(const std::vector<nuvex::EntradaRegistroPtr> &entradas)
{
    std::vector<FilaLog> filas;
    filas.reserve(entradas.size());
    for (const nuvex::EntradaRegistroPtr &entrada : entradas) {
        if (entrada)
            filas.push_back(m_registro.EntradaLog(*entrada));
    }
    // With no real entry there is no new row to select, and the current selection stays.
    if (filas.empty())
        return;
    m_modelo->AgregarArriba(std::move(filas));
    m_lista->setCurrentIndex(m_lista->model()->index(0, ModeloListaLog::ColTipo));
    MostrarEtiquetas();
}

// The text goes through the record because MostrarEtiquetas rewrites the labels from it at the
// next entry and would bring back the old one. The other text setters work the same way.
void ctlLog::SetNumAvisos(const QString &texto)
{
    m_registro.SetNumAvisos(texto);
    m_lblAvisos->setText(m_registro.NumAvisos());
}

void ctlLog::SetNumErrores(const QString &texto)
{
    m_registro.SetNumErrores(texto);
    m_lblErrores->setText(m_registro.NumErrores());
}

void ctlLog::SetArchivosProcesados(const QString &texto)
{
    m_registro.SetArchivosProcesados(texto);
    m_lblArchivosProcesados->setText(m_registro.ArchivosProcesados());
}

void ctlLog::SetDescripcion(const QString &texto)
{
    m_registro.SetDescripcion(texto);
    m_lblDesc->setText(m_registro.Descripcion());
}

void ctlLog::SetEstado(const QString &texto)
{
    m_registro.SetEstado(texto);
    m_lblEstado->setText(m_registro.Estado());
}

// One value is read back in two forms: 112.5 shows as 112 in the label while the bar stops at 100.
void ctlLog::SetPorcenTotal(double valor)
{
    m_registro.SetPorcenTotal(valor);
    m_lblPorcenTotal->setText(m_registro.PorcenTotal());
    m_barraTotal->setValue(m_registro.BarraTotal());
}

void ctlLog::SetPorcenActual(double valor)
{
    m_registro.SetPorcenActual(valor);
    m_lblPorcenAct->setText(m_registro.PorcenActual());
    m_barraActual->setValue(m_registro.BarraActual());
}

QSize ctlLog::sizeHint() const
{
    return QSize(PxX(15360), PxY(8160));
}

void ctlLog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Colocar();
}

void ctlLog::Colocar()
{
    // The header keeps its height, the bars' panel too; the list takes what
    // is left between them. A control too low for both keeps the list's
    // height, and the panel still follows the list.
    const int ancho = width();
    m_cabecera->setGeometry(0, 0, ancho, AltoCabecera());
    // The last value of each line runs to the header's right edge, where the design's width would take it past the
    // window.
    for (QLabel *ultima : {m_lblEstado, m_lblPorcenTotal})
        ultima->resize(std::max(0, ancho - kSeparacion - ultima->x()), ultima->height());
    // With a header of 47 pixels and a panel of 75, a control 544 high leaves 422 for the list;
    // one of 100 gives -22, and the list keeps its earlier height.
    const int altoLista = height() - AltoCabecera() - AltoPanelBarras();
    m_lista->setGeometry(0, AltoCabecera(), ancho, altoLista >= 0 ? altoLista : m_lista->height());
    // Placed from the list's actual bottom, not from the control's height, so the two cannot
    // overlap.
    m_panelBarras->setGeometry(m_panelBarras->x(), m_lista->y() + m_lista->height(), ancho, AltoPanelBarras());
    const int anchoBarras = m_panelBarras->width() - MargenBarras();
    // A panel narrower than the margin would give a negative width; the bars then keep their old
    // one.
    if (anchoBarras >= 0) {
        m_barraActual->setGeometry(0, m_barraActual->y(), anchoBarras, m_barraActual->height());
        m_barraTotal->setGeometry(0, m_barraTotal->y(), anchoBarras, m_barraTotal->height());
    }
}

} // namespace archpick
