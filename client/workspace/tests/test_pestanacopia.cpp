// The copy tab of the real main window on a temporary installation, the
// embedded service and a real bqz.mdb, driven headless through its controls.
#include "CosturasPrueba.h"
#include "DatosCatalogoPrueba.h"
#include "InstalacionBqz.h"

#include "client/controls/TiraPestanas.h"
#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/workspace/PestanaCopia.h"
#include "client/workspace/frmNuevoCatalogo.h"
#include "client/workspace/frmProgramacionTareas.h"
#include "client/workspace/frm_Principal.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/TareaProgramada.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// GoogleTest finds this printer by argument-dependent lookup, which searches the namespace of
// QString, the global one. Inside the unnamed namespace below it would not be found, and a failed
// comparison would no longer show the text in quotes.
void PrintTo(const QString &texto, std::ostream *salida)
{
    *salida << '"' << texto.toStdString() << '"';
}

namespace {

using Datos = espacio::prueba::DatosCatalogoPrueba;

using espacio::prueba::CosturasPrueba;
using salvix::test::InstalacionBqz;
using R = plataforma::Mensajes::Respuesta;

// The account created in SetUp and the one Cliente() signs in with must match, so both take the
// name and password from here.
const QString kUsuario = QStringLiteral("ana");
const QString kClave = QStringLiteral("Clave17");
const QString kPregunta = QStringLiteral("¿Desea guardar los cambios del catálogo actual?");

// Fixture shared by all the tests. SetUp prepares the installation and the settings but opens no
// window: a test must call Abrir() before any helper that reads ventana or pestana. GoogleTest
// builds a new fixture for each test, so nothing in these members carries over; the static hooks
// do, and TearDown resets them.
class Copia : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pins the scale at 96 dots per inch, where 15 twips make a pixel, so that the height
        // checks do not depend on the screen the tests run on.
        Twips::EstablecerPuntosPorPulgada(96, 96);
        inst.CrearCuenta(kUsuario, kClave);
        inst.GuardarCuenta(kUsuario, kClave, InstalacionBqz::HostLocal());
        dao::Database::CrearPlantilla(inst.Comun() + QStringLiteral("/bqz.mdb"));
        plataforma::Mensajes::Establecer(costuras.mensajes);
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // therefore has to cope with a window that was never created.
        ASSERT_TRUE(MainMod::CargarConfiguracion(inst.sesion));
        MainMod::Config2Com(inst.sesion);
        // The values set through this pointer come after the load on purpose: done earlier, they
        // could be replaced by what CargarConfiguracion reads.
        const auto config = inst.sesion.objConfig;
        for (const char *carpeta : {"catalogos", "cache"})
            QDir().mkpath(inst.Comun() + QLatin1Char('/') + QLatin1String(carpeta));
        config->setRutaCatalogos(Catalogos());
        config->setRutaCache(inst.Comun() + QStringLiteral("/cache"));
        // Gives new catalogues known defaults. NuevoCatalogoDesdeLaBarra relies on them when it
        // expects the differential method, 3DES, 40 percent, 12 copies and 6 differentials.
        Datos::EstablecerValoresNuevos(*config);
    }

    void TearDown() override
    {
        // The window goes first, while the session it was built on and the message hook still
        // exist. The tab was handed over to the window, so pestana must not be used after this.
        ventana.reset();
        Dialogos::Responder(nullptr);
        frmProgramacionTareas::setTarea(nullptr);
        // The scale is static state that outlives the fixture; without this the fixed 96 would
        // stay in force for whatever test runs next in the process.
        Twips::EstablecerPuntosPorPulgada(std::nullopt, std::nullopt);
    }

    QString Catalogos() const { return inst.Comun() + QStringLiteral("/catalogos"); }

    // A request client of the account of its own, as another workstation.
    nuvex::ClientePeticionesPtr Cliente() const
    {
        // Being separate from inst.sesion.objCom, this client keeps working after a test spoils
        // the session's password to make the service refuse. It takes the host from the session,
        // so it still talks to the same embedded service.
        auto cliente = std::make_shared<nuvex::ClientePeticiones>();
        cliente->setHostPrincipal(inst.sesion.objCom->HostPrincipal());
        cliente->setUsuario(kUsuario);
        cliente->setClave(kClave);
        cliente->setRepositorioLocal(inst.sesion.objCom->RepositorioLocal());
        return cliente;
    }

    // The window as the program opens it, activated; the new-catalogue
    // dialog of an empty list is answered with `primero`.
    void Abrir(const QString &primero = QString())
    {
        ventana = std::make_unique<frm_Principal>(inst.sesion);
        auto tab = std::make_unique<PestanaCopia>(*ventana, inst.sesion);
        // The plain pointer has to be taken before the move below, which leaves tab empty.
        pestana = tab.get();
        ventana->EstablecerEditor(std::move(tab));
        ASSERT_TRUE(ventana->Form_Load());
        // The answer must be in place before Form_Activate, because the dialog for an empty list
        // runs inside that call and nobody else would answer it.
        if (!primero.isEmpty())
            ResponderNuevo({primero});
        ventana->Form_Activate();
        ventana->show();
        ventana->activateWindow();
        // Many checks look at QApplication::focusWidget() or send keys to it, and that means
        // something only once the window is active. A failed assertion here leaves this helper,
        // not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        // Drops the answer and the messages of the opening, so that a test counts just its own.
        // The list forzados is kept, and the entry of the first dialog stays at its front.
        Dialogos::Responder(nullptr);
        costuras.mensajes->mostrados.clear();
    }

    // The new-catalogue dialogs to come get these names typed and
    // "&Aceptar" pressed; each records whether it was forced. A refused
    // name answers as a cancel.
    void ResponderNuevo(QStringList nombres)
    {
        // The lambda is mutable and owns its copy of the names: each new-catalogue dialog takes
        // the next one, and once they run out, or for another kind of dialog, the answer is a
        // cancel.
        Dialogos::Responder([this, nombres](QDialog &d) mutable -> std::optional<int> {
            auto *nuevo = qobject_cast<frmNuevoCatalogo *>(&d);
            if (!nuevo || nombres.isEmpty())
                return QDialog::Rejected;
            // A disabled Command1 is what counts as forced. It is read before Aceptar() so that
            // the state is the one the dialog opened with.
            forzados << !d.findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled();
            d.findChild<QLineEdit *>(QStringLiteral("Text9"))->setText(nombres.takeFirst());
            nuevo->Aceptar();
            // NombreCat still empty after Aceptar() means that the dialog refused the name. It
            // would otherwise stay open waiting for a user, so the hook ends it as rejected.
            return nuevo->NombreCat.isEmpty() ? QDialog::Rejected : QDialog::Accepted;
        });
    }

    // Creates a catalogue from the toolbar and leaves it as the open one, so a test that wants the
    // previous catalogue must go back with Elegir(). On failure the messages shown are printed,
    // since they tell why the name was refused.
    void Crear(const QString &nombre)
    {
        ResponderNuevo({nombre});
        Boton(1);
        Dialogos::Responder(nullptr);
        ASSERT_EQ(pestana->Editor().Catalogo()->Nombre(), nombre) << Textos().join('|').toStdString();
    }

    // Clicks a toolbar button by its index. The tests use 0 for the schedule, 1 for a new
    // catalogue, 2 to save and 6 to delete.
    void Boton(int indice)
    {
        QTest::mouseClick(ventana->findChild<QWidget *>(QStringLiteral("sscommand1(%1)").arg(indice)), Qt::LeftButton);
    }
    // Ctrl+G where the focus is, as the user saves without leaving a box.
    void CtrlG()
    {
        // The key goes to the focused box itself, so no focus-out check runs before the save and
        // the save has to find a bad value on its own. With nothing focused the window gets the
        // key.
        QWidget *foco = QApplication::focusWidget();
        QTest::keyClick(foco ? foco : ventana.get(), Qt::Key_G, Qt::ControlModifier);
        // What the window does once it takes input again.
        QCoreApplication::processEvents();
    }
    // Works like a user's choice because changing the index emits the combo's signal. Choosing the
    // entry that is already current emits nothing and loads nothing, and a name not in the list
    // gives -1, which clears the selection.
    void Elegir(const QString &nombre) { ventana->Combo1->setCurrentIndex(ventana->Combo1->findText(nombre)); }
    // Replaces the text of a box, which must be a QLineEdit or a QPlainTextEdit. Taking the focus
    // also makes the previous box lose it, so the check of that box may run first and show a
    // message.
    void Teclear(QWidget *caja, const QString &texto)
    {
        caja->setFocus();
        if (auto *linea = qobject_cast<QLineEdit *>(caja))
            linea->clear();
        else
            static_cast<QPlainTextEdit *>(caja)->clear();
        // Decides the route for the whole text: "notas" is typed key by key, while "Año fiscal" is
        // inserted in one step because ñ is above 0x7F. An empty text passes as ASCII and just
        // leaves the box cleared.
        bool ascii = true;
        for (const QChar c : texto)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(caja, texto);
        else if (auto *linea = qobject_cast<QLineEdit *>(caja))
            linea->insert(texto); // the test keyboard types ASCII only
        else
            static_cast<QPlainTextEdit *>(caja)->insertPlainText(texto);
    }
    // A missing control is reported with its name but null is still returned, because ASSERT
    // cannot be used in a function that returns a value.
    template <class T> T *Control(const char *nombre) const
    {
        T *control = ventana->findChild<T *>(QLatin1String(nombre));
        EXPECT_NE(control, nullptr) << nombre;
        return control;
    }
    // The mark as shown: the save button and mnu_guardar.
    bool Marca() const
    {
        // Toolbar and menu must agree, so each call checks that too. This is what the copy tab
        // shows: on another tab the button is off even with edits pending, and
        // pestana->SinGuardar() tells the truth there.
        EXPECT_EQ(ventana->BotonHabilitado(2), ventana->mnu_guardar->isEnabled());
        return ventana->BotonHabilitado(2);
    }
    QStringList Textos() const { return costuras.mensajes->Textos(); }

    // The schedules the service has received, as entries of the form name=serialised task. A GT
    // command without a task empties the entry, which the tests use to see whether a later save
    // sent anything.
    QStringList ProgramacionesServicio() const { return Datos::ProgramacionesServicio(inst.Repositorio()); }
    // The query must return its count under the alias n, the one field read here.
    qint64 Contar(const QString &consulta) const
    {
        return ventana->BD->AbrirRecordset(consulta)->Campo("n").toLongLong();
    }
    QStringList Registros() const { return Datos::Registros(*ventana->BD); }
    // What the service holds for the catalogue, read afresh.
    nuvex::CatalogoCopiaPtr Leido(const QString &nombre) const
    {
        // Built from scratch with its own client, so it cannot show values that exist just in the
        // window's catalogue object. A failed load is reported, yet the object is still returned
        // and later comparisons run on it.
        auto c = std::make_shared<nuvex::CatalogoCopia>();
        c->setNombre(nombre);
        c->setCliente(Cliente());
        c->setRutaCatalogos(Catalogos());
        EXPECT_TRUE(c->Cargar());
        return c;
    }
    static nuvex::TareaProgramadaPtr Semanal() { return Datos::Semanal(); }
    // The schedule editor, answered "Aceptar" with `tarea`.
    void Programar(const nuvex::TareaProgramadaPtr &tarea)
    {
        // The dialog hands its result over through the static task of frmProgramacionTareas, so
        // setting that and answering Accepted stands for filling in the whole form. This changes
        // the open catalogue only; sending the schedule takes a save with Boton(2).
        Dialogos::Responder([tarea](QDialog &d) -> std::optional<int> {
            if (!qobject_cast<frmProgramacionTareas *>(&d))
                return QDialog::Rejected;
            frmProgramacionTareas::setTarea(tarea);
            return QDialog::Accepted;
        });
        Boton(0);
        Dialogos::Responder(nullptr);
    }

    // Declared first and so destroyed last, since the window below is built on its session.
    InstalacionBqz inst;
    CosturasPrueba costuras {QDateTime(QDate(2026, 3, 18), QTime(10, 15, 30))};
    std::unique_ptr<frm_Principal> ventana;
    // Not owned: it points to the tab given to the window and is valid from Abrir() until ventana
    // is reset.
    PestanaCopia *pestana = nullptr;
    // One entry for each new-catalogue dialog answered with a name, true when it could not be
    // cancelled. It grows until a test clears it.
    QList<bool> forzados;
};

