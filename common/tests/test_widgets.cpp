// The procedures that work on widgets, driven headless.
#include "common/UtilidadesGui.h"
#include "common/mLVEstado.h"

#include "plataforma/DialogosArchivoQt.h"
#include "plataforma/Mensajes.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/MensajesGrabados.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace Utilidades;

// ---------------------------------------------------------------------------
// Full-row selection.

QPoint CentroDe(QAbstractItemView &vista, int fila, int columna)
{
    // The point is in viewport coordinates, which is why the clicks are sent to viewport() and not
    // to the view. The view must be shown first, so that its cells have their final places.
    return vista.visualRect(vista.model()->index(fila, columna)).center();
}

void LlenarModelo(QStandardItemModel &modelo)
{
    // Four rows of three cells, each with its row and column as text: "2-1" is row 2, column 1.
    modelo.setColumnCount(3);
    for (int f = 0; f < 4; ++f) {
        QList<QStandardItem *> fila;
        for (int c = 0; c < 3; ++c)
            fila.append(new QStandardItem(QStringLiteral("%1-%2").arg(f).arg(c))); // the model owns them
        modelo.appendRow(fila);
    }
}

TEST(ComunSeleccionFilaCompleta, UnClicEnCualquierColumnaSeleccionaLaFilaEntera)
{
    // Declared before the table so that it is destroyed after it; the view does not own its model.
    QStandardItemModel modelo;
    LlenarModelo(modelo);
    QTableView tabla;
    tabla.setObjectName(QStringLiteral("ListView1"));
    tabla.setModel(&modelo);
    tabla.resize(400, 200);
    tabla.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabla));

    // Without the helper a click selects one cell only.
    QTest::mouseClick(tabla.viewport(), Qt::LeftButton, Qt::NoModifier, CentroDe(tabla, 1, 2));
    // The starting point: if whole rows were already selected here, the checks after the helper
    // would prove nothing.
    EXPECT_FALSE(tabla.selectionModel()->isRowSelected(1, QModelIndex()));

    mLVEstado::LVSeleccionFilaCompleta(&tabla);
    // Another row than before, so the selection seen next comes from this click and not from the
    // first.
    QTest::mouseClick(tabla.viewport(), Qt::LeftButton, Qt::NoModifier, CentroDe(tabla, 2, 2));
    EXPECT_TRUE(tabla.selectionModel()->isRowSelected(2, QModelIndex()));
    // selectedRows counts only rows selected in all their columns.
    EXPECT_EQ(tabla.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(tabla.selectionMode(), QAbstractItemView::ExtendedSelection); // left as it was
}

TEST(ComunSeleccionFilaCompleta, EnUnArbolElFocoAbarcaTodasLasColumnas)
{
    QTreeWidget lista;
    lista.setObjectName(QStringLiteral("ListView4"));
    lista.setColumnCount(3);
    lista.setRootIsDecorated(false);
    // A tree selects whole rows by default; starting from single cells leaves the change to the
    // helper.
    lista.setSelectionBehavior(QAbstractItemView::SelectItems);
    lista.setSelectionMode(QAbstractItemView::SingleSelection);
    // Each item is added to the tree by its constructor, and the tree deletes it.
    for (int f = 0; f < 3; ++f)
        new QTreeWidgetItem(&lista, {QStringLiteral("tarea %1").arg(f), QStringLiteral("Activa"), QStringLiteral("-")});
    lista.resize(400, 200);
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));

    mLVEstado::LVSeleccionFilaCompleta(&lista);
    // Selecting rows is not enough in a tree: without this the focus frame would stay on one
    // column.
    EXPECT_TRUE(lista.allColumnsShowFocus());
    // Clicks the last column, where there is no task name, to show that the row is still found as
    // "tarea 1".
    QTest::mouseClick(lista.viewport(), Qt::LeftButton, Qt::NoModifier, CentroDe(lista, 1, 2));
    ASSERT_EQ(lista.selectedItems().size(), 1);
    EXPECT_EQ(lista.selectedItems().first()->text(0), QStringLiteral("tarea 1"));
    EXPECT_TRUE(lista.selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_EQ(lista.selectionMode(), QAbstractItemView::SingleSelection);

    // A second call changes nothing; no view at all is no fault.
    mLVEstado::LVSeleccionFilaCompleta(&lista);
    EXPECT_EQ(lista.selectionBehavior(), QAbstractItemView::SelectRows);
    mLVEstado::LVSeleccionFilaCompleta(nullptr);
}

