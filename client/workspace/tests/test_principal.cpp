// The main window on a temporary installation and the embedded service,
// driven headless through its real controls, and the list helpers it hosts.
#include "InstalacionBqz.h"
#include "ServicioEnlatado.h"

#include "VentanasGrabadas.h"
#include "client/controls/TiraPestanas.h"
#include "client/controls/cScrollBars.h"
#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"
#include "client/core/UtilsGUICache.h"
#include "client/core/UtilsGUIManual.h"
#include "client/core/VistaInforme.h"
#include "client/workspace/UtilsGUIListas.h"
#include "client/workspace/frmDelete.h"
#include "client/workspace/frm_Principal.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "dao/Database.h"
#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "nuvex/motor/CacheArchivos.h"
#include "plataforma/AbridorUrl.h"
#include "plataforma/LanzadorProcesos.h"
#include "plataforma/RelojFijo.h"
#include "selector/SelectorArchivos.h"
#include "testsupport/AbridorGrabado.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/LanzadorGrabado.h"
#include "testsupport/MensajesGrabados.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using salvix::test::InstalacionBqz;

// The same pair creates the account and is saved as the session's login in SetUp, and the deletion
// test types kClave as the answer the password prompt must accept. Changing one of them needs no
// other edit, but giving SetUp a different literal would make that last case fail.
const QString kUsuario = QStringLiteral("ana");
const QString kClave = QStringLiteral("Clave17");

// The copy tab's editor as the window sees it: what it was asked, and the
// catalogue loads that Combo1's Click started.
class EditorGrabado : public IEditorCatalogo
{
public:
    // Takes a window that already exists, because it connects to that window's Combo1. A change to
    // index -1, which a combo box reports when it is emptied, is skipped, so cargas holds just
    // real catalogue names in the order they became current.
    explicit EditorGrabado(frm_Principal &ventana)
        : m_ventana(ventana)
    {
        QObject::connect(ventana.Combo1, &QComboBox::currentIndexChanged, &m_contexto, [this](int indice) {
            if (indice >= 0)
                cargas.append(m_ventana.Combo1->itemText(indice));
        });
    }
    // Counts first and runs the hook afterwards, inside the window's command. A test can therefore
    // open a dialog while the window is still held by the toolbar order, which is the situation
    // the dialog and cursor tests need.
    void ProgramarCopia() override
    {
        ++programaciones;
        if (alProgramar)
            alProgramar();
    }
    void NuevoCatalogo(bool forzar) override { nuevos.append(forzar); }
    // Success switches button 2 off, and that button is what SinGuardar reads, so a good save
    // removes the unsaved mark. With guardadoCorrecto false the button is left alone and the mark
    // survives, as it would after a save that failed.
    bool GuardarCatalogo() override
    {
        ++guardados;
        if (guardadoCorrecto)
            m_ventana.HabilitarBoton(2, false);
        return guardadoCorrecto;
    }
    // Throws after counting, so a test can tell that the order arrived and then look at how the
    // window recovers from an exception raised in the middle of a command.
    void EliminarCatalogo() override
    {
        ++eliminaciones;
        throw nuvex::Error(7, QStringLiteral("falla a propósito"));
    }
    void PestanaInterna() override { ++pestanasInternas; }
    // The recorder keeps no dirty flag of its own: the window's save button is the flag. Tests
    // make the catalogue unsaved by enabling button 2, with no call to the editor.
    bool SinGuardar() const override { return m_ventana.BotonHabilitado(2); }

    QStringList cargas;
    QList<bool> nuevos;
    int programaciones = 0;
    int guardados = 0;
    int eliminaciones = 0;
    int pestanasInternas = 0;
    bool guardadoCorrecto = true;
    std::function<void()> alProgramar;

private:
    frm_Principal &m_ventana;
    // Context object of the Combo1 connection. Being the last member it is destroyed first, which
    // cuts the connection before cargas goes away, so a late index change cannot write into a dead
    // list.
    QObject m_contexto;
};

// Fixture for one window over a temporary installation. SetUp replaces the process-wide services
// with recorders and prepares account, database and configuration, but creates no window; each
// test does that with Abrir (loaded, tabs still disabled) or AbrirYActivar (shown and usable).
// Tests that must catch what the first activation opens use Abrir, install Ventanas and then call
// Form_Activate themselves.
class Principal : public testing::Test
{
protected:
    void SetUp() override
    {
        plataforma::Mensajes::Establecer(mensajes);
        plataforma::Reloj::Establecer(reloj);
        plataforma::AbridorUrl::Establecer(abridor);
        // Fixes the scale so the expected pixels don't depend on the screen. An inch has 1440
        // twips, so at 96 dpi a pixel is 15 twips: 11745 x 8355 twips become 783 x 557 pixels.
        Twips::EstablecerPuntosPorPulgada(96, 96);
        inst.CrearCuenta(kUsuario, kClave);
        inst.GuardarCuenta(kUsuario, kClave, InstalacionBqz::HostLocal());
        plataforma::Mensajes::Establecer(mensajes);
        // The database has to lie in the common folder before Form_Load runs, since loading a
        // window without it ends the program with code 1.
        dao::Database::CrearPlantilla(inst.Comun() + QStringLiteral("/bqz.mdb"));
        ASSERT_TRUE(MainMod::CargarConfiguracion(inst.sesion));
        MainMod::Config2Com(inst.sesion);
    }

    void TearDown() override
    {
        // The window goes first, while the recorders and the fixed scale are still in force, so
        // nothing it does on destruction reaches the real services. The settings after it are
        // process-wide and would otherwise leak into the next test.
        ventana.reset();
        Dialogos::Responder(nullptr);
        plataforma::LanzadorProcesos::Establecer(nullptr);
        plataforma::AbridorUrl::Establecer(nullptr);
        plataforma::Reloj::Establecer(nullptr);
        Twips::EstablecerPuntosPorPulgada(std::nullopt, std::nullopt);
    }

    // The window loaded (not yet activated) with a recording editor.
    void Abrir()
    {
        // The order matters: the recorder needs the window's Combo1, and it must be in place
        // before Form_Load, which already calls the editor once. The window takes ownership and
        // the fixture keeps a plain pointer to read the counts.
        ventana = std::make_unique<frm_Principal>(inst.sesion);
        auto grabado = std::make_unique<EditorGrabado>(*ventana);
        editor = grabado.get();
        ventana->EstablecerEditor(std::move(grabado));
        // A failed assertion leaves Abrir but not the test that called it, so later failures in
        // the same test may just be consequences of this one.
        ASSERT_TRUE(ventana->Form_Load());
    }

    // The setup room's windows, from here on, answered by the test.
    VentanasGrabadas &Ventanas()
    {
        // The window owns the recorder once it is handed over, so the returned reference lasts as
        // long as the window keeps it; a second call installs another one. Call it after Abrir,
        // because it needs a window. Openings made before the call are not recorded.
        auto grabadas = std::make_unique<VentanasGrabadas>();
        VentanasGrabadas &v = *grabadas;
        ventana->EstablecerVentanas(std::move(grabadas));
        return v;
    }

    void AbrirYActivar()
    {
        Abrir();
        // The first activation is run by hand before the window is shown. The activation that
        // showing brings later finds that work done and does not repeat it. Waiting for the active
        // state matters because shortcuts such as F1 and Ctrl+N are delivered to the active
        // window.
        ventana->Form_Activate();
        ventana->show();
        ventana->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    }

    void RegistrarCatalogo(const QString &nombre)
    {
        // Registers an empty definition through the session's own client, the same path the window
        // uses for its catalogues. Names are given without an ending, while the remembered last
        // catalogue carries ".bqc".
        nuvex::ClientePeticiones &cliente = *inst.sesion.objCom;
        cliente.setComando(QStringLiteral("GCAT"));
        cliente.AgregarParametro(QStringLiteral("nombre_catalogo"), nombre);
        cliente.AgregarParametro(QStringLiteral("nuevo"), QStringLiteral("1"));
        cliente.AgregarParametro(QStringLiteral("definicion"), QStringLiteral("{}"));
        ASSERT_TRUE(cliente.Ejecutar()) << nombre.toStdString();
    }

    // Two settings files are in play: the time of the last run is kept in this one in the program
    // folder, while the interface and host settings are read from the common master file by
    // LeerMaster. A key nobody has saved is expected to read as empty there, which is how the exit
    // tests see that nothing was written.
    QString Slave() const { return inst.Programas() + QStringLiteral("/slave.ini"); }
    QString LeerMaster(const char *seccion, const char *clave) const
    {
        return Utilidades::LeerIni(QLatin1String(seccion), QLatin1String(clave), inst.MasterComun());
    }

