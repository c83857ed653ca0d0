// The main window's handlers of the stored copies, the event log and
// "Copiar ahora", driven through the window's own controls. The requests go
// to an endpoint that records them and answers what the test queued; the
// windows they open are answered through the dialog seam.
#include "CosturasPrueba.h"
#include "InstalacionBqz.h"
#include "ServicioEnlatado.h"
#include "VentanaPrueba.h"

#include "client/controls/TiraPestanas.h"
#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/VistaInforme.h"
#include "client/workspace/IEditorCatalogo.h"
#include "client/workspace/frmCopiaAhora.h"
#include "client/workspace/frmDecisionesDeRestaurarcion.h"
#include "client/workspace/frmDelete.h"
#include "client/workspace/frmDetalleLog.h"
#include "client/workspace/frmRestoreMonitor.h"
#include "client/workspace/frm_Principal.h"
#include "common/Twips.h"
#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "selector/SelectorArchivos.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace espacio::prueba;
using salvix::test::InstalacionBqz;
using salvix::test::ServicioEnlatado;
using R = plataforma::Mensajes::Respuesta;

// Prefix of the message box for a request the service refuses. The tests append the code and the
// text, so Rechazar(40, "No existe la copia") must show this prefix followed by "[40]: No existe
// la copia".
const QString kErrorComunicacion = QStringLiteral("Ha ocurrido un error en la comunicación con el servidor\r\n\r\n");

// The copy tab's editor: the saves asked, in the order of the windows shown.
class EditorPrueba : public IEditorCatalogo
{
public:
    // Keeps a reference to the fixture's list and not a copy, so saves and opened windows end up
    // interleaved in one sequence. The list has to outlive the editor.
    explicit EditorPrueba(QStringList &orden)
        : m_orden(orden)
    {
    }
    void ProgramarCopia() override { }
    void NuevoCatalogo(bool) override { }
    // Notes the call before deciding the result, so a failed save is recorded too. Success
    // switches button 2 off, which makes SinGuardar() false; failure leaves it on and the changes
    // stay pending. The success path uses `ventana` without a check, so SetUp must have set it.
    bool GuardarCatalogo() override
    {
        m_orden << QStringLiteral("GuardarCatalogo");
        if (guardadoCorrecto)
            ventana->HabilitarBoton(2, false);
        return guardadoCorrecto;
    }
    void EliminarCatalogo() override { }
    void PestanaInterna() override { }
    // The save button stands for the unsaved mark here, as the cases set it.
    bool SinGuardar() const override { return ventana && ventana->BotonHabilitado(2); }

    // Result of the next save; the copy-now cases set it to false to play a save that fails.
    bool guardadoCorrecto = true;
    // Null while the main window is being built, because the editor is handed over before the
    // window exists. SinGuardar() therefore tests it first.
    frm_Principal *ventana = nullptr;

private:
    QStringList &m_orden;
};