// --- The controls ----------------------------------------------------------------

TEST_F(Copia, LosMarcosTienenCadaControlConSuNombre)
{
    Abrir(QStringLiteral("Fotos"));
    for (const char *nombre : {"Label10", "Command5", "Command6", "Option1", "Option2", "Label26", "Label1(1)",
             "Label1(2)", "Label1(3)", "Text13", "Text20", "Option3", "Option4", "Option5", "Text19", "Label9",
             "Check6", "Picture10", "Option10", "Option11", "Option12", "Text14", "Check1", "Check2"}) {
        QWidget *control = Control<QWidget>(nombre);
        ASSERT_NE(control, nullptr);
        // The search starts at the window, so this also catches a control of the right name that
        // sits outside the settings area.
        EXPECT_TRUE(ventana->PictScrClient->isAncestorOf(control)) << nombre;
    }
    // isVisibleTo asks whether the frame itself is hidden below that ancestor, whatever the state
    // of the window around it.
    EXPECT_FALSE(Control<QWidget>("Picture10")->isVisibleTo(ventana->PictScrClient));
    EXPECT_EQ(Control<QLabel>("Label9")->text(), Utilidades::TextoPoliticaRetencion());
    EXPECT_EQ(Control<QLineEdit>("Text13")->maxLength(), 3);
    EXPECT_EQ(Control<QLineEdit>("Text14")->maxLength(), 4);
    // Every frame fits the settings area.
    for (QWidget *marco : ventana->PictScrClient->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(ventana->PictScrClient->rect().contains(marco->geometry())) << marco->objectName().toStdString();

    // The method buttons switch the differential fields, from code too.
    Control<QRadioButton>("Option1")->setChecked(true);
    // setChecked emits toggled but not clicked, so this passes only when the fields follow the
    // state of the button and not the mouse.
    EXPECT_FALSE(Control<QLineEdit>("Text13")->isEnabled());
    EXPECT_FALSE(Control<QLabel>("Label1(3)")->isEnabled());
    Control<QRadioButton>("Option2")->setChecked(true);
    EXPECT_TRUE(Control<QLineEdit>("Text20")->isEnabled());

    // The description holds at most 1000 characters, and grows while it is edited.
    QPlainTextEdit *texto = ventana->Text1;
    texto->setFocus();
    // While focused the box is 2000 twips high. Once the focus moves to Text19 it is back at 315
    // twips, which is 21 pixels at the scale set in SetUp.
    EXPECT_EQ(texto->height(), Twips::APixelesY(2000));
    texto->setPlainText(QString(999, QLatin1Char('a')));
    texto->moveCursor(QTextCursor::End);
    // With 999 characters in the box there is room for one more: b is taken as the 1000th, c and d
    // are dropped.
    QTest::keyClicks(texto, QStringLiteral("bcd"));
    EXPECT_EQ(texto->toPlainText(), QString(999, QLatin1Char('a')) + QLatin1Char('b'));
    Control<QLineEdit>("Text19")->setFocus();
    EXPECT_EQ(texto->height(), Twips::APixelesY(315));
    // The edit has reached the catalogue object with no save in between.
    EXPECT_EQ(pestana->Editor().Catalogo()->Descripcion(), texto->toPlainText());
}

// --- Settings round trip --------------------------------------------------------------

TEST_F(Copia, CadaAjusteGuardadoDaElCampoExactoYSeReabreEnLosMismosControles)
{
    // One set of values to store: the control to click beside the code expected in the stored
    // catalogue. Numbers are kept as text because they go into the boxes and are compared with
    // them later; toInt gives the stored value.
    struct Caso
    {
        const char *metodo;
        const char *metodoCampo;
        const char *cifrado;
        const char *cifradoCampo;
        const char *porcentaje;
        const char *diferenciales;
        const char *maximo;
        bool notificar;
    };
    // The rows cover the three encryption codes and both methods, with 5 and 150 as the ends of
    // the accepted percentage range. The first and third use the full method, so they also show
    // that the differential values are stored while their boxes are disabled.
    const Caso casos[] = {
        {"Option1", "completa", "Option4", "AES256", "5", "0", "1", true},
        {"Option2", "incremental", "Option3", "AES128", "150", "999", "30", false},
        {"Option1", "completa", "Option5", "3DES", "75", "3", "999", true},
    };
    Abrir(QStringLiteral("Fotos"));
    // Gives the loop a second catalogue to switch to. It is left open, so the first Elegir below
    // really loads "Fotos"; in later passes "Fotos" is already current and that call changes
    // nothing.
    Crear(QStringLiteral("Otro"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cifradoCampo);
        Elegir(QStringLiteral("Fotos"));
        ASSERT_EQ(pestana->Editor().Catalogo()->Nombre(), "Fotos");
        Teclear(ventana->Text1, QStringLiteral("Año fiscal"));
        Control<QRadioButton>(c.metodo)->click();
        Control<QRadioButton>(c.cifrado)->click();
        Control<QLineEdit>("Text19")->setText(c.maximo);
        Control<QCheckBox>("Check6")->setChecked(c.notificar);
        // Text13 and Text20 only take input with the differential method.
        pestana->Text13->setText(c.porcentaje);
        pestana->Text20->setText(c.diferenciales);
        EXPECT_TRUE(Marca());
        Boton(2);
        EXPECT_FALSE(Marca()) << Textos().join('|').toStdString();

        const nuvex::CatalogoCopiaPtr leido = Leido(QStringLiteral("Fotos"));
        const nuvex::CatalogoCopia &g = *leido;
        EXPECT_EQ(g.MetodoCopia(), c.metodoCampo);
        EXPECT_EQ(g.Algoritmo(), c.cifradoCampo);
        EXPECT_EQ(g.PorcentajeDiferencial(), QString(c.porcentaje).toInt());
        EXPECT_EQ(g.CopiasDiferenciales(), QString(c.diferenciales).toInt());
        EXPECT_EQ(g.MaximoCopias(), QString(c.maximo).toInt());
        EXPECT_EQ(g.NotificarAplicaciones(), c.notificar);
        EXPECT_EQ(g.Descripcion(), "Año fiscal");
        // The hidden retention values of the defaults pass through, 0 included.
        EXPECT_EQ(g.PoliticaRetencion(), 3);
        EXPECT_EQ(g.CopiasRetencion(), 0);

        // Away and back: the same controls again.
        Elegir(QStringLiteral("Otro"));
        Elegir(QStringLiteral("Fotos"));
        EXPECT_TRUE(Control<QRadioButton>(c.metodo)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(c.cifrado)->isChecked());
        EXPECT_EQ(pestana->Text13->text(), c.porcentaje);
        EXPECT_EQ(pestana->Text20->text(), c.diferenciales);
        EXPECT_EQ(pestana->Text19->text(), c.maximo);
        EXPECT_EQ(pestana->Check6->isChecked(), c.notificar);
        EXPECT_EQ(ventana->Text1->toPlainText(), "Año fiscal");
        // The policy 3 and the count 0 read from the service above come back as Option12 and the
        // text "0", although their frame is hidden.
        EXPECT_TRUE(pestana->Option12->isChecked());
        EXPECT_EQ(pestana->Text14->text(), "0");
        // Loading fills the same controls a user edits, and that must not count as an edit.
        EXPECT_FALSE(Marca());
    }
    // Covers the whole loop: with the edits saved before each switch and a description present, no
    // question has a reason to appear.
    EXPECT_TRUE(Textos().isEmpty()) << Textos().join('|').toStdString();
}

TEST_F(Copia, UnCifradoDeOtraCajaDejaLosBotonesComoEstaban)
{
    Abrir(QStringLiteral("Fotos"));
    // Puts the buttons in a known state, which is then saved so that no edits are pending at the
    // switch.
    pestana->Option3->click();
    Boton(2);
    // A catalogue stored by someone else with a code in the wrong case.
    nuvex::CatalogoCopia raro;
    raro.setNombre(QStringLiteral("Raro"));
    raro.setCliente(inst.sesion.objCom);
    raro.setRutaCatalogos(Catalogos());
    raro.setAlgoritmo(QStringLiteral("aes128"));
    raro.setRutaArchivo(Catalogos() + QStringLiteral("/Raro.bqc"));
    ASSERT_TRUE(raro.Guardar(QString(), true));
    // The combo was filled before this catalogue was stored, so its name is added by hand to make
    // it selectable.
    ventana->Combo1->addItem(QStringLiteral("Raro"));
    Elegir(QStringLiteral("Raro"));
    ASSERT_EQ(pestana->Editor().Catalogo()->Nombre(), "Raro");
    EXPECT_TRUE(pestana->Option3->isChecked());
    EXPECT_FALSE(pestana->Option4->isChecked());
    EXPECT_FALSE(pestana->Option5->isChecked());
}

// --- Mark and schedule ---------------------------------------------------------------------

TEST_F(Copia, LaMarcaYLaProgramacionEnSecuencia)
{
    Abrir(QStringLiteral("Fotos"));
    EXPECT_FALSE(Marca()) << "open: clean";
    EXPECT_TRUE(ventana->BotonHabilitado(6));
    EXPECT_TRUE(ventana->mnu_eliminar->isEnabled());
    // With no schedule yet, the label starts with "* " and the button that deletes the task is
    // hidden.
    EXPECT_EQ(pestana->Label10->text().left(2), "* ");
    EXPECT_TRUE(pestana->Command6->isHidden());
    QTest::keyClicks(ventana->Text1, QStringLiteral("x"));
    EXPECT_TRUE(Marca()) << "edited: dirty";
    Boton(2);
    EXPECT_FALSE(Marca());

    // An accepted schedule marks; the save sends GT `tarea`.
    const auto tarea = Semanal();
    Programar(tarea);
    EXPECT_TRUE(Marca());
    EXPECT_EQ(pestana->Command5->text(), "Propiedades");
    EXPECT_FALSE(pestana->Command6->isHidden());
    EXPECT_TRUE(ProgramacionesServicio().isEmpty()) << "nothing sent before the save";
    Boton(2);
    EXPECT_FALSE(Marca());
    // The service stores the task under the catalogue's name, so the expected task gets that name
    // before it is serialised for the comparison.
    tarea->setNombre(QStringLiteral("Fotos"));
    EXPECT_EQ(ProgramacionesServicio(), QStringList {"Fotos=" + tarea->Serializado()});
    EXPECT_EQ(Contar(QStringLiteral("select count(*) as n from tareas")), 1);
    // Window and tab must share one schedule object, not two equal ones, or a change through one
    // would be missed by the other.
    EXPECT_EQ(ventana->Programacion, pestana->Editor().Programacion());

    // The engine ran it; a save without a schedule change rewrites the row,
    // keeps the last run and sends nothing.
    const QDateTime ejecutada(QDate(2026, 3, 1), QTime(21, 30, 5));
    ASSERT_TRUE(nuvex::TareaProgramada::RegistrarUltimaEjecucion(*ventana->BD, QStringLiteral("Fotos"), ejecutada));
    auto cliente = Cliente();
    // A GT with the catalogue but no task empties the service's entry. After that, an empty list
    // once the save is done proves that the save sent nothing; with the old entry in place it
    // could not be told.
    cliente->setComando(QStringLiteral("GT"));
    cliente->AgregarParametro(QStringLiteral("catalogo"), QStringLiteral("Fotos"));
    ASSERT_TRUE(cliente->Ejecutar());
    QTest::keyClicks(ventana->Text1, QStringLiteral("y"));
    Boton(2);
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    nuvex::TareaProgramada leida;
    leida.setBD(ventana->BD);
    leida.setNombre(QStringLiteral("Fotos"));
    // Loaded from the database by name, not taken from the tab, so it shows the row as the save
    // rewrote it.
    ASSERT_TRUE(leida.Cargar());
    EXPECT_EQ(leida.FechaUltimaEjecucion(), ejecutada);

    // "Borrar tarea" sends the name alone at once and again at the next save.
    Programar(Semanal());
    Boton(2);
    ASSERT_EQ(ProgramacionesServicio().size(), 1);
    // The answer to the question that the delete button asks first.
    costuras.mensajes->respuestas = {R::Si};
    QTest::mouseClick(pestana->Command6, Qt::LeftButton);
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    EXPECT_EQ(Contar(QStringLiteral("select count(*) as n from tareas")), 0);
    EXPECT_TRUE(pestana->Command6->isHidden());
    EXPECT_FALSE(Marca()) << "the deletion of the task is no edit";
    // The service gets a schedule again meanwhile.
    cliente->setComando(QStringLiteral("GT"));
    // Without a schedule back in the service the list would already be empty, and the check after
    // the next save could not show that the deletion was sent a second time.
    const auto otra = Semanal();
    otra->setNombre(QStringLiteral("Fotos"));
    cliente->AgregarParametro(QStringLiteral("tarea"), otra->Serializado());
    ASSERT_TRUE(cliente->Ejecutar());
    ASSERT_EQ(ProgramacionesServicio().size(), 1);
    QTest::keyClicks(ventana->Text1, QStringLiteral("z"));
    Boton(2);
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());

    // A refused save keeps the mark, sends nothing and says so.
    Programar(Semanal());
    // Taken just before the failing save, so that the count also proves that a refused save adds
    // no log record.
    const int registros = static_cast<int>(Registros().size());
    // Spoils the session's client alone, so the service refuses what the window sends.
    inst.sesion.objCom->setClave(QStringLiteral("equivocada"));
    costuras.mensajes->mostrados.clear();
    Boton(2);
    EXPECT_TRUE(Marca());
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    EXPECT_EQ(Registros().size(), registros);
    ASSERT_EQ(costuras.mensajes->mostrados.size(), 1);
    EXPECT_TRUE(Textos()[0].startsWith("No se pudo guardar el catálogo.")) << Textos()[0].toStdString();
    EXPECT_EQ(costuras.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Error);
}

