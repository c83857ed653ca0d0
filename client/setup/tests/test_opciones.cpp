// The settings dialog on a temporary installation, driven headless through
// its real controls: against the embedded service, and against a canned
// endpoint on loopback for the answers the real service never gives.
#include "EsperaConVentanas.h"
#include "InstalacionBqz.h"
#include "ServicioEnlatado.h"

#include "client/controls/TiraPestanas.h"
#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/core/frmCambiarClaveServicio.h"
#include "client/setup/AplicacionOpciones.h"
#include "client/setup/MovimientoCache.h"
#include "client/setup/NumeroTexto.h"
#include "client/setup/RastreadorAplicaciones.h"
#include "client/setup/frmOpciones.h"
#include "client/setup/frmRastrearAplicas.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/motor/CacheArchivos.h"
#include "plataforma/DialogosArchivo.h"
#include "plataforma/Mensajes.h"
#include "plataforma/RelojFijo.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/DialogosArchivoGrabados.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace {

using salvix::test::AlMostrarseModal;
using salvix::test::CarpetaTemporal;
using salvix::test::InstalacionBqz;
using salvix::test::ServicioEnlatado;
using Mensaje = plataforma::Mensajes::Mensaje;
using Respuesta = plataforma::Mensajes::Respuesta;

// The account that SetUp creates and that Preparar stores in the installation, so the embedded
// service recognises the session's requests.
const QString kUsuario = QStringLiteral("ana");
const QString kClave = QStringLiteral("Clave17");
// Group A's address both in the stored settings and in the canned OCSM answers, so opening the
// dialog leaves the address as it was and a later comparison sees only what the test changed.
const QString kCorreoA = QStringLiteral("ana@ejemplo.es");
const QString kCrLf = QStringLiteral("\r\n");

// Every member the dialog can touch, as text, secrets included.
QStringList Instantanea(const nuvex::Configuracion &c)
{
    // A null key pointer becomes "<ninguna>", which keeps an absent key distinct from one that is
    // present with an empty text.
    const auto s = [](const nuvex::ClaveSecretaPtr &k) { return k ? k->Valor() : QStringLiteral("<ninguna>"); };
    QStringList hosts;
    for (const nuvex::HostPtr &h : c.Hosts())
        hosts << h->IP() + QLatin1Char(':') + QString::number(h->Puerto()) + QLatin1Char('/') + h->AppSM();
    // The entries come in a fixed order and start with the member's name and "=". Tests compare
    // whole lists, look for one entry with contains(), or rewrite one through a pattern such as
    // "^Algoritmo=.*", so a renamed prefix has to be changed in those tests too.
    return {
        QStringLiteral("Usuario=") + c.Usuario(),
        QStringLiteral("ClaveServicio=") + s(c.ClaveServicio()),
        QStringLiteral("ClavePaso=") + s(c.ClavePaso()),
        QStringLiteral("ClaveCifrado=") + s(c.ClaveCifrado()),
        QStringLiteral("FechaClave=") + c.FechaClave(),
        QStringLiteral("Servidor=") + c.Servidor() + QLatin1Char(':') + c.Puerto() + QLatin1Char('/') + c.AppSufijo(),
        QStringLiteral("ServidorAlt=") + c.ServidorAlt() + QLatin1Char(':') + c.PuertoAlt() + QLatin1Char('/')
            + c.AppSufijoAlt(),
        QStringLiteral("Hosts=") + hosts.join(QLatin1Char(',')),
        QStringLiteral("CuotaTotal=") + c.CuotaTotal(),
        QStringLiteral("CuotaUsada=") + c.CuotaUsada(),
        QStringLiteral("FechaCaducidad=") + c.FechaCaducidad().toString(Qt::ISODate),
        QStringLiteral("FechaInformacion=") + c.FechaInformacion().toString(Qt::ISODate),
        QStringLiteral("MetodoCopia=") + c.MetodoCopia(),
        QStringLiteral("PorcentajeDiferencial=") + QString::number(c.PorcentajeDiferencial()),
        QStringLiteral("CopiasDiferenciales=") + QString::number(c.CopiasDiferenciales()),
        QStringLiteral("MaximoCopias=") + QString::number(c.MaximoCopias()),
        QStringLiteral("PoliticaRetencion=") + QString::number(c.PoliticaRetencion()),
        QStringLiteral("CopiasRetencion=") + QString::number(c.CopiasRetencion()),
        QStringLiteral("RetencionBorradosSistema=") + QString::number(c.RetencionBorradosSistema()),
        QStringLiteral("RetencionQuitadosGrupo=") + QString::number(c.RetencionQuitadosGrupo()),
        QStringLiteral("Algoritmo=") + c.Algoritmo(),
        QStringLiteral("RutaCache=") + c.RutaCache(),
        QStringLiteral("RutaTmp=") + c.RutaTmp(),
        QStringLiteral("EmailGrupoA=") + c.EmailGrupoA(),
        QStringLiteral("PropNotiGrupoA=") + QString::number(c.PropNotiGrupoA()),
        QStringLiteral("EmailGrupoB=") + c.EmailGrupoB(),
        QStringLiteral("PropNotiGrupoB=") + QString::number(c.PropNotiGrupoB()),
    };
}

// Fixture for tests that work on a real frmOpciones. A test calls Preparar to store settings and
// create the session's client, queues canned answers if it uses that endpoint, opens the dialog
// with Abrir and drives it with Pulsar and Escribir. Results are then read from three places: the
// session's settings in memory, master.ini through Guardada or Master, and the log table through
// Registros. The message recorder supplies the answers to questions and keeps what was shown.
class Opciones : public testing::Test
{
public:
    // Replaces process-wide state (locale, resolution, clock, folder dialogs) with fixed values
    // before any dialog exists. Whatever is replaced here must be put back in TearDown, or it
    // would reach the next test.
    void SetUp() override
    {
        // Spanish is set explicitly because the reading of the service's figures follows the
        // default locale: "25.000" is 25000 in es_ES and 25 in C.
        localeOriginal = QLocale();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        // With 96 points per inch a twip measure divides by 15, so the dialog's height of 9225
        // twips is 615 pixels on whatever screen runs the test.
        Twips::EstablecerPuntosPorPulgada(96, 96);
        plataforma::Reloj::Establecer(reloj);
        plataforma::DialogosArchivo::Establecer(carpetas);
        inst.CrearCuenta(kUsuario, kClave);
        // The cache and temporary folders have to exist, since applying the settings refuses a
        // folder that is not there.
        QDir().mkpath(Cache());
        QDir().mkpath(Tmp());
    }

    // The dialog goes first because it was built on the session and the database, then the
    // database is released, and the process-wide replacements are removed once no dialog can use
    // them.
    void TearDown() override
    {
        dialogo.reset();
        bd.reset();
        Dialogos::Responder(nullptr);
        plataforma::DialogosArchivo::Establecer(nullptr);
        plataforma::Reloj::Establecer(nullptr);
        Twips::EstablecerPuntosPorPulgada(std::nullopt, std::nullopt);
        // Also undoes the change to the C locale that one test makes halfway through.
        QLocale::setDefault(localeOriginal);
    }

    QString Cache() const { return inst.Comun() + QStringLiteral("/cache"); }
    QString Tmp() const { return inst.Comun() + QStringLiteral("/tmp"); }