// Opens a real main window over a prepared installation, then swaps its client for one that talks
// to `enlatado`. A test queues the service's answers, works the controls, and checks three
// records: the requests received, the messages shown and the names in `orden`.
class Operaciones : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, so `ventana` and `editor` would still be null.
        ASSERT_TRUE(PrepararInstalacion(inst, costuras.mensajes));
        auto propio = std::make_unique<EditorPrueba>(orden);
        // The raw pointer is taken before ownership moves to the window; it is valid only as long
        // as `ventana` lives.
        editor = propio.get();
        ventana = AbrirVentana(inst.sesion, std::move(propio));
        editor->ventana = ventana.get();

        // From here on every request goes to the recording endpoint.
        auto cliente = std::make_shared<nuvex::ClientePeticiones>();
        cliente->HostPrincipal()->setIP(enlatado.Ip());
        cliente->HostPrincipal()->setPuerto(enlatado.Puerto());
        cliente->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
        cliente->setUsuario(kUsuario);
        cliente->setClave(kClave);
        // The client is replaced after the window has opened, so whatever opening it asks for does
        // not count among the requests a test compares.
        inst.sesion.objCom = cliente;
        // Messages shown while opening are dropped, since the tests compare the whole list of
        // texts and not just its end.
        costuras.mensajes->mostrados.clear();

        // Every window the handlers open is named here and answered by `responder`.
        Dialogos::Responder([this](QDialog &d) -> std::optional<int> {
            orden << d.objectName();
            // Without a `responder` a window counts as cancelled, so a handler that opens one
            // unexpectedly goes no further and its name still shows in `orden`.
            return responder ? responder(d) : QDialog::Rejected;
        });
    }

    // The order matters. The window goes while `orden` is still alive, because the editor inside
    // it refers to that list, and the dialog answerer goes before the fixture it captures. The
    // last two calls reset state held outside the fixture, which would otherwise reach the next
    // test.
    void TearDown() override
    {
        CerrarVisor();
        ventana.reset();
        Dialogos::Responder(nullptr);
        objOpcionesRestauracion.reset();
        Twips::EstablecerPuntosPorPulgada(std::nullopt, std::nullopt);
    }

    // The log viewer has no parent, so destroying the main window does not take it along; it has
    // to be found among the application's top-level windows.
    static void CerrarVisor()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *visor = qobject_cast<frmDetalleLog *>(w))
                visor->close();
        }
        // Runs the deletions that closing may have posted now, without waiting for an event loop.
        // Pointers to a viewer obtained earlier must not be used after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns an open viewer, or null. A hidden one is passed over, so a viewer that was closed
    // but not yet deleted does not count.
    static frmDetalleLog *Visor()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *visor = qobject_cast<frmDetalleLog *>(w); visor && visor->isVisible())
                return visor;
        }
        return nullptr;
    }

    // Adds a row with its text in the first column and its tag where the handlers read it. In
    // ListView1 the tag is "copy id,log id"; in ListView4 it is the id of the log record. The list
    // owns the row, so clearing the list invalidates the returned pointer.
    QTreeWidgetItem *Fila(QTreeWidget *lista, const QString &texto, const QString &etiqueta)
    {
        auto *fila = new QTreeWidgetItem(lista, {texto});
        fila->setData(0, VistaInforme::RolEtiqueta, etiqueta);
        return fila;
    }

    // Triggers the menu entry by object name without opening the menu, so the handler works on
    // whatever row is selected or current. If the entry is missing, the assertion ends only this
    // helper and the test continues.
    static void Accion(QMenu *menu, const char *nombre)
    {
        auto *accion = menu->findChild<QAction *>(QLatin1String(nombre));
        ASSERT_NE(accion, nullptr) << nombre;
        accion->trigger();
    }

    // The requests received, as "COMANDO name=value ..." of the parameters named.
    QStringList Peticiones(const QStringList &parametros = {})
    {
        // Built from everything received since the test began; nothing empties it between steps.
        // Later checks in a test therefore expect the earlier requests at the front.
        QStringList texto;
        for (const QJsonObject &p : enlatado.Peticiones()) {
            QString linea = p[QStringLiteral("comando")].toString();
            for (const QString &nombre : parametros) {
                // A parameter that was not sent is left out of the line. One sent as something
                // other than a JSON string would appear as "name=" with nothing after it, because
                // toString() gives an empty text for it.
                const QJsonValue valor = p.value(QStringLiteral("parametros")).toObject().value(nombre);
                if (!valor.isUndefined())
                    linea += QLatin1Char(' ') + nombre + QLatin1Char('=') + valor.toString();
            }
            texto << linea;
        }
        return texto;
    }

    // A stored copy's contents of two files in the contents panel, the
    // first `marcados` of them marked.
    nuvex::CatalogoCopiaPtr CargarContenido(int marcados)
    {
        auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
        catalogo->setNombre(QStringLiteral("Diaria"));
        const char *archivos[] = {"a.txt", "b.txt"};
        for (int i = 0; i < 2; ++i) {
            auto archivo = std::make_shared<nuvex::ArchivoCatalogo>();
            // With 0 neither file is marked, with 1 only a.txt, with 2 both.
            archivo->setSeleccionado(i < marcados);
            EXPECT_TRUE(
                catalogo->AgregarArchivo(QLatin1String(archivos[i]), QStringLiteral("/home/ana/Datos"), archivo));
        }
        EXPECT_TRUE(ventana->SelectorArchivos2->CargarSegunCatalogo(catalogo));
        // From here the state is set by hand to what opening a copy by double click leaves: the
        // list hidden, the contents shown and view 2. No request is spent on it.
        ventana->Picture2->hide();
        ventana->Picture5->show();
        ventana->VistaRestaurar = 2;
        // An id that no row in these tests carries, so a check can tell whether a handler replaced
        // it.
        ventana->IdBackup = 77;
        return catalogo;
    }

    InstalacionBqz inst;
    // The clock is fixed at 14 December 2009, 10:30. The dates expected from the log periods are
    // counted back from that day.
    CosturasPrueba costuras {QDateTime(QDate(2009, 12, 14), QTime(10, 30))};
    ServicioEnlatado enlatado;
    std::unique_ptr<frm_Principal> ventana;
    EditorPrueba *editor = nullptr;
    // Names of the windows opened and the saves asked, in the order they happened.
    QStringList orden;
    // Answers a window in place of the user. It runs after the name has been noted and may set
    // fields of the dialog before returning its result.
    std::function<std::optional<int>(QDialog &)> responder;
};

// --- Stored copies ---------------------------------------------------------------