TEST_F(Copia, LaMarcaSeLeeDesdeLasOtrasPestanasAlSalir)
{
    Abrir(QStringLiteral("Fotos"));
    QTest::keyClicks(ventana->Text1, QStringLiteral("x"));
    QTabBar *barra = ventana->TabStrip1->Barra();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(1).center());
    // On this tab the button is off although the edit is pending, so the exit question cannot be
    // based on the toolbar.
    EXPECT_FALSE(ventana->BotonHabilitado(2));
    costuras.mensajes->respuestas = {R::Cancelar};
    EXPECT_FALSE(ventana->CerrarAplicacion());
    EXPECT_EQ(Textos(), QStringList {kPregunta});
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(0).center());
    EXPECT_TRUE(Marca());
}

// --- Switching with unsaved changes -----------------------------------------------------

TEST_F(Copia, CambiarDeCatalogoConCambiosSinGuardar)
{
    Abrir(QStringLiteral("Fotos"));
    Crear(QStringLiteral("Nóminas"));
    Elegir(QStringLiteral("Fotos"));
    ASSERT_EQ(pestana->Editor().Catalogo()->Nombre(), "Fotos");

    // Cancel: the catalogue and the combo stay.
    Teclear(ventana->Text1, QStringLiteral("sin guardar"));
    costuras.mensajes->mostrados.clear();
    // The scripted answers are used in the order the questions come, so each list must follow the
    // expected sequence.
    costuras.mensajes->respuestas = {R::Cancelar};
    Elegir(QStringLiteral("Nóminas"));
    EXPECT_EQ(Textos(), QStringList {kPregunta});
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "Fotos");
    // The combo had already moved to the other name when the question appeared, so a cancel has to
    // put it back; otherwise it would name a catalogue that is not open.
    EXPECT_EQ(ventana->Combo1->currentText(), "Fotos");
    EXPECT_EQ(ventana->Text1->toPlainText(), "sin guardar");
    EXPECT_TRUE(Marca());
    EXPECT_TRUE(ventana->Combo1->isEnabled());

    // Yes, then No to the empty-description question: stays, the focus in
    // the description.
    ventana->Text1->clear();
    costuras.mensajes->mostrados.clear();
    // Yes starts the save, and No to its second question abandons it, which must abandon the
    // switch as well.
    costuras.mensajes->respuestas = {R::Si, R::No};
    Elegir(QStringLiteral("Nóminas"));
    EXPECT_EQ(Textos(),
        (QStringList {kPregunta, "No se ha introducido texto en el campo \"descripción\", ¿Es esto Correcto?"}));
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "Fotos");
    EXPECT_EQ(ventana->Combo1->currentText(), "Fotos");
    EXPECT_TRUE(Marca());
    EXPECT_EQ(QApplication::focusWidget(), ventana->Text1);

    // No: the edits go, the other one opens.
    Teclear(ventana->Text1, QStringLiteral("perdido"));
    costuras.mensajes->respuestas = {R::No};
    Elegir(QStringLiteral("Nóminas"));
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "Nóminas");
    // The window keeps its own pointer to the open catalogue, and it has to follow the switch.
    EXPECT_EQ(ventana->Catalogo, pestana->Editor().Catalogo());
    EXPECT_FALSE(Marca());
    EXPECT_NE(Leido(QStringLiteral("Fotos"))->Descripcion(), "perdido");
    EXPECT_EQ(inst.sesion.objConfig->UltimoCatalogo(), "Nóminas.bqc");
}