    QString Mascara() const
    {
        // One character per toolbar button, index 0 on the left, '1' for enabled. "1101111"
        // therefore says that button 2, saving, is the one switched off.
        QString m;
        for (int i = 0; i < 7; ++i)
            m += ventana->BotonHabilitado(i) ? u'1' : u'0';
        return m;
    }
    QString MascaraMenus() const
    {
        // The order here is save, new, schedule, delete, which is not the order of the toolbar, so
        // the two masks can't be compared position by position. "0111" means that saving alone is
        // disabled.
        QString m;
        for (const QAction *a :
            {ventana->mnu_guardar, ventana->mnu_nuevo, ventana->mnu_programacion, ventana->mnu_eliminar})
            m += a->isEnabled() ? u'1' : u'0';
        return m;
    }

    // Takes the tab number counted from 1, as the tests name the tabs, and subtracts one for
    // QTabBar, which counts from 0: Pestana(3) clicks the centre of tabRect(2). It is a real mouse
    // click, so it works just after the first activation has enabled the strip.
    void Pestana(int indice)
    {
        QTabBar *barra = ventana->TabStrip1->Barra();
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice - 1).center());
    }

    // Finds a button by its object name, the same index as in Mascara. In the tests below 0
    // schedules, 3 exits, 4 opens the settings, 5 the manual and 6 deletes. A wrong index gives a
    // null pointer.
    QWidget *BotonBarra(int indice) const
    {
        return ventana->findChild<QWidget *>(QStringLiteral("sscommand1(%1)").arg(indice));
    }

    std::shared_ptr<salvix::test::MensajesGrabados> mensajes = std::make_shared<salvix::test::MensajesGrabados>();
    // The fixed clock from which the expected dates and times below are counted. It stands still
    // until a test advances it.
    std::shared_ptr<plataforma::RelojFijo> reloj
        = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate(2026, 3, 10), QTime(9, 30, 0)));
    std::shared_ptr<salvix::test::AbridorGrabado> abridor = std::make_shared<salvix::test::AbridorGrabado>();
    InstalacionBqz inst;
    std::unique_ptr<frm_Principal> ventana;
    // Not owned: it points into the window and is dangling once ventana is reset or replaced.
    EditorGrabado *editor = nullptr;
};

// ---------------------------------------------------------------------------
// Structure and load.

TEST_F(Principal, CadaControlConSuNombreYLaCargaEnSuOrden)
{
    Abrir();
    for (const char *nombre :
        {"Picture1", "TabStrip1", "Picture3", "Picture2", "Picture5", "Picture6", "Label2", "Combo1", "Label1(0)",
            "Text1", "Command4", "TabStrip2", "SelectorArchivos1", "ListView3", "Picture7", "PictScr", "PictScrClient",
            "Picture4", "DTPicker1", "DTPicker2", "Label6", "TabStrip", "SelectorArchivos2", "ListView2", "Command2",
            "Command3", "Command8", "Combo2", "Picture8", "DTPicker3", "DTPicker4", "Picture9", "Command7", "ListView4",
            "StatusBar1", "Line1(0)", "Line1(3)", "sscommand1(0)", "sscommand1(6)"})
        EXPECT_NE(ventana->findChild<QWidget *>(QString::fromLatin1(nombre)), nullptr) << nombre;
    for (const char *nombre : {"mnu_nuevo", "mnu_guardar", "mnu_eliminar", "salir", "mnu_programacion",
             "asistente_aplica", "opciones", "abrir_ayuda", "ayuda_online", "soporte_tecnico", "acercade"})
        EXPECT_NE(ventana->findChild<QAction *>(QString::fromLatin1(nombre)), nullptr) << nombre;

    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Salvix v") + MainMod::VersionPrograma());
    // The comparison above would also hold if the version came back empty or malformed. The
    // pattern demands exactly three groups of digits joined by dots and nothing after them.
    EXPECT_TRUE(ventana->windowTitle().contains(QRegularExpression(QStringLiteral("^Salvix v\\d+\\.\\d+\\.\\d+$"))));
    EXPECT_EQ(QFileInfo(ventana->BD->Ruta()).absolutePath(), QFileInfo(inst.Comun()).absoluteFilePath());
    EXPECT_TRUE(ventana->PrimeraActivacion);
    EXPECT_EQ(ventana->VistaRestaurar, 1);
    EXPECT_EQ(ventana->PestanaActual, 1);
    ASSERT_NE(ventana->Catalogo, nullptr);
    EXPECT_TRUE(ventana->Catalogo->Nombre().isEmpty());
    EXPECT_TRUE(ventana->Catalogo->Interactivo());
    EXPECT_EQ(ventana->Catalogo->Cliente(), inst.sesion.objCom);
    EXPECT_NE(ventana->AplicasInt, nullptr);
    EXPECT_EQ(editor->pestanasInternas, 1);
    // The copy range starts 15 days before the fixed clock and ends on its day.
    EXPECT_EQ(ventana->DTPicker1->date(), QDate(2026, 2, 23));
    EXPECT_EQ(ventana->DTPicker2->date(), QDate(2026, 3, 10));
    EXPECT_EQ(ventana->PictScrClient->size(), QSize(783, 557)) << "11745 x 8355 twips at 96 dpi";
    EXPECT_FALSE(ventana->TabStrip1->isEnabled()) << "the tabs wait for the first activation";

    // The log periods and their default range, by the injected clock.
    ASSERT_EQ(ventana->Combo2->count(), 6);
    const QStringList periodos {QStringLiteral("Registros del último día"),
        QStringLiteral("Registros de los 2 últimos días"), QStringLiteral("Registros de la última semana"),
        QStringLiteral("Registros de las 2 últimas semanas"), QStringLiteral("Registros del último mes"),
        QStringLiteral("Entre rango de fechas")};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ventana->Combo2->itemText(i), periodos[i]);
    // Entry 2 is the last week, and the two pickers checked next must agree with it: from seven
    // days before the clock's day up to that day. Reordering the periods without moving this
    // default would break the pair.
    EXPECT_EQ(ventana->Combo2->currentIndex(), 2);
    EXPECT_EQ(ventana->DTPicker3->date(), QDate(2026, 3, 3));
    EXPECT_EQ(ventana->DTPicker4->date(), QDate(2026, 3, 10));
    const QStringList columnas {QStringLiteral("Id. Registro"), QStringLiteral("Fecha y Hora"),
        QStringLiteral("Descripción"), QStringLiteral("Usuario"), QStringLiteral("Equipo")};
    ASSERT_EQ(ventana->ListView4->columnCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ventana->ListView4->headerItem()->text(i), columnas[i]);
    // 5000 / 15 is 333.33, and the fraction is dropped.
    EXPECT_EQ(ventana->ListView4->columnWidth(2), 333) << "5000 twips";
}

TEST_F(Principal, SinBaseDeDatosSeAvisaConSuRutaYTermina)
{
    // A folder named like the settings file above the real one: the database
    // lies beside master.ini, whatever the folder names hold.
    const QString rara = inst.Comun() + QStringLiteral("/master.ini.old");
    ASSERT_TRUE(QDir().mkpath(rara));
    ASSERT_TRUE(QFile::copy(inst.MasterComun(), rara + QStringLiteral("/master.ini")));
    // The folder name itself contains "master.ini", so finding the database by replacing that text
    // in the path would alter the folder too. The path has to be cut at the last component
    // instead.
    inst.sesion.objConfig->setArchivoMaster(rara + QStringLiteral("/master.ini"));
    frm_Principal sinBase(inst.sesion);
    // Termination is recorded here and does not end the process, so Form_Load must also return
    // false to make its caller stop. The code 1 recorded below tells this end from a normal exit,
    // which gives 0.
    EXPECT_FALSE(sinBase.Form_Load());
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_TRUE(mensajes->mostrados[0].texto.contains(rara + QStringLiteral("/bqz.mdb")))
        << mensajes->mostrados[0].texto.toStdString();
    EXPECT_EQ(inst.terminaciones, QList<int>({1}));

    // With the file there it opens from that very folder.
    dao::Database::CrearPlantilla(rara + QStringLiteral("/bqz.mdb"));
    frm_Principal conBase(inst.sesion);
    ASSERT_TRUE(conBase.Form_Load());
    EXPECT_EQ(conBase.BD->Ruta(), rara + QStringLiteral("/bqz.mdb"));
}

// ---------------------------------------------------------------------------
// Tabs, masks and menus.