    // The installation's settings, stored with the account on `host`, the
    // settings object and client of the process and the main window's
    // database. `ajustar` edits the settings before they are saved.
    void Preparar(const InstalacionBqz::Host &host = InstalacionBqz::HostLocal(),
        const std::function<void(nuvex::Configuracion &)> &ajustar = {})
    {
        // The account must be stored before CargarConfiguracion, which loads the session's
        // settings from the installation.
        inst.GuardarCuenta(kUsuario, kClave, host);
        plataforma::Mensajes::Establecer(mensajes);
        // Created only when absent, so a test that calls Preparar several times keeps working on
        // the same database file.
        if (!QFile::exists(inst.Comun() + QStringLiteral("/bqz.mdb")))
            dao::Database::CrearPlantilla(inst.Comun() + QStringLiteral("/bqz.mdb"));
        // A fatal assertion leaves only this function. The session's settings object is used from
        // the next line on, so nothing below may run if the load failed.
        ASSERT_TRUE(MainMod::CargarConfiguracion(inst.sesion));
        nuvex::Configuracion &c = *inst.sesion.objConfig;
        // The baseline the tests count on: percentage 50, 10 differential copies, at most 30
        // copies and 4 retained ones appear later as the texts of Text13, Text20, Text19 and
        // Text14, and as the values a refused apply must leave in place.
        c.setRutaCache(Cache());
        c.setRutaTmp(Tmp());
        c.setMetodoCopia(QStringLiteral("completa"));
        c.setAlgoritmo(QStringLiteral("AES256"));
        c.setPorcentajeDiferencial(50);
        c.setCopiasDiferenciales(10);
        c.setMaximoCopias(30);
        c.setPoliticaRetencion(1);
        c.setCopiasRetencion(4);
        // The current key that the tests of the cryptographic key type into Text8. It is set
        // inside the existing key object, not by replacing the pointer.
        c.ClaveCifrado()->setValor(QStringLiteral("ClaveVieja1"));
        c.setFechaClave(QStringLiteral("01/02/2026 8:00:00"));
        c.setEmailGrupoA(kCorreoA);
        c.setPropNotiGrupoA(1);
        c.setCuotaTotal(QStringLiteral("10GB"));
        c.setCuotaUsada(QStringLiteral("1,5GB"));
        // Midnight on purpose: the fill then shows the date alone, while the 12:05:09 of the next
        // date is shown with its time.
        c.setFechaCaducidad(QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
        c.setFechaInformacion(QDateTime(QDate(2026, 3, 1), QTime(12, 5, 9)));
        // Runs after the baseline, so its values win, and before Guardar, so they also reach
        // master.ini.
        if (ajustar)
            ajustar(c);
        c.Guardar();
        // Comes after the save and the adjustments, so the client that later sends the requests is
        // set up from the final settings.
        MainMod::Config2Com(inst.sesion);
        // Done for the embedded service only. With the canned endpoint nothing is sent here, so
        // the request list of a fresh fixture begins with the OCSM of the first dialog.
        if (host.ip == QStringLiteral("local")) {
            // The server-held settings of the account, as the wizard leaves them.
            ASSERT_TRUE(UtilsGUI::GuardarConfigServidor(inst.sesion, c, QStringLiteral("0")));
        }
        bd = dao::Database::Abrir(inst.Comun() + QStringLiteral("/bqz.mdb"));
        // Drops whatever the preparation showed, so that a test can count messages from zero.
        mensajes->mostrados.clear();
    }

    // Passed to Preparar, this makes the session's client talk to the canned endpoint instead of
    // the embedded service.
    InstalacionBqz::Host Enlatado() const { return {enlatado.Ip(), enlatado.Puerto()}; }

    // An OCSM answer of the canned endpoint.
    void AceptarOcsm(const QString &exceso, const QString &maximo, const QString &propA = QStringLiteral("1"),
        const QString &condiciones = QStringLiteral("Condiciones"))
    {
        // Group B is always empty here, so group A alone satisfies the rule that at least one
        // notification group is filled in. Answers are queued, so this has to be called before the
        // action that sends the OCSM.
        enlatado.Aceptar({{"exceso_cuota", exceso}, {"exceso_cuota_max", maximo}, {"grupoa_email", kCorreoA},
            {"grupoa_prop_noti", propA}, {"grupob_email", ""}, {"grupob_prop_noti", "0"},
            {"exceso_cuota_txt", condiciones}});
    }
    // Commands in order of arrival since the endpoint was created. The list is never emptied, so a
    // test with several rounds notes its size first and compares only what follows, with mid().
    QStringList Comandos()
    {
        QStringList c;
        for (const QJsonObject &p : enlatado.Peticiones())
            c << p.value(QLatin1String("comando")).toString();
        return c;
    }

    // Opening the dialog sends an OCSM, so a canned answer must be queued before this call, and
    // in-memory changes to the settings must be made before it too. A dialog from an earlier round
    // is replaced: the new one is constructed first and the old one destroyed afterwards.
    frmOpciones &Abrir()
    {
        // The null parent leaves the unique_ptr as sole owner. No Qt parent would delete the
        // dialog a second time.
        dialogo = std::make_unique<frmOpciones>(inst.sesion, bd, nullptr);
        dialogo->show();
        return *dialogo;
    }

    // Finds a control of the open dialog by object name and type. A wrong name and a wrong type
    // both give null and a recorded failure that carries the name, but the test goes on, so the
    // caller still receives the null.
    template <typename T = QWidget> T *C(const char *nombre) const
    {
        T *w = dialogo->findChild<T *>(QLatin1String(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }

    // Brings the page of a control to the front, as a click on its tab.
    void Mostrar(QWidget *control)
    {
        // Listed in tab order, not by number: the position in this array is the index of the tab
        // to click, so "Picture2" belongs to the fifth tab. A change in the order of the tabs must
        // be repeated here.
        static const char *const paginas[] = {"Picture1", "Picture3", "Picture8", "Picture10", "Picture2", "Picture4"};
        QTabBar *barra = C<TiraPestanas>("TabStrip1")->Barra();
        for (int i = 0; i < 6; ++i) {
            // A control outside the six pages, such as the dialog's own "Command2", matches none
            // of them, and the loop ends without changing the page.
            if (C<QWidget>(paginas[i])->isAncestorOf(control)) {
                QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
                return;
            }
        }
    }
    // Clicks a button as a person would, bringing its page to the front first. A fatal failure
    // here ends only this helper, and the calling test continues.
    void Pulsar(const char *nombre)
    {
        auto *boton = C<QAbstractButton>(nombre);
        Mostrar(boton);
        // Checked after Mostrar, because a control on a page that is not in front does not count
        // as visible. It also keeps a test from passing by clicking a disabled button, which would
        // ignore the click.
        ASSERT_TRUE(boton->isVisible() && boton->isEnabled()) << nombre;
        // A point near the top left corner falls on the mark of a check box or radio button. The
        // centre of a wide one can lie outside the area that reacts to a click.
        QTest::mouseClick(boton, Qt::LeftButton, {}, QPoint(4, 4));
    }
    // Replaces the contents of a text box through key events, so length limits and edit
    // notifications act as they do for a person. An empty text simply leaves the box empty.
    void Escribir(const char *nombre, const QString &texto)
    {
        // Looked up with findChild instead of C, because not finding a TxtBoxPwd is normal here:
        // the name then belongs to a plain QLineEdit.
        if (auto *clave = dialogo->findChild<TxtBoxPwd *>(QLatin1String(nombre))) {
            Mostrar(clave);
            // The password box is emptied directly and the new text typed into its inner editor,
            // which is the widget that takes the keys.
            clave->setTexto(QString());
            QTest::keyClicks(clave->Interior(), texto);
            return;
        }
        auto *caja = C<QLineEdit>(nombre);
        Mostrar(caja);
        caja->selectAll();
        // Deletes the selection as a step of its own, since with an empty text keyClicks would
        // send no key and the old contents would stay.
        QTest::keyClick(caja, Qt::Key_Delete);
        QTest::keyClicks(caja, texto);
    }
    // True when the dialog closed, which is how an accepted apply shows itself. A refused one
    // leaves the dialog open and gives false.
    bool Aceptar()
    {
        Pulsar("Command2");
        return !dialogo->isVisible();
    }

    // The raw bytes of master.ini. Equal bytes before and after show that a refused or cancelled
    // dialog wrote nothing different.
    QByteArray Master() const { return salvix::test::LeerArchivo(inst.MasterComun()); }
    // The log table in order of insertion, each row as "code description", for example "1009
    // Cambio de la clave criptográfica".
    QStringList Registros() const
    {
        QStringList r;
        auto rs = bd->AbrirRecordset(QStringLiteral("SELECT codigo, descripcion FROM log ORDER BY id"));
        for (; !rs->Fin(); rs->MoverSiguiente())
            r << rs->Campo(QStringLiteral("codigo")).toString() + QLatin1Char(' ')
                    + rs->Campo(QStringLiteral("descripcion")).toString();
        return r;
    }
    // The settings as saved in master.ini.
    QStringList Guardada() const
    {
        // A separate object loaded from disk, so the result does not depend on what the session
        // holds in memory. That tells a value that was saved from one that was merely committed.
        nuvex::Configuracion c;
        c.setArchivoMaster(inst.MasterComun());
        EXPECT_TRUE(c.Cargar()) << c.ErrorCarga().toStdString();
        return Instantanea(c);
    }

    QLocale localeOriginal;
    std::shared_ptr<salvix::test::DialogosArchivoGrabados> carpetas
        = std::make_shared<salvix::test::DialogosArchivoGrabados>();
    std::shared_ptr<plataforma::RelojFijo> reloj
        = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate(2026, 3, 10), QTime(9, 30, 0)));
    // Members are destroyed in reverse order, so the endpoint outlives the installation whose
    // client may be talking to it.
    ServicioEnlatado enlatado;
    InstalacionBqz inst;
    // The same recorder that the installation holds, shared under a shorter name. Its initialiser
    // reads inst, so it must stay declared after it.
    std::shared_ptr<salvix::test::MensajesGrabados> mensajes = inst.mensajes;
    // Handed to the dialog and also used by tests to read and prepare rows. It is reset before the
    // installation goes away.
    std::shared_ptr<dao::Database> bd;
    std::unique_ptr<frmOpciones> dialogo;
};

// ---------------------------------------------------------------------------
// The conversions.

TEST(NumeroTextoPrueba, NumerosInicialesYCompletos)
{
    // Inicial reads the number a text begins with and gives 0 if there is none; Completo needs the
    // whole text to be a number. They also differ on the comma: for "7,5" Inicial stops at it and
    // gives 7, while Completo takes it as a decimal separator and gives 7.5. "  3.5 GB" has a
    // beginning of 3.5 but no complete value.
    const struct
    {
        const char *texto;
        double inicial;
        std::optional<double> completo;
    } casos[] = {
        {"", 0, std::nullopt},
        {"abc", 0, std::nullopt},
        {"2.5", 2.5, 2.5},
        {"  3.5 GB", 3.5, std::nullopt},
        {"7,5", 7, 7.5},
        {"1e2", 100, 100},
        {"9e9", 9e9, 9e9},
        {"-4", -4, -4},
        {"5.", 5, 5},
        {"1.2.3", 1.2, std::nullopt},
        {"0x10", 0, std::nullopt},
    };
    for (const auto &c : casos) {
        EXPECT_DOUBLE_EQ(NumeroTexto::Inicial(QString::fromUtf8(c.texto)), c.inicial) << c.texto;
        EXPECT_EQ(NumeroTexto::Completo(QString::fromUtf8(c.texto)), c.completo) << c.texto;
    }
    // A half rounds to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The OCSM cases further
    // down depend on this when they choose the selected entry.
    EXPECT_EQ(NumeroTexto::EnteroInicial<qint16>(QStringLiteral("2.5")), 2);
    EXPECT_EQ(NumeroTexto::EnteroInicial<qint16>(QStringLiteral("3.5")), 4);
    // 16 bits hold at most 32767. The result is 0, not the value wrapped round, which would be
    // -25536.
    EXPECT_EQ(NumeroTexto::EnteroInicial<qint16>(QStringLiteral("40000")), 0) << "beyond 16 bits";
    // 9e9 is a valid number but exceeds the 2147483647 of 32 bits, so the complete form reports no
    // value instead of a limit or a zero.
    EXPECT_EQ(NumeroTexto::EnteroCompleto<qint32>(QStringLiteral("9e9")), std::nullopt);
}

// ---------------------------------------------------------------------------
// The fill.

TEST_F(Opciones, RellenoSigueLaTablaDeAjustes)
{
    Preparar();
    // The method is matched without regard to case, the algorithm exactly: "INCREMENTAL" counts as
    // incremental, but "aes128" is not AES128 and falls to Option4, as do "3des" and the empty
    // text. Retention 1 and 2 have their own options, and 0, 3 and 7 share Option12.
    const struct
    {
        const char *metodo;
        bool diferencial;
        const char *algoritmo;
        const char *opcionCifrado;
        qint16 politica;
        const char *opcionRetencion;
    } casos[] = {
        {"incremental", true, "AES128", "Option3", 1, "Option11"},
        {"INCREMENTAL", true, "3DES", "Option5", 2, "Option10"},
        {"Incremental", true, "aes128", "Option4", 0, "Option12"},
        {"completa", false, "3des", "Option4", 3, "Option12"},
        {"diferencial", false, "", "Option4", 7, "Option12"},
        {"", false, "AES256", "Option4", 1, "Option11"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.metodo);
        // Changed in memory only. The fill reads the session's settings, so there is no need to
        // save them and prepare again for every row.
        nuvex::Configuracion &config = *inst.sesion.objConfig;
        config.setMetodoCopia(QString::fromUtf8(c.metodo));
        config.setAlgoritmo(QString::fromUtf8(c.algoritmo));
        config.setPoliticaRetencion(c.politica);
        Abrir();
        EXPECT_EQ(C<QRadioButton>("Option2")->isChecked(), c.diferencial);
        EXPECT_EQ(C<QRadioButton>("Option1")->isChecked(), !c.diferencial);
        // The labels and boxes of the differential settings follow the method and are disabled
        // with a complete copy.
        for (const char *n : {"Label26", "Label1(1)", "Label1(2)", "Label1(3)", "Text13", "Text20"})
            EXPECT_EQ(C(n)->isEnabled(), c.diferencial) << n;
        EXPECT_TRUE(C<QRadioButton>(c.opcionCifrado)->isChecked());
        EXPECT_TRUE(C<QRadioButton>(c.opcionRetencion)->isChecked());
        // The figures are shown whatever the method, so they are still there if the person
        // switches to the differential one.
        EXPECT_EQ(C<QLineEdit>("Text13")->text(), QStringLiteral("50"));
        EXPECT_EQ(C<QLineEdit>("Text20")->text(), QStringLiteral("10"));
        EXPECT_EQ(C<QLineEdit>("Text19")->text(), QStringLiteral("30"));
        EXPECT_EQ(C<QLineEdit>("Text14")->text(), QStringLiteral("4"));
        EXPECT_FALSE(C("Picture(4)")->isVisible());
        EXPECT_FALSE(C("Frame1")->isVisible());
        EXPECT_FALSE(C("Command6")->isEnabled()) << "a fill enables nothing";
        EXPECT_FALSE(dialogo->CambiosServidor());
    }

    // The service page and the folders.
    Abrir();
    EXPECT_EQ(C<QLineEdit>("Text6")->text(), kUsuario);
    EXPECT_TRUE(C<QLineEdit>("Text6")->isReadOnly());
    EXPECT_EQ(C<QLineEdit>("Text15")->text(), QStringLiteral("10GB"));
    EXPECT_EQ(C<QLineEdit>("Text16")->text(), QStringLiteral("1,5GB"));
    EXPECT_EQ(C<QLineEdit>("Text18")->text(), QStringLiteral("31/01/2027")) << "midnight shows no time";
    EXPECT_EQ(C<QLabel>("Label21")->text(), QStringLiteral("01/03/2026 12:05:09"));
    EXPECT_EQ(C<QLineEdit>("Text9")->text(), Cache());
    EXPECT_EQ(dialogo->RutaCacheInicial(), Cache());
    EXPECT_EQ(C<QLineEdit>("Text10")->text(), Tmp());
    // The password boxes start empty and never show the stored secrets. Empty boxes also mean that
    // an untouched apply asks for no change of key.
    for (const char *n : {"text1", "Text2", "Text3", "Text4", "Text7", "Text8"})
        EXPECT_TRUE(C<TxtBoxPwd>(n)->Texto().isEmpty()) << n;
    EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Configuración"));
    // 9225 twips are 615 pixels at the resolution set in SetUp. The width is checked as a minimum
    // because the tab captions depend on the font in use.
    EXPECT_EQ(dialogo->height(), Twips::APixelesY(9225));
    EXPECT_GE(dialogo->width(), Twips::APixelesX(8225)) << "wider only when the tabs need it";
    QTabBar *barra = C<TiraPestanas>("TabStrip1")->Barra();
    // Index 5 is the last of the six tabs, so if its right edge fits, the ones before it fit too.
    EXPECT_LE(barra->tabRect(5).right(), barra->width()) << "every tab in sight";
    EXPECT_LE(C("Picture7")->geometry().right(), dialogo->width() - 10);
    const QString clave = C<QPlainTextEdit>("Text21")->toPlainText();
    // A plain text editor returns its line ends as "\n", so a blank line between paragraphs is two
    // of them, and six separators mean seven paragraphs.
    EXPECT_EQ(clave.count(QStringLiteral("\n\n")), 6) << "seven paragraphs";
    EXPECT_TRUE(clave.startsWith(QStringLiteral("Es importante que usted recuerde la clave criptográfica.")));
    EXPECT_TRUE(clave.contains(QStringLiteral("(aunque idénticos  en cuanto")));
    EXPECT_EQ(C<QPlainTextEdit>("Text22")->toPlainText(), Utilidades::TextoPoliticaRetencion());
}

TEST_F(Opciones, RellenoDeLasBanderasDeNotificacion)
{
    Preparar();
    // Flags 0..7 of group A as the server holds them; bit 2 wins over bit 1.
    for (int bits = 0; bits < 8; ++bits) {
        SCOPED_TRACE(bits);
        inst.sesion.objConfig->setPropNotiGrupoA(bits);
        // The value has to be stored in the service as well, because opening the dialog overwrites
        // the one in memory with the server's answer.
        ASSERT_TRUE(UtilsGUI::GuardarConfigServidor(inst.sesion, *inst.sesion.objConfig, QStringLiteral("0")));
        Abrir();
        EXPECT_EQ(inst.sesion.objConfig->PropNotiGrupoA(), bits) << "OCSM wrote the server's value";
        // Value 2 selects Option7, and value 1 selects Option6 only while 2 is absent, hence the
        // comparison with 3. Flags 5 give Option6 with Check2, flags 7 give Option7 with Check2,
        // and flags 3 give Option7 alone. With 0 or 4 neither option is selected.
        EXPECT_EQ(C<QRadioButton>("Option7")->isChecked(), (bits & 2) != 0);
        EXPECT_EQ(C<QRadioButton>("Option6")->isChecked(), (bits & 3) == 1);
        EXPECT_EQ(C<QCheckBox>("Check2")->isChecked(), (bits & 4) != 0);
        EXPECT_EQ(C<QLineEdit>("Text11")->text(), kCorreoA);
    }
}

TEST_F(Opciones, RellenoYAceptarSinCambiosGuardaLoMismo)
{
    // What an untouched apply still normalises. An unknown algorithm becomes AES256 and a
    // retention other than 1 or 2 becomes 3. Flags 3 come back as 2 and 7 as 6, because the two
    // radio buttons cannot both be set; the flags then differ from the server's, and that is why
    // those rows expect a GCSM.
    const struct
    {
        const char *algoritmo;
        qint16 politica;
        const char *propA;
        bool gcsm;
        const char *algoritmoGuardado;
        qint16 politicaGuardada;
        qint32 propGuardada;
    } casos[] = {
        {"AES128", 1, "1", false, "AES128", 1, 1},
        {"aes128", 7, "5", false, "AES256", 3, 5},
        {"3DES", 2, "3", true, "3DES", 2, 2},
        {"AES256", 0, "7", true, "AES256", 3, 6},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.algoritmo);
        Preparar(Enlatado(), [&](nuvex::Configuracion &config) {
            config.setAlgoritmo(QString::fromUtf8(c.algoritmo));
            config.setPoliticaRetencion(c.politica);
            // Values different from the baseline, so that a dialog which reset them to a default
            // would be noticed in the comparison.
            config.setRetencionBorradosSistema(true);
            config.setCopiasRetencion(7);
            config.setFechaCaducidad(QDateTime(QDate(2027, 1, 31), QTime(17, 45, 12)));
        });
        // The endpoint's log grows over the rounds of the loop, so this marks where the present
        // one begins.
        const int antes = enlatado.Peticiones().size();
        AceptarOcsm(QStringLiteral("0"), QStringLiteral("5"), QString::fromLatin1(c.propA));
        // Queued second because answers are used in order of arrival: the OCSM of the opening
        // takes the first and the GCSM of the apply this one.
        if (c.gcsm)
            enlatado.Aceptar({});
        Abrir();
        EXPECT_EQ(C<QLineEdit>("Text18")->text(), QStringLiteral("31/01/2027 17:45:12"));
        // Taken after the opening, when the OCSM has already written its values into the settings,
        // and before the apply. Earlier it would lack the server's flags, and later it would
        // compare the result with itself.
        QStringList esperada = Instantanea(*inst.sesion.objConfig);
        ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
        // Only the entries that the table expects to be normalised are rewritten. Everything else
        // has to come back from master.ini exactly as it was.
        esperada.replaceInStrings(QRegularExpression(QStringLiteral("^Algoritmo=.*")),
            QStringLiteral("Algoritmo=") + QString::fromLatin1(c.algoritmoGuardado));
        esperada.replaceInStrings(QRegularExpression(QStringLiteral("^PoliticaRetencion=.*")),
            QStringLiteral("PoliticaRetencion=") + QString::number(c.politicaGuardada));
        esperada.replaceInStrings(QRegularExpression(QStringLiteral("^PropNotiGrupoA=.*")),
            QStringLiteral("PropNotiGrupoA=") + QString::number(c.propGuardada));
        EXPECT_EQ(Guardada(), esperada);
        const QStringList comandos = Comandos().mid(antes);
        EXPECT_EQ(comandos, c.gcsm ? QStringList({"OCSM", "GCSM"}) : QStringList({"OCSM"}));
        EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
        // The next round prepares the installation again, so the dialog and the database
        // connection are let go first.
        dialogo.reset();
        bd.reset();
    }
}