// --- New catalogues ----------------------------------------------------------------------------

TEST_F(Copia, NuevoCatalogoDesdeLaBarra)
{
    Abrir(QStringLiteral("Fotos"));
    // An empty file is enough to take the name: "x" is not in the list, so the refusal of " x "
    // below comes from the folder, after the spaces are trimmed.
    QFile x(Catalogos() + QStringLiteral("/x.bqc"));
    ASSERT_TRUE(x.open(QIODevice::WriteOnly));
    x.close();
    const struct
    {
        QString nombre;
        QString mensaje;
    } rechazados[] = {
        {"", "Se debe indicar un nombre para el catálogo"},
        {"a:b", "El nombre del catálogo no es válido. Algunos caracteres deben ser eliminados"},
        {"a\tb", "El nombre del catálogo no es válido. Algunos caracteres deben ser eliminados"},
        {" x ", "No se puede crear el catálogo de copia porque ya existe otro con el mismo nombre."},
    };
    for (const auto &c : rechazados) {
        SCOPED_TRACE(c.nombre.toStdString());
        costuras.mensajes->mostrados.clear();
        ResponderNuevo({c.nombre});
        Boton(1);
        EXPECT_EQ(Textos(), QStringList {c.mensaje});
        EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "Fotos");
        EXPECT_EQ(ventana->Combo1->count(), 1);
        EXPECT_EQ(ventana->Combo1->currentText(), "Fotos");
    }
    // The leading true is the dialog of Abrir() on an empty list, the four false entries are the
    // refused names above.
    EXPECT_EQ(forzados, QList<bool>({true, false, false, false, false})) << "forced only for the empty list";

    // An accepted name: in the list, shown with the settings' defaults, saved once.
    pestana->Option4->click();
    Boton(2);
    ResponderNuevo({QStringLiteral(" ok ")});
    Boton(1);
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "ok");
    EXPECT_EQ(ventana->Combo1->currentText(), "ok");
    EXPECT_EQ(ventana->Combo1->count(), 2);
    EXPECT_TRUE(pestana->Option2->isChecked());
    EXPECT_TRUE(pestana->Option5->isChecked());
    EXPECT_EQ(pestana->Text13->text(), "40");
    EXPECT_EQ(pestana->Text19->text(), "12");
    EXPECT_EQ(pestana->Text20->text(), "6");
    EXPECT_TRUE(pestana->Option12->isChecked());
    // This flag is compared with a freshly built catalogue, not with a number of the settings.
    EXPECT_EQ(pestana->Check6->isChecked(), nuvex::CatalogoCopia().NotificarAplicaciones());
    EXPECT_FALSE(Marca());
    EXPECT_TRUE(ventana->BotonHabilitado(6));
    EXPECT_EQ(Leido(QStringLiteral("ok"))->Algoritmo(), "3DES");

    // A first save the service refuses: a warning, and the name never
    // enters the list.
    inst.sesion.objCom->setClave(QStringLiteral("equivocada"));
    costuras.mensajes->mostrados.clear();
    ResponderNuevo({QStringLiteral("perdido")});
    Boton(1);
    ASSERT_EQ(costuras.mensajes->mostrados.size(), 1);
    EXPECT_TRUE(Textos()[0].startsWith("No se pudo crear el catálogo \"perdido\".")) << Textos()[0].toStdString();
    EXPECT_EQ(costuras.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Aviso);
    EXPECT_EQ(ventana->Combo1->findText(QStringLiteral("perdido")), -1);
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "ok");
}