TEST_F(Operaciones, UnaFilaDeCopiaAbreSuCopiaYSuMenuPideSuRegistro)
{
    // The tag holds two ids: 1234 goes out in the OCB request that opens the copy, and 98 in the
    // CL request for its log.
    QTreeWidgetItem *fila = Fila(ventana->ListView1, QStringLiteral("Diaria"), QStringLiteral("1234,98"));
    // Answers are queued before the action, because the handler sends its request and uses the
    // reply within the click.
    enlatado.Aceptar({{"catalogo", ""}, {"frontera", "|"}});
    DobleClic(ventana->ListView1, fila);

    EXPECT_EQ(Peticiones({"id_backup"}), QStringList {"OCB id_backup=1234"});
    EXPECT_EQ(ventana->IdBackup, 1234);
    EXPECT_EQ(ventana->VistaRestaurar, 2);
    EXPECT_TRUE(ventana->Picture5->isVisible());
    EXPECT_FALSE(ventana->Picture2->isVisible());
    ASSERT_TRUE(ventana->SelectorArchivos2->ObtenerCatalogo());
    EXPECT_EQ(ventana->SelectorArchivos2->ObtenerCatalogo()->Nombre(), "Diaria");
    EXPECT_EQ(ventana->SelectorArchivos2->ObtenerCatalogo()->AplicasInt(), ventana->AplicasInt);
    EXPECT_EQ(ventana->SelectorArchivos2->GetTVProfundidadExpand(), 200);
    EXPECT_TRUE(costuras.mensajes->mostrados.isEmpty());

    // The tab strip shows the panel the handler left.
    ventana->TabStrip1->Seleccionar(3);
    ventana->TabStrip1->Seleccionar(2);
    EXPECT_TRUE(ventana->Picture5->isVisible());

    // Going back to the list only switches panels; it sends no request, as the comparison of the
    // requests further down confirms.
    QTest::mouseClick(ventana->Command3, Qt::LeftButton);
    EXPECT_EQ(ventana->VistaRestaurar, 1);
    EXPECT_TRUE(ventana->Picture2->isVisible());
    EXPECT_FALSE(ventana->Picture5->isVisible());

    // The right button selects the row under the pointer and opens the menu.
    ventana->ListView1->clearSelection();
    QTest::mouseClick(
        ventana->ListView1->viewport(), Qt::RightButton, {}, ventana->ListView1->visualItemRect(fila).center());
    EXPECT_TRUE(fila->isSelected());
    EXPECT_TRUE(ventana->mnu_lista_backup->isVisible());
    ventana->mnu_lista_backup->hide();
    // A press on empty space does nothing, and the selection stays.
    QTest::mouseClick(
        ventana->ListView1->viewport(), Qt::RightButton, {}, QPoint(10, ventana->ListView1->viewport()->height() - 5));
    EXPECT_FALSE(ventana->mnu_lista_backup->isVisible());
    EXPECT_TRUE(fila->isSelected());
    EXPECT_EQ(ventana->ListView1->currentItem(), fila);

    enlatado.Aceptar({{"mclog", ""}});
    // The menu was closed by the press on empty space, but the row kept its selection, so the
    // entry still has a copy to work on.
    Accion(ventana->mnu_lista_backup, "mnu_mostrar_registro");
    EXPECT_EQ(Peticiones({"id_backup", "idlog"}), (QStringList {"OCB id_backup=1234", "CL idlog=98"}));
    frmDetalleLog *visor = Visor();
    ASSERT_NE(visor, nullptr);
    EXPECT_EQ(visor->Id, "98");
    // No parent and not modal: the main window stays usable while the log is open.
    EXPECT_EQ(visor->parentWidget(), nullptr);
    EXPECT_FALSE(visor->isModal());
}

// The log id is the whole text after the tag's first comma.
TEST_F(Operaciones, ElRegistroDeUnaCopiaPideTodoLoQueSigueALaPrimeraComa)
{
    // "1234,98,7" is cut at the first comma only and yields "98,7". The log id need not be a
    // number, and the part before the comma is not checked for this request, so "x,98" still asks
    // for 98.
    const std::pair<const char *, const char *> casos[] = {
        {"1234,98,7", "CL idlog=98,7"},
        {"1234,y", "CL idlog=y"},
        {"x,98", "CL idlog=98"},
    };
    // Grows with each case because Peticiones() keeps the earlier requests: after the second case
    // both lists hold two lines.
    QStringList pedidas;
    for (const auto &[etiqueta, pedida] : casos) {
        SCOPED_TRACE(etiqueta);
        ventana->ListView1->clear();
        ventana->ListView1->setCurrentItem(Fila(ventana->ListView1, QStringLiteral("Diaria"), QLatin1String(etiqueta)));
        enlatado.Aceptar({{"mclog", ""}});
        Accion(ventana->mnu_lista_backup, "mnu_mostrar_registro");
        pedidas << QLatin1String(pedida);
        EXPECT_EQ(Peticiones({"idlog"}), pedidas);
        // Closed so that the next case starts without a viewer and opens its own.
        CerrarVisor();
    }
}