// ---------------------------------------------------------------------------
// The server-held settings and the service data.

TEST_F(Opciones, RespuestasDeOcsm)
{
    // The combo gets one entry per GB up to the maximum, and entry n has index n-1: "3" of "5"
    // selects index 2. An excess above the maximum stays ticked but falls back to index 0. Halves
    // round to even, so "2.5" is 2 GB at index 1 and "3.5" is 4 GB at index 3. "40000" does not
    // fit in 16 bits, reads as 0 and leaves the box unticked.
    const struct
    {
        const char *exceso;
        const char *maximo;
        int elementos;
        int seleccionado;
        bool marcado;
    } casos[] = {
        {"0", "5", 5, 0, false},
        {"3", "5", 5, 2, true},
        {"7", "5", 5, 0, true},
        {"3", "0", 0, -1, true},
        {"", "", 0, -1, false},
        {"2.5", "5", 5, 1, true},
        {"3.5", "5", 5, 3, true},
        {"40000", "5", 5, 0, false},
    };
    Preparar(Enlatado());
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.exceso) + "/" + c.maximo);
        const int antes = enlatado.Peticiones().size();
        // Flags 6 are 2 plus 4, which the fill shows as Option7 and Check2. The terms contain
        // markup to check that they appear literally and are not interpreted.
        AceptarOcsm(QString::fromLatin1(c.exceso), QString::fromLatin1(c.maximo), QStringLiteral("6"),
            QStringLiteral("<b>Condiciones</b> & más"));
        Abrir();
        auto *combo = C<QComboBox>("Combo1");
        ASSERT_EQ(combo->count(), c.elementos);
        if (c.elementos > 0) {
            EXPECT_EQ(combo->itemText(c.elementos - 1), QString::number(c.elementos) + QStringLiteral(" GB"));
        }
        EXPECT_EQ(combo->currentIndex(), c.seleccionado);
        EXPECT_EQ(C<QCheckBox>("Check6")->isChecked(), c.marcado);
        // The tick box stays enabled in every case, since it is the way to authorise an excess.
        // The combo and the terms follow its state.
        EXPECT_TRUE(C("Check6")->isEnabled());
        for (const char *n : {"Label42", "Combo1", "Text17"})
            EXPECT_EQ(C(n)->isEnabled(), c.marcado) << n;
        EXPECT_EQ(C<QPlainTextEdit>("Text17")->toPlainText(), QStringLiteral("<b>Condiciones</b> & más"));
        EXPECT_TRUE(C<QRadioButton>("Option7")->isChecked()) << "flags 6";
        EXPECT_TRUE(C<QCheckBox>("Check2")->isChecked());
        EXPECT_FALSE(dialogo->CambiosServidor());
        ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
        // This matters most for rows such as "7" of "5", where the selection shown is not the
        // server's value: merely opening and accepting must not send the substitute back.
        EXPECT_EQ(Comandos().mid(antes), QStringList({"OCSM"})) << "untouched: no GCSM";
    }
}

