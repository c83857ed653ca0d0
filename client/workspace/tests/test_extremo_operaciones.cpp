// From the main window to the embedded service and the real engine and back:
// a folder backed up with "Copiar ahora", found with "Consultar Copias",
// opened, restored to a base folder, deleted from every stored copy, and the
// run's records found in the event log and opened in the viewer. Every
// window shows for real and is driven through its controls.
#include "CosturasPrueba.h"
#include "InstalacionBqz.h"
#include "VentanaPrueba.h"

#include "client/controls/TiraPestanas.h"
#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/workspace/IEditorCatalogo.h"
#include "client/workspace/MonitorOperacion.h"
#include "client/workspace/frmDelete.h"
#include "client/workspace/frmDetalleLog.h"
#include "client/workspace/frm_Principal.h"
#include "common/Twips.h"
#include "selector/ModeloArbolSelector.h"
#include "selector/NucleoSelector.h"
#include "selector/SelectorArchivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace espacio::prueba;
using salvix::test::AlMostrarseModal;
using salvix::test::InstalacionBqz;
using R = plataforma::Mensajes::Respuesta;

// A catalogue editor with nothing pending: saving succeeds, nothing counts as unsaved and the
// commands do nothing, so the tests hand the window its catalogue directly.
class EditorGuardado : public IEditorCatalogo
{
public:
    void ProgramarCopia() override { }
    void NuevoCatalogo(bool) override { }
    bool GuardarCatalogo() override { return true; }
    void EliminarCatalogo() override { }
    void PestanaInterna() override { }
    bool SinGuardar() const override { return false; }
};

void Escribir(const QString &ruta, const QByteArray &bytes)
{
    // QFile doesn't create missing folders, so they are made before the open. WriteOnly truncates,
    // which lets a test rewrite a longer file without leaving its tail. A failed ASSERT here
    // leaves this function and not the test that called it.
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
    f.write(bytes);
}

QByteArray Leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Closes the monitor of class `clase` with "Cerrar" once its run ended.
void CerrarAlTerminar(const char *clase)
{
    // Callers arm this before the click that starts the operation, because the test is then held
    // inside that click until the monitor closes. The handler polls from a timer that is the
    // monitor's child, so it can't outlive the widget its lambda points to.
    AlMostrarseModal(clase, [](QWidget *monitor) {
        auto *vigia = new QTimer(monitor);
        vigia->setInterval(20);
        QObject::connect(vigia, &QTimer::timeout, monitor, [monitor, vigia] {
            auto *cerrar = monitor->findChild<QPushButton *>(QStringLiteral("cmdCerrar"));
            // The button and the run flag are both checked, so the click can't land while the
            // monitor would still refuse to close. The class named by clase has to be a
            // MonitorOperacion with a cmdCerrar.
            if (!cerrar->isEnabled() || qobject_cast<MonitorOperacion *>(monitor)->EnMarcha())
                return;
            // Stopped before the click, so no later tick clicks again on a closing monitor.
            vigia->stop();
            QTest::mouseClick(cerrar, Qt::LeftButton);
        });
        vigia->start();
    });
}