TEST_F(Principal, MascarasPorPestanaYMenusQueSiguenALosBotones)
{
    AbrirYActivar();
    // Stored on the window up front, so that going back to a tab can be seen to bring that tab's
    // own text into the status bar.
    ventana->TextoEstadoCopia = QStringLiteral("Selección: 3 archivos");
    ventana->TextoEstadoRestaurar = QStringLiteral("Restaurar: 1");
    struct Paso
    {
        const char *accion;
        std::function<void()> hacer;
        const char *botones;
        const char *menus; // guardar, nuevo, programar, eliminar
        const char *panel;
        QString estado;
    };
    // The steps build on one another, so their order is part of the test. The edit switches saving
    // on (1111111), the log tab masks it (0001110), and the return to the copy tab must give
    // 1111111 again and not the 1101111 of the load: the window has to remember the copy tab's
    // state while another tab is in front.
    const std::vector<Paso> pasos = {
        {"carga", [] {}, "1101111", "0111", "Picture3", QString()},
        {"edición",
            [&] {
                ventana->HabilitarBoton(2, true);
                ventana->mnu_guardar->setEnabled(true);
            },
            "1111111", "1111", "Picture3", QString()},
        {"Registros", [&] { Pestana(3); }, "0001110", "0000", "Picture6", QString()},
        {"Copiar", [&] { Pestana(1); }, "1111111", "1111", "Picture3", QStringLiteral("Selección: 3 archivos")},
        {"Restaurar", [&] { Pestana(2); }, "0001110", "0000", "Picture2", QStringLiteral("Restaurar: 1")},
        {"Copiar otra vez", [&] { Pestana(1); }, "1111111", "1111", "Picture3",
            QStringLiteral("Selección: 3 archivos")},
    };
    for (const Paso &p : pasos) {
        p.hacer();
        EXPECT_EQ(Mascara(), QLatin1String(p.botones)) << p.accion;
        EXPECT_EQ(MascaraMenus(), QLatin1String(p.menus)) << p.accion;
        for (const char *panel : {"Picture3", "Picture2", "Picture5", "Picture6"}) {
            // Exactly one of the four panels may show. Picture5 is the second face of the restore
            // tab and stays hidden in these steps, because VistaRestaurar is still 1.
            EXPECT_EQ(ventana->findChild<QWidget *>(QLatin1String(panel))->isVisible(), qstrcmp(panel, p.panel) == 0)
                << p.accion << " " << panel;
        }
        // The first two steps click no tab, so the status text has not been rewritten yet and is
        // not compared for them.
        if (qstrcmp(p.accion, "carga") != 0 && qstrcmp(p.accion, "edición") != 0) {
            EXPECT_EQ(ventana->StatusBar1Panel1->text(), p.estado) << p.accion;
        }
    }
    // The other menu items are never disabled.
    for (QAction *a : {ventana->salir, ventana->asistente_aplica, ventana->opciones, ventana->abrir_ayuda,
             ventana->ayuda_online, ventana->soporte_tecnico, ventana->acercade})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // A stored copy loaded: the restore tab brings its contents back.
    ventana->VistaRestaurar = 2;
    // The last step left tab 1 in front, so this click is a true change of tab and makes the
    // window choose between Picture2 and Picture5 from VistaRestaurar.
    Pestana(2);
    EXPECT_TRUE(ventana->Picture5->isVisible());
    EXPECT_FALSE(ventana->Picture2->isVisible());
}

// ---------------------------------------------------------------------------
// First activation.

struct CasoActivacion
{
    const char *nombre;
    // A null pointer leaves the key out of the file, while "" writes the key with no value; both
    // are separate cases and both must count as a first run.
    const char *fhEjecutado; // nullptr: no key
    bool rastreador;
    QStringList catalogos;
    const char *ultimo;
    // Expected results from here on: the names selected in Combo1 during activation, and the
    // argument of each request for a new catalogue.
    QStringList cargas;
    QList<bool> nuevos;
};

// GoogleTest finds this by the argument's namespace and uses it in failure messages. Without it a
// failing case would be printed as raw bytes.
void PrintTo(const CasoActivacion &c, std::ostream *os)
{
    *os << c.nombre;
}

class PrimeraActivacion : public Principal, public testing::WithParamInterface<CasoActivacion>
{
};

TEST_P(PrimeraActivacion, RastreadorListaYCatalogoElegido)
{
    const CasoActivacion &c = GetParam();
    if (c.fhEjecutado)
        Utilidades::EscribirIni(QStringLiteral("BACKUPQZ"), QStringLiteral("FHEjecutado"), c.fhEjecutado, Slave());
    // Key, catalogues and last choice are all in place before the window exists, so the load and
    // the activation see them as they would after an earlier session.
    for (const QString &n : c.catalogos)
        RegistrarCatalogo(n);
    inst.sesion.objConfig->setUltimoCatalogo(QString::fromLatin1(c.ultimo));
    Abrir();
    // Installed between load and activation: the tracker opens during Form_Activate, and a
    // recorder put in later would miss it.
    const VentanasGrabadas &ventanas = Ventanas();
    ventana->Form_Activate();

    EXPECT_EQ(ventanas.Nombres(), c.rastreador ? QStringList {"frmRastrearAplicas"} : QStringList()) << c.nombre;
    for (const VentanasGrabadas::Apertura &a : ventanas.aperturas) {
        EXPECT_TRUE(a.alActivar) << "the tracker closes by itself when its scan finds nothing";
        EXPECT_EQ(a.propietario, ventana.get());
        EXPECT_EQ(a.datos.bd, ventana->BD);
        EXPECT_EQ(a.datos.aplicasInt, ventana->AplicasInt);
    }
    // The stamp is rewritten in this one format in all the cases, whether the old value was
    // missing, unreadable or a valid time in another notation.
    EXPECT_EQ(Utilidades::LeerIni(QStringLiteral("BACKUPQZ"), QStringLiteral("FHEjecutado"), Slave()),
        QStringLiteral("2026-03-10 09:30:00"))
        << c.nombre;
    EXPECT_EQ(editor->cargas, c.cargas) << c.nombre;
    EXPECT_EQ(editor->nuevos, c.nuevos) << c.nombre;
    EXPECT_EQ(ventana->CarpetaCatalogos, Utilidades::AgregarSeparador(inst.sesion.objConfig->RutaCatalogos(), u'/'));
    EXPECT_TRUE(ventana->TabStrip1->isEnabled());
    EXPECT_TRUE(ventana->TabStrip2->isEnabled());

    // Once per window: a later activation changes nothing.
    reloj->Avanzar(3600);
    ventana->Form_Activate();
    EXPECT_EQ(ventanas.aperturas.size(), c.rastreador ? 1 : 0) << c.nombre;
    EXPECT_EQ(editor->cargas, c.cargas) << c.nombre;
    EXPECT_EQ(Utilidades::LeerIni(QStringLiteral("BACKUPQZ"), QStringLiteral("FHEjecutado"), Slave()),
        QStringLiteral("2026-03-10 09:30:00"));
}

// The first three cases have no usable stamp, so the tracker opens; the last two have one, in ISO
// and in day-first notation, and it doesn't. "B.bqc" selects B, the unknown "Z.bqc" and an empty
// choice fall back to the first catalogue, and with none registered a new one is requested with
// true. The cases are named by index because GoogleTest names can't hold spaces or accents.
INSTANTIATE_TEST_SUITE_P(Casos, PrimeraActivacion,
    testing::Values(CasoActivacion {"primera vez", nullptr, true, {"A", "B"}, "B.bqc", {"B"}, {}},
        CasoActivacion {"vacío", "", true, {"A", "B"}, "Z.bqc", {"A"}, {}},
        CasoActivacion {"basura", "basura", true, {}, "", {}, {true}},
        CasoActivacion {"fecha ISO", "2026-01-05 10:00:00", false, {"A", "B"}, "B.bqc", {"B"}, {}},
        CasoActivacion {"fecha local", "05/01/2026 10:00:00", false, {"A"}, "", {"A"}, {}}),
    [](const testing::TestParamInfo<CasoActivacion> &i) { return std::to_string(i.index); });

TEST_F(Principal, ElRastreadorQueRegistraAplicacionesRehaceElContenedor)
{
    const QString datos = inst.Comun() + QStringLiteral("/app");
    Abrir();
    VentanasGrabadas &ventanas = Ventanas();
    // The recorded tracker reports that it registered something, and the hook inserts the
    // application while the tracker counts as open. The window has to read the database after the
    // tracker returns, or it would miss the new entry.
    ventanas.recargar = true;
    ventanas.alAbrir = [&](const VentanasGrabadas::Apertura &) {
        nuvex::AplicacionIntegrada nueva;
        nueva.setBD(ventana->BD);
        nueva.setNombre(QStringLiteral("Contab"));
        nueva.setRutaDatos(datos);
        nueva.Insertar();
    };
    // Holding a shared pointer keeps the old container alive, so its address can't be reused and a
    // different pointer proves that a new one was built.
    const auto antes = ventana->AplicasInt;
    ventana->Form_Activate();
    ASSERT_NE(ventana->AplicasInt, antes);
    EXPECT_EQ(ventana->AplicasInt->Aplicacion(datos)->Nombre(), QStringLiteral("Contab"));
}

