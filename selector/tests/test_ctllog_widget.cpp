// The progress-log control itself, fed as the operation monitors feed it:
// entries and percentages go in through its members, and the test reads back
// what the user sees in its labels, list rows and bars.
#include "selector/ModeloListaLog.h"
#include "selector/ctlLog.h"

#include <QCoreApplication>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using archpick::ctlLog;
using archpick::FilaLog;
using archpick::ModeloListaLog;
using nuvex::EntradaRegistro;

namespace {

// These are the object names given to findChild, which compares them exactly, so the capital in
// LblDesc has to stay.
const char *const kEtiquetas[]
    = {"LblDesc", "lblEstado", "lblArchivosProcesados", "lblErrores", "lblAvisos", "lblPorcenAct", "lblPorcenTotal"};

// Each test gets a new control, so counters, rows and bars never carry over from one test to
// another. The children are reached by object name, which makes those names part of what the tests
// depend on.
class CtlLogControl : public testing::Test
{
protected:
    // The control is shown so that resizing and layout take effect as they do on screen. A failed
    // ASSERT here keeps the test body from running, so the bodies use the three pointers without
    // checking them again.
    void SetUp() override
    {
        control = std::make_unique<ctlLog>();
        control->setObjectName(QStringLiteral("ctlLog1"));
        control->show();
        lista = control->findChild<QTableView *>(QStringLiteral("ListView1"));
        barraActual = control->findChild<QProgressBar *>(QStringLiteral("ProgressBar2"));
        barraTotal = control->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
        ASSERT_NE(lista, nullptr);
        ASSERT_NE(barraActual, nullptr);
        ASSERT_NE(barraTotal, nullptr);
    }

    // A missing label returns a text that no expectation contains, so the comparison fails with a
    // readable message instead of a crash on a null pointer.
    QString Etiqueta(const char *nombre) const
    {
        auto *etiqueta = control->findChild<QLabel *>(QString::fromLatin1(nombre));
        return etiqueta ? etiqueta->text() : QStringLiteral("<no existe>");
    }

    // The model is asked for at each call and not kept, so this still reads the right one after a
    // test puts another model on the list. A cell without data reads as an empty text.
    QString Celda(int fila, int columna, int rol = Qt::DisplayRole) const
    {
        return lista->model()->index(fila, columna).data(rol).toString();
    }

    std::unique_ptr<ctlLog> control;
    // These three belong to the control and are only borrowed here; they are valid as long as
    // control is.
    QTableView *lista = nullptr;
    QProgressBar *barraActual = nullptr;
    QProgressBar *barraTotal = nullptr;
};

// The model indexes the list asks for, counted between the list and the control's model.
class ModeloContado : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The view calls this through the base class, so each request for an index passes the counter
    // before it goes on to the control's own model.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        ++pedidos;
        return QIdentityProxyModel::index(row, column, parent);
    }
    // Mutable because index() is const and still has to count.
    mutable int pedidos = 0;
};

// One more entry costs the list what it costs an empty one: the list does not
// go over every row it holds after each insertion at the top.
TEST_F(CtlLogControl, UnaEntradaMasCuestaLoMismoConCincuentaMilFilas)
{
    EntradaRegistro entrada;
    entrada.setTipo(1);
    entrada.setTexto(QStringLiteral("copiado"));
    // The control is the parent and so owns the proxy. The proxy takes the list's current model as
    // its source, so entries added through the control still reach the list.
    auto *contado = new ModeloContado(control.get());
    contado->setSourceModel(lista->model());
    lista->setModel(contado);
    // Work left pending by the change of model runs now, otherwise it would be counted against the
    // first entry.
    QCoreApplication::processEvents();
    // Counts the requests caused by one entry. The events are processed before reading the counter
    // because a view puts off part of its layout, and a pass over all rows could hide there.
    const auto pedidosPorEntrada = [&] {
        contado->pedidos = 0;
        control->SetEntradaLog(entrada);
        QCoreApplication::processEvents();
        return contado->pedidos;
    };
    // This has to be measured before the loop fills the list, as it is the reference for the later
    // figure.
    const int vacia = pedidosPorEntrada();
    for (int i = 0; i < 50000; ++i)
        control->SetEntradaLog(entrada);
    // Clears what the 50000 insertions left pending, so that it is not charged to the last entry.
    QCoreApplication::processEvents();
    const int llena = pedidosPorEntrada();
    // 1 entry from the first measurement, 50000 from the loop and 1 from the second.
    ASSERT_EQ(lista->model()->rowCount(), 50002);
    // The limit depends on the cost of the empty list and not on a fixed figure, as that cost
    // varies with the visible area and the style. The extra 100 absorbs small differences, while
    // one request per row would already add about 50000.
    EXPECT_LE(llena, 2 * vacia + 100) << "empty " << vacia;
    EXPECT_EQ(lista->currentIndex().row(), 0);
}