// --- Deletion ----------------------------------------------------------------------------------

TEST_F(Copia, EliminarPorElBoton)
{
    Abrir(QStringLiteral("Fotos"));
    Crear(QStringLiteral("Nóminas"));
    Programar(Semanal());
    Boton(2);
    ASSERT_EQ(Contar(QStringLiteral("select count(*) as n from tareas")), 1);

    // Refused: the service no longer has it.
    auto cliente = Cliente();
    // KC deletes the catalogue in the service behind the window's back. The task row, the combo
    // entry and the open catalogue are still there locally, and the refused deletion must leave
    // them alone.
    cliente->setComando(QStringLiteral("KC"));
    cliente->AgregarParametro(QStringLiteral("nombre_catalogo"), QStringLiteral("Nóminas"));
    ASSERT_TRUE(cliente->Ejecutar());
    const QStringList antes = Registros();
    costuras.mensajes->mostrados.clear();
    costuras.mensajes->respuestas = {R::Si};
    Boton(6);
    // The expected text is built from the error the session's client recorded, so the test does
    // not depend on the service's number or wording.
    const auto e = inst.sesion.objCom->Errores()->UltimoError();
    ASSERT_TRUE(e);
    // The first message is the confirmation, the second the error.
    ASSERT_EQ(Textos().size(), 2);
    EXPECT_EQ(Textos()[1],
        "Error en la operación. El servidor respondió: \r\n\r\n" + QString::number(e->Numero()) + ": "
            + e->Descripcion());
    EXPECT_EQ(costuras.mensajes->mostrados[1].icono, plataforma::Mensajes::Icono::Error);
    EXPECT_EQ(Contar(QStringLiteral("select count(*) as n from tareas")), 1);
    EXPECT_EQ(Registros(), antes);
    EXPECT_EQ(ventana->Combo1->count(), 2);
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "Nóminas");

    // Accepted: the task row, the cache and the list go; "2007" stays; the
    // first of the list opens.
    Crear(QStringLiteral("Tercero"));
    ventana->BD->Ejecutar(QStringLiteral("insert into fichero_version (catalogo, ruta) values ('Fotos', '/a')"));
    Elegir(QStringLiteral("Fotos"));
    Programar(Semanal());
    Boton(2);
    costuras.mensajes->mostrados.clear();
    costuras.mensajes->respuestas = {R::Si};
    Boton(6);
    EXPECT_EQ(Textos().size(), 1) << Textos().join('|').toStdString();
    // Counted by name, because the task row of "Nóminas" survived its refused deletion and is
    // still in the table.
    EXPECT_EQ(Contar(QStringLiteral("select count(*) as n from tareas where nombre = 'Fotos'")), 0);
    EXPECT_EQ(Contar(QStringLiteral("select count(*) as n from fichero_version")), 0);
    EXPECT_EQ(Registros().last(), "2007 Eliminación de catálogo Fotos");
    // The list comes again from the service, which no longer lists the one
    // deleted elsewhere either.
    EXPECT_EQ(ventana->Combo1->count(), 1);
    EXPECT_EQ(ventana->Combo1->currentText(), "Tercero");
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "Tercero");
    EXPECT_FALSE(Marca());
}