// Gives each test its own installation, a temporary tree and a main window opened on that session.
// The helpers queue handlers for the windows about to appear and then click the button that opens
// them; the test reads messages and lists once the click returns.
class ExtremoOperaciones : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrepararInstalacion(inst, costuras.mensajes));
        for (const char *carpeta : {"cache", "tmp", "catalogos", "datos", "base"})
            QDir().mkpath(trabajo.ruta(QLatin1String(carpeta)));
        inst.sesion.objConfig->ClaveCifrado()->setValor(QStringLiteral("Cifrado_De_Prueba1"));
        inst.sesion.objConfig->setRutaCache(trabajo.ruta(QStringLiteral("cache")));
        inst.sesion.objConfig->setRutaTmp(trabajo.ruta(QStringLiteral("tmp")));
        inst.sesion.objConfig->setRutaCatalogos(trabajo.ruta(QStringLiteral("catalogos")));
        ventana = AbrirVentana(inst.sesion, std::make_unique<EditorGuardado>());
    }

    void TearDown() override
    {
        // The log viewers are top-level widgets of their own, and the first test leaves one open,
        // so they are closed while the window and its session still exist.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmDetalleLog *>(w))
                w->close();
        }
        ventana.reset();
        Twips::EstablecerPuntosPorPulgada(std::nullopt, std::nullopt);
    }

    QString Datos() const { return trabajo.ruta(QStringLiteral("datos")); }

    void CopiarAhora()
    {
        // Both handlers are in place before the click, since the options dialog and then the
        // monitor open inside it. When the click returns, the run has ended and its message is
        // recorded.
        AlMostrarseModal("frmCopiaAhora", [](QWidget *d) {
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdIniciar")), Qt::LeftButton);
        });
        CerrarAlTerminar("frmBackupMonitor");
        QTest::mouseClick(ventana->Command4, Qt::LeftButton);
    }

    QTreeWidgetItem *FilaDeCopia(int i) { return ventana->ListView1->topLevelItem(i); }

    // "Restaurar" on the marked files, under the base folder `base`, with
    // the restore options' other defaults; the monitor closes at its end.
    void RestaurarEn(const QString &base)
    {
        // The base folder option is picked first, then the field is cleared, because keyClicks
        // adds to whatever text is there.
        AlMostrarseModal("frmDecisionesDeRestaurarcion", [base](QWidget *d) {
            QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("optCarpetaBase")), Qt::LeftButton);
            auto *carpeta = d->findChild<QLineEdit *>(QStringLiteral("txtCarpetaBase"));
            carpeta->clear();
            QTest::keyClicks(carpeta, base);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdRestaurar")), Qt::LeftButton);
        });
        CerrarAlTerminar("frmRestoreMonitor");
        QTest::mouseClick(ventana->Command2, Qt::LeftButton);
    }

    // The stored copy's files marked as a user marks them: the box of the
    // folder that was backed up.
    void MarcarTodo()
    {
        // Nodes are looked up by full path, so a stored copy of Datos() has to be open in the
        // selector. The ASSERTs return from this helper alone; the first test confirms the result
        // by counting the selected files.
        archpick::NucleoSelector &nucleo = *ventana->SelectorArchivos2->Nucleo();
        archpick::NodoSelector *datos = nucleo.Arbol()->PorClave(Datos());
        ASSERT_NE(datos, nullptr);
        ASSERT_TRUE(nucleo.PulsarCasillaNodo(datos));
    }

    InstalacionBqz inst;
    salvix::test::CarpetaTemporal trabajo;
    CosturasPrueba costuras {QDateTime::currentDateTime()};
    std::unique_ptr<frm_Principal> ventana;
};