// A tag the service should never send asks nothing and leaves the handler usable.
TEST_F(Operaciones, UnaEtiquetaQueNoEsNumeroNoPideNada)
{
    struct Caso
    {
        const char *etiqueta;
        const char *accion; // nullptr: the double click
    };
    // The first four fail on the copy id: not a number, an empty tag, and 99999999999, which is
    // beyond the 2147483647 a 32-bit int can hold. The last two fail on the log id: nothing after
    // the comma, and no comma at all.
    const Caso casos[] = {
        {"x,98", nullptr},
        {"x,98", "mnu_cargar_lista"},
        {"", nullptr},
        {"99999999999,1", nullptr},
        {"1234,", "mnu_mostrar_registro"},
        {"1234", "mnu_mostrar_registro"},
    };
    for (const Caso &c : casos) {
        ventana->ListView1->clear();
        QTreeWidgetItem *fila = Fila(ventana->ListView1, QStringLiteral("Diaria"), QLatin1String(c.etiqueta));
        if (c.accion) {
            ventana->ListView1->setCurrentItem(fila);
            Accion(ventana->mnu_lista_backup, c.accion);
        } else {
            DobleClic(ventana->ListView1, fila);
        }
        // No answer was queued for these cases; the list of requests must still be empty after
        // each of them, and the id and the view must keep their starting values.
        EXPECT_TRUE(Peticiones().isEmpty()) << c.etiqueta;
        EXPECT_EQ(ventana->IdBackup, 0) << c.etiqueta;
        EXPECT_EQ(ventana->VistaRestaurar, 1) << c.etiqueta;
        EXPECT_EQ(Visor(), nullptr) << c.etiqueta;
    }
    // Nothing selected: nothing either.
    ventana->ListView1->clearSelection();
    // clearSelection() leaves the current item as it was, so the last row is still current here
    // and only its selection is gone.
    Accion(ventana->mnu_lista_backup, "mnu_cargar_lista");
    EXPECT_TRUE(Peticiones().isEmpty());

    // The re-entry flag was cleared on every way out.
    ventana->ListView1->clear();
    // A flag left set by one of the refused tags would make this double click do nothing, and no
    // OCB would be sent.
    QTreeWidgetItem *buena = Fila(ventana->ListView1, QStringLiteral("Diaria"), QStringLiteral("5,6"));
    enlatado.Aceptar({{"catalogo", ""}, {"frontera", "|"}});
    DobleClic(ventana->ListView1, buena);
    EXPECT_EQ(Peticiones({"id_backup"}), QStringList {"OCB id_backup=5"});
    EXPECT_EQ(ventana->VistaRestaurar, 2);
}

// A refusal is not an empty stored copy: the error shows and the list stays,
// and the contents panel keeps the copy it had with its id.
TEST_F(Operaciones, UnOCBRechazadoMuestraElErrorYSigueEnLaLista)
{
    // Leaves a copy in the contents panel with id 77 before going back to the list, so there is
    // something the refused request could wrongly overwrite.
    const nuvex::CatalogoCopiaPtr anterior = CargarContenido(1);
    QTest::mouseClick(ventana->Command3, Qt::LeftButton);
    QTreeWidgetItem *fila = Fila(ventana->ListView1, QStringLiteral("Diaria"), QStringLiteral("1234,98"));
    enlatado.Rechazar(40, QStringLiteral("No existe la copia"));
    DobleClic(ventana->ListView1, fila);

    EXPECT_EQ(costuras.mensajes->Textos(), QStringList {kErrorComunicacion + "[40]: No existe la copia"});
    EXPECT_EQ(ventana->VistaRestaurar, 1);
    EXPECT_TRUE(ventana->Picture2->isVisible());
    EXPECT_FALSE(ventana->Picture5->isVisible());
    EXPECT_EQ(ventana->IdBackup, 77);
    // Compares pointers: the panel must hold the very same catalogue object, not an equal one
    // loaded again.
    EXPECT_EQ(ventana->SelectorArchivos2->ObtenerCatalogo(), anterior);
}

// The window keeps handling events while it waits for an answer, so a second double click can
// arrive inside the first handler. The re-entry flag has to drop it.
TEST_F(Operaciones, UnDobleClicAnidadoDuranteElOCBEnviaUnaSolaPeticion)
{
    QTreeWidgetItem *fila = Fila(ventana->ListView1, QStringLiteral("Diaria"), QStringLiteral("1234,98"));
    ventana->ListView1->setCurrentItem(fila);
    QSemaphore anidado;
    bool primera = true;
    // While the first request is on its way, the window receives a second
    // double click; the answer waits until the window handled it.
    enlatado.AlRecibir([&](const QJsonObject &) {
        // Only the first request starts the nested click; the one sent at the end of the test
        // passes straight through.
        if (!std::exchange(primera, false))
            return;
        // Queued, so the click is handled in the window's own thread while this callback waits.
        // The semaphore is released only after the nested handler has returned.
        QMetaObject::invokeMethod(
            ventana->ListView1,
            [&] {
                emit ventana->ListView1->itemDoubleClicked(fila, 0);
                anidado.release();
            },
            Qt::QueuedConnection);
        // The limit of 20 seconds turns a window that stopped handling events into a failed check
        // instead of a test that hangs.
        EXPECT_TRUE(anidado.tryAcquire(1, 20000)) << "the window did not handle the nested double click";
    });
    // Two answers for two expected requests: the first double click and the one after it finished.
    // A nested request would take the second answer and show up as an extra OCB line.
    enlatado.Aceptar({{"catalogo", ""}, {"frontera", "|"}});
    enlatado.Aceptar({{"catalogo", ""}, {"frontera", "|"}});
    emit ventana->ListView1->itemDoubleClicked(fila, 0);
    EXPECT_EQ(Peticiones({"id_backup"}), QStringList {"OCB id_backup=1234"});
    EXPECT_EQ(ventana->VistaRestaurar, 2);

    // Cleared afterwards: the next double click loads again.
    emit ventana->ListView1->itemDoubleClicked(fila, 0);
    EXPECT_EQ(Peticiones().size(), 2);
}