TEST_F(Opciones, OcsmFallidoDeshabilitaLosGruposYDejaCambiarLoLocal)
{
    // The stored group A is emptied so that the later apply has no address at all, and flags 5 are
    // there to show that a failed read does not overwrite them.
    Preparar(Enlatado(), [](nuvex::Configuracion &c) {
        c.setEmailGrupoA(QString());
        c.setPropNotiGrupoA(5);
    });
    // Takes the place of the answer to the OCSM sent on opening. The tags in the text must reach
    // the message unchanged.
    enlatado.Rechazar(12, QStringLiteral("Cuenta <b>bloqueada</b>"));
    Abrir();
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_EQ(mensajes->mostrados[0].texto,
        QStringLiteral(
            "Ha ocurrido un error de comunicación con el servidor\r\n\r\n[12]: Cuenta <b>bloqueada</b>\r\n\r\n"
            "Este error impide hacer modificaciones en algunos parámetros de configuración de los módulos "
            "de servidor."));
    EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Error);
    // These are the controls of the settings kept by the server. With its values unknown they are
    // blocked, while the local ones go on working.
    for (const char *n : {"Label11", "Label12", "Text11", "Text12", "Option6", "Option7", "Option8", "Option9",
             "Check2", "Check3", "Check6", "Label42", "Combo1", "Text17"})
        EXPECT_FALSE(C(n)->isEnabled()) << n;
    EXPECT_EQ(inst.sesion.objConfig->PropNotiGrupoA(), 5) << "the stored values stay";

    // Offline, with both lists empty, a local change still applies.
    mensajes->mostrados.clear();
    // With the groups disabled, the rule that one of them must be filled in is not applied, so a
    // purely local change can be saved without a connection.
    Escribir("Text19", QStringLiteral("20"));
    EXPECT_TRUE(C("Command6")->isEnabled());
    ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(inst.sesion.objConfig->MaximoCopias(), 20);
    EXPECT_EQ(inst.sesion.objConfig->PropNotiGrupoA(), 5);
    EXPECT_TRUE(Guardada().contains(QStringLiteral("MaximoCopias=20")));
    EXPECT_EQ(Comandos(), QStringList({"OCSM"})) << "no GCSM";
    EXPECT_TRUE(mensajes->mostrados.isEmpty());
}

TEST_F(Opciones, ActualizarAhoraMuestraLosDatosDelServicio)
{
    Preparar(Enlatado());
    AceptarOcsm(QStringLiteral("0"), QStringLiteral("5"));
    Abrir();
    // Queues the answer first and then presses the button, as the click sends the request and
    // waits for its result.
    const auto ods = [this](const char *total, const char *usada, const char *caducidad) {
        enlatado.Aceptar({{"cuota_total", total}, {"cuota_usada", usada}, {"fecha_caducidad", caducidad},
            {"fecha_contratacion", "2025-03-05 00:00:00"}, {"fecha_renovacion", "2026-03-05 00:00:00"}});
        Pulsar("Command9");
    };
    // Units go by thousands, so 2500 is 2,5KB.
    ods("2500", "abc", "2027-03-05 09:07:00");
    EXPECT_EQ(C<QLineEdit>("Text15")->text(), QStringLiteral("2,5KB"));
    ods("25.000", "abc", "2027-03-05 09:07:00");
    EXPECT_EQ(C<QLineEdit>("Text15")->text(), QStringLiteral("25KB")) << "es_ES reads 25.000 as 25000";
    // For the used quota, a text with no number at its start shows as 0bytes. An unreadable total
    // is treated differently, as the "muchos" case below shows.
    EXPECT_EQ(C<QLineEdit>("Text16")->text(), QStringLiteral("0bytes"));
    // After an update, dates use dashes and unpadded hours and minutes, so 09:07 reads 9:7. The
    // fill writes them with slashes and seconds.
    EXPECT_EQ(C<QLineEdit>("Text18")->text(), QStringLiteral("05-03-2027 9:7"));
    EXPECT_EQ(C<QLabel>("Label21")->text(), QStringLiteral("10-03-2026 9:30"));
    EXPECT_TRUE(C("Command9")->isEnabled());

    // The same "25.000" is sent again under the C locale to show that the reading follows the
    // default locale at the moment of the answer. TearDown restores the original.
    QLocale::setDefault(QLocale::c());
    ods("25.000", "1536.7 bytes", "no es una fecha");
    EXPECT_EQ(C<QLineEdit>("Text15")->text(), QStringLiteral("25bytes")) << "C reads 25.000 as 25";
    // 1536.7 divided by 1000 and rounded to two decimals is 1,54. The result is written with a
    // comma even under the C locale.
    EXPECT_EQ(C<QLineEdit>("Text16")->text(), QStringLiteral("1,54KB"));
    EXPECT_EQ(C<QLineEdit>("Text18")->text(), QStringLiteral("05-03-2027 9:7")) << "no date keeps the last";
    ods("muchos", "10", "2027-03-05");
    EXPECT_EQ(C<QLineEdit>("Text15")->text(), QStringLiteral("25bytes")) << "no number keeps the last";
    // A date without a time is accepted and counts as midnight, shown as 0:0.
    EXPECT_EQ(C<QLineEdit>("Text18")->text(), QStringLiteral("05-03-2027 0:0"));
    EXPECT_TRUE(mensajes->mostrados.isEmpty());

    // The apply keeps the values, not the texts read back.
    reloj->Fijar(QDateTime(QDate(2026, 3, 11), QTime(23, 59, 58)));
    ods("2000000000", "1000", "2027-12-01 08:05:00");
    ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    // The quotas are stored as the formatted texts, 2000000000 as 2GB and 1000 as 1KB, while the
    // two dates are stored as dates.
    EXPECT_EQ(inst.sesion.objConfig->CuotaTotal(), QStringLiteral("2GB"));
    EXPECT_EQ(inst.sesion.objConfig->CuotaUsada(), QStringLiteral("1KB"));
    EXPECT_EQ(inst.sesion.objConfig->FechaCaducidad(), QDateTime(QDate(2027, 12, 1), QTime(8, 5, 0)));
    EXPECT_EQ(inst.sesion.objConfig->FechaInformacion(), QDateTime(QDate(2026, 3, 11), QTime(23, 59, 58)));
}

TEST_F(Opciones, ActualizarAhoraFallidoPermiteVolverAPedir)
{
    Preparar(Enlatado());
    AceptarOcsm(QStringLiteral("0"), QStringLiteral("5"));
    Abrir();
    // Queued after the opening, so the rejection answers the ODS and not the OCSM.
    enlatado.Rechazar(30, QStringLiteral("Servicio en mantenimiento"));
    Pulsar("Command9");
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_EQ(mensajes->mostrados[0].texto,
        QStringLiteral(
            "Ha ocurrido un error tratando de conectar con el servidor\r\n\r\n[30]: Servicio en mantenimiento"));
    EXPECT_EQ(C<QLineEdit>("Text15")->text(), QStringLiteral("10GB")) << "the fields keep their texts";
    // The button must come back after a failure too, or the second request below could not be
    // made.
    EXPECT_TRUE(C("Command9")->isEnabled());
    enlatado.Aceptar({{"cuota_total", "3000"}, {"cuota_usada", "0"}, {"fecha_caducidad", "2027-03-05 09:07:00"}});
    Pulsar("Command9");
    EXPECT_EQ(Comandos(), QStringList({"OCSM", "ODS", "ODS"}));
    EXPECT_EQ(C<QLineEdit>("Text15")->text(), QStringLiteral("3KB"));
}

// "Aceptar" pressed while "Actualizar ahora" waits for a slow answer: the
// click is dropped, not run inside the request (which took the client away
// from under it); the timers tick meanwhile, the answer is shown, and the
// dialog works as before once it came.
TEST_F(Opciones, AceptarMientrasActualizarAhoraEsperaNoSeAtiende)
{
    // Declared before the first request and kept to the end of the test. The probe below needs its
    // timer events delivered while the click on Command9 is still waiting.
    const salvix::test::EsperaConVentanas espera;
    Preparar(Enlatado());
    AceptarOcsm(QStringLiteral("0"), QStringLiteral("5"));
    Abrir();
    // Atomic because the endpoint's callback and the dialog's thread share them: llego says that
    // the request has arrived, liberar that its answer may go.
    std::atomic<bool> llego {false};
    std::atomic<bool> liberar {false};
    // Holds back the ODS alone. Other commands return at once, so opening the dialog and a later
    // apply are not delayed.
    enlatado.AlRecibir([&](const QJsonObject &peticion) {
        if (peticion.value(QLatin1String("comando")).toString() != QLatin1String("ODS"))
            return;
        // From here the probe starts to count. The wait that follows is 6000 turns of 10 ms, so a
        // probe that never ran would delay the test by about a minute instead of blocking it for
        // good.
        llego = true;
        // A hang guard only: the test lets the answer go.
        for (int i = 0; i < 6000 && !liberar; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    enlatado.Aceptar({{"cuota_total", "3000"}, {"cuota_usada", "0"}, {"fecha_caducidad", "2027-03-05 09:07:00"}});
    int tics = 0;
    QTimer sonda;
    // Runs inside the wait of the request. Ticks count only between arrival and release: the third
    // clicks "Aceptar" and the fifth lets the answer go, so the two after the click show that
    // events continue once it has been dropped.
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        if (!llego || liberar)
            return;
        ++tics;
        // Clicked directly instead of through Pulsar, which asserts that the button is enabled.
        // Here the click has to be delivered whatever state the button is in during the wait.
        if (tics == 3)
            QTest::mouseClick(C<QPushButton>("Command2"), Qt::LeftButton, {}, QPoint(4, 4));
        if (tics == 5)
            liberar = true;
    });
    // Started before the click, because Pulsar does not return until the answer has come.
    sonda.start(1);
    Pulsar("Command9");
    sonda.stop();
    // Lets the callback finish even if the probe never reached its fifth tick.
    liberar = true;
    // Exactly five: fewer would mean that the timer stood still during the wait, and more are not
    // counted once the answer is released.
    EXPECT_EQ(tics, 5);
    EXPECT_TRUE(dialogo->isVisible());
    // No GCSM and no second ODS, so the dropped click started no request of its own.
    EXPECT_EQ(Comandos(), QStringList({"OCSM", "ODS"}));
    EXPECT_EQ(C<QLineEdit>("Text15")->text(), QStringLiteral("3KB"));
    EXPECT_TRUE(C("Command9")->isEnabled());
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(inst.sesion.objConfig->CuotaTotal(), QStringLiteral("3KB"));
}

// ---------------------------------------------------------------------------
// The checks of the apply.

TEST_F(Opciones, ErroresDeVariasPaginasEnUnaSolaCajaYNadaCambia)
{
    // Breaks a rule on four different pages and expects one message that lists them in the order
    // of the pages. Then it checks that nothing moved: neither the settings object nor its values,
    // the file, the client or the log.
    Preparar();
    inst.sesion.objConfig->setUsuario(QString());
    Abrir();
    // Both the pointer and a copy of the values are kept, since an apply could replace the object
    // or alter it in place.
    const nuvex::ConfiguracionPtr antes = inst.sesion.objConfig;
    const QStringList valores = Instantanea(*antes);
    const QByteArray master = Master();
    const nuvex::ClientePeticionesPtr cliente = inst.sesion.objCom;

    // Must come before Text13, because the box is disabled with the complete copy that Preparar
    // leaves.
    Pulsar("Option2");
    Escribir("Text13", QStringLiteral("4"));
    Escribir("Text9", inst.Comun() + QStringLiteral("/no-existe"));
    // Blanks alone count as an empty address, so together with the empty group B no group is
    // filled in.
    Escribir("Text11", QStringLiteral("   "));
    Escribir("Text12", QString());
    mensajes->mostrados.clear();
    EXPECT_FALSE(Aceptar());
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_EQ(mensajes->mostrados[0].texto,
        QStringLiteral("No se puede aplicar la configuración porque se encontraron los siguientes errores:\r\n\r\n"
                       "ACCESO Al SERVICIO: El código de usuario está vacío.\r\n"
                       "MÉTODO DE COPIA: El porcentaje para copia diferencial debe ser un número entre 5 y 150\r\n"
                       "CARPETAS DE APOYO: La ruta indicada para la cache de archivos no es correcta o no es accesible "
                       "en estos momentos.\r\n"
                       "NOTIFICACIONES: Es obligatorio rellenar, por lo menos, un grupo de notificación."));
    EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Aviso);
    EXPECT_EQ(inst.sesion.objConfig, antes);
    EXPECT_EQ(Instantanea(*inst.sesion.objConfig), valores);
    EXPECT_EQ(Master(), master);
    EXPECT_EQ(inst.sesion.objCom, cliente);
    EXPECT_TRUE(Registros().isEmpty());
    EXPECT_EQ(C<QLineEdit>("Text13")->text(), QStringLiteral("4")) << "the entries stay as typed";

    // The service still holds the account's groups.
    inst.sesion.objCom->setComando(QStringLiteral("OCSM"));
    ASSERT_TRUE(inst.sesion.objCom->Ejecutar());
    EXPECT_EQ(inst.sesion.objCom->Respuesta()->Valor(QStringLiteral("grupoa_email")), kCorreoA);
}