TEST_F(ExtremoOperaciones, CopiaConsultaRestauraEliminaYMuestraElRegistro)
{
    const QByteArray texto = QByteArray("informe de prueba\n").repeated(500);
    QByteArray binario(70000, Qt::Uninitialized);
    // The low byte of i * 131 repeats every 256 positions and the shift changes the mask every
    // 128, so neighbouring blocks differ: byte 0 is 0, byte 1 is 131, and byte 256 is 0 ^ 2 = 2
    // instead of 0 again. Two such blocks swapped in the restored file would show.
    for (int i = 0; i < binario.size(); ++i)
        binario[i] = static_cast<char>((i * 131) ^ (i >> 7));
    Escribir(Datos() + QStringLiteral("/informe.txt"), texto);
    Escribir(Datos() + QStringLiteral("/sub/datos.bin"), binario);

    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setCliente(inst.sesion.objCom);
    catalogo->setRutaCatalogos(inst.sesion.objConfig->RutaCatalogos());
    catalogo->setNombre(QStringLiteral("Diaria"));
    catalogo->setMetodoCopia(QStringLiteral("incremental"));
    catalogo->setAlgoritmo(QStringLiteral("AES256"));
    ASSERT_TRUE(catalogo->AgregarRuta(Datos()));
    ASSERT_TRUE(catalogo->Guardar(QString(), true))
        << (catalogo->UltimoError() ? catalogo->UltimoError()->Descripcion().toStdString() : std::string());
    ventana->Catalogo = catalogo;

    // Two backups: the deletion must reach both stored copies.
    CopiarAhora();
    // Nothing has changed since the first run and the method is incremental, yet this run has to
    // be listed as a second copy.
    CopiarAhora();
    EXPECT_EQ(costuras.mensajes->Textos(),
        (QStringList {"La copia ha finalizado correctamente", "La copia ha finalizado correctamente"}));
    costuras.mensajes->mostrados.clear();

    ventana->TabStrip1->Seleccionar(2);
    QTest::mouseClick(ventana->Command1, Qt::LeftButton);
    ASSERT_EQ(ventana->ListView1->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(FilaDeCopia(i)->text(0), "Diaria");
        EXPECT_EQ(FilaDeCopia(i)->text(4), "Copia OK");
    }

    // Open one, mark its files and restore them under a base folder.
    DobleClic(ventana->ListView1, FilaDeCopia(0));
    // The value is 2 while a copy is open, and MarcarTodo needs that copy's tree; after the
    // deletion it must be 1.
    ASSERT_EQ(ventana->VistaRestaurar, 2);
    MarcarTodo();
    // One ticked folder box has to select both files, the one in sub included.
    ASSERT_EQ(ventana->SelectorArchivos2->ObtenerCatalogo()->NumSeleccionados(), 2);
    const QString base = trabajo.ruta(QStringLiteral("base"));
    RestaurarEn(base);
    EXPECT_EQ(costuras.mensajes->Textos(), QStringList {"La restauración ha finalizado correctamente"});
    // Keyed by bare file name, so the check doesn't depend on the folders recreated under base.
    // QMap returns its keys sorted, whatever order the iterator finds the files in.
    QMap<QString, QByteArray> restaurados;
    for (QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString ruta = it.next();
        restaurados.insert(QFileInfo(ruta).fileName(), Leer(ruta));
    }
    EXPECT_EQ(restaurados.keys(), (QStringList {"datos.bin", "informe.txt"}));
    EXPECT_TRUE(restaurados.value("informe.txt") == texto);
    EXPECT_TRUE(restaurados.value("datos.bin") == binario);
    EXPECT_FALSE(ventana->CatalogoRestore);
    costuras.mensajes->mostrados.clear();

    // Delete the marked files from every stored copy, with the service password.
    costuras.mensajes->respuestas = {R::Si};
    // The yes to the question, this dialog, the password and the monitor are all prepared before
    // the click on Command8. No file is marked again: the two rows expected here come from the
    // marks made before the restore, which must survive it.
    AlMostrarseModal("frmDelete", [](QWidget *d) {
        EXPECT_EQ(d->findChild<QTreeWidget *>(QStringLiteral("ListView1"))->topLevelItemCount(), 2);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdContinuar")), Qt::LeftButton);
    });
    ResponderClave(kClave);
    CerrarAlTerminar("frmDeleteMonitor");
    QTest::mouseClick(ventana->Command8, Qt::LeftButton);
    // The first text is the question answered with yes, the second the outcome. Just the beginning
    // of the outcome is compared, because the free space that follows depends on the account.
    ASSERT_EQ(costuras.mensajes->Textos().size(), 2);
    EXPECT_TRUE(costuras.mensajes->Textos()[1].startsWith(
        "El proceso ha finalizado. Se han eliminado los archivos seleccionados en todas las copias del catálogo."))
        << costuras.mensajes->Textos()[1].toStdString();
    EXPECT_EQ(ventana->VistaRestaurar, 1);
    ASSERT_EQ(ventana->ListView1->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // The row's data is a comma-separated string whose first field is the copy's id: "17,x"
        // gives "17".
        const QString id = FilaDeCopia(i)->data(0, Qt::UserRole).toString().section(QLatin1Char(','), 0, 0);
        const nuvex::CatalogoCopiaPtr contenido = UtilsGUI::ObtenerCatalogoCopia(inst.sesion, id);
        ASSERT_TRUE(contenido) << id.toStdString();
        EXPECT_EQ(contenido->NumArchivos(), 0) << id.toStdString();
    }

    // The event log lists the runs' records; one of a backup opens with its entries.
    ventana->TabStrip1->Seleccionar(3);
    ventana->Combo2->setCurrentIndex(0);
    QTest::mouseClick(ventana->Command7, Qt::LeftButton);
    QTreeWidgetItem *deCopia = nullptr;
    QStringList codigos;
    for (int i = 0; i < ventana->ListView4->topLevelItemCount(); ++i) {
        QTreeWidgetItem *fila = ventana->ListView4->topLevelItem(i);
        codigos << fila->text(0);
        // The first character of the code is left out of the comparison, and the first row that
        // matches is kept. The codes collected on the way go into the failure text if none does.
        if (!deCopia && fila->text(0).mid(1) == QStringLiteral("002"))
            deCopia = fila;
    }
    ASSERT_NE(deCopia, nullptr) << codigos.join(u' ').toStdString();
    DobleClic(ventana->ListView4, deCopia);
    frmDetalleLog *visor = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *v = qobject_cast<frmDetalleLog *>(w); v && v->isVisible())
            visor = v;
    }
    ASSERT_NE(visor, nullptr);
    EXPECT_EQ(visor->Id, deCopia->data(0, Qt::UserRole).toString());
    // Without this, an empty log would satisfy the row comparison below.
    EXPECT_GT(visor->log->NumEntradas(), 0);
    EXPECT_EQ(
        visor->findChild<QTreeWidget *>(QStringLiteral("ListView1"))->topLevelItemCount(), visor->log->NumEntradas());
}

} // namespace