TEST_F(CtlLogControl, NuevoMuestraGuionesListaVaciaYBarrasACero)
{
    for (const char *nombre : kEtiquetas)
        EXPECT_EQ(Etiqueta(nombre), QStringLiteral("-")) << nombre;
    EXPECT_EQ(lista->model()->rowCount(), 0);
    ASSERT_EQ(lista->model()->columnCount(), 3);
    EXPECT_EQ(lista->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tipo"));
    EXPECT_EQ(lista->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Fecha y Hora"));
    EXPECT_EQ(lista->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Información"));
    EXPECT_EQ(barraActual->value(), 0);
    EXPECT_EQ(barraTotal->value(), 0);
    // The range is part of the contract: the log supplies bar values from 0 to 100, and another
    // range would draw them in the wrong proportion.
    EXPECT_EQ(barraActual->minimum(), 0);
    EXPECT_EQ(barraActual->maximum(), 100);
    EXPECT_EQ(barraTotal->maximum(), 100);
}

// Follows a mixed run from the first entry to the last and then compares list, selection and
// labels, so that an entry which reaches one of them but not the others is noticed.
TEST_F(CtlLogControl, LasEntradasLleganArribaConSuTipoYCuentan)
{
    const QDateTime momento(QDate(2026, 3, 5), QTime(9, 30, 1));
    control->SetDescripcion(QStringLiteral("Copia de Nóminas"));
    for (int i = 1; i <= 3; ++i)
        control->SetEntradaLog(EntradaRegistro(16, QStringLiteral("No se pudo leer f%1").arg(i), momento));
    control->SetEntradaLog(EntradaRegistro(64, QStringLiteral("Archivo en uso: g.db"), momento));
    // The same member also takes a shared pointer. With 16 and 128 together the row shows the icon
    // and word of 128, yet the entry still counts as an error.
    control->SetEntradaLog(std::make_shared<EntradaRegistro>(16 | 128, QStringLiteral("h.txt con errores"), momento));
    // Flag 2 alone adds a row without icon or word and moves no counter, but its text still
    // becomes the state.
    control->SetEntradaLog(EntradaRegistro(2, QStringLiteral("progreso suelto"), momento));
    // A null pointer is ignored: six entries came before it and six rows are expected, and the
    // state keeps the previous text.
    control->SetEntradaLog(nuvex::EntradaRegistroPtr());

    struct Fila
    {
        const char *icono;
        const char *tipo;
        const char *texto;
    };
    // Newest first, the reverse of the order in which the entries were added.
    const Fila esperadas[] = {{"", "", "progreso suelto"}, {"j", "Información", "h.txt con errores"},
        {"h", "Aviso", "Archivo en uso: g.db"}, {"i", "Error", "No se pudo leer f3"},
        {"i", "Error", "No se pudo leer f2"}, {"i", "Error", "No se pudo leer f1"}};
    // This must stop the test on a mismatch, because the loop below uses the row number as an
    // index into esperadas.
    ASSERT_EQ(lista->model()->rowCount(), static_cast<int>(std::size(esperadas)));
    for (int fila = 0; fila < lista->model()->rowCount(); ++fila) {
        SCOPED_TRACE(fila);
        EXPECT_EQ(Celda(fila, 0, ModeloListaLog::RolIcono), QString::fromUtf8(esperadas[fila].icono));
        EXPECT_EQ(Celda(fila, 0), QString::fromUtf8(esperadas[fila].tipo));
        EXPECT_EQ(Celda(fila, 1), QStringLiteral("05/03/2026 09:30:01"));
        EXPECT_EQ(Celda(fila, 2), QString::fromUtf8(esperadas[fila].texto));
        // A row without an icon letter must give a null icon, and a row with one must give an icon
        // that really loaded; the letter alone would not show that.
        const bool conIcono = *esperadas[fila].icono != '\0';
        const QIcon icono = qvariant_cast<QIcon>(lista->model()->index(fila, 0).data(Qt::DecorationRole));
        EXPECT_EQ(!icono.isNull(), conIcono);
    }
    // Each insertion at the top pushes the earlier rows down, so the control has to move the
    // current row and the selection back to row 0.
    EXPECT_EQ(lista->currentIndex().row(), 0);
    EXPECT_TRUE(lista->selectionModel()->isRowSelected(0, QModelIndex()));

    // Three entries with flag 16 and the one with 16 | 128 make 4 errors; that last one is also
    // the only processed file.
    EXPECT_EQ(Etiqueta("lblErrores"), QStringLiteral("4"));
    EXPECT_EQ(Etiqueta("lblAvisos"), QStringLiteral("1"));
    EXPECT_EQ(Etiqueta("lblArchivosProcesados"), QStringLiteral("1"));
    EXPECT_EQ(Etiqueta("lblEstado"), QStringLiteral("progreso suelto"));
    EXPECT_EQ(Etiqueta("LblDesc"), QStringLiteral("Copia de Nóminas"));
    EXPECT_EQ(Etiqueta("lblPorcenAct"), QStringLiteral("-"));
}

TEST_F(CtlLogControl, LosContadoresSiguenDesdeElTextoDelAnfitrion)
{
    control->SetNumErrores(QStringLiteral("7"));
    control->SetNumAvisos(QStringLiteral("abc"));
    control->SetArchivosProcesados(QStringLiteral("  41"));
    // The labels show the host's text untouched, leading spaces included. It is read as a number
    // only when the next entry arrives: "  41" then becomes 42 and "abc" becomes 1.
    EXPECT_EQ(Etiqueta("lblErrores"), QStringLiteral("7"));
    EXPECT_EQ(Etiqueta("lblAvisos"), QStringLiteral("abc"));
    EXPECT_EQ(Etiqueta("lblArchivosProcesados"), QStringLiteral("  41"));

    control->SetEntradaLog(EntradaRegistro(32 | 8 | 128, QStringLiteral("x")));
    EXPECT_EQ(Etiqueta("lblErrores"), QStringLiteral("8"));
    EXPECT_EQ(Etiqueta("lblAvisos"), QStringLiteral("1"));
    EXPECT_EQ(Etiqueta("lblArchivosProcesados"), QStringLiteral("42"));

    // A text is shown as given, markup included.
    control->SetEstado(QStringLiteral("<b>Enviando</b> "));
    EXPECT_EQ(Etiqueta("lblEstado"), QStringLiteral("<b>Enviando</b> "));
    // The text read back would be the same in any format, so the format is checked as well: with
    // automatic detection the label would draw the tags as bold type.
    EXPECT_EQ(control->findChild<QLabel *>(QStringLiteral("lblEstado"))->textFormat(), Qt::PlainText);
}

TEST_F(CtlLogControl, LosPorcentajesMuestranElRedondeoYLasBarrasSeSujetanA100)
{
    struct Caso
    {
        double actual;
        double total;
        const char *etiquetaActual;
        const char *etiquetaTotal;
        int barraActual;
        int barraTotal;
    };
    // Cases follow one another on the same control, as reports of one run do.
    const Caso casos[]
        = {{45.5, 44.5, "46", "44", 46, 44}, {104.6, 99.5, "105", "100", 100, 100}, {-3, -0.4, "-3", "0", 100, 100},
            {12, 250, "12", "250", 12, 100}, {-7.5, -1, "-8", "-1", 12, 100}, {100, 100, "100", "100", 100, 100}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.actual);
        control->SetPorcenActual(caso.actual);
        control->SetPorcenTotal(caso.total);
        EXPECT_EQ(Etiqueta("lblPorcenAct"), QString::fromUtf8(caso.etiquetaActual));
        EXPECT_EQ(Etiqueta("lblPorcenTotal"), QString::fromUtf8(caso.etiquetaTotal));
        EXPECT_EQ(barraActual->value(), caso.barraActual);
        EXPECT_EQ(barraTotal->value(), caso.barraTotal);
    }
    // Percentages change labels and bars only; they add no rows to the list.
    EXPECT_EQ(lista->model()->rowCount(), 0);
}

TEST_F(CtlLogControl, UnInformeDeAmbasBarrasConElMismoValorNoSeRecortaEnLaEtiquetaTotal)
{
    // A report with flags 2 and 4 hands one value to both percentages in turn;
    // holding the first bar at 100 must not change what the second one shows.
    double porcen = 104.6;
    control->SetPorcenActual(porcen);
    control->SetPorcenTotal(porcen);
    // The caller's variable is checked too: a setter that took it by reference and limited it
    // would leave 100 here, and the second label would then show 100 instead of 105.
    EXPECT_EQ(porcen, 104.6);
    EXPECT_EQ(Etiqueta("lblPorcenAct"), QStringLiteral("105"));
    EXPECT_EQ(Etiqueta("lblPorcenTotal"), QStringLiteral("105"));
    EXPECT_EQ(barraActual->value(), 100);
    EXPECT_EQ(barraTotal->value(), 100);

    // The monitors pass 100 as a whole number at the end of a good run.
    const qint16 final = 100;
    control->SetPorcenActual(final);
    control->SetPorcenTotal(final);
    EXPECT_EQ(Etiqueta("lblPorcenAct"), QStringLiteral("100"));
    EXPECT_EQ(barraTotal->value(), 100);
}

TEST_F(CtlLogControl, LaListaOcupaElHuecoYElPanelDeBarrasLaSigue)
{
    auto *cabecera = control->findChild<QWidget *>(QStringLiteral("Picture1"));
    auto *panel = control->findChild<QWidget *>(QStringLiteral("pictProgressBars"));
    ASSERT_NE(cabecera, nullptr);
    ASSERT_NE(panel, nullptr);

    // The list takes what the two fixed heights leave: 600 - 47 - 75 = 478, which puts the panel
    // at 47 + 478 = 525. Both bars are 3 points narrower than the control, so 797.
    control->resize(800, 600);
    EXPECT_EQ(cabecera->geometry(), QRect(0, 0, 800, 47));
    EXPECT_EQ(lista->geometry(), QRect(0, 47, 800, 600 - 47 - 75));
    EXPECT_EQ(panel->y(), 600 - 75);
    EXPECT_EQ(panel->width(), 800);
    EXPECT_EQ(panel->height(), 75);
    EXPECT_EQ(barraActual->geometry().left(), 0);
    EXPECT_EQ(barraActual->width(), 800 - 3);
    EXPECT_EQ(barraTotal->width(), 800 - 3);
    EXPECT_LT(barraActual->y(), barraTotal->y());

    // Lower than header and panel together: the list keeps its height and the
    // panel stays under it; the widths still follow.
    control->resize(640, 100);
    EXPECT_EQ(lista->geometry(), QRect(0, 47, 640, 600 - 47 - 75));
    EXPECT_EQ(panel->y(), 47 + lista->height());
    EXPECT_EQ(cabecera->width(), 640);
    EXPECT_EQ(barraTotal->width(), 640 - 3);
}

// Nothing the user needs is cut in the font at hand: each caption ends before its value, each value before the next
// caption, the state runs to the control's edge and not past it, and a date with its seconds fits its column.
TEST_F(CtlLogControl, CadaTituloYSuValorCabenEnLaLetraQueHay)
{
    control->resize(767, 480);
    QCoreApplication::processEvents();
    // Reports a missing label and carries on with an empty rectangle. An ASSERT cannot be used
    // here because it returns without a value.
    const auto geometria = [&](const char *nombre) {
        auto *etiqueta = control->findChild<QLabel *>(QString::fromLatin1(nombre));
        EXPECT_NE(etiqueta, nullptr) << nombre;
        return etiqueta ? etiqueta->geometry() : QRect();
    };
    // Captions are looked up by the text they show, not by an object name, so changing the wording
    // of a caption means changing the table below as well.
    const auto titulo = [&](const char *texto) {
        for (const QLabel *l : control->findChildren<QLabel *>())
            if (l->text() == QString::fromUtf8(texto))
                return l->geometry();
        ADD_FAILURE() << texto;
        return QRect();
    };
    // Each row ties a caption to its value and to the caption that follows. Geometry is relative
    // to the parent widget, so these comparisons need caption and value to share a parent.
    const struct
    {
        const char *titulo;
        const char *valor;
        const char *siguiente; // the caption after the value on its line, or nullptr
    } casos[] = {
        {"Descripción:", "LblDesc", "Estado:"},
        {"Estado:", "lblEstado", nullptr},
        {"Archivos procesados:", "lblArchivosProcesados", "Errores:"},
        {"Errores:", "lblErrores", "Avisos:"},
        {"Avisos:", "lblAvisos", "% Actual:"},
        {"% Actual:", "lblPorcenAct", "% Total:"},
        {"% Total:", "lblPorcenTotal", nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.titulo);
        const QRect t = titulo(c.titulo);
        const QRect v = geometria(c.valor);
        // QRect::right() is the last column inside the rectangle, so the strict comparison means
        // that the two labels share no column.
        EXPECT_GT(v.left(), t.right());
        if (c.siguiente) {
            EXPECT_LT(v.right(), titulo(c.siguiente).left());
        }
        EXPECT_LE(v.right(), control->width());
        // An empty value label would meet the limits above without showing anything.
        EXPECT_GT(v.width(), 0);
    }
    EXPECT_GT(geometria("lblEstado").width(), 200) << "the state has the rest of its line";

    control->SetEntradaLog(
        EntradaRegistro(16, QStringLiteral("entrada"), QDateTime(QDate(2026, 12, 28), QTime(23, 48, 58))));
    const QString fecha = Celda(0, ModeloListaLog::ColFechaHora);
    // Ten characters of date, a space and eight of time. A shorter text would make the width check
    // below pass too easily.
    ASSERT_EQ(fecha.size(), 19) << fecha.toStdString();
    // The width is measured in the list's own font, with 4 points to spare beyond the text, so the
    // check holds whatever font the machine has.
    EXPECT_GE(lista->columnWidth(ModeloListaLog::ColFechaHora), lista->fontMetrics().horizontalAdvance(fecha) + 4);
}

TEST(CtlLogModelo, LaUltimaFilaVaArribaYNadaSeMueveDespues)
{
    // The model is used without a view, so these results do not depend on what the control does
    // with the selection or the layout.
    ModeloListaLog modelo;
    EXPECT_EQ(modelo.columnCount(), 3);
    EXPECT_EQ(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tipo"));
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Fecha y Hora"));
    EXPECT_EQ(modelo.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Información"));

    // -1 is no valid row, so the first check in the loop fails if no signal arrived at all.
    int insertadasEn = -1;
    QObject::connect(&modelo, &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex &, int primera, int) { insertadasEn = primera; });
    const char *textos[] = {"primera", "segunda", "tercera"};
    for (const char *texto : textos) {
        modelo.AgregarArriba(
            FilaLog {QStringLiteral("g"), QStringLiteral("Información"), QString(), QString::fromUtf8(texto)});
        // Views follow the model through this signal; it must name row 0, or they would place the
        // new row elsewhere than the data does.
        EXPECT_EQ(insertadasEn, 0);
    }

    ASSERT_EQ(modelo.rowCount(), 3);
    EXPECT_EQ(modelo.index(0, 2).data().toString(), QStringLiteral("tercera"));
    EXPECT_EQ(modelo.index(1, 2).data().toString(), QStringLiteral("segunda"));
    EXPECT_EQ(modelo.index(2, 2).data().toString(), QStringLiteral("primera"));
    EXPECT_EQ(modelo.index(0, 0).data(ModeloListaLog::RolIcono).toString(), QStringLiteral("g"));
    // Row 3 is one past the end of three rows; asking for it must give no data instead of reading
    // beyond the stored rows.
    EXPECT_FALSE(modelo.index(3, 0).data().isValid());
}

} // namespace