TEST_F(Copia, EliminarElUltimoAbreElDialogoForzado)
{
    Abrir(QStringLiteral("Fotos"));
    EXPECT_EQ(forzados, QList<bool>({true})) << "an empty list at the first activation";
    forzados.clear();
    Crear(QStringLiteral("Nóminas"));
    costuras.mensajes->respuestas = {R::Si};
    Boton(6);
    EXPECT_EQ(ventana->Combo1->count(), 1);
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "Fotos") << "the first of the list opens";
    EXPECT_FALSE(Marca());

    costuras.mensajes->respuestas = {R::Si};
    // Set before the click, since deleting the last catalogue opens the dialog from within the
    // delete command.
    ResponderNuevo({QStringLiteral("Nuevo")});
    Boton(6);
    // False comes from creating "Nóminas", which could be cancelled, true from the dialog after
    // the last deletion.
    EXPECT_EQ(forzados, QList<bool>({false, true}));
    EXPECT_EQ(pestana->Editor().Catalogo()->Nombre(), "Nuevo");
    EXPECT_EQ(ventana->Combo1->count(), 1);
    EXPECT_EQ(ventana->Combo1->currentText(), "Nuevo");
}

// Every save route holds the window off during its questions, so that no
// second command starts meanwhile.
TEST_F(Copia, CadaCaminoDeGuardarInhabilitaLaVentanaMientrasPregunta)
{
    Abrir(QStringLiteral("Fotos"));
    QList<bool> vistas; // whether anything took input during a question
    auto miran = std::make_shared<salvix::test::MensajesGrabados>();
    // Runs while a question is on show and records true if the central area, the menu bar or the
    // new-catalogue action would still take input. It holds references to locals of this test.
    miran->alMostrar = [&](const plataforma::Mensajes::Mensaje &) {
        vistas << (ventana->centralWidget()->isEnabled() || ventana->menuBar()->isEnabled()
            || ventana->mnu_nuevo->isEnabled());
    };
    // No to the empty-description question stops the save, so the mark stays and each route ends
    // where it began.
    miran->sinGuion = [](const plataforma::Mensajes::Mensaje &) { return plataforma::Mensajes::Respuesta::No; };
    plataforma::Mensajes::Establecer(miran);
    const std::pair<const char *, std::function<void()>> caminos[] = {
        {"toolbar", [this] { Boton(2); }},
        {"Ctrl+G", [this] { CtrlG(); }},
        {"menu", [this] { ventana->mnu_guardar->trigger(); }},
    };
    for (const auto &[nombre, guardar] : caminos) {
        SCOPED_TRACE(nombre);
        vistas.clear();
        // Typing and then clearing leaves the description empty but marked as edited, the state in
        // which a save asks its question.
        Teclear(ventana->Text1, QStringLiteral("x"));
        ventana->Text1->clear();
        ASSERT_TRUE(Marca());
        guardar();
        // Exactly one entry: a second one would mean a repeated question, and a true that
        // something was still enabled.
        EXPECT_EQ(vistas, QList<bool> {false}) << "the empty-description question, asked once";
        EXPECT_TRUE(ventana->centralWidget()->isEnabled());
        EXPECT_TRUE(ventana->menuBar()->isEnabled());
        EXPECT_TRUE(ventana->mnu_nuevo->isEnabled());
        EXPECT_TRUE(Marca());
    }
    // Puts the fixture's recorder back before vistas goes out of scope, since the hook refers to
    // it and the window outlives this function.
    plataforma::Mensajes::Establecer(costuras.mensajes);
}