namespace {

// The files under `carpeta` by name, with their contents.
QMap<QString, QByteArray> Contenidos(const QString &carpeta)
{
    // Two files of the same name in different folders would share one entry, so callers need
    // distinct names.
    QMap<QString, QByteArray> contenidos;
    for (QDirIterator it(carpeta, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString ruta = it.next();
        contenidos.insert(QFileInfo(ruta).fileName(), Leer(ruta));
    }
    return contenidos;
}

} // namespace

// A restore over files that exist asks before writing over each, until the
// user answers for all the files left.
TEST_F(ExtremoOperaciones, SiATodoYNoATodoContestanPorLosArchivosQueQuedan)
{
    // In alphabetical order, because the list is compared with the sorted keys of a QMap.
    const QStringList nombres = {"a.txt", "b.txt", "c.txt"};
    for (const QString &nombre : nombres)
        Escribir(Datos() + QLatin1Char('/') + nombre, "copiado " + nombre.toUtf8());
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setCliente(inst.sesion.objCom);
    catalogo->setRutaCatalogos(inst.sesion.objConfig->RutaCatalogos());
    catalogo->setNombre(QStringLiteral("Diaria"));
    catalogo->setMetodoCopia(QStringLiteral("completa"));
    catalogo->setAlgoritmo(QStringLiteral("AES256"));
    ASSERT_TRUE(catalogo->AgregarRuta(Datos()));
    ASSERT_TRUE(catalogo->Guardar(QString(), true));
    ventana->Catalogo = catalogo;
    CopiarAhora();
    ventana->TabStrip1->Seleccionar(2);
    QTest::mouseClick(ventana->Command1, Qt::LeftButton);
    ASSERT_EQ(ventana->ListView1->topLevelItemCount(), 1);
    DobleClic(ventana->ListView1, FilaDeCopia(0));
    // Marked once: the three restores that follow work on this same selection.
    MarcarTodo();

    const QString base = trabajo.ruta(QStringLiteral("base"));
    // The folder is still empty, so this restore creates the files that the next ones find in
    // their way.
    RestaurarEn(base);
    ASSERT_EQ(Contenidos(base).size(), 3);

    // The answer's button text and the prefix the files must have afterwards: yes leaves "copiado
    // a.txt", no leaves "cambiado a.txt".
    const struct
    {
        const char *respuesta;
        QByteArray esperado;
    } casos[] = {{"Sí a todo", "copiado "}, {"No a todo", "cambiado "}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.respuesta);
        for (QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString ruta = it.next();
            Escribir(ruta, "cambiado " + QFileInfo(ruta).fileName().toUtf8());
        }
        int preguntas = 0;
        // Dialogs other than the overwrite question get nullopt, because RestaurarEn drives those
        // through its own handlers. The click sets the dialog's result, so the result is read
        // after the loop over the buttons.
        Dialogos::Responder([&](QDialog &d) -> std::optional<int> {
            if (d.objectName() != QStringLiteral("frmSobrescribir"))
                return std::nullopt;
            ++preguntas;
            for (QPushButton *b : d.findChildren<QPushButton *>())
                if (b->text() == QString::fromUtf8(c.respuesta))
                    b->click();
            return d.result();
        });
        RestaurarEn(base);
        // The responder holds references to locals of this loop, so it is removed before they go
        // out of scope.
        Dialogos::Responder(nullptr);
        // Three files exist, but the answer to the first question has to serve the other two.
        EXPECT_EQ(preguntas, 1);
        const QMap<QString, QByteArray> contenidos = Contenidos(base);
        ASSERT_EQ(contenidos.keys(), nombres);
        for (const QString &nombre : nombres)
            EXPECT_EQ(contenidos.value(nombre), c.esperado + nombre.toUtf8()) << nombre.toStdString();
    }
}