TEST_F(Opciones, PorcentajeYCopiasDiferencialesConCadaMetodo)
{
    Preparar();
    // The percentage takes 5 to 150, both included, and the copies any number that fits in 32
    // bits. Both accept decimals and exponents: "7.5" is stored as 8 and "1e2" as 100. In rejected
    // rows the two stored figures are not used.
    const struct
    {
        const char *porcentaje;
        const char *copias;
        bool aceptado;
        qint16 porcentajeGuardado;
        qint32 copiasGuardadas;
    } casos[] = {
        {"4", "3", false, 0, 0},
        {"5", "3", true, 5, 3},
        {"150", "3", true, 150, 3},
        {"151", "3", false, 0, 0},
        {"", "3", false, 0, 0},
        {"abc", "3", false, 0, 0},
        {"7.5", "7.5", true, 8, 8},
        {"1e2", "1e2", true, 100, 100},
        {"50", "", false, 0, 0},
        {"50", "abc", false, 0, 0},
        {"50", "9e9", false, 0, 0},
    };
    // The second pass repeats the same texts with the complete method. There, even "abc" must not
    // block the apply, and the figures already stored must stay.
    for (const bool diferencial : {true, false}) {
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(c.porcentaje) + "/" + c.copias + (diferencial ? " diferencial" : " completo"));
            // An accepted row commits its figures to the session, so each round starts again from
            // 50 and 10.
            inst.sesion.objConfig->setPorcentajeDiferencial(50);
            inst.sesion.objConfig->setCopiasDiferenciales(10);
            inst.sesion.objConfig->setMetodoCopia(QStringLiteral("incremental"));
            Abrir();
            Escribir("Text13", QString::fromUtf8(c.porcentaje));
            Escribir("Text20", QString::fromUtf8(c.copias));
            // Pressed after typing because Option1 disables the two boxes. The texts are entered
            // while the method is still incremental.
            Pulsar(diferencial ? "Option2" : "Option1");
            mensajes->mostrados.clear();
            const bool aceptado = Aceptar();
            if (!diferencial) {
                EXPECT_TRUE(aceptado) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(inst.sesion.objConfig->MetodoCopia(), QStringLiteral("completa"));
                EXPECT_EQ(inst.sesion.objConfig->PorcentajeDiferencial(), 50);
                EXPECT_EQ(inst.sesion.objConfig->CopiasDiferenciales(), 10);
                continue;
            }
            EXPECT_EQ(aceptado, c.aceptado) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
            if (c.aceptado) {
                EXPECT_EQ(inst.sesion.objConfig->MetodoCopia(), QStringLiteral("incremental"));
                EXPECT_EQ(inst.sesion.objConfig->PorcentajeDiferencial(), c.porcentajeGuardado);
                EXPECT_EQ(inst.sesion.objConfig->CopiasDiferenciales(), c.copiasGuardadas);
            } else {
                ASSERT_EQ(mensajes->mostrados.size(), 1);
                EXPECT_TRUE(mensajes->mostrados[0].texto.contains(QStringLiteral("MÉTODO DE COPIA: ")));
                // A refused apply changes nothing, so the stored percentage is still the 50 set
                // for this round.
                EXPECT_EQ(inst.sesion.objConfig->PorcentajeDiferencial(), 50);
            }
        }
    }
}

TEST_F(Opciones, MaximoDeCopiasSeCompruebaYLaRetencionOcultaNoBloquea)
{
    Preparar();
    // Any integer of the member's size is taken (0 keeps every copy); only a
    // text that is none is refused.
    const struct
    {
        const char *texto;
        bool aceptado;
        qint32 guardado;
    } casos[] = {{"", false, 30}, {"abc", false, 30}, {"9e9", false, 30}, {"0", true, 0}, {"1", true, 1},
        {"999", true, 999}, {"7.5", true, 8}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // The previous row may have been accepted, and rejected rows expect to find this 30
        // untouched.
        inst.sesion.objConfig->setMaximoCopias(30);
        Abrir();
        Escribir("Text19", QString::fromUtf8(c.texto));
        // A retention count the member cannot hold passes through unchanged.
        C<QLineEdit>("Text14")->setText(QStringLiteral("99999"));
        mensajes->mostrados.clear();
        EXPECT_EQ(Aceptar(), c.aceptado);
        EXPECT_EQ(inst.sesion.objConfig->MaximoCopias(), c.guardado);
        // 99999 exceeds the 32767 of the 16-bit member. The apply neither reports it nor stores
        // it, and the baseline's 4 remains.
        EXPECT_EQ(inst.sesion.objConfig->CopiasRetencion(), 4);
        if (!c.aceptado) {
            ASSERT_EQ(mensajes->mostrados.size(), 1);
            EXPECT_EQ(mensajes->mostrados[0].texto,
                AplicacionOpciones::TextoErrores({QStringLiteral(
                    "MÉTODO DE COPIA: El número máximo de copias por catálogo debe ser un valor numérico")}));
        }
    }
}

// The fill shows stored values whole, whatever the boxes let a person type,
// and an untouched "Aceptar" saves them unchanged.
TEST_F(Opciones, ElRellenoNoCortaLosValoresGuardados)
{
    Preparar();
    // Values of four to six figures, more than a person can type into these boxes. In Qt a maximum
    // length also cuts a text set by the program, so a limit in force during the fill would turn
    // 1000 into 100 and the apply would then save it.
    const struct
    {
        const char *metodo;
        qint32 diferenciales;
        qint32 maximo;
    } casos[] = {{"incremental", 1000, 1000}, {"incremental", 123456, 99999}, {"completa", 1000, 2500}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.diferenciales);
        inst.sesion.objConfig->setMetodoCopia(QString::fromLatin1(c.metodo));
        inst.sesion.objConfig->setCopiasDiferenciales(c.diferenciales);
        inst.sesion.objConfig->setMaximoCopias(c.maximo);
        Abrir();
        EXPECT_EQ(C<QLineEdit>("Text20")->text(), QString::number(c.diferenciales));
        EXPECT_EQ(C<QLineEdit>("Text19")->text(), QString::number(c.maximo));
        mensajes->mostrados.clear();
        ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(inst.sesion.objConfig->CopiasDiferenciales(), c.diferenciales);
        EXPECT_EQ(inst.sesion.objConfig->MaximoCopias(), c.maximo);
    }
    // Typing is still held to three figures.
    inst.sesion.objConfig->setMaximoCopias(30);
    Abrir();
    QLineEdit *maximo = C<QLineEdit>("Text19");
    maximo->selectAll();
    // Typed by key, since the limit concerns what a person enters: the keys after the third figure
    // are ignored and "123" is left.
    QTest::keyClicks(maximo, QStringLiteral("12345"));
    EXPECT_EQ(maximo->text(), QStringLiteral("123"));
}

// Tab from the last control of a page goes on to "Aceptar", the first of
// the dialog's buttons, whichever page is in front.
TEST_F(Opciones, TabDesdeElUltimoControlDeUnaPaginaLlegaAAceptar)
{
    Preparar();
    // The last controls of two different pages, so the step to the dialog's buttons does not
    // depend on which page is shown.
    for (const char *ultimo : {"Check3", "Command5"}) {
        SCOPED_TRACE(ultimo);
        Abrir();
        dialogo->activateWindow();
        // Keyboard focus exists only in the active window. Without this wait setFocus could leave
        // the control without it and the Tab key would prove nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialogo.get()));
        QWidget *control = C(ultimo);
        Mostrar(control);
        ASSERT_TRUE(control->isVisible() && control->isEnabled());
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        QTest::keyClick(control, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), C("Command2"))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nada");
    }
}