// ---------------------------------------------------------------------------
// Gigabyte combos.

TEST(ComunComboGB, SeLlenaYSeSeleccionaLaEntradaPedida)
{
    struct Caso
    {
        int seleccionado;
        int cantidad;
        int entradas;
        QString elegida; // "" when nothing is selected
    };
    // The selection counts from 1. Below 1 or above the quantity it falls back to the first entry:
    // 0 and 11 of 10 both give "1 GB", while 10 of 10 is still valid. A quantity of zero or less
    // leaves the combo empty with nothing selected.
    const Caso casos[] = {
        {3, 10, 10, QStringLiteral("3 GB")},
        {0, 10, 10, QStringLiteral("1 GB")},
        {11, 10, 10, QStringLiteral("1 GB")},
        {10, 10, 10, QStringLiteral("10 GB")},
        {1, 1, 1, QStringLiteral("1 GB")},
        {5, 0, 0, QString()},
        {1, -3, 0, QString()},
    };
    QComboBox combo;
    combo.setObjectName(QStringLiteral("Combo1"));
    // These entries must disappear on the first call. The same combo then serves all the cases, so
    // each call also has to clear what the last one left.
    combo.addItems({QStringLiteral("anterior"), QStringLiteral("otra")});
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::to_string(c.seleccionado) + "/" + std::to_string(c.cantidad));
        CargarComboGB(&combo, c.seleccionado, c.cantidad);
        ASSERT_EQ(combo.count(), c.entradas);
        for (int i = 0; i < combo.count(); ++i)
            EXPECT_EQ(combo.itemText(i), QString::number(i + 1) + QStringLiteral(" GB"));
        EXPECT_EQ(combo.currentText(), c.elegida);
        // An empty text could also belong to a blank entry; the index tells that nothing is
        // selected.
        EXPECT_EQ(combo.currentIndex() < 0, c.elegida.isEmpty());
    }
    // No combo is accepted and does nothing visible; only a crash would fail here.
    CargarComboGB(nullptr, 1, 3);
}

// ---------------------------------------------------------------------------
// File-type icons and names.

TEST(ComunInfoArchivos, ElTipoSaleDeLaExtensionSinMirarElDisco)
{
    salvix::test::CarpetaTemporal carpeta;
    // A real folder with the extension of a text file, for the case that must not be settled by
    // looking at the disk.
    ASSERT_TRUE(QDir().mkpath(carpeta.ruta(QStringLiteral("parece.txt"))));
    // A bare extension is enough, and the PDF named next to it does not exist on disk either.
    const InfoArchivo texto = ObtenerInfoArchivo(QStringLiteral(".txt"), AtributoNormal);
    const InfoArchivo pdf = ObtenerInfoArchivo(QStringLiteral("informe.pdf"), AtributoNormal);
    // With the folder attribute no name is needed.
    const InfoArchivo carpetaInfo = ObtenerInfoArchivo(QString(), AtributoCarpeta);
    // A folder named like a text file is still a text file by its name.
    const InfoArchivo engano = ObtenerInfoArchivo(carpeta.ruta(QStringLiteral("parece.txt")), AtributoNormal);
    // Whatever the input, both the type name and the icon must be filled in.
    for (const InfoArchivo *info : {&texto, &pdf, &carpetaInfo, &engano}) {
        EXPECT_FALSE(info->tipo.isEmpty());
        EXPECT_FALSE(info->icono.isNull());
    }
    EXPECT_NE(texto.tipo, pdf.tipo);
    EXPECT_NE(texto.tipo, carpetaInfo.tipo);
    EXPECT_EQ(engano.tipo, texto.tipo);
}