// ---------------------------------------------------------------------------
// Toolbar dispatch.

TEST_F(Principal, UnaOrdenQueFallaDejaLaVentanaHabilitada)
{
    AbrirYActivar();
    // Button 6 reaches EliminarCatalogo, which throws. The window is disabled while an order runs,
    // so enabling it again has to happen on the exception path too, and each button must return to
    // its earlier state: button 2 stays off instead of everything being switched on.
    QTest::mouseClick(BotonBarra(6), Qt::LeftButton);
    EXPECT_EQ(editor->eliminaciones, 1);
    EXPECT_TRUE(ventana->centralWidget()->isEnabled());
    EXPECT_TRUE(ventana->menuBar()->isEnabled());
    EXPECT_TRUE(ventana->mnu_eliminar->isEnabled());
    EXPECT_TRUE(ventana->opciones->isEnabled());
    EXPECT_EQ(Mascara(), QStringLiteral("1101111"));
}

TEST_F(Principal, ElDialogoDeUnaOrdenAtiendeClicsYLaVentanaNo)
{
    AbrirYActivar();
    // Activating with no catalogue registered has already requested a new one. That entry is
    // removed so that whatever appears later can be put down to Ctrl+N.
    editor->nuevos.clear();
    // The starting values are the failing ones. If the timer below never fired, the button would
    // count as not pressed, the window as still enabled, and -1 is neither accepted nor rejected.
    bool pulsado = false;
    int resultado = -1;
    bool centralDurante = true;
    bool atajoDurante = true;
    editor->alProgramar = [&] {
        QDialog dialogo(ventana.get());
        auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), &dialogo);
        QObject::connect(aceptar, &QPushButton::clicked, &dialogo, [&] {
            pulsado = true;
            dialogo.accept();
        });
        // Queued before the dialog is shown, this runs once Mostrar is processing events, that is,
        // in the middle of the order. Without it nobody would press the button and the test would
        // hang in the dialog.
        QTimer::singleShot(0, &dialogo, [&] {
            centralDurante = ventana->centralWidget()->isEnabled();
            atajoDurante = ventana->mnu_nuevo->isEnabled();
            // The window's shortcut reaches no command meanwhile.
            QTest::keyClick(ventana.get(), Qt::Key_N, Qt::ControlModifier);
            EXPECT_TRUE(dialogo.isEnabled());
            QTest::mouseClick(aceptar, Qt::LeftButton);
        });
        resultado = Dialogos::Mostrar(dialogo);
    };
    // This click returns when the order has finished, dialog included, so the checks after it see
    // the window already released.
    QTest::mouseClick(BotonBarra(0), Qt::LeftButton);
    EXPECT_EQ(editor->programaciones, 1);
    EXPECT_TRUE(pulsado);
    EXPECT_EQ(resultado, QDialog::Accepted);
    EXPECT_FALSE(centralDurante);
    EXPECT_FALSE(atajoDurante);
    EXPECT_TRUE(editor->nuevos.isEmpty()) << "Ctrl+N did nothing while the command ran";
    EXPECT_TRUE(ventana->centralWidget()->isEnabled());
    EXPECT_TRUE(ventana->mnu_nuevo->isEnabled()) << "the shortcut's command is back";
}