TEST_F(Opciones, CambioDeClaveCriptografica)
{
    Preparar();
    const QString regla
        = QStringLiteral("Debe ser una secuencia alfanumérica (además del carácter '_') de, por lo "
                         "menos, 5 caracteres y como máximo 15. No puede además empezar con un número.");
    // Each row breaks one rule: a repeated key that differs, a new key that begins with a figure,
    // and a current key with the wrong case in its first letter, which shows that the comparison
    // respects case.
    const struct
    {
        const char *actual;
        const char *nueva;
        const char *repetida;
        QString error;
    } rechazos[] = {
        {"ClaveVieja1", "ClaveNueva2", "ClaveNueva3", QStringLiteral("CLAVE CRIPTOGRÁFICA: Las claves no coinciden")},
        {"ClaveVieja1", "1abcd", "1abcd",
            QStringLiteral("CLAVE CRIPTOGRÁFICA: La nueva clave contiene una secuencia de caracteres no permitidos: ")
                + regla},
        {"claveVieja1", "ClaveNueva2", "ClaveNueva2",
            QStringLiteral("CLAVE CRIPTOGRÁFICA: La clave actual no es correcta")},
    };
    const QStringList valores = Instantanea(*inst.sesion.objConfig);
    for (const auto &r : rechazos) {
        SCOPED_TRACE(r.nueva);
        Abrir();
        Escribir("Text8", QString::fromLatin1(r.actual));
        Escribir("Text7", QString::fromLatin1(r.nueva));
        Escribir("Text4", QString::fromLatin1(r.repetida));
        mensajes->mostrados.clear();
        EXPECT_FALSE(Aceptar());
        EXPECT_EQ(mensajes->Textos(), QStringList({AplicacionOpciones::TextoErrores({r.error})}));
        EXPECT_EQ(Instantanea(*inst.sesion.objConfig), valores);
    }

    // Fills in a valid change of key and clears the messages, so whatever is recorded afterwards
    // comes from the apply.
    const auto escribirClaves = [this] {
        Escribir("Text8", QStringLiteral("ClaveVieja1"));
        Escribir("Text7", QStringLiteral("ClaveNueva2"));
        Escribir("Text4", QStringLiteral("ClaveNueva2"));
        mensajes->mostrados.clear();
    };
    // No: the apply goes on and the key stays.
    Abrir();
    escribirClaves();
    // Answers are queued before the click, because the question is asked and answered within the
    // apply itself.
    mensajes->respuestas = {Respuesta::No};
    ASSERT_TRUE(Aceptar());
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_TRUE(mensajes->mostrados[0].texto.startsWith(
        QStringLiteral("Atención, modificar la clave criptográfica tiene las siguientes consecuencias.\r\n\r\n1. ")));
    EXPECT_TRUE(mensajes->mostrados[0].texto.endsWith(
        QStringLiteral("\r\n\r\n¿Desea realmente modificar la clave criptográfica?")));
    EXPECT_EQ(mensajes->mostrados[0].botones, plataforma::Mensajes::Botones::SiNo);
    EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Pregunta);
    // Declining gives up the change of key alone: the dialog still closes as accepted, with the
    // old key and its old date.
    EXPECT_EQ(Instantanea(*inst.sesion.objConfig), valores);
    EXPECT_TRUE(Registros().isEmpty());

    // Yes with another error: nothing changes and the next attempt asks again.
    Abrir();
    escribirClaves();
    // A second, unrelated error. The question about the key comes first and the list of errors
    // after it, so two messages are expected, and the "yes" must not take effect by itself.
    Escribir("Text10", inst.Comun() + QStringLiteral("/falta"));
    mensajes->respuestas = {Respuesta::Si};
    EXPECT_FALSE(Aceptar());
    ASSERT_EQ(mensajes->mostrados.size(), 2);
    EXPECT_EQ(mensajes->mostrados[1].texto,
        AplicacionOpciones::TextoErrores({QStringLiteral("CARPETAS DE APOYO: La ruta indicada para archivos temporales "
                                                         "no es correcta o no es accesible en estos momentos.")}));
    EXPECT_EQ(Instantanea(*inst.sesion.objConfig), valores);
    EXPECT_TRUE(Registros().isEmpty());

    // Yes: the key, its moment and the record, stored after the commit.
    Escribir("Text10", Tmp());
    // The dialog stayed open with the three keys still typed, so correcting the folder is enough
    // to try again. The earlier "yes" is not remembered and another has to be queued.
    mensajes->mostrados.clear();
    mensajes->respuestas = {Respuesta::Si};
    ASSERT_TRUE(Aceptar());
    EXPECT_EQ(mensajes->mostrados.size(), 1) << "asked again";
    EXPECT_EQ(inst.sesion.objConfig->ClaveCifrado()->Valor(), QStringLiteral("ClaveNueva2"));
    // The moment is stored as text, taken from the fixed clock, with the hour unpadded.
    EXPECT_EQ(inst.sesion.objConfig->FechaClave(), QStringLiteral("10/03/2026 9:30:00"));
    EXPECT_TRUE(Guardada().contains(QStringLiteral("ClaveCifrado=ClaveNueva2")));
    EXPECT_EQ(Registros(), QStringList({QStringLiteral("1009 Cambio de la clave criptográfica")}));
    EXPECT_FALSE(Master().contains("ClaveNueva2")) << "the key is stored enciphered";
}

// ---------------------------------------------------------------------------
// The page actions.

TEST_F(Opciones, VerClaveActualMuestraLaClaveConfirmada)
{
    Preparar();
    Abrir();
    // Keys typed but not applied. The message must show the committed ClaveVieja1 and neither of
    // these.
    Escribir("Text8", QStringLiteral("OtraClave"));
    Escribir("Text7", QStringLiteral("NuevaClave"));
    // Arranges the answers to the password prompt. It has to be called before the click that opens
    // it, since a modal prompt keeps the click from returning. The keys are captured by value
    // because the action runs after this call has ended.
    const auto responder = [](const QStringList &claves) {
        return AlMostrarseModal("frmClavePaso", [claves](QWidget *prompt) {
            auto *caja = prompt->findChild<TxtBoxPwd *>(QStringLiteral("text1"));
            auto *aceptar = prompt->findChild<QPushButton *>(QStringLiteral("Command1"));
            ASSERT_TRUE(caja && aceptar);
            // Each password is entered and confirmed in the same prompt, so a list of three wrong
            // ones stands for three failed attempts.
            for (const QString &clave : claves) {
                caja->setTexto(clave);
                aceptar->click();
            }
        });
    };
    mensajes->mostrados.clear();
    responder({kClave});
    ASSERT_TRUE(C("Command6")->isEnabled());
    Pulsar("Command8");
    EXPECT_TRUE(C("Command6")->isEnabled()) << "back from the prompt, the edits stay marked";
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_EQ(mensajes->mostrados[0].texto,
        QStringLiteral("Clave criptográfica: ClaveVieja1\r\nFecha actualización: 01/02/2026 8:00:00"));
    EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Informacion);

    mensajes->mostrados.clear();
    // After three failures the last message says that the password could not be verified, and none
    // of the messages may contain the key.
    responder({QStringLiteral("mala1"), QStringLiteral("mala2"), QStringLiteral("mala3")});
    Pulsar("Command8");
    ASSERT_FALSE(mensajes->mostrados.isEmpty());
    EXPECT_EQ(mensajes->mostrados.last().texto,
        QStringLiteral("No se puede mostrar información acerca de la clave criptográfica porque no se pudo verificar "
                       "la clave de paso de la aplicación"));
    EXPECT_FALSE(mensajes->Textos().join(QString()).contains(QStringLiteral("ClaveVieja1")));

    mensajes->mostrados.clear();
    // Closing the prompt with its other button is a plain cancellation, so no message follows,
    // unlike after failed attempts.
    AlMostrarseModal(
        "frmClavePaso", [](QWidget *prompt) { prompt->findChild<QPushButton *>(QStringLiteral("Command2"))->click(); });
    Pulsar("Command8");
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
}

TEST_F(Opciones, ExaminarYPurgar)
{
    Preparar();
    Abrir();
    const QString otra = inst.Comun() + QStringLiteral("/otra");
    // Answers are used in order: the empty list is a cancelled dialog and goes to Command4, and
    // the second, with the folder, goes to Command3.
    carpetas->respuestas = {QStringList(), QStringList {otra}};
    Pulsar("Command4");
    EXPECT_EQ(C<QLineEdit>("Text10")->text(), Tmp()) << "cancelled";
    // A cancelled choice is no edit and leaves the apply button disabled.
    EXPECT_FALSE(C("Command6")->isEnabled());
    Pulsar("Command3");
    EXPECT_EQ(C<QLineEdit>("Text9")->text(), otra);
    EXPECT_TRUE(C("Command6")->isEnabled());
    ASSERT_EQ(carpetas->peticiones.size(), 2);
    EXPECT_EQ(carpetas->peticiones[0].titulo, QStringLiteral("Selecciona un directorio"));
    EXPECT_EQ(carpetas->peticiones[0].tipo, plataforma::DialogosArchivo::Tipo::Carpeta);
    // The folder dialog belongs to the settings dialog, so it opens over it.
    EXPECT_EQ(carpetas->peticiones[0].propietario, dialogo.get());

    // The purge empties the committed cache folder, not the one typed.
    salvix::test::EscribirArchivo(Cache() + QStringLiteral("/firmas/ab/x.firma"), "firma");
    QDir().mkpath(otra + QStringLiteral("/firmas"));
    // A file in the folder that is typed but not applied. It has to survive the purge, while the
    // one in the committed cache disappears.
    salvix::test::EscribirArchivo(otra + QStringLiteral("/firmas/y.firma"), "firma");
    mensajes->respuestas = {Respuesta::No};
    Pulsar("Command5");
    EXPECT_TRUE(QFile::exists(Cache() + QStringLiteral("/firmas/ab/x.firma")));
    mensajes->respuestas = {Respuesta::Si};
    Pulsar("Command5");
    EXPECT_FALSE(QFile::exists(Cache() + QStringLiteral("/firmas/ab/x.firma")));
    EXPECT_TRUE(QFile::exists(otra + QStringLiteral("/firmas/y.firma")));
    ASSERT_EQ(mensajes->mostrados.size(), 2) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(mensajes->mostrados[1].botones, plataforma::Mensajes::Botones::SiNo);
    EXPECT_TRUE(mensajes->mostrados[1].texto.endsWith(
        QStringLiteral("sesión.\r\n\r\n¿Desea realizar esta acción de todos modos?")));
}

// The tracker, answered for the user: it hands over what the test says.
void ResponderRastreador(const QList<nuvex::AplicacionIntegradaPtr> *lista, const bool *recargar, int *vistas)
{
    // The two pointers are copied, not what they point to. A test can therefore change the list
    // and the reload flag after installing this and the next opening sees them, but both variables
    // must live as long as the responder is in use.
    Dialogos::Responder([=](QDialog &d) -> std::optional<int> {
        auto *rastreador = qobject_cast<frmRastrearAplicas *>(&d);
        if (rastreador == nullptr)
            return std::nullopt;
        EXPECT_EQ(d.parentWidget(), nullptr) << "shown without an owner";
        // A null pointer gives the tracker no list at all, which is a different case from an empty
        // list. Otherwise it gets its own copy of the list, so the test may clear its own later.
        rastreador->setListaAplicas(
            lista ? std::make_shared<QList<nuvex::AplicacionIntegradaPtr>>(*lista) : ListaAplicacionesPtr());
        rastreador->setRecargar(*recargar);
        ++*vistas;
        return QDialog::Accepted;
    });
}

// Builds an application that is not yet in the database. Two calls with the same arguments give
// equal fields in separate objects, which is how the tests offer the dialog one that it already
// lists.
nuvex::AplicacionIntegradaPtr Aplicacion(const QString &nombre, const QString &datos)
{
    auto a = std::make_shared<nuvex::AplicacionIntegrada>();
    a->setNombre(nombre);
    a->setNombreClave(nombre.toLower());
    a->setEquipo(QStringLiteral("equipo1"));
    a->setRuta(QStringLiteral("/opt/") + nombre);
    a->setRutaDatos(datos);
    return a;
}