TEST(ComunInfoArchivos, LaFilaPedidaRecibeElIconoDeSuTipo)
{
    QTreeWidget lista;
    lista.setObjectName(QStringLiteral("ListView1"));
    lista.setColumnCount(2);
    for (const char *nombre : {"a.txt", "b.pdf"})
        new QTreeWidgetItem(&lista, {QString::fromLatin1(nombre), QStringLiteral("1 KB")});
    // Rows count from 0, and the icon goes in column 0 of that row alone.
    AsignarIconoFila(&lista, 1, QStringLiteral("b.pdf"));
    EXPECT_TRUE(lista.topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(lista.topLevelItem(1)->icon(0).isNull());
    EXPECT_TRUE(lista.topLevelItem(1)->icon(1).isNull());
    // Past the end, below zero and without a list: the call must return without touching anything.
    // There is no check to make beyond not crashing.
    AsignarIconoFila(&lista, 7, QStringLiteral("x.txt"));
    AsignarIconoFila(&lista, -1, QStringLiteral("x.txt"));
    AsignarIconoFila(nullptr, 0, QStringLiteral("x.txt"));
}

// ---------------------------------------------------------------------------
// Folder picker.

// Runs `accion` on the folder dialog as soon as it shows.
void AlAbrirseElDialogo(std::function<void(QFileDialog *)> accion)
{
    // Call it before opening the dialog: the picker blocks its caller, and only the dialog's own
    // event loop lets this timer run. It belongs to the application, so it outlives this function.
    auto *temporizador = new QTimer(qApp);
    QObject::connect(temporizador, &QTimer::timeout, temporizador, [temporizador, accion] {
        // Until the dialog is up, or while another kind of window is the modal one, the result is
        // null and the timer tries again 20 ms later.
        auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialogo == nullptr || !dialogo->isVisible())
            return;
        // Stopped before the action, which may process events and would otherwise be started a
        // second time.
        temporizador->stop();
        // Deleted later and not at once, because the function now running belongs to this timer's
        // connection.
        temporizador->deleteLater();
        accion(dialogo);
    });
    temporizador->start(20);
}

TEST(ComunSelectorCarpetas, DevuelveLaCarpetaElegidaOVacioAlCancelar)
{
    // The picker goes through this shared service, so the test installs the real Qt dialogs and
    // removes them at the end.
    plataforma::DialogosArchivo::Establecer(std::make_shared<plataforma::DialogosArchivoQt>());
    salvix::test::CarpetaTemporal carpeta;
    const QString elegida = carpeta.ruta(QStringLiteral("datos comunes"));
    ASSERT_TRUE(QDir().mkpath(elegida));
    QWidget propietario;
    propietario.show();

    // Filled in while the dialog is open and checked once it has closed. The references stay good
    // because this test is waiting in SeleccionarCarpeta when the action runs.
    QString titulo;
    QWidget *padre = nullptr;
    bool soloCarpetas = false;
    AlAbrirseElDialogo([&](QFileDialog *dialogo) {
        titulo = dialogo->windowTitle();
        padre = dialogo->parentWidget();
        soloCarpetas = dialogo->fileMode() == QFileDialog::Directory;
        // This is the name Qt gives the edit box inside the dialog it draws itself; a native
        // dialog would not have it.
        auto *nombre = dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nombre, nullptr);
        // The user goes to the parent folder and types the folder's name.
        dialogo->setDirectory(carpeta.ruta());
        nombre->clear();
        QTest::keyClicks(nombre, QStringLiteral("datos comunes"));
        QTest::keyClick(nombre, Qt::Key_Return);
    });
    EXPECT_EQ(SeleccionarCarpeta(&propietario, QStringLiteral("Selecciona una carpeta")), elegida);
    EXPECT_EQ(titulo, QStringLiteral("Selecciona una carpeta"));
    EXPECT_EQ(padre, &propietario);
    EXPECT_TRUE(soloCarpetas);

    // Escape cancels, and cancelling gives an empty path.
    AlAbrirseElDialogo([](QFileDialog *dialogo) { QTest::keyClick(dialogo, Qt::Key_Escape); });
    EXPECT_EQ(SeleccionarCarpeta(&propietario, QStringLiteral("Selecciona un directorio"), 0x10), QString());
    // The service is global, so it must not keep these dialogs for the tests that follow.
    plataforma::DialogosArchivo::Establecer(nullptr);
}

// ---------------------------------------------------------------------------
// Moving a folder's content with its own failure message.

class ComunMoverCarpeta : public testing::Test
{
protected:
    // Replaces the message boxes with a recorder, so nothing waits for a user. The hook notes, at
    // the moment a message is shown, whether the busy pointer is still set; afterwards it would be
    // too late to tell.
    void SetUp() override
    {
        m_mensajes->alMostrar = [this](const plataforma::Mensajes::Mensaje &) {
            m_cursorAlMostrar = QGuiApplication::overrideCursor() != nullptr;
        };
        plataforma::Mensajes::Establecer(m_mensajes);
    }
    void TearDown() override { plataforma::Mensajes::Establecer(nullptr); }
    std::shared_ptr<salvix::test::MensajesGrabados> m_mensajes = std::make_shared<salvix::test::MensajesGrabados>();
    bool m_cursorAlMostrar = false;
    salvix::test::CarpetaTemporal m_carpeta;
};