// The query button sends the dates of both pickers as year-month-day and replaces the rows of the
// list with the answer.
TEST_F(Operaciones, ConsultarCopiasPideLasFechasDeLosSelectores)
{
    ventana->DTPicker1->setDate(QDate(2009, 11, 1));
    ventana->DTPicker2->setDate(QDate(2009, 12, 14));
    // A leftover row: the count of one further down holds only if the query removed it.
    Fila(ventana->ListView1, QStringLiteral("vieja"), QStringLiteral("1,1"));
    enlatado.Aceptar({{"lista_catalogos", "Diaria|2009-12-13 10:00:00|2|300|1234|98|0|"}, {"frontera", "|"}});
    QTest::mouseClick(ventana->Command1, Qt::LeftButton);
    EXPECT_EQ(
        Peticiones({"fecha_desde", "fecha_hasta"}), QStringList {"LC fecha_desde=2009-11-01 fecha_hasta=2009-12-14"});
    ASSERT_EQ(ventana->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(ventana->ListView1->topLevelItem(0)->text(4), "Copia OK");
    EXPECT_TRUE(ventana->Command1->isEnabled());

    // A refusal is shown by the request and the button comes back.
    enlatado.Rechazar(10, QStringLiteral("Clave incorrecta"));
    QTest::mouseClick(ventana->Command1, Qt::LeftButton);
    EXPECT_EQ(costuras.mensajes->Textos(), QStringList {kErrorComunicacion + "[10]: Clave incorrecta"});
    // A refused query leaves the list empty; the rows of the previous answer do not stay behind as
    // if they were current.
    EXPECT_EQ(ventana->ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(ventana->Command1->isEnabled());
}

TEST_F(Operaciones, LaSeleccionDelContenidoDaElTextoDeEstadoYSuSubpestana)
{
    CargarContenido(1);
    // Folders, files and bytes. The text uses decimal megabytes: 1536000 / 1000000 = 1.536, shown
    // as "1,54". Dividing by 1048576 would give 1,46 instead.
    emit ventana->SelectorArchivos2->HayCambios(3, 12, 1536000.0);
    EXPECT_EQ(ventana->TextoEstadoRestaurar, "Selección: 1,54MB en 12 archivos (3 carpetas)");
    EXPECT_EQ(ventana->StatusBar1Panel1->text(), ventana->TextoEstadoRestaurar);

    ventana->TabStrip->Seleccionar(2);
    EXPECT_TRUE(ventana->ListView2->isVisible());
    EXPECT_FALSE(ventana->SelectorArchivos2->isVisible());
    // The panel holds two files but only a.txt is marked, so the sub-tab lists the selection and
    // not the whole copy.
    ASSERT_EQ(ventana->ListView2->topLevelItemCount(), 1);
    EXPECT_EQ(ventana->ListView2->topLevelItem(0)->text(0), "/home/ana/Datos/a.txt");
    // No caption is cut.
    const QFontMetrics letra(ventana->ListView2->header()->font());
    for (int i = 0; i < ventana->ListView2->columnCount(); ++i)
        EXPECT_GT(
            ventana->ListView2->columnWidth(i), letra.horizontalAdvance(ventana->ListView2->headerItem()->text(i)))
            << i;
    ventana->TabStrip->Seleccionar(1);
    EXPECT_FALSE(ventana->ListView2->isVisible());
    EXPECT_TRUE(ventana->SelectorArchivos2->isVisible());
}

// --- Restore and deletion ----------------------------------------------------------

TEST_F(Operaciones, LasSeleccionesVaciasAvisanSinAbrirNada)
{
    // The copy has files but none is marked, which is what both buttons must treat as an empty
    // selection.
    CargarContenido(0);
    QTest::mouseClick(ventana->Command2, Qt::LeftButton);
    QTest::mouseClick(ventana->Command8, Qt::LeftButton);
    EXPECT_EQ(costuras.mensajes->Textos(),
        (QStringList {"La selección está vacía. \r\n\r\nPor favor, seleccione primero qué archivos de la copia desea "
                      "restaurar y vuelva a intentarlo.",
            "La selección está vacía. \r\n\r\nPor favor, seleccione primero qué archivos desea eliminar y vuelva a "
            "intentarlo."}));
    for (const auto &m : costuras.mensajes->mostrados)
        EXPECT_EQ(m.icono, plataforma::Mensajes::Icono::Aviso);
    // Nothing was opened, and neither catalogue pointer was set: the check for an empty selection
    // comes before any other step.
    EXPECT_TRUE(orden.isEmpty());
    EXPECT_FALSE(ventana->CatalogoRestore);
    EXPECT_FALSE(ventana->CatalogoDelete);
}

// Restoring takes two windows in turn. The second opens only if the first is accepted, and the
// selection is held in CatalogoRestore just for that time.
TEST_F(Operaciones, RestaurarSoloConOpcionesYSoltandoLaSeleccion)
{
    const nuvex::CatalogoCopiaPtr catalogo = CargarContenido(1);
    // Cancelled options: no monitor.
    responder = [](QDialog &) { return QDialog::Rejected; };
    QTest::mouseClick(ventana->Command2, Qt::LeftButton);
    EXPECT_EQ(orden, QStringList {"frmDecisionesDeRestaurarcion"});
    EXPECT_FALSE(ventana->CatalogoRestore);

    // Confirmed options go to the monitor with the selection and the copy's id.
    orden.clear();
    auto opciones = std::make_shared<nuvex::OpcionesRestauracion>();
    nuvex::OpcionesRestauracionPtr recibidas;
    nuvex::CatalogoCopiaPtr seleccion;
    // The options window hands its result over through objOpcionesRestauracion, not through its
    // return value alone, so the answer fills it in as the real window would. The monitor must
    // then receive that same object.
    responder = [&](QDialog &d) {
        if (d.objectName() == "frmDecisionesDeRestaurarcion")
            objOpcionesRestauracion = opciones;
        if (auto *monitor = qobject_cast<frmRestoreMonitor *>(&d)) {
            recibidas = monitor->RestoreConfig();
            // Has to be read while the monitor is open, since the handler lets go of the selection
            // when it returns.
            seleccion = ventana->CatalogoRestore;
        }
        return QDialog::Accepted;
    };
    QTest::mouseClick(ventana->Command2, Qt::LeftButton);
    EXPECT_EQ(orden, (QStringList {"frmDecisionesDeRestaurarcion", "frmRestoreMonitor"}));
    EXPECT_EQ(recibidas, opciones);
    EXPECT_EQ(seleccion, catalogo);
    EXPECT_FALSE(ventana->CatalogoRestore);
}

// Deletion passes through a question, the frmDelete window and the service password before the
// monitor runs. Stopping at the question must leave view and contents untouched.
TEST_F(Operaciones, UnaEliminacionTerminadaVuelveALaListaYConsultaDeNuevo)
{
    const nuvex::CatalogoCopiaPtr catalogo = CargarContenido(2);
    ventana->DTPicker1->setDate(QDate(2009, 12, 1));
    ventana->DTPicker2->setDate(QDate(2009, 12, 14));

    // "No" to the question: nothing runs, the contents stay.
    costuras.mensajes->respuestas = {R::No};
    QTest::mouseClick(ventana->Command8, Qt::LeftButton);
    EXPECT_TRUE(orden.isEmpty());
    EXPECT_EQ(ventana->VistaRestaurar, 2);
    EXPECT_TRUE(Peticiones().isEmpty());

    // Yes, Continuar and the service password: the monitor, then the list queried again.
    costuras.mensajes->respuestas = {R::Si};
    // Stays at -1 if frmDelete is never opened, which the later comparison with 2 tells apart from
    // an empty list.
    int filasEnLaLista = -1;
    responder = [&](QDialog &d) {
        if (d.objectName() == "frmDelete") {
            filasEnLaLista = d.findChild<QTreeWidget *>(QStringLiteral("ListView1"))->topLevelItemCount();
            // The window's own flag is set along with the accepted result, as confirmation is
            // carried in Continuar.
            qobject_cast<frmDelete *>(&d)->Continuar = true;
        }
        return QDialog::Accepted;
    };
    // The password prompt is answered here and not by `responder`, so its name does not appear in
    // `orden`.
    ResponderClave(kClave);
    enlatado.Aceptar({{"lista_catalogos", ""}, {"frontera", "|"}});
    QTest::mouseClick(ventana->Command8, Qt::LeftButton);
    EXPECT_EQ(orden, (QStringList {"frmDelete", "frmDeleteMonitor"}));
    EXPECT_EQ(filasEnLaLista, 2);
    // Unlike CatalogoRestore, this pointer is still set after the handler has finished.
    EXPECT_EQ(ventana->CatalogoDelete, catalogo);
    EXPECT_EQ(ventana->VistaRestaurar, 1);
    EXPECT_TRUE(ventana->Picture2->isVisible());
    EXPECT_FALSE(ventana->Picture5->isVisible());
    // The contents are stale after a deletion, so the handler returns to the list and sends the
    // same LC request as the query button, with the dates the pickers already had.
    EXPECT_EQ(
        Peticiones({"fecha_desde", "fecha_hasta"}), QStringList {"LC fecha_desde=2009-12-01 fecha_hasta=2009-12-14"});
}

// --- Event log -------------------------------------------------------------------------

TEST_F(Operaciones, LosPeriodosPidenLasFechasDeLaTablaConElRelojDelSistema)
{
    ventana->TabStrip1->Seleccionar(3);
    // These dates belong to the free range only; periods 0 to 4 must ignore them and count from
    // the clock.
    ventana->DTPicker3->setDate(QDate(2009, 1, 2));
    ventana->DTPicker4->setDate(QDate(2009, 2, 3));
    struct Caso
    {
        int periodo;
        const char *desde;
        const char *hasta;
    };
    // Counted back from 2009-12-14: 1 day, 2 days, 7 days, 14 days and one calendar month. Period
    // 5 takes both ends from the pickers.
    const Caso casos[] = {
        {0, "2009-12-13", "2009-12-14"},
        {1, "2009-12-12", "2009-12-14"},
        {2, "2009-12-07", "2009-12-14"},
        {3, "2009-11-30", "2009-12-14"},
        {4, "2009-11-14", "2009-12-14"},
        {5, "2009-01-02", "2009-02-03"},
    };
    for (const Caso &c : casos) {
        ventana->Combo2->setCurrentIndex(c.periodo);
        const bool rango = c.periodo == 5;
        EXPECT_EQ(ventana->Picture8->isVisible(), rango) << c.periodo;
        // The controls close up when the range panel is hidden: Picture9 starts after Picture8 if
        // that is shown, otherwise 200 twips after the combo box. right() is the last pixel inside
        // a rectangle, hence the + 1; the checks allow one pixel for rounding.
        const int tras = rango ? ventana->Picture8->geometry().right() + 1
                               : ventana->Combo2->geometry().right() + 1 + Twips::APixelesX(200);
        EXPECT_NEAR(ventana->Picture9->x(), tras, 1) << c.periodo;
        EXPECT_NEAR(ventana->Command7->x(), ventana->Picture9->geometry().right() + 1, 1) << c.periodo;

        enlatado.Aceptar({{"listacablog", ""}});
        QTest::mouseClick(ventana->Command7, Qt::LeftButton);
        const QStringList enviadas = Peticiones({"fecha_desde", "fecha_hasta", "log_mostrar_avisos"});
        // Each period adds one request, so period 3 must find four, and its own is the one at
        // index 3.
        EXPECT_EQ(enviadas.size(), c.periodo + 1);
        // Warnings are asked for in periods 0 to 4 and not in 5, because the box is unticked at
        // the end of case 4.
        EXPECT_EQ(enviadas.value(c.periodo),
            QStringLiteral("CCL fecha_desde=%1 fecha_hasta=%2 log_mostrar_avisos=%3")
                .arg(QLatin1String(c.desde), QLatin1String(c.hasta), rango ? "0" : "1"))
            << c.periodo;
        EXPECT_TRUE(ventana->Command7->isEnabled());
        // The last case asks without warnings.
        if (c.periodo == 4)
            ventana->NivelesRegistro[1]->setChecked(false);
    }
}

// The code in the first column decides whether there are details to ask for, and the tag gives the
// id to ask with. Here 1006 only gets a notice, while 2002 and 3003 send a CL request.
TEST_F(Operaciones, LosRegistrosDeCopiaAbrenElVisorYLosDemasAvisan)
{
    Fila(ventana->ListView4, QStringLiteral("1006"), QStringLiteral("5"));
    Fila(ventana->ListView4, QStringLiteral("2002"), QStringLiteral("6"));
    Fila(ventana->ListView4, QStringLiteral("3003"), QStringLiteral("7"));
    ventana->TabStrip1->Seleccionar(3);

    DobleClic(ventana->ListView4, ventana->ListView4->topLevelItem(0));
    EXPECT_EQ(costuras.mensajes->Textos(), QStringList {"El registro seleccionado no tiene detalles adicionales"});
    EXPECT_EQ(costuras.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Informacion);
    EXPECT_TRUE(Peticiones().isEmpty());
    EXPECT_EQ(Visor(), nullptr);

    enlatado.Aceptar({{"mclog", ""}});
    DobleClic(ventana->ListView4, ventana->ListView4->topLevelItem(1));
    frmDetalleLog *visor = Visor();
    ASSERT_NE(visor, nullptr);
    EXPECT_EQ(visor->Id, "6");
    EXPECT_EQ(visor->findChild<QLabel *>(QStringLiteral("LblId"))->text(), "6");

    // A second record goes into the viewer that is open; a refused one opens it empty.
    enlatado.Rechazar(40, QStringLiteral("No existe el registro"));
    DobleClic(ventana->ListView4, ventana->ListView4->topLevelItem(2));
    // The same window is reused: its id changes to 7 and the entries of record 6 are gone, even
    // though the request for 7 was refused.
    EXPECT_EQ(Visor(), visor);
    EXPECT_EQ(visor->Id, "7");
    EXPECT_EQ(visor->log->NumEntradas(), 0);
    // The second message, after the notice of the first row. value() gives an empty text if it is
    // absent, so the check fails without reading past the end.
    EXPECT_EQ(costuras.mensajes->Textos().value(1), kErrorComunicacion + "[40]: No existe el registro");
    EXPECT_EQ(Peticiones({"idlog"}), (QStringList {"CL idlog=6", "CL idlog=7"}));
}

// --- Copy now ------------------------------------------------------------------------

TEST_F(Operaciones, CopiarAhoraGuardaEnteroAntesDelDialogoYSoloCopiaConfirmada)
{
    const QString sinNombre = QStringLiteral("¡ El catálogo no tiene nombre !. \r\nEscriba un nombre para el catálogo "
                                             "y haga clic en \"Copiar\" nuevamente.");
    const QString cambios = QStringLiteral("El catálogo tiene cambios desde el último guardado. \r\n\r\n¿Deseas "
                                           "guardar los cambios antes de continuar con la copia?");
    // One press of the copy button: the state before it, the answers given during it, and the
    // sequence and save button expected afterwards.
    struct Caso
    {
        const char *nombre;
        const char *catalogo;
        bool cambios;
        R respuesta;
        bool guardadoCorrecto;
        bool copiar;
        QStringList orden;
        bool botonGuardar; // the save button after the handler
    };
    // A nameless catalogue stops before any window. With changes and "Sí" the save comes first and
    // clears the button; if it fails, the copy dialog is not even opened and the button stays on.
    // With "No" the copy goes ahead and the changes remain unsaved.
    const std::vector<Caso> casos = {
        {"sin nombre", "   ", false, R::Ninguna, true, true, {}, false},
        {"sin cambios, cancelado", "Diaria", false, R::Ninguna, true, false, {"frmCopiaAhora"}, false},
        {"sin cambios, copia", "Diaria", false, R::Ninguna, true, true, {"frmCopiaAhora", "frmBackupMonitor"}, false},
        {"cambios y Sí", "Diaria", true, R::Si, true, true, {"GuardarCatalogo", "frmCopiaAhora", "frmBackupMonitor"},
            false},
        {"cambios, Sí y guardado fallido", "Diaria", true, R::Si, false, true, {"GuardarCatalogo"}, true},
        {"cambios y No", "Diaria", true, R::No, true, true, {"frmCopiaAhora", "frmBackupMonitor"}, true},
    };
    for (const Caso &c : casos) {
        ventana->Catalogo->setNombre(QString::fromUtf8(c.catalogo));
        // Button 2 is the unsaved mark that EditorPrueba::SinGuardar() reads, so this is enough to
        // make the catalogue count as changed.
        ventana->HabilitarBoton(2, c.cambios);
        editor->guardadoCorrecto = c.guardadoCorrecto;
        costuras.mensajes->mostrados.clear();
        costuras.mensajes->respuestas.clear();
        // R::Ninguna means that no question is expected, so no answer is queued.
        if (c.respuesta != R::Ninguna)
            costuras.mensajes->respuestas = {c.respuesta};
        orden.clear();
        QString nombreEnDialogo;
        nuvex::CatalogoCopiaPtr respaldado;
        responder = [&](QDialog &d) {
            if (auto *dialogo = qobject_cast<frmCopiaAhora *>(&d)) {
                nombreEnDialogo = d.findChild<QLabel *>(QStringLiteral("Label3"))->text();
                // The dialog returns Accepted in every case; only this flag tells a copy from a
                // cancellation, which is why "sin cambios, cancelado" ends after frmCopiaAhora.
                dialogo->Copiar = c.copiar;
            }
            if (d.objectName() == "frmBackupMonitor")
                respaldado = ventana->Catalogo;
            return QDialog::Accepted;
        };
        QTest::mouseClick(ventana->Command4, Qt::LeftButton);
        EXPECT_EQ(orden, c.orden) << c.nombre;
        EXPECT_EQ(ventana->HayCambiosSinGuardar(), c.botonGuardar) << c.nombre;
        // The name and the catalogue are checked only in the cases that reach the monitor; in the
        // others it never opened to record one.
        if (!c.orden.isEmpty() && c.orden.last() == "frmBackupMonitor") {
            EXPECT_EQ(nombreEnDialogo, "Diaria") << c.nombre;
            EXPECT_EQ(respaldado, ventana->Catalogo) << c.nombre;
        }
        QStringList mensajes;
        // A name of three blanks counts as no name. That case has no changes, so the expected list
        // never holds both messages.
        if (QString::fromUtf8(c.catalogo).trimmed().isEmpty())
            mensajes << sinNombre;
        if (c.cambios)
            mensajes << cambios;
        EXPECT_EQ(costuras.mensajes->Textos(), mensajes) << c.nombre;
    }
}

} // namespace