TEST_F(Opciones, RastreadorAgregaFilasYRecarga)
{
    Preparar();
    auto registrada = Aplicacion(QStringLiteral("Conta"), QStringLiteral("/srv/conta"));
    // The database has to be set before Insertar, which writes the record, and the insertion comes
    // before Abrir so that the first fill finds it.
    registrada->setBD(bd);
    registrada->Insertar();
    Abrir();
    auto *lista = C<QTreeWidget>("ListView1");
    ASSERT_EQ(lista->topLevelItemCount(), 1);
    EXPECT_EQ(lista->topLevelItem(0)->text(0), QStringLiteral("Conta"));

    QList<nuvex::AplicacionIntegradaPtr> aplicaciones;
    bool recargar = false;
    int vistas = 0;
    // No list: nothing.
    ResponderRastreador(nullptr, &recargar, &vistas);
    Pulsar("Command7");
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(lista->topLevelItemCount(), 1);
    EXPECT_FALSE(dialogo->NuevasAplicas);
    // An empty list: nothing either.
    ResponderRastreador(&aplicaciones, &recargar, &vistas);
    Pulsar("Command7");
    EXPECT_FALSE(dialogo->NuevasAplicas);
    // Two new ones and one already listed.
    aplicaciones = {Aplicacion(QStringLiteral("Nominas"), QStringLiteral("/srv/nominas")),
        Aplicacion(QStringLiteral("Almacen"), QStringLiteral("/srv/almacen")),
        Aplicacion(QStringLiteral("Conta"), QStringLiteral("/srv/conta"))};
    Pulsar("Command7");
    // One from the table plus two new ones. The second "Conta" equals the row already shown and is
    // not added.
    EXPECT_EQ(lista->topLevelItemCount(), 3);
    EXPECT_TRUE(dialogo->NuevasAplicas);

    // The tracker changed the table: the list is read again from it.
    registrada->Eliminar();
    // The handed list is empty and the only record has been deleted, so whatever the list shows
    // afterwards can come only from the table.
    aplicaciones.clear();
    recargar = true;
    // Reset by hand because the previous step left it set. Otherwise the check below would pass
    // without the reload.
    dialogo->NuevasAplicas = false;
    Pulsar("Command7");
    // "Nominas" and "Almacen" vanish as well: they were only rows of the dialog, never records of
    // the table.
    EXPECT_EQ(lista->topLevelItemCount(), 0);
    EXPECT_TRUE(dialogo->NuevasAplicas);
    // A refill after "Aplicar" adds no duplicates.
    registrada->Insertar();
    // Each apply needs an edit first, as the button is disabled after the fill that follows the
    // previous one. Two applies mean two refills, and the single record must still appear once.
    Escribir("Text19", QStringLiteral("31"));
    Pulsar("Command6");
    Escribir("Text19", QStringLiteral("32"));
    Pulsar("Command6");
    EXPECT_EQ(lista->topLevelItemCount(), 1);
}

TEST_F(Opciones, ElRastreadorEntregaSuLista)
{
    Preparar();
    Abrir();
    Dialogos::Responder([](QDialog &d) -> std::optional<int> {
        auto *rastreador = qobject_cast<frmRastrearAplicas *>(&d);
        if (rastreador == nullptr)
            return std::nullopt;
        EXPECT_EQ(d.parentWidget(), nullptr);
        EXPECT_FALSE(rastreador->Cerrar()) << "opened from the settings it stays open after its scan";
        auto lista = std::make_shared<QList<nuvex::AplicacionIntegradaPtr>>();
        // One application is handed over to a dialog whose list starts empty, so the row checked
        // below can only be this one.
        lista->append(Aplicacion(QStringLiteral("Nominas"), QStringLiteral("/srv/nominas")));
        rastreador->setListaAplicas(lista);
        return QDialog::Accepted;
    });
    Pulsar("Command7");
    ASSERT_EQ(C<QTreeWidget>("ListView1")->topLevelItemCount(), 1);
    // The third column holds the path of the data, not that of the program.
    EXPECT_EQ(C<QTreeWidget>("ListView1")->topLevelItem(0)->text(2), QStringLiteral("/srv/nominas"));
    EXPECT_TRUE(dialogo->NuevasAplicas);
}

// ---------------------------------------------------------------------------
// Change tracking.

TEST_F(Opciones, CadaEdicionHabilitaAplicarYSoloElExcesoMarcaElServidor)
{
    Preparar();
    // The baseline is a complete copy, with which Option1 would be no change and Text13 and Text20
    // would be disabled.
    inst.sesion.objConfig->setMetodoCopia(QStringLiteral("incremental"));
    const struct
    {
        const char *control;
        // The actions receive the fixture as a parameter because the table is filled in before any
        // dialog is open. They go through a reference to the base class, which works because its
        // members are public.
        std::function<void(Opciones &)> editar;
        bool servidor;
    } casos[] = {
        {"Option1", [](Opciones &t) { t.Pulsar("Option1"); }, false},
        {"Option3", [](Opciones &t) { t.Pulsar("Option3"); }, false},
        {"Option5", [](Opciones &t) { t.Pulsar("Option5"); }, false},
        {"Option7", [](Opciones &t) { t.Pulsar("Option7"); }, false},
        {"Option8", [](Opciones &t) { t.Pulsar("Option8"); }, false},
        {"Check2", [](Opciones &t) { t.Pulsar("Check2"); }, false},
        {"Check3", [](Opciones &t) { t.Pulsar("Check3"); }, false},
        {"Text9", [](Opciones &t) { t.Escribir("Text9", QStringLiteral("/x")); }, false},
        {"Text10", [](Opciones &t) { t.Escribir("Text10", QStringLiteral("/x")); }, false},
        {"Text11", [](Opciones &t) { t.Escribir("Text11", QStringLiteral("b@c.es")); }, false},
        {"Text12", [](Opciones &t) { t.Escribir("Text12", QStringLiteral("b@c.es")); }, false},
        {"Text13", [](Opciones &t) { t.Escribir("Text13", QStringLiteral("60")); }, false},
        {"Text19", [](Opciones &t) { t.Escribir("Text19", QStringLiteral("9")); }, false},
        {"Text20", [](Opciones &t) { t.Escribir("Text20", QStringLiteral("9")); }, false},
        {"Text4", [](Opciones &t) { t.Escribir("Text4", QStringLiteral("abc")); }, false},
        {"Text7", [](Opciones &t) { t.Escribir("Text7", QStringLiteral("abc")); }, false},
        {"Text8", [](Opciones &t) { t.Escribir("Text8", QStringLiteral("abc")); }, false},
        {"Check6", [](Opciones &t) { t.Pulsar("Check6"); }, true},
        {"Combo1",
            [](Opciones &t) {
                // Moved by keyboard, because a value set by the program would not be a person's
                // choice. With an excess of 3 the third entry is selected and the Down key leaves
                // it.
                auto *combo = t.C<QComboBox>("Combo1");
                t.Mostrar(combo);
                combo->setFocus();
                QTest::keyClick(combo, Qt::Key_Down);
            },
            true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.control);
        // The combo is enabled only while an excess is authorised.
        const bool combo = std::string(c.control) == "Combo1";
        // Stored in the service before opening, since the dialog takes the excess from its answer.
        // With "0" Check6 starts unticked, so pressing it is a real change.
        ASSERT_TRUE(UtilsGUI::GuardarConfigServidor(
            inst.sesion, *inst.sesion.objConfig, combo ? QStringLiteral("3") : QStringLiteral("0")));
        Abrir();
        EXPECT_FALSE(C("Command6")->isEnabled());
        EXPECT_FALSE(dialogo->CambiosServidor());
        c.editar(*this);
        EXPECT_TRUE(C("Command6")->isEnabled());
        // Even the notification groups do not set this mark, though the server keeps them too. It
        // concerns the authorised excess alone.
        EXPECT_EQ(dialogo->CambiosServidor(), c.servidor);
    }
}

// ---------------------------------------------------------------------------
// The commit.

TEST_F(Opciones, MoverLaCacheTrasCambiarSuCarpeta)
{
    Preparar();
    // /dev/shm usually lives on a file system of its own, where a plain rename from the cache
    // folder fails and the move has to copy instead.
    QTemporaryDir otroSistema(QStringLiteral("/dev/shm/salvix-XXXXXX"));
    struct stat a
    {
    }, b {};
    // Two folders are on different file systems when their device numbers differ. If the folder
    // could not be created or the numbers match, that case is left out and a line in the output
    // says so.
    const bool hayOtroSistema = otroSistema.isValid() && ::stat(QFile::encodeName(Cache()).constData(), &a) == 0
        && ::stat(QFile::encodeName(otroSistema.path()).constData(), &b) == 0 && a.st_dev != b.st_dev;
    const QString nueva = inst.Comun() + QStringLiteral("/cache2");
    const QString enlace = inst.Comun() + QStringLiteral("/enlace");
    // The link is a second name for the cache folder itself. Choosing it changes the path but not
    // the place, so there is nothing to move.
    ASSERT_TRUE(QFile::link(Cache(), enlace));
    QDir().mkpath(Cache() + QStringLiteral("/dentro"));
    const QString firma = nuvex::CacheArchivos::NombreFirma(QStringLiteral("Diario"), QStringLiteral("/home/a.txt"));

    // The possible outcomes: moved after a yes, left in place after a no, not asked because it is
    // the same folder, or asked and then refused because one folder contains the other.
    enum class Esperado { Movida, NoMovida, SinPregunta, Rechazada };
    struct Caso
    {
        QString nombre;
        QString destino;
        Respuesta respuesta;
        Esperado esperado;
    };
    // The trailing slash and the link name the present folder. The last two are a folder inside
    // the cache and the one that contains it, where a move would put the cache within itself or
    // mix it with its surroundings.
    QList<Caso> casos = {
        {QStringLiteral("sí"), nueva, Respuesta::Si, Esperado::Movida},
        {QStringLiteral("no"), nueva + QStringLiteral("b"), Respuesta::No, Esperado::NoMovida},
        {QStringLiteral("barra final"), Cache() + QStringLiteral("/"), Respuesta::Si, Esperado::SinPregunta},
        {QStringLiteral("enlace"), enlace, Respuesta::Si, Esperado::SinPregunta},
        {QStringLiteral("anidada"), Cache() + QStringLiteral("/dentro"), Respuesta::Si, Esperado::Rechazada},
        {QStringLiteral("contenedora"), inst.Comun(), Respuesta::Si, Esperado::Rechazada},
    };
    if (hayOtroSistema)
        casos.append({QStringLiteral("otro sistema de archivos"), otroSistema.path(), Respuesta::Si, Esperado::Movida});
    else
        std::cout << "[  SKIPPED ] no second file system at /dev/shm: the move across file systems is not tried\n";

    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        // The folder has to exist before the apply, which would otherwise refuse the path and
        // never reach the question.
        QDir().mkpath(c.destino);
        // The previous case left its destination as the committed folder, so each one starts again
        // from the original cache with a fresh file in it.
        inst.sesion.objConfig->setRutaCache(Cache());
        salvix::test::EscribirArchivo(Cache() + QLatin1Char('/') + firma, "firma");
        nuvex::CacheArchivos indice;
        indice.setBD(bd);
        indice.CambiarUbicacion(Cache(), Cache()); // adds the engine's columns
        bd->Ejecutar(QStringLiteral("DELETE FROM fichero_version"));
        bd->Ejecutar(QStringLiteral("INSERT INTO fichero_version (catalogo, ruta, firma) VALUES (?, ?, ?)"),
            {QStringLiteral("Diario"), QStringLiteral("/home/a.txt"), firma});
        Abrir();
        Escribir("Text9", c.destino);
        mensajes->mostrados.clear();
        mensajes->respuestas = {c.respuesta};
        ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
        // This holds in every case, also after a no or a refused move: the change of the setting
        // does not depend on whether the files followed.
        EXPECT_EQ(inst.sesion.objConfig->RutaCache(), c.destino) << "the settings name the new folder";
        const bool enNueva = QFile::exists(QDir(c.destino).filePath(firma));
        const bool enAntigua = QFile::exists(Cache() + QLatin1Char('/') + firma);
        switch (c.esperado) {
        case Esperado::Movida:
            EXPECT_EQ(
                mensajes->Textos(), QStringList({MovimientoCache::TextoPregunta(), MovimientoCache::TextoMovida()}));
            EXPECT_TRUE(enNueva);
            EXPECT_FALSE(enAntigua);
            break;
        case Esperado::NoMovida:
            EXPECT_EQ(mensajes->Textos(), QStringList({MovimientoCache::TextoPregunta()}));
            EXPECT_FALSE(enNueva);
            EXPECT_TRUE(enAntigua);
            break;
        case Esperado::SinPregunta:
            EXPECT_TRUE(mensajes->mostrados.isEmpty());
            // For the same folder under another name the file can be reached by both paths, so
            // only its presence in the original is checked.
            EXPECT_TRUE(enAntigua);
            break;
        case Esperado::Rechazada:
            EXPECT_EQ(
                mensajes->Textos(), QStringList({MovimientoCache::TextoPregunta(), MovimientoCache::TextoFallo()}));
            EXPECT_TRUE(enAntigua);
            // The nested folder doubles as a witness: if part of the cache had been moved before
            // the refusal, it would be gone.
            EXPECT_TRUE(QFileInfo(Cache() + QStringLiteral("/dentro")).isDir()) << "nothing moved";
            break;
        }
        // The record keeps its signature wherever the file now is.
        auto rs = bd->AbrirRecordset(QStringLiteral("SELECT firma FROM fichero_version"));
        ASSERT_FALSE(rs->Fin());
        EXPECT_EQ(rs->Campo(QStringLiteral("firma")).toString(), firma);
        if (enNueva && c.esperado == Esperado::Movida)
            QFile::remove(QDir(c.destino).filePath(firma));
    }
}