TEST_F(ComunMoverCarpeta, ElExitoNoDiceNadaYElFalloLoCuentaConNumeroYDescripcion)
{
    salvix::test::EscribirArchivo(m_carpeta.ruta(QStringLiteral("cache/raiz.dat")), "x");
    // The target folder is not created beforehand; the move has to make it.
    EXPECT_TRUE(
        MoverContenidoCarpeta(m_carpeta.ruta(QStringLiteral("cache")), m_carpeta.ruta(QStringLiteral("nueva"))));
    EXPECT_TRUE(m_mensajes->mostrados.isEmpty());
    EXPECT_EQ(salvix::test::LeerArchivo(m_carpeta.ruta(QStringLiteral("nueva/raiz.dat"))), QByteArray("x"));
    // The busy pointer must be taken off after success as well.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The source folder does not exist, which makes the move fail.
    EXPECT_FALSE(
        MoverContenidoCarpeta(m_carpeta.ruta(QStringLiteral("no-existe")), m_carpeta.ruta(QStringLiteral("otra"))));
    // Must stop the test if it fails, since the next line takes the first message of the list.
    ASSERT_EQ(m_mensajes->mostrados.size(), 1);
    const plataforma::Mensajes::Mensaje &m = m_mensajes->mostrados.first();
    // The text is a fixed sentence followed by the error number, 76, and that error's description.
    EXPECT_EQ(m.texto,
        QStringLiteral("Se produjo un error tratando de mover el contenido de la carpeta. 76 "
                       "No se encontró la ruta de acceso"));
    EXPECT_EQ(m.icono, plataforma::Mensajes::Icono::Error);
    EXPECT_EQ(m.botones, plataforma::Mensajes::Botones::Aceptar);
    EXPECT_EQ(m.titulo, QStringLiteral("Salvix"));
    // The busy pointer is gone before the user reads the message.
    EXPECT_FALSE(m_cursorAlMostrar);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---------------------------------------------------------------------------
// Qt's own texts in Spanish, whatever the machine's locale.

TEST(ComunTraduccionQt, LosTextosPropiosDeQtSalenEnEspanol)
{
    // A default QLocale is a copy of the current default, kept here to put it back.
    const QLocale antes;
    // With an English default, Spanish texts can only come from CargarTraduccionQt itself and not
    // from the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(CargarTraduccionQt());
    QLocale::setDefault(antes);

    QMessageBox caja;
    caja.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
    // The ampersand marks the shortcut letter and is part of the translated text.
    const std::pair<QMessageBox::StandardButton, const char *> botones[] = {{QMessageBox::Yes, "&Sí"},
        {QMessageBox::No, "&No"}, {QMessageBox::Cancel, "Cancelar"}, {QMessageBox::Ok, "Aceptar"}};
    for (const auto &[boton, texto] : botones)
        EXPECT_EQ(caja.button(boton)->text(), QString::fromUtf8(texto));

    QLineEdit caja2;
    // The caller owns the menu this function creates, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(caja2.createStandardContextMenu());
    // An action's text may carry its shortcut after a tab, as in "&Deshacer" followed by Ctrl+Z;
    // only the part before the tab is kept.
    QStringList acciones;
    for (const QAction *accion : menu->actions())
        if (!accion->isSeparator())
            acciones << accion->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(acciones.contains(QStringLiteral("&Deshacer"))) << acciones.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(acciones.contains(QStringLiteral("&Pegar"))) << acciones.join(QLatin1Char('|')).toStdString();

    // The folder picker Qt draws itself.
    QFileDialog picker;
    // A system dialog would bring its own texts and have no Qt labels to look at.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    // Choosing folders changes the label beside the name box, which is why "Directorio:" is
    // expected.
    picker.setFileMode(QFileDialog::Directory);
    QStringList rotulos;
    for (const QLabel *etiqueta : picker.findChildren<QLabel *>())
        rotulos << etiqueta->text();
    EXPECT_TRUE(rotulos.contains(QStringLiteral("Ver en:"))) << rotulos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rotulos.contains(QStringLiteral("Directorio:"))) << rotulos.join(QLatin1Char('|')).toStdString();
}

} // namespace