// The exit asks to save the copy tab's edits from every tab, so that edits
// are never lost at the exit (the restore and event-log tabs included).
TEST_F(Copia, LaSalidaPreguntaPorLosCambiosDesdeCadaPestana)
{
    const struct
    {
        int pestana;
        R respuesta;
        bool terminado;
        const char *descripcion; // what the service holds afterwards
    } casos[] = {
        {1, R::Si, true, "notas nuevas"},
        {2, R::Si, true, "notas nuevas"},
        {3, R::Si, true, "notas nuevas"},
        {2, R::No, true, "notas"},
        {3, R::Cancelar, false, "notas"},
    };
    // Each pass opens a new window on the same installation. It first saves "notas", so that the
    // last two rows start from that text and not from the "notas nuevas" an earlier row stored.
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << "tab " << c.pestana << " answer " << int(c.respuesta));
        inst.terminaciones.clear();
        Abrir(QStringLiteral("Fotos"));
        Teclear(ventana->Text1, QStringLiteral("notas"));
        Boton(2);
        ASSERT_FALSE(Marca());
        Teclear(ventana->Text1, QStringLiteral("notas nuevas"));
        ASSERT_TRUE(Marca());
        ventana->TabStrip1->Seleccionar(c.pestana);
        costuras.mensajes->mostrados.clear();
        costuras.mensajes->respuestas = {c.respuesta};
        ventana->close();
        EXPECT_EQ(Textos(), QStringList {"¿Desea guardar los cambios del catálogo actual?"});
        // A finished exit is recorded as one termination with code 0; a cancelled one leaves the
        // list empty and the window visible.
        EXPECT_EQ(inst.terminaciones, c.terminado ? QList<int>({0}) : QList<int>());
        EXPECT_EQ(ventana->isVisible(), !c.terminado);
        EXPECT_EQ(Leido(QStringLiteral("Fotos"))->Descripcion(), QString::fromUtf8(c.descripcion));
        if (!c.terminado) {
            // Asked of the tab itself, because another tab is selected and the save button says
            // nothing there.
            EXPECT_TRUE(pestana->SinGuardar()) << "the edits stay";
        }
        // Abrir() builds its new window before it replaces the old one, so without this two main
        // windows would exist at once.
        ventana.reset();
    }
}

// --- Field checks ----------------------------------------------------------------------------