TEST_F(Opciones, ConfigCambiadaGuardaLosExtremosDelClienteYRehaceElCliente)
{
    Preparar(Enlatado());
    // A whole answer written by hand, because AceptarOcsm carries fields only and this one also
    // has to announce hosts. The main host keeps the address and port of the canned endpoint and
    // changes just its application, so later requests would still arrive there.
    QJsonObject respuesta {{"ok", true},
        {"campos",
            QJsonObject {{"exceso_cuota", "0"}, {"exceso_cuota_max", "5"}, {"grupoa_email", kCorreoA},
                {"grupoa_prop_noti", "1"}, {"grupob_email", ""}, {"grupob_prop_noti", "0"}, {"exceso_cuota_txt", ""}}},
        {"hosts",
            QJsonObject {
                {"principal", QJsonObject {{"ip", enlatado.Ip()}, {"puerto", enlatado.Puerto()}, {"appsm", "nueva"}}},
                {"alternativo", QJsonObject {{"ip", "http://127.0.0.2"}, {"puerto", 8443}, {"appsm", "alt"}}},
                {"centrales",
                    QJsonArray {QJsonObject {{"ip", "http://127.0.0.3"}, {"puerto", 9000}, {"appsm", "central"}}}},
            }}};
    enlatado.Responder(respuesta);
    Abrir();
    // The client took the new hosts from the answer to the OCSM on opening. The settings receive
    // them with the apply.
    ASSERT_TRUE(inst.sesion.objCom->ConfigCambiada());
    // Holding the old client keeps it alive, so the new one cannot be given the same address and
    // the comparison of pointers is reliable.
    const nuvex::ClientePeticionesPtr anterior = inst.sesion.objCom;
    ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    const QStringList guardada = Guardada();
    EXPECT_TRUE(guardada.contains(QStringLiteral("Servidor=") + enlatado.Ip() + QLatin1Char(':')
        + QString::number(enlatado.Puerto()) + QStringLiteral("/nueva")))
        << guardada.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guardada.contains(QStringLiteral("ServidorAlt=http://127.0.0.2:8443/alt")));
    EXPECT_TRUE(guardada.contains(QStringLiteral("Hosts=http://127.0.0.3:9000/central")));
    EXPECT_NE(inst.sesion.objCom, anterior);
    // The new client is built from the saved hosts and has no change pending, so the next apply
    // would not repeat the work.
    EXPECT_FALSE(inst.sesion.objCom->ConfigCambiada());
    EXPECT_EQ(inst.sesion.objCom->HostPrincipal()->AppSM(), QStringLiteral("nueva"));
}

TEST_F(Opciones, GcsmFallidoDejaLaMarcaYElAplicarSigue)
{
    Preparar(Enlatado());
    // An excess of 3 leaves Check6 ticked, so pressing it withdraws the authorisation and marks a
    // change for the server.
    AceptarOcsm(QStringLiteral("3"), QStringLiteral("5"));
    Abrir();
    Pulsar("Check6");
    // Meant for the GCSM of the apply. Its failure is reported, but the local part is committed
    // all the same.
    enlatado.Rechazar(40, QStringLiteral("No se pudo guardar"));
    Pulsar("Command6");
    EXPECT_TRUE(dialogo->CambiosServidor());
    ASSERT_FALSE(mensajes->mostrados.isEmpty());
    EXPECT_TRUE(mensajes->mostrados.last().texto.contains(QStringLiteral("[40]: No se pudo guardar")));
    EXPECT_FALSE(C("Command6")->isEnabled()) << "committed and filled again";
    enlatado.Aceptar({});
    // The pending mark does not enable the button, so an edit is needed. It is a local one, which
    // shows that the second GCSM comes from the mark that was kept.
    Escribir("Text19", QStringLiteral("12"));
    Pulsar("Command6");
    EXPECT_FALSE(dialogo->CambiosServidor());
    const QList<QJsonObject> peticiones = enlatado.Peticiones();
    ASSERT_EQ(Comandos(), QStringList({"OCSM", "GCSM", "GCSM"}));
    // Position 2 is the second GCSM, after the OCSM and the rejected one. No other OCSM appears,
    // so the refill after an apply does not ask the server again, and the withdrawn excess is sent
    // as "0".
    const QJsonObject parametros = peticiones[2].value(QLatin1String("parametros")).toObject();
    EXPECT_EQ(parametros.value(QLatin1String("exceso_cuota")).toString(), QStringLiteral("0")) << "unticked";
    EXPECT_EQ(parametros.value(QLatin1String("grupoa_email")).toString(), kCorreoA);
}

TEST_F(Opciones, TrasModificarContrasenaLasPeticionesUsanLaNueva)
{
    Preparar();
    Abrir();
    const QString nueva = QStringLiteral("ClaveNueva9");
    bool cambiada = false;
    // Takes the place of the person in the password dialog by running its logic directly. The
    // outcome is kept in a variable because the dialog result is Accepted either way.
    Dialogos::Responder([&](QDialog &d) -> std::optional<int> {
        auto *cambio = qobject_cast<frmCambiarClaveServicio *>(&d);
        if (!cambio)
            return std::nullopt;
        cambiada = cambio->Logica().Aceptar(kUsuario, kClave, nueva, nueva, [](bool) {});
        return QDialog::Accepted;
    });
    Pulsar("Command10");
    ASSERT_TRUE(cambiada) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    mensajes->mostrados.clear();
    // A request with the password just replaced. If the session's client still carried the old
    // one, the service would reject it and a message would appear.
    Pulsar("Command9");
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(C<QLabel>("Label21")->text(), QStringLiteral("10-03-2026 9:30"));
    // Forces a GCSM in the apply, so that a second kind of request is also tried with the new
    // password.
    Pulsar("Check6");
    ASSERT_TRUE(Aceptar()) << mensajes->Textos().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << "GCSM went through";
    EXPECT_TRUE(Guardada().contains(QStringLiteral("ClaveServicio=") + nueva));
}

TEST_F(Opciones, EscCancelaYEnterNoAplica)
{
    Preparar();
    // The service is given flags 2 and the session is put back to 1. The two differ on purpose, so
    // the final check can tell which of them remained after cancelling.
    inst.sesion.objConfig->setPropNotiGrupoA(2);
    ASSERT_TRUE(UtilsGUI::GuardarConfigServidor(inst.sesion, *inst.sesion.objConfig, QStringLiteral("0")));
    inst.sesion.objConfig->setPropNotiGrupoA(1);
    const QByteArray master = Master();
    Abrir();
    Escribir("Text19", QStringLiteral("44"));
    // Return is sent to the text box that is being edited, where a default button of the dialog
    // would otherwise be triggered.
    QTest::keyClick(C<QLineEdit>("Text19"), Qt::Key_Return);
    EXPECT_TRUE(dialogo->isVisible()) << "Enter applies nothing";
    QTest::keyClick(C<QLineEdit>("Text19"), Qt::Key_Escape);
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(dialogo->result(), QDialog::Rejected);
    EXPECT_EQ(inst.sesion.objConfig->MaximoCopias(), 30);
    EXPECT_EQ(Master(), master);
    // Cancelling discards the edits, such as the 44 typed above, but does not undo what the OCSM
    // wrote into the settings when the dialog opened.
    EXPECT_EQ(inst.sesion.objConfig->PropNotiGrupoA(), 2) << "what the load wrote stays";
    EXPECT_TRUE(mensajes->mostrados.isEmpty());
}

TEST_F(Opciones, GuardadoFallidoAvisaNombrandoElArchivo)
{
    Preparar();
    Abrir();
    Escribir("Text19", QStringLiteral("12"));
    // A lock that cannot be taken: master.ini cannot be written.
    const QString cerrojo = inst.MasterComun() + QStringLiteral(".lock");
    QFile::remove(cerrojo);
    // A directory under the name of the lock file makes it impossible to create or open that file,
    // whatever rights the user running the test has. Any lock file already there is removed first.
    ASSERT_TRUE(QDir().mkpath(cerrojo));
    const QByteArray master = Master();
    mensajes->mostrados.clear();
    // A failed save does not keep the dialog open: the values are already in the session, and the
    // message tells the person that the file does not have them.
    EXPECT_TRUE(Aceptar()) << "committed in memory";
    // Removed before the assertions, so a fatal one cannot leave the obstacle behind.
    QDir().rmdir(cerrojo);
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_TRUE(mensajes->mostrados[0].texto.startsWith(
        QStringLiteral("No se pudo guardar la configuración en ") + inst.MasterComun()))
        << mensajes->mostrados[0].texto.toStdString();
    EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Aviso);
    EXPECT_EQ(inst.sesion.objConfig->MaximoCopias(), 12);
    EXPECT_EQ(Master(), master);
}

} // namespace