// The pointer resting over a toolbar button keeps the hand after the click,
// whether the command opened a window or only held the window off a moment.
TEST_F(Principal, LaManoSigueSobreUnBotonDeLaBarraTrasElClic)
{
    AbrirYActivar();
    editor->alProgramar = [&] {
        QDialog dialogo(ventana.get());
        QTimer::singleShot(0, &dialogo, [&] { dialogo.accept(); });
        Dialogos::Mostrar(dialogo);
    };
    // With the hook set, button 0 opens a dialog, while 1 and 5 open none. Button 1 comes again at
    // the end to show that the dialog run in between left nothing behind that spoils the next
    // click.
    for (const int indice : {1, 5, 0, 1}) {
        SCOPED_TRACE(indice);
        QWidget *boton = BotonBarra(indice);
        const QPoint centro = boton->rect().center();
        QTest::mouseMove(boton, centro);
        // The native window's cursor is the one the user sees. The button's own cursor can be
        // right while the one shown is not, so both are compared after the click; this check makes
        // sure the hand was there to begin with.
        ASSERT_EQ(ventana->windowHandle()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(boton, Qt::LeftButton, {}, centro);
        QApplication::processEvents();
        EXPECT_EQ(ventana->windowHandle()->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(boton->cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST_F(Principal, AjustesConAplicacionesNuevasReleenLasAplicaciones)
{
    AbrirYActivar();
    VentanasGrabadas &ventanas = Ventanas();
    // The settings window tells of new applications through this flag, where the tracker at first
    // activation uses recargar. Either way the window has to read the applications again once the
    // other window has closed.
    ventanas.nuevasAplicas = true;
    ventanas.alAbrir = [this](const VentanasGrabadas::Apertura &) {
        // What the tracker opened from the settings did meanwhile.
        nuvex::AplicacionIntegrada nueva;
        nueva.setBD(ventana->BD);
        nueva.setNombre(QStringLiteral("Nominas"));
        nueva.setRutaDatos(QStringLiteral("/srv/nominas"));
        nueva.Insertar();
    };
    // Without this check the one after the click would prove nothing, as the entry might have been
    // there from the start.
    ASSERT_FALSE(ventana->AplicasInt->Aplicaciones()->Existe(QStringLiteral("/srv/nominas")));
    QTest::mouseClick(BotonBarra(4), Qt::LeftButton);
    EXPECT_TRUE(ventana->AplicasInt->Aplicaciones()->Existe(QStringLiteral("/srv/nominas")));
}

TEST_F(Principal, MenusYBotonesAbrenSusVentanasYAyudas)
{
    AbrirYActivar();
    // Not there yet: nothing shows, nothing breaks.
    ventana->acercade->trigger();
    ventana->soporte_tecnico->trigger();
    QTest::mouseClick(BotonBarra(4), Qt::LeftButton);

    VentanasGrabadas &ventanas = Ventanas();
    ventanas.alAbrir = [&](const VentanasGrabadas::Apertura &a) {
        EXPECT_EQ(a.propietario, ventana.get());
        if (a.ventana == QStringLiteral("frmOpciones")) {
            EXPECT_EQ(a.datos.bd, ventana->BD);
            // Changing the quota while the settings window is open shows that the status panel is
            // written again after it closes: the text checked below can't come from an earlier
            // drawing.
            inst.sesion.objConfig->setCuotaUsada(QStringLiteral("2GB"));
            inst.sesion.objConfig->setCuotaTotal(QStringLiteral("5GB"));
        }
    };
    ventana->acercade->trigger();
    ventana->soporte_tecnico->trigger();
    QTest::mouseClick(BotonBarra(4), Qt::LeftButton);
    EXPECT_EQ(ventanas.Nombres(), QStringList({"frmAbout", "frmSoporteTecnico", "frmOpciones"}));
    EXPECT_EQ(ventana->StatusBar1Panel2->text(), QStringLiteral("    Cuota: 2GB / 5GB"));

    // Help: the manual's start page, from F1 and from button 5.
    QTest::keyClick(ventana.get(), Qt::Key_F1);
    QTest::mouseClick(BotonBarra(5), Qt::LeftButton);
    // Both ways open the default manual, since this installation sets no address of its own, with
    // a single slash at the end and no topic. Two entries also prove that F1 did not fire twice.
    EXPECT_EQ(abridor->Direcciones(), QStringList(2, UtilsGUI::DireccionManualPredeterminada() + QStringLiteral("/")));

    // Online help: the program of the program folder, by its absolute path.
    auto lanzador = std::make_shared<salvix::test::LanzadorGrabado>();
    plataforma::LanzadorProcesos::Establecer(lanzador);
    ventana->ayuda_online->trigger();
    EXPECT_EQ(lanzador->Programas(), QStringList({inst.Programas() + QStringLiteral("/telvora")}));
    ASSERT_EQ(lanzador->inicios.size(), 1);
    EXPECT_EQ(lanzador->inicios[0].argumentos, QStringList());
}

// ---------------------------------------------------------------------------
// Exit.

struct CasoSalida
{
    const char *nombre;
    // Inputs come first: the unsaved mark, the tab in front, the answer to the question, whether
    // the save works and whether the host moved. The three fields after the inner comment are what
    // must result.
    bool sucio;
    int pestana;
    plataforma::Mensajes::Respuesta respuesta;
    bool guardadoCorrecto;
    bool configCambiada;
    // what follows
    bool preguntado;
    int guardados;
    bool terminado;
};

void PrintTo(const CasoSalida &c, std::ostream *os)
{
    *os << c.nombre;
}

class Salida : public Principal, public testing::WithParamInterface<CasoSalida>
{
};

using R = plataforma::Mensajes::Respuesta;

TEST_P(Salida, GuardarConfiguracionYTerminarOQuedarse)
{
    const CasoSalida &c = GetParam();
    salvix::test::ServicioEnlatado servidor;
    AbrirYActivar();
    if (c.configCambiada) {
        // A central host that moved the endpoints.
        const QJsonObject principal {{"ip", "nuevo.ejemplo"}, {"puerto", 8443}, {"appsm", "otra"}};
        servidor.Responder(
            {{"ok", true}, {"campos", QJsonObject()}, {"hosts", QJsonObject {{"principal", principal}}}});
        auto host = std::make_shared<nuvex::Host>();
        host->setIP(servidor.Ip());
        host->setPuerto(servidor.Puerto());
        host->setAppSM(QStringLiteral("salvix"));
        // The client is pointed at the canned server just to receive that reply. The address that
        // must end up saved is the one inside the reply, not the server's own.
        inst.sesion.objCom->setHostPrincipal(host);
        inst.sesion.objCom->setComando(QStringLiteral("CON"));
        ASSERT_TRUE(inst.sesion.objCom->Ejecutar());
        ASSERT_TRUE(inst.sesion.objCom->ConfigCambiada());
    }
    if (c.sucio) {
        ventana->HabilitarBoton(2, true);
        ventana->mnu_guardar->setEnabled(true);
    }
    Pestana(c.pestana);
    editor->guardadoCorrecto = c.guardadoCorrecto;
    // A marker kept in memory alone. Finding it in the master file afterwards means the settings
    // were saved, and an empty value means they were not.
    inst.sesion.objConfig->setUltimoCatalogo(QStringLiteral("Marcado.bqc"));
    mensajes->mostrados.clear();
    mensajes->respuestas = {c.respuesta};

    // Through the close box, as the user would.
    ventana->close();

    // Fatal on purpose: the lines below read the first recorded message, which doesn't exist if
    // the question was not asked.
    ASSERT_EQ(mensajes->mostrados.size(), c.preguntado ? 1 : 0) << c.nombre;
    if (c.preguntado) {
        EXPECT_EQ(mensajes->mostrados[0].texto, QStringLiteral("¿Desea guardar los cambios del catálogo actual?"));
        EXPECT_EQ(mensajes->mostrados[0].botones, plataforma::Mensajes::Botones::SiNoCancelar);
        EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Informacion);
        EXPECT_EQ(mensajes->mostrados[0].titulo, QStringLiteral("Salvix"));
    }
    EXPECT_EQ(editor->guardados, c.guardados) << c.nombre;
    EXPECT_EQ(inst.terminaciones, c.terminado ? QList<int>({0}) : QList<int>()) << c.nombre;
    EXPECT_EQ(ventana->isVisible(), !c.terminado) << c.nombre;
    EXPECT_EQ(LeerMaster("GUI", "UltimoCatalogo"), c.terminado ? QStringLiteral("Marcado.bqc") : QString())
        << c.nombre << ": the settings are saved exactly when the program ends";
    if (c.terminado) {
        EXPECT_EQ(LeerMaster("Controlador", "IP_SM"),
            c.configCambiada ? QStringLiteral("nuevo.ejemplo") : QStringLiteral("local"))
            << c.nombre;
    }
    if (!c.terminado && c.sucio) {
        EXPECT_TRUE(ventana->HayCambiosSinGuardar() || c.pestana != 1) << c.nombre << ": the mark stays";
    }
}

// A failed save ends like a cancel: the window stays, nothing is written and no exit code is
// recorded. Answering no drops the catalogue's changes but still saves the settings, moved host
// included. The first two cases have nothing unsaved and must close without asking.
INSTANTIATE_TEST_SUITE_P(Casos, Salida,
    testing::Values(CasoSalida {"limpio", false, 1, R::Ninguna, true, false, false, 0, true},
        CasoSalida {"limpio, extremos movidos", false, 1, R::Ninguna, true, true, false, 0, true},
        CasoSalida {"sí y guardado", true, 1, R::Si, true, false, true, 1, true},
        CasoSalida {"sí y guardado fallido", true, 1, R::Si, false, false, true, 1, false},
        CasoSalida {"no", true, 1, R::No, true, true, true, 0, true},
        CasoSalida {"cancelar", true, 1, R::Cancelar, true, false, true, 0, false}),
    [](const testing::TestParamInfo<CasoSalida> &i) { return std::to_string(i.index); });

TEST_F(Principal, ElBotonSalirTerminaSinRehabilitarYCancelarLaDejaAbierta)
{
    AbrirYActivar();
    ventana->HabilitarBoton(2, true);
    mensajes->respuestas = {R::Cancelar};
    // The exit button goes through the same disabling as the other orders. A cancelled exit must
    // therefore enable the window again and keep the unsaved mark, so the second click can ask
    // once more.
    QTest::mouseClick(BotonBarra(3), Qt::LeftButton);
    EXPECT_TRUE(inst.terminaciones.isEmpty());
    EXPECT_TRUE(ventana->centralWidget()->isEnabled());
    EXPECT_TRUE(ventana->HayCambiosSinGuardar());
    mensajes->respuestas = {R::No};
    QTest::mouseClick(BotonBarra(3), Qt::LeftButton);
    // The exit code is recorded and the process goes on, which lets the test look at the window
    // after its end. It has to stay disabled, so that no further order can start while the program
    // is closing.
    EXPECT_EQ(inst.terminaciones, QList<int>({0}));
    EXPECT_FALSE(ventana->centralWidget()->isEnabled()) << "an ended program is not enabled again";
}

// ---------------------------------------------------------------------------
// Layout and scrolling.

void SinGeometriaNegativa(const QWidget &raiz)
{
    // The search goes down through all descendants, so controls nested in panels are measured too,
    // and each offender is reported by name instead of stopping at the first.
    for (const QWidget *w : raiz.findChildren<QWidget *>()) {
        EXPECT_GE(w->width(), 0) << w->objectName().toStdString();
        EXPECT_GE(w->height(), 0) << w->objectName().toStdString();
    }
}

TEST_F(Principal, DisposicionDiminutaMinimizadaYRestaurada)
{
    AbrirYActivar();
    const QRect normal = ventana->TabStrip2->geometry();
    // Far smaller than the fixed margins and buttons, so any width computed as space minus
    // controls would go below zero unless the layout limits it.
    ventana->resize(50, 50);
    QApplication::processEvents();
    SinGeometriaNegativa(*ventana);
    ventana->showMinimized();
    QApplication::processEvents();
    SinGeometriaNegativa(*ventana);
    ventana->showNormal();
    // 1041 x 632 pixels at 15 twips each. The layout must follow from the current size alone:
    // anything accumulated while the window was tiny or minimized would show as a different
    // geometry.
    ventana->resize(Twips::APixelesX(15615), Twips::APixelesY(9480));
    QApplication::processEvents();
    EXPECT_EQ(ventana->TabStrip2->geometry(), normal) << "restoring the size lays everything out again";
}

TEST_F(Principal, RelacionesDeLaDisposicion)
{
    AbrirYActivar();
    // The exit button ends 150 twips (10 px) after "Copiar ahora".
    QWidget *salirBoton = BotonBarra(3);
    EXPECT_EQ(salirBoton->geometry().right(), ventana->Command4->geometry().right() + 10);
    // The panels fill the client area of the top tab strip.
    EXPECT_EQ(ventana->Picture3->geometry(), ventana->TabStrip1->AreaCliente());
    EXPECT_EQ(ventana->Picture6->geometry(), ventana->TabStrip1->AreaCliente());

    // The level box follows the date box, or the period combo by 200 twips.
    Pestana(3);
    ventana->Picture8->show();
    // Showing or hiding Picture8 does not resize the window, so the layout is asked for by hand.
    // In the sums here right() is the last pixel inside a widget, so right() + 1 is where the next
    // one starts.
    ventana->Form_Resize();
    EXPECT_EQ(ventana->Picture9->x(), ventana->Picture8->geometry().right() + 1);
    EXPECT_EQ(ventana->Command7->x(), ventana->Picture9->geometry().right() + 1);
    ventana->Picture8->hide();
    ventana->Form_Resize();
    // 200 twips are 13 pixels. The gap exists just while the date box is hidden; when it shows,
    // the level box touches it.
    EXPECT_EQ(ventana->Picture9->x(), ventana->Combo2->geometry().right() + 1 + Twips::APixelesX(200));

    // The catalogue line over the selector: the combo ends over the tree and
    // the description starts over the list.
    const QRect combo = ventana->Combo1->geometry();
    // The selector reports the widths of its tree and its list. 200 / 150 is 1.33, under the 1.618
    // limit, so the combo keeps its place; 600 / 200 is 3, over it, so the line is laid out again.
    emit ventana->SelectorArchivos1->Resize(150, 200);
    EXPECT_EQ(ventana->Combo1->geometry(), combo) << "a list less than 1.618 times the tree changes nothing";
    emit ventana->SelectorArchivos1->Resize(200, 600);
    EXPECT_EQ(ventana->Combo1->width(), 200 + 10 - ventana->Label2->width() - Twips::APixelesX(100) + 0);
    // 650 twips are 43 pixels, so the label starts at 243, that is, 43 pixels into the list's side
    // of the line.
    EXPECT_EQ(ventana->Label1_0->x(), 200 + Twips::APixelesX(650));
    EXPECT_EQ(ventana->Text1->x(), ventana->Label1_0->geometry().right() + 1 + Twips::APixelesX(100));

    // The description stays between its label and "Copiar ahora" at every
    // width, whatever the selector's layout asked for it.
    for (const QSize tamano : {QSize(800, 600), QSize(1280, 1024), QSize(700, 500), QSize(1024, 768)}) {
        SCOPED_TRACE(testing::Message() << tamano.width() << "x" << tamano.height());
        ventana->resize(tamano);
        QApplication::processEvents();
        // A wide list, one under the limit, which leaves the positions as they were, and one far
        // wider than the smaller windows can hold. For the last, the width asked for has to be cut
        // short at "Copiar ahora".
        for (const auto &[arbol, lista] : {std::pair {200, 600}, std::pair {150, 200}, std::pair {300, 1400}}) {
            emit ventana->SelectorArchivos1->Resize(arbol, lista);
            const QRect texto = ventana->Text1->geometry();
            EXPECT_GT(texto.left(), ventana->Label1_0->geometry().right());
            EXPECT_LT(texto.right(), ventana->Command4->geometry().left());
            EXPECT_LE(texto.right(), ventana->Picture3->width());
        }
    }
    // Room again gives the box back the width the layout wants.
    ventana->resize(1600, 1024);
    QApplication::processEvents();
    emit ventana->SelectorArchivos1->Resize(200, 600);
    // The wanted width is measured with plenty of room. After shrinking and widening, the test
    // sends no further Resize signal, so the box can regain it only if the layout kept the wanted
    // width and not the shortened one.
    const int ancho = ventana->Text1->width();
    ventana->resize(800, 600);
    QApplication::processEvents();
    EXPECT_LT(ventana->Text1->width(), ancho);
    ventana->resize(1600, 1024);
    QApplication::processEvents();
    EXPECT_EQ(ventana->Text1->width(), ancho);
}

TEST_F(Principal, ElPanelDeAjustesSeDesplazaSoloCuandoNoCabe)
{
    AbrirYActivar();
    // The settings tab of the copy panel, as the editor shows it.
    ventana->SelectorArchivos1->hide();
    ventana->Picture7->show();
    // Well above the 783 x 557 of the content, so neither bar is needed and the content sits at
    // the corner.
    ventana->resize(1600, 1200);
    QApplication::processEvents();
    EXPECT_FALSE(ventana->m_cScroll->Visible(0));
    EXPECT_FALSE(ventana->m_cScroll->Visible(1));
    EXPECT_EQ(ventana->PictScrClient->pos(), QPoint(0, 0));

    // Smaller than the content in both directions, so both bars must appear. Index 1 is the
    // vertical bar, as the height and y checks below show.
    ventana->resize(700, 450);
    QApplication::processEvents();
    EXPECT_TRUE(ventana->m_cScroll->Visible(0));
    EXPECT_TRUE(ventana->m_cScroll->Visible(1));
    const int oculto = ventana->PictScrClient->height() - ventana->PictScr->viewport()->height();
    // The range is counted in pixels, so one unit of the bar moves the content by one pixel and
    // its position is simply the negated value.
    EXPECT_EQ(ventana->m_cScroll->Max(1), oculto) << "the hidden pixels";

    // The wheel over the content scrolls it.
    QWidget *vista = ventana->PictScr->viewport();
    const QPoint centro = vista->rect().center();
    // An angle delta of -120 is one notch of an ordinary wheel, turned to scroll down. It is sent
    // to the viewport, where the pointer would be, and not to the content.
    QWheelEvent rueda(centro, vista->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(vista, &rueda);
    EXPECT_GT(ventana->m_cScroll->Value(1), 0);
    EXPECT_EQ(ventana->PictScrClient->y(), -ventana->m_cScroll->Value(1));
    ventana->m_cScroll->Value(1, ventana->m_cScroll->Max(1));
    // With a viewport 400 pixels high, for example, the maximum would be 557 - 400 = 157, the
    // content's top would be at -157 and its bottom at 399, the last visible row.
    EXPECT_EQ(ventana->PictScrClient->geometry().bottom(), vista->height() - 1) << "the end of the content shows";

    // Large again: no bars, the content back at the corner.
    ventana->resize(1600, 1200);
    QApplication::processEvents();
    EXPECT_FALSE(ventana->m_cScroll->Visible(1));
    EXPECT_EQ(ventana->PictScrClient->pos(), QPoint(0, 0));
    // With its bar gone the wheel moves nothing: the range went with it.
    for (int i = 0; i < 12; ++i)
        QApplication::sendEvent(vista, &rueda);
    // Hiding the bar is not enough. If its old range remained, these wheel events would push the
    // content off the corner with no bar left to bring it back.
    EXPECT_EQ(ventana->m_cScroll->Value(1), 0);
    EXPECT_EQ(ventana->m_cScroll->Max(1), 0);
    EXPECT_EQ(ventana->PictScrClient->pos(), QPoint(0, 0));

    // A viewport under one pixel has no bar and divides nothing.
    ventana->resize(60, 60);
    QApplication::processEvents();
    SinGeometriaNegativa(*ventana);
}

// ---------------------------------------------------------------------------
// List helpers.

TEST_F(Principal, TextoDeCuota)
{
    Abrir();
    struct Caso
    {
        const char *usada, *total, *texto;
    };
    // An empty used quota is shown as a dash, while an empty total stays empty and leaves the
    // slash and its space at the end. The four leading spaces belong to the text.
    for (const Caso &c : {Caso {"", "", "    Cuota: - / "}, Caso {"1,5GB", "10GB", "    Cuota: 1,5GB / 10GB"},
             Caso {"", "10GB", "    Cuota: - / 10GB"}}) {
        inst.sesion.objConfig->setCuotaUsada(QString::fromUtf8(c.usada));
        inst.sesion.objConfig->setCuotaTotal(QString::fromUtf8(c.total));
        UtilsGUI::MostrarCuota(inst.sesion, ventana->StatusBar1Panel2);
        EXPECT_EQ(ventana->StatusBar1Panel2->text(), QString::fromUtf8(c.texto));
    }
}

struct FilaEsperada
{
    QString clave;
    QStringList textos;
};

std::vector<FilaEsperada> Filas(const QTreeWidget &lista)
{
    // Rows are read in the order shown. The key is kept as data on column 0 and is not part of the
    // visible text, so it has to be compared separately.
    std::vector<FilaEsperada> filas;
    for (int i = 0; i < lista.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *f = lista.topLevelItem(i);
        QStringList textos;
        for (int c = 0; c < lista.columnCount(); ++c)
            textos << f->text(c);
        filas.push_back({f->data(0, VistaInforme::RolClave).toString(), textos});
    }
    return filas;
}

void CompararFilas(const QTreeWidget &lista, const std::vector<FilaEsperada> &esperadas)
{
    const std::vector<FilaEsperada> filas = Filas(lista);
    // The sizes must match before the loop, which indexes both lists by the same counter. Order
    // counts as well: the same rows in another sequence fail.
    ASSERT_EQ(filas.size(), esperadas.size());
    for (size_t i = 0; i < filas.size(); ++i) {
        EXPECT_EQ(filas[i].clave, esperadas[i].clave) << i;
        EXPECT_EQ(filas[i].textos, esperadas[i].textos) << i;
    }
}

nuvex::ArchivoCatalogoPtr Grabado(const QString &tipo, const QString &descarga, bool marcado)
{
    auto archivo = std::make_shared<nuvex::ArchivoCatalogo>();
    archivo->setTipoCopia(tipo);
    // The download size is stored as text, so a case can hand in something that isn't a number.
    archivo->setTamanoDescarga(descarga);
    archivo->setSeleccionado(marcado);
    return archivo;
}

TEST_F(Principal, ContenidoDeUnaCopiaSoloLoMarcado)
{
    Abrir();
    auto copia = std::make_shared<nuvex::CatalogoCopia>();
    copia->AgregarArchivo(QStringLiteral("a.txt"), QStringLiteral("/srv/datos"),
        Grabado(QStringLiteral("Completa"), QStringLiteral("1540"), true));
    copia->AgregarArchivo(QStringLiteral("b.doc"), QStringLiteral("/srv/datos"),
        Grabado(QStringLiteral("Completa"), QStringLiteral("10"), false));
    copia->AgregarArchivo(QStringLiteral("raro"), QStringLiteral("/srv/datos"),
        Grabado(QStringLiteral("Diferencial"), QStringLiteral("abc"), true));
    copia->AgregarArchivo(QStringLiteral("[:.ACCESS.:]Gestion"), QStringLiteral("ED:///srv/app"),
        Grabado(QStringLiteral("Diferencial"), QStringLiteral("2500000"), true));
    QTreeWidget lista;
    // Mode 1 lists a stored copy: just the marked files, with a fourth column for the size to
    // download. Mode 0, used further down, lists a live selection from the disk and has three
    // columns.
    UtilsGUI::MostrarContenidoCatalogo(copia, &lista, 1, ventana->AplicasInt.get());
    ASSERT_EQ(lista.columnCount(), 4);
    EXPECT_EQ(lista.headerItem()->text(3), QStringLiteral("Tamaño Descarga"));
    // b.doc is unmarked and missing. Sizes count in thousands with a decimal comma, 1540 giving
    // 1,54KB, and "abc" gives no size. A name with no ending leaves "Archivo " with its trailing
    // space. The data set has the bare name as its key and, with no application registered for
    // /srv/app, gets a general description.
    CompararFilas(lista,
        {{"/srv/datos/a.txt", {"/srv/datos/a.txt", "Archivo TXT", "Completa", "1,54KB"}},
            {"/srv/datos/raro", {"/srv/datos/raro", "Archivo ", "Diferencial", ""}},
            {"[:.ACCESS.:]Gestion", {"Base de datos de gestión Gestion", "Datos de gestión", "Diferencial", "2,5MB"}}});

    // Nothing marked: an empty list.
    for (const auto &carpeta : copia->Carpetas())
        for (const auto &archivo : carpeta->Archivos())
            archivo->setSeleccionado(false);
    UtilsGUI::MostrarContenidoCatalogo(copia, &lista, 1, ventana->AplicasInt.get());
    // The same list is filled a second time, so the earlier rows must be removed even when nothing
    // replaces them.
    EXPECT_EQ(lista.topLevelItemCount(), 0);
}

nuvex::ElementoAplicacionPtr Elemento(
    const char *nombre, const char *clave, const char *archivo, qint64 tamano, bool documento)
{
    auto e = std::make_shared<nuvex::ElementoAplicacion>();
    e->setNombre(QString::fromUtf8(nombre));
    e->setClave(QString::fromUtf8(clave));
    e->setArchivo(QString::fromUtf8(archivo));
    e->setTamano(tamano);
    e->setDocumentoExterno(documento);
    return e;
}

nuvex::CarpetaCatalogoPtr Entrada(
    const QString &src, const QStringList &nombres, bool gestion = false, bool excluida = false)
{
    // The names change their meaning with gestion. Without it they are the items to copy; with it
    // the entry stands for the application's whole data and the names are those left out, as
    // "hist" is in the test below.
    auto c = std::make_shared<nuvex::CarpetaCatalogo>();
    c->setSrc(src);
    c->setNombresArchivos(nombres);
    c->setDatosGestion(gestion);
    c->setExcluida(excluida);
    return c;
}

TEST_F(Principal, SeleccionVivaDeArchivosYDatosDeAplicaciones)
{
    Abrir();
    salvix::test::CarpetaTemporal dir;
    const QString datos = dir.ruta(QStringLiteral("contab"));
    const QString otros = dir.ruta(QStringLiteral("otros"));
    const QString archivos = dir.ruta(QStringLiteral("archivos"));
    for (const QString &carpeta : {datos, otros, archivos})
        ASSERT_TRUE(QDir().mkpath(carpeta));
    // The item registered below calls this file data.mdb. The match must ignore case, so the file
    // appears through its item and is not listed a second time as a plain file.
    salvix::test::EscribirArchivo(datos + QStringLiteral("/Data.MDB"), QByteArray(2000, 'd'));
    salvix::test::EscribirArchivo(datos + QStringLiteral("/a.mdb"), QByteArray(1000, 'a'));
    salvix::test::EscribirArchivo(datos + QStringLiteral("/.oculto"), "o");
    salvix::test::EscribirArchivo(archivos + QStringLiteral("/x.txt"), QByteArray(1540, 'x'));

    auto contab = std::make_shared<nuvex::AplicacionIntegrada>();
    contab->setNombre(QStringLiteral("Contab"));
    contab->setRutaDatos(datos);
    // The item states 2048 while the file holds 2000 bytes. The expected 2,05KB comes from the
    // item's figure; reading the file would give 2KB.
    contab->setElementos({Elemento("Datos", "[:.ACCESS.:]data", "data.mdb", 2048, false),
        Elemento("Documentos", "[:.ACCESS.:]docs", "", 0, true),
        Elemento("Histórico", "[:.ACCESS.:]hist", "hist.mdb", 0, false)});
    auto otra = std::make_shared<nuvex::AplicacionIntegrada>();
    otra->setNombre(QStringLiteral("Otra"));
    otra->setRutaDatos(otros);
    otra->setElementos({Elemento("Datos de otra", "[:.ACCESS.:]data", "data.mdb", 10, false)});
    const QString tercera = dir.ruta(QStringLiteral("tercera"));
    auto otraMas = std::make_shared<nuvex::AplicacionIntegrada>();
    otraMas->setNombre(QStringLiteral("Tercera"));
    otraMas->setRutaDatos(tercera);
    otraMas->setElementos({Elemento("Datos de la tercera", "[:.ACCESS.:]data", "data.mdb", 20, false)});
    // The container is replaced as a whole, so the list sees exactly these three applications and
    // nothing from the database.
    ventana->AplicasInt = std::make_shared<nuvex::AplicacionesIntegradas>();
    ventana->AplicasInt->Aplicaciones()->Agregar(contab, datos);
    ventana->AplicasInt->Aplicaciones()->Agregar(otra, otros);
    ventana->AplicasInt->Aplicaciones()->Agregar(otraMas, tercera);

    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    // The application's data, leaving out its historic item.
    ASSERT_TRUE(catalogo->AgregarCarpeta(Entrada(QStringLiteral("ED://") + datos, {"[:.ACCESS.:]hist"}, true)));
    // A data set of an application nobody registered: its row is left out.
    ASSERT_TRUE(catalogo->AgregarCarpeta(
        Entrada(QStringLiteral("ED://") + dir.ruta(QStringLiteral("nadie")), {"[:.ACCESS.:]x"})));
    // The same data-set key in two applications: listed once.
    ASSERT_TRUE(catalogo->AgregarCarpeta(Entrada(QStringLiteral("ED://") + otros, {"[:.ACCESS.:]data"})));
    // For entries that name single data sets, the row's key is the data set's key without a path,
    // so this one meets the row of the application before it and is dropped. Rows of a whole
    // application carry the data folder in their key, which is why Contab's own "data" row is not
    // affected.
    ASSERT_TRUE(catalogo->AgregarCarpeta(Entrada(QStringLiteral("ED://") + tercera, {"[:.ACCESS.:]data"})));
    // Plain files, one of them gone; an excluded folder adds nothing.
    ASSERT_TRUE(catalogo->AgregarCarpeta(Entrada(archivos, {"x.txt", "falta.txt"})));
    ASSERT_TRUE(catalogo->AgregarCarpeta(Entrada(dir.ruta(QStringLiteral("fuera")), {"y.txt"}, false, true)));

    QTreeWidget lista;
    // In mode 0 the names are checked against the disk, so falta.txt, which was not created, must
    // not appear.
    UtilsGUI::MostrarContenidoCatalogo(catalogo, &lista, 0, ventana->AplicasInt.get());
    ASSERT_EQ(lista.columnCount(), 3);
    EXPECT_EQ(lista.headerItem()->text(2), QStringLiteral("Tamaño"));
    CompararFilas(lista,
        {{datos + "|[:.ACCESS.:]data", {"Datos [Contab]", "Datos de gestión", "2,05KB"}},
            {datos + "|[:.ACCESS.:]docs", {"Documentos [Contab]", "Datos de gestión", "-"}},
            {datos + "/.oculto", {datos + "/.oculto", "Archivo OCULTO", "1bytes"}},
            // a.mdb is not data.mdb: it stays listed.
            {datos + "/a.mdb", {datos + "/a.mdb", "Archivo MDB", "1KB"}},
            {"[:.ACCESS.:]data", {"Datos de otra [Otra]", "Datos de gestión", "10bytes"}},
            {archivos + "/x.txt", {archivos + "/x.txt", "Archivo TXT", "1,54KB"}}});

    // A second call in the other mode keeps the first mode's columns.
    UtilsGUI::MostrarContenidoCatalogo(std::make_shared<nuvex::CatalogoCopia>(), &lista, 1, ventana->AplicasInt.get());
    // The columns are created on the first use of a list and kept afterwards, so a list has to
    // stay with one mode. Here the four columns of mode 1 do not appear.
    EXPECT_EQ(lista.columnCount(), 3);
    EXPECT_EQ(lista.headerItem()->text(2), QStringLiteral("Tamaño"));
    EXPECT_EQ(lista.topLevelItemCount(), 0);
}

TEST_F(Principal, CadenaDeConfirmacionDeEliminacion)
{
    Abrir();
    auto pedirClave = [](const QStringList &claves) {
        // The prompt blocks its caller, so the typing is arranged beforehand and runs when the
        // prompt appears. By then pedirClave has returned, which is why the passwords are captured
        // by value.
        salvix::test::AlMostrarseModal("frmClavePaso", [claves](QWidget *d) {
            for (const QString &clave : claves) {
                // The prompt closes on the right password or when its attempts are used up. Typing
                // on would go to a hidden box.
                if (!d->isVisible())
                    break;
                auto *caja = d->findChild<TxtBoxPwd *>(QStringLiteral("text1"));
                // Emptied first, so that whatever a rejected attempt left in the box does not mix
                // with the next password.
                caja->setTexto(QString());
                QTest::keyClicks(caja->Interior(), clave);
                QTest::keyClick(caja->Interior(), Qt::Key_Return);
            }
            // Never left waiting: a prompt still open is cancelled.
            if (d->isVisible()) {
                ADD_FAILURE() << "the prompt is still open";
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
            }
        });
    };
    struct Caso
    {
        const char *nombre;
        R pregunta;
        bool continuar;
        QStringList claves;
        bool resultado;
        int dialogos;
    };
    // The stages are passed in turn: question, confirmation dialog, password. Each of the first
    // three cases stops one stage later than the one before, and the last passes with a wrong
    // password followed by the right one. Three wrong passwords end the prompt with a refusal.
    const std::vector<Caso> casos = {
        {"no", R::No, true, {}, false, 0},
        {"Continuar falso", R::Si, false, {}, false, 1},
        {"tres claves erróneas", R::Si, true, {"x", "y", "z"}, false, 1},
        {"clave correcta", R::Si, true, {"mal", kClave}, true, 1},
    };
    for (const Caso &c : casos) {
        int dialogos = 0;
        // Answers the confirmation in place of the user and counts it. The password prompt does
        // not come through here, since the cases that reach it still expect a count of one.
        Dialogos::Responder([&](QDialog &d) -> std::optional<int> {
            ++dialogos;
            auto *confirmacion = qobject_cast<frmDelete *>(&d);
            EXPECT_NE(confirmacion, nullptr) << qPrintable(d.objectName());
            if (confirmacion)
                confirmacion->Continuar = c.continuar;
            // Accepted whatever the case, so Continuar alone decides: closing the dialog with
            // acceptance must not be enough to delete.
            return QDialog::Accepted;
        });
        // The result is global and would carry over from the case before. Starting from 0 also
        // lets the check at the end of the loop tell that no prompt was answered.
        MainMod::ResultadoClave = 0;
        if (!c.claves.isEmpty())
            pedirClave(c.claves);
        mensajes->mostrados.clear();
        mensajes->respuestas = {c.pregunta};
        EXPECT_EQ(UtilsGUI::ConfirmarEliminacion(
                      inst.sesion, ventana.get(), ventana->CatalogoDelete, ventana->AplicasInt.get()),
            c.resultado)
            << c.nombre;
        EXPECT_EQ(dialogos, c.dialogos) << c.nombre;
        ASSERT_FALSE(mensajes->mostrados.isEmpty());
        EXPECT_EQ(mensajes->mostrados[0].texto,
            QStringLiteral("¿Está seguro de que desea eliminar los archivos seleccionados en cualquier copia de "
                           "seguridad?"));
        EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Aviso);
        if (c.claves.isEmpty()) {
            EXPECT_EQ(MainMod::ResultadoClave, 0) << c.nombre << ": no password prompt";
        }
    }
}

TEST_F(Principal, DireccionesDelManual)
{
    Abrir();
    struct Caso
    {
        const char *base;
        const char *tema;
        const char *abierta; // "" nothing
    };
    // A base with or without a final slash must give a single slash before the topic. The last
    // three are not web addresses, and nothing may be handed to the system for them.
    const Caso casos[] = {
        {"https://ayuda.example/manualsalvix", "", "https://ayuda.example/manualsalvix/"},
        {"https://ayuda.example/manualsalvix/", "tareas_programadas",
            "https://ayuda.example/manualsalvix/tareas_programadas"},
        {"http://intranet.local/manual", "delete_archivos", "http://intranet.local/manual/delete_archivos"},
        {"file:///usr/bin/xterm", "", ""},
        {"/usr/bin/xterm", "", ""},
        {"javascript:alert(1)", "", ""},
    };
    for (const Caso &c : casos) {
        abridor->entregadas.clear();
        // Written straight to the file after the configuration was loaded, so the address has to
        // be read from there when the manual is opened, not from a value remembered at start.
        Utilidades::EscribirIni(QStringLiteral("GUI"), QStringLiteral("URLManual"), c.base, inst.MasterComun());
        UtilsGUI::AbrirManual(inst.sesion, QString::fromLatin1(c.tema));
        EXPECT_EQ(abridor->Direcciones(), *c.abierta ? QStringList({QString::fromLatin1(c.abierta)}) : QStringList())
            << c.base;
    }
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << "a refused address shows nothing";
}

TEST_F(Principal, PurgaDeLaCacheSoloDentroDeLaCache)
{
    Abrir();
    salvix::test::CarpetaTemporal dir;
    const QString ajeno = dir.ruta(QStringLiteral("ajeno"));
    ASSERT_TRUE(QDir().mkpath(ajeno));
    salvix::test::EscribirArchivo(ajeno + QStringLiteral("/valioso.txt"), "no tocar");

    // An empty path, a relative one, the root and the home folder with and without a final slash:
    // emptying any of these would delete files that are not the cache's. The purge has to refuse
    // them with an error before it removes anything.
    for (const QString &ruta : {QString(), QStringLiteral("cache"), QStringLiteral("/"), QDir::homePath(),
             QDir::homePath() + QStringLiteral("/")}) {
        inst.sesion.objConfig->setRutaCache(ruta);
        EXPECT_THROW(UtilsGUI::PurgarCache(inst.sesion, ventana->BD), nuvex::Error) << ruta.toStdString();
    }

    // A cache whose signatures folder is a link: the link goes, its target stays.
    const QString cache = dir.ruta(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(cache));
    // A recursive delete that followed this link would empty the other folder and take valioso.txt
    // with it. The link itself must be removed without being entered.
    ASSERT_TRUE(QFile::link(ajeno, cache + QStringLiteral("/firmas")));
    inst.sesion.objConfig->setRutaCache(cache);
    UtilsGUI::PurgarCache(inst.sesion, ventana->BD);
    EXPECT_TRUE(QFile::exists(ajeno + QStringLiteral("/valioso.txt")));
    EXPECT_FALSE(QFileInfo(cache + QStringLiteral("/firmas")).isSymLink());

    // A real signatures folder is emptied, links inside it removed as links.
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/firmas/ab")));
    salvix::test::EscribirArchivo(cache + QStringLiteral("/firmas/ab/f1"), "firma");
    ASSERT_TRUE(QFile::link(ajeno, cache + QStringLiteral("/firmas/enlace")));
    // This time the folder is real and is walked through. The file two levels down must go, while
    // the link beside it is removed without touching what it points to.
    UtilsGUI::PurgarCache(inst.sesion, ventana->BD);
    EXPECT_FALSE(QFile::exists(cache + QStringLiteral("/firmas/ab/f1")));
    EXPECT_TRUE(QFile::exists(ajeno + QStringLiteral("/valioso.txt")));
}

} // namespace