TEST_F(Copia, Text13PorSalidaDelFocoYPorCtrlG)
{
    const QString malo = QStringLiteral("El valor no es correcto. Debe ser un número comprendido entre 5 y 150");
    // Typed text stops at the three characters Text13 holds: "150.5" arrives as "150" and "12 %"
    // as "12 ", which is why they are stored as 150 and 12. "5.5" fits and is stored as 6, whereas
    // "4.5" is refused and not rounded up to 5.
    const struct
    {
        const char *texto;
        bool bueno;
        int guardado; // the stored value of a good text
    } casos[] = {{"4", false, 0}, {"5", true, 5}, {"150", true, 150}, {"151", false, 0}, {"abc", false, 0},
        {"", false, 0}, {"5.5", true, 6}, {"4.5", false, 0}, {"150.5", true, 150}, {"12 %", true, 12}};
    Abrir(QStringLiteral("Fotos"));
    // The percentage is checked just for the differential method, so the cases need it selected.
    ASSERT_TRUE(pestana->Option2->isChecked()) << "the default method";
    // A description keeps the empty-description question out of the saves below, which expect
    // either no message or the one about the value.
    Teclear(ventana->Text1, QStringLiteral("notas"));
    Boton(2);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // Out of the box: the message once, the focus back.
        costuras.mensajes->mostrados.clear();
        Teclear(pestana->Text13, QLatin1String(c.texto));
        // Moving the focus away triggers the check; after a refusal the focus has to be back in
        // Text13, not in the box asked for here.
        pestana->Text19->setFocus();
        EXPECT_EQ(Textos(), c.bueno ? QStringList() : QStringList {malo});
        if (!c.bueno) {
            EXPECT_EQ(costuras.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Aviso);
            EXPECT_EQ(QApplication::focusWidget(), pestana->Text13);
        }

        // Ctrl+G without leaving the box: the same check at the save.
        costuras.mensajes->mostrados.clear();
        Teclear(pestana->Text13, QLatin1String(c.texto));
        CtrlG();
        EXPECT_EQ(Textos(), c.bueno ? QStringList() : QStringList {malo});
        EXPECT_EQ(Marca(), !c.bueno);
        if (c.bueno)
            EXPECT_EQ(Leido(QStringLiteral("Fotos"))->PorcentajeDiferencial(), c.guardado);
        else
            EXPECT_EQ(QApplication::focusWidget(), pestana->Text13);
    }
    // A good value again, so that the box lets the focus go.
    Teclear(pestana->Text13, QStringLiteral("50"));
    pestana->Text19->setFocus();

    // The count boxes want a number: the message asks Yes or No, without an
    // icon, and the focus comes back.
    for (QLineEdit *caja : {pestana->Text19, pestana->Text20}) {
        SCOPED_TRACE(caja->objectName().toStdString());
        costuras.mensajes->mostrados.clear();
        Teclear(caja, QStringLiteral("x"));
        ventana->Text1->setFocus();
        ASSERT_EQ(Textos(), QStringList {"El valor no es correcto. Debe ser un valor numérico."});
        EXPECT_EQ(costuras.mensajes->mostrados[0].botones, plataforma::Mensajes::Botones::SiNo);
        EXPECT_EQ(costuras.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Ninguno);
        EXPECT_EQ(QApplication::focusWidget(), caja);

        // The save asks the same, and the focus goes to the box.
        caja->setText(QStringLiteral("7"));
        // With 7 in the box the focus may leave. The bad text is then set from outside, so no
        // focus-out check sees it and the save is the first to find it.
        ventana->Text1->setFocus();
        caja->setText(QStringLiteral("x"));
        costuras.mensajes->mostrados.clear();
        CtrlG();
        ASSERT_EQ(Textos(), QStringList {"El valor no es correcto. Debe ser un valor numérico."});
        EXPECT_EQ(costuras.mensajes->mostrados[0].botones, plataforma::Mensajes::Botones::SiNo);
        EXPECT_EQ(costuras.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Ninguno);
        EXPECT_TRUE(Marca());
        EXPECT_EQ(QApplication::focusWidget(), caja);
        // Leaves a valid number behind; otherwise this box would claim the focus back when the
        // loop moves on to the next one.
        Teclear(caja, QStringLiteral("7"));
    }
}

// The full method leaves the differential boxes disabled: what they hold
// does not stop a save, while the box every method uses still does.
TEST_F(Copia, ElMetodoCompletoNoCompruebaLasCajasDiferenciales)
{
    Abrir(QStringLiteral("Fotos"));
    Teclear(ventana->Text1, QStringLiteral("notas"));
    // Both values are bad for the differential method, 200 being above 150 and "x" no number. They
    // are set from code while the focus is elsewhere, so no focus-out check gets in first.
    pestana->Text13->setText(QStringLiteral("200"));
    pestana->Text20->setText(QStringLiteral("x"));
    QTest::mouseClick(pestana->Option1, Qt::LeftButton);
    ASSERT_TRUE(pestana->Option1->isChecked());
    ASSERT_FALSE(pestana->Text13->isEnabled());
    costuras.mensajes->mostrados.clear();
    CtrlG();
    EXPECT_TRUE(Textos().isEmpty()) << Textos().join('|').toStdString();
    EXPECT_FALSE(Marca());
    EXPECT_EQ(Leido(QStringLiteral("Fotos"))->MetodoCopia(), "completa");

    // The number in this box is needed by both methods, so the same save that ignored the other
    // two boxes now stops.
    pestana->Text19->setText(QStringLiteral("x"));
    CtrlG();
    EXPECT_EQ(Textos(), QStringList {"El valor no es correcto. Debe ser un valor numérico."});
    EXPECT_TRUE(Marca());

    // Back to the differential method the stored percentage is refused.
    pestana->Text19->setText(QStringLiteral("3"));
    // Text19 and Text20 hold good numbers by the time of the save, so the 200 still in Text13 is
    // the one value left to refuse, and exactly one message is expected.
    QTest::mouseClick(pestana->Option2, Qt::LeftButton);
    pestana->Text20->setText(QStringLiteral("2"));
    costuras.mensajes->mostrados.clear();
    CtrlG();
    EXPECT_EQ(Textos(), QStringList {"El valor no es correcto. Debe ser un número comprendido entre 5 y 150"});
    EXPECT_EQ(QApplication::focusWidget(), pestana->Text13);
}

} // namespace
