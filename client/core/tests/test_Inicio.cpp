/*
 * Runs MainMod::Arrancar to its different ends and checks what each leaves behind, then covers the
 * copying between settings and client and the rule for a valid common folder. The start-up goes in
 * stages: a wizard if slave.ini is missing, the load of the shared master.ini, the modal log-on,
 * and finally the client and the main window callback. A stage that fails makes Arrancar return
 * false, and the later ones must not run. The log-on blocks, so tests register its handler before
 * calling Arrancar. Exit codes and messages are recorded by InstalacionBqz and checked afterwards.
 */
#include "InstalacionBqz.h"

#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"
#include "client/core/UtilidadesRutaComun.h"
#include "client/core/UtilsGUIAsistente.h"
#include "client/core/frmInicioSesion.h"
#include "common/Utilidades.h"
#include "nuvex/ajustes/Configuracion.h"
#include "testsupport/Archivos.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using salvix::test::InstalacionBqz;

// The part after the path. The whole message is compared for equality, with the path of each case
// placed in front of this text.
const QString TextoAccesoFin = QStringLiteral(
    "\r\n\r\nCompruebe que esta carpeta existe y que se tiene acceso total en el contexto actual "
    "(Usuario/Equipo/Dominio). \r\nSi usted no entiende este mensaje de error, póngase en contacto con su "
    "administardor de red o equipo.");

// The wizard registered here only counts its calls and writes no slave.ini, so the start-up must
// stop after showing it once and not go on to the settings or the main window.
TEST(Arranque, SinSlaveSoloSeMuestraElAsistente)
{
    InstalacionBqz inst;
    int asistentes = 0;
    UtilsGUI::EstablecerAsistenteInicial([&asistentes](SesionBqz &) { ++asistentes; });
    bool principal = false;
    EXPECT_FALSE(MainMod::Arrancar(inst.sesion, [&principal] { principal = true; }));
    EXPECT_EQ(asistentes, 1);
    EXPECT_EQ(inst.sesion.objConfig, nullptr) << "no settings are loaded before the wizard finished";
    EXPECT_FALSE(principal);
}

// With neither slave.ini nor a registered wizard there is no way to continue: one message that
// names ./run.sh, then termination with code 1.
TEST(Arranque, SinAsistenteSeExplicaYTermina)
{
    InstalacionBqz inst;
    EXPECT_FALSE(MainMod::Arrancar(inst.sesion, {}));
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    EXPECT_TRUE(inst.mensajes->mostrados[0].texto.contains(QStringLiteral("./run.sh")));
    EXPECT_EQ(inst.terminaciones, QList<int>({1}));
    EXPECT_EQ(inst.sesion.objConfig, nullptr);
}

// The wizard is checked for its effect: once it has written slave.ini, the same call goes on to
// load the settings and show the log-on.
TEST(Arranque, ElAsistenteQueEscribeSlaveDejaSeguir)
{
    InstalacionBqz inst;
    inst.CrearCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"));
    inst.GuardarCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"), InstalacionBqz::HostLocal());
    // Puts the workstation back to a first run while the stored account stays in master.ini, so
    // restoring slave.ini is all the wizard has to do.
    QFile::remove(inst.Programas() + QStringLiteral("/slave.ini"));
    UtilsGUI::EstablecerAsistenteInicial([&inst](SesionBqz &) { inst.EscribirSlave(); });
    salvix::test::AlMostrarseModal("frmInicioSesion", [](QWidget *d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_FALSE(MainMod::Arrancar(inst.sesion, {}));
    ASSERT_NE(inst.sesion.objConfig, nullptr);
    EXPECT_EQ(inst.sesion.objConfig->Usuario(), QStringLiteral("AB12"));
    EXPECT_EQ(inst.terminaciones, QList<int>({0})) << "Escape at the log-on ends the process";
}

// The members are functions because the folders are known only once the test has created its own
// InstalacionBqz.
struct CasoSinAcceso
{
    const char *nombre;
    std::function<QString(InstalacionBqz &)> preparar; // answers the RutaMaster to write
    // The path the message must name, which is not always the one written to slave.ini.
    std::function<QString(InstalacionBqz &)> rutaMostrada;
};

// Googletest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const CasoSinAcceso &c, std::ostream *os)
{
    *os << c.nombre;
}

class ArranqueSinAcceso : public testing::TestWithParam<CasoSinAcceso>
{
};

// The shared file cannot be read in any row, so the start-up must name its path, end with code 1
// and leave the common folder as it was.
TEST_P(ArranqueSinAcceso, AvisaTerminaYNoEscribeNada)
{
    InstalacionBqz inst;
    // Runs first because it may create folders; the listing taken below then already includes them
    // and shows only what Arrancar adds.
    const QString rutaMaster = GetParam().preparar(inst);
    ASSERT_NE(Utilidades::EscribirIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), rutaMaster,
                  inst.Programas() + QStringLiteral("/slave.ini")),
        0);
    const QStringList antes = QDir(inst.Comun()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Should the log-on show after all, it is turned away instead of waiting.
    bool inicioMostrado = false;
    const QString carpetaActual = QDir::currentPath();
    // Without this handler, a log-on that did appear would block the test for good. The flag turns
    // that case into a plain failure.
    QPointer<QTimer> vigia = salvix::test::AlMostrarseModal("frmInicioSesion", [&inicioMostrado](QWidget *d) {
        inicioMostrado = true;
        static_cast<QDialog *>(d)->reject();
    });
    bool principal = false;
    EXPECT_FALSE(MainMod::Arrancar(inst.sesion, [&principal] { principal = true; }));
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    EXPECT_EQ(inst.mensajes->mostrados[0].texto,
        QStringLiteral("Salvix no tiene acceso a la ruta ") + GetParam().rutaMostrada(inst) + TextoAccesoFin);
    EXPECT_EQ(inst.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Error);
    EXPECT_EQ(inst.terminaciones, QList<int>({1}));
    EXPECT_FALSE(principal);
    EXPECT_FALSE(inicioMostrado);
    // Removes the handler so it cannot catch a log-on opened by a later test. QPointer is null if
    // the timer is already gone, and deleting null does nothing.
    delete vigia.data();
    QDir::setCurrent(carpetaActual);
    EXPECT_EQ(QDir(inst.Comun()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), antes);
    MainMod::GuardarAlSalir(inst.sesion);
    // isFile() and not exists(), because one row has a folder with the name of the file.
    EXPECT_FALSE(QFileInfo(inst.MasterComun()).isFile()) << "a later save must not create the shared file";
}

// The rows are a folder without master.ini, the same with a final slash that must not be doubled
// in the message, a folder named master.ini, and an empty RutaMaster that leaves the bare file
// name. The last argument turns each case name into the test name, so names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tabla, ArranqueSinAcceso,
    testing::Values(CasoSinAcceso {"CarpetaSinMaster", [](InstalacionBqz &i) { return i.Comun(); },
                        [](InstalacionBqz &i) { return i.Comun() + QStringLiteral("/master.ini"); }},
        CasoSinAcceso {"BarraFinalDaLaMismaRuta", [](InstalacionBqz &i) { return i.Comun() + QStringLiteral("/"); },
            [](InstalacionBqz &i) { return i.Comun() + QStringLiteral("/master.ini"); }},
        CasoSinAcceso {"MasterQueNoEsArchivo",
            [](InstalacionBqz &i) {
                // Creates a folder under the file's own name: the path exists but cannot be opened
                // as a file.
                QDir().mkpath(i.MasterComun());
                return i.Comun();
            },
            [](InstalacionBqz &i) { return i.Comun() + QStringLiteral("/master.ini"); }},
        CasoSinAcceso {"SinRutaMasterSeBuscaEnLaCarpetaActual",
            [](InstalacionBqz &i) {
                // The bare name resolves against the current folder: an empty one.
                QDir().mkpath(i.Comun());
                // The folder is created just before because setCurrent fails on one that does not
                // exist. The empty string returned next is written as RutaMaster.
                QDir::setCurrent(i.Comun());
                return QString();
            },
            [](InstalacionBqz &) { return QStringLiteral("master.ini"); }}),
    [](const auto &info) { return std::string(info.param.nombre); });

// The full path with nothing failing: the log-on offers the stored user, the right password closes
// it, and the client built from the settings can open a session.
TEST(Arranque, InstalacionBuenaCargaMuestraElInicioYConstruyeElCliente)
{
    InstalacionBqz inst;
    inst.CrearCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"));
    inst.GuardarCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"), InstalacionBqz::HostLocal());
    QString usuarioMostrado;
    salvix::test::AlMostrarseModal("frmInicioSesion", [&usuarioMostrado](QWidget *d) {
        // Read before anything is typed, so this is the code the dialog filled in by itself.
        usuarioMostrado = d->findChild<QLineEdit *>(QStringLiteral("Text2"))->text();
        QTest::keyClicks(d->findChild<TxtBoxPwd *>(QStringLiteral("text1"))->Interior(), QStringLiteral("Clave1"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    });
    bool principal = false;
    EXPECT_TRUE(MainMod::Arrancar(inst.sesion, [&principal] { principal = true; }));
    EXPECT_EQ(usuarioMostrado, QStringLiteral("AB12"));
    EXPECT_TRUE(principal);
    EXPECT_TRUE(inst.terminaciones.isEmpty());
    ASSERT_NE(inst.sesion.objCom, nullptr);
    EXPECT_EQ(inst.sesion.objCom->Usuario(), QStringLiteral("AB12"));
    EXPECT_EQ(inst.sesion.objCom->Clave(), QStringLiteral("Clave1"));
    EXPECT_EQ(inst.sesion.objCom->HostPrincipal()->IP(), QStringLiteral("local"));
    ASSERT_EQ(inst.sesion.objCom->Hosts().size(), 1) << "the known hosts come from the common master.ini";
    EXPECT_EQ(inst.sesion.objCom->Hosts()[0]->IP(), QStringLiteral("local"));
    // Beyond comparing fields, this sends a real command with the client as the start-up left it.
    inst.sesion.objCom->setComando(QStringLiteral("CON"));
    EXPECT_TRUE(inst.sesion.objCom->Ejecutar());
}

TEST(Config2Com, PuertosDeTexto)
{
    struct Caso
    {
        QString texto;
        int puerto;
    };
    // The leading number is used and the rest ignored, so "80x" gives 80 and text without a number
    // gives 0. Halves go to the even neighbour: 8080.5 becomes 8080 and 8081.5 becomes 8082. A
    // negative port passes through, while 70000, above the 16-bit limit of 65535, becomes 0.
    const Caso casos[] = {
        {"", 0},
        {"abc", 0},
        {"8080", 8080},
        {"  443", 443},
        {"8080.5", 8080},
        {"8081.5", 8082},
        {"80x", 80},
        {"-5", -5},
        {"65535", 65535},
        {"70000", 0},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(MainMod::PuertoDeTexto(c.texto), c.puerto) << c.texto.toStdString();
}

// Main and alternative endpoints come from the settings in memory, the known hosts from the
// master.ini file. A fault in the file's host list must not keep the client from being built.
TEST(Config2Com, EndpointsDeLaConfiguracionYHostsDelArchivoSinFallarPorHostsMalos)
{
    InstalacionBqz inst;
    inst.GuardarCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"), InstalacionBqz::HostLocal());
    inst.sesion.objConfig = std::make_shared<nuvex::Configuracion>();
    inst.sesion.objConfig->setArchivoMaster(inst.MasterComun());
    ASSERT_TRUE(inst.sesion.objConfig->Cargar());
    inst.sesion.objConfig->setServidorAlt(QStringLiteral("alt.example"));
    inst.sesion.objConfig->setPuertoAlt(QStringLiteral("8081.5"));
    inst.sesion.objConfig->setAppSufijoAlt(QStringLiteral("otra"));
    MainMod::Config2Com(inst.sesion);
    // Keeping this pointer also keeps the first client alive, so the second cannot reuse its
    // address and the comparison below means something.
    const auto primero = inst.sesion.objCom;
    EXPECT_EQ(primero->HostAlternativo()->IP(), QStringLiteral("alt.example"));
    EXPECT_EQ(primero->HostAlternativo()->Puerto(), 8082);
    EXPECT_EQ(primero->HostAlternativo()->AppSM(), QStringLiteral("otra"));
    EXPECT_EQ(primero->Hosts().size(), 1);

    // A host port that does not convert: the client is still built, without hosts.
    ASSERT_NE(Utilidades::EscribirIni(
                  QStringLiteral("HOSTS"), QStringLiteral("HostPuerto1"), QStringLiteral("x"), inst.MasterComun()),
        0);
    MainMod::Config2Com(inst.sesion);
    EXPECT_NE(inst.sesion.objCom, primero) << "every call builds a new client";
    // One bad port drops the list, but the user from the settings is still there.
    EXPECT_TRUE(inst.sesion.objCom->Hosts().isEmpty());
    EXPECT_EQ(inst.sesion.objCom->Usuario(), QStringLiteral("AB12"));
}

// The opposite direction, with both objects built by hand and no file involved. Ports become text
// without a range check, so -5 is stored as "-5".
TEST(Com2Config, CopiaEndpointsYClonesDeLosHosts)
{
    InstalacionBqz inst;
    inst.sesion.objConfig = std::make_shared<nuvex::Configuracion>();
    inst.sesion.objCom = std::make_shared<nuvex::ClientePeticiones>();
    inst.sesion.objCom->HostPrincipal()->setIP(QStringLiteral("a.example"));
    inst.sesion.objCom->HostPrincipal()->setPuerto(-5);
    inst.sesion.objCom->HostPrincipal()->setAppSM(QStringLiteral("sa"));
    inst.sesion.objCom->HostAlternativo()->setIP(QStringLiteral("b.example"));
    inst.sesion.objCom->HostAlternativo()->setPuerto(443);
    for (const char *ip : {"h1", "h2"}) {
        // Hosts() gives access to the client's own list, so append changes the client directly.
        auto h = std::make_shared<nuvex::Host>();
        h->setIP(QString::fromLatin1(ip));
        inst.sesion.objCom->Hosts().append(h);
    }
    MainMod::Com2Config(inst.sesion);
    const nuvex::Configuracion &c = *inst.sesion.objConfig;
    EXPECT_EQ(c.Servidor(), QStringLiteral("a.example"));
    EXPECT_EQ(c.Puerto(), QStringLiteral("-5"));
    EXPECT_EQ(c.AppSufijo(), QStringLiteral("sa"));
    EXPECT_EQ(c.ServidorAlt(), QStringLiteral("b.example"));
    EXPECT_EQ(c.PuertoAlt(), QStringLiteral("443"));
    ASSERT_EQ(c.Hosts().size(), 2);
    EXPECT_EQ(c.Hosts()[0]->IP(), QStringLiteral("h1"));
    EXPECT_EQ(c.Hosts()[1]->IP(), QStringLiteral("h2"));
    EXPECT_NE(c.Hosts()[0].get(), inst.sesion.objCom->Hosts()[0].get()) << "copies, not the client's own hosts";
    // Changing the copy must leave the client's host at "h1"; different pointers alone would not
    // show that the contents are separate.
    c.Hosts()[0]->setIP(QStringLiteral("cambiado"));
    EXPECT_EQ(inst.sesion.objCom->Hosts()[0]->IP(), QStringLiteral("h1"));
}

// The folder is valid if its master.ini has an account, uses a service other than the embedded
// one, and keeps cache, temporary and catalogue folders on network paths.
TEST(EsRutaComunValida, Tabla)
{
    struct Caso
    {
        const char *nombre;
        QByteArray contenido; // "" : no master.ini
        // Allows an explanation to be shown. It affects only the message: each pair of rows with
        // and without it expects the same answer.
        bool avisar;
        bool esperado;
        bool mensaje;
    };
    // Ends inside [Controlador], so the RutaCache and RutaTmp lines appended to it fall into that
    // section. Only RutaCatalogos belongs to [GUI].
    const QByteArray cuenta = "[Controlador]\nIP_SM=salvix.ejemplo\nUsuario=AB12\nPassword=x\n";
    const QByteArray red = "RutaCache=//srv/c\nRutaTmp=//srv/t\n[GUI]\nRutaCatalogos=//srv/k\n";
    // A missing file or a blank user is refused silently even with avisar set; a message comes
    // only when a complete configuration is unsuitable. One local path is enough to refuse the
    // folder. " Local " counts as the embedded service despite its blanks and capital, and
    // "///srv" is not a network path, as exactly two slashes are expected.
    const Caso casos[] = {
        {"SinArchivo", "", true, false, false},
        {"UsuarioEnBlanco", "[Controlador]\nIP_SM=local\nUsuario=  \nPassword=x\n", true, false, false},
        {"TodoEnRed", cuenta + "RutaCache=//srv/c\nRutaTmp=//srv/t\n[GUI]\nRutaCatalogos=//srv/k\n", true, true, false},
        {"CatalogosLocalesConAviso", cuenta + "RutaCache=//srv/c\nRutaTmp=//srv/t\n[GUI]\nRutaCatalogos=/datos/k\n",
            true, false, true},
        {"CatalogosLocalesSinAviso", cuenta + "RutaCache=//srv/c\nRutaTmp=//srv/t\n[GUI]\nRutaCatalogos=/datos/k\n",
            false, false, false},
        {"ServicioIntegrado", "[Controlador]\nIP_SM= Local \nUsuario=AB12\nPassword=x\n" + red, true, false, true},
        {"ServicioIntegradoSinAviso", "[Controlador]\nIP_SM=local\nUsuario=AB12\nPassword=x\n" + red, false, false,
            false},
        {"TresBarrasNoEsRed", cuenta + "RutaCache=///srv\nRutaTmp=//srv/t\n[GUI]\nRutaCatalogos=//srv/k\n", true, false,
            true},
    };
    for (const Caso &c : casos) {
        // A new installation for each row starts with an empty message list, so the count below
        // belongs to this row alone.
        InstalacionBqz inst;
        const QString carpeta = inst.Comun() + QStringLiteral("/") + QString::fromLatin1(c.nombre);
        QDir().mkpath(carpeta);
        if (!c.contenido.isEmpty())
            salvix::test::EscribirArchivo(carpeta + QStringLiteral("/master.ini"), c.contenido);
        EXPECT_EQ(Utilidades::EsRutaComunValida(carpeta, c.avisar), c.esperado) << c.nombre;
        EXPECT_EQ(inst.mensajes->mostrados.size(), c.mensaje ? 1 : 0) << c.nombre;
        if (c.mensaje && !inst.mensajes->mostrados.isEmpty()) {
            // The only row with a message about the embedded service is the one written with "
            // Local ", so its content selects which of the two beginnings to expect.
            EXPECT_TRUE(inst.mensajes->mostrados[0].texto.startsWith(c.contenido.contains("IP_SM= Local")
                    ? QStringLiteral("La carpeta indicada pertenece a una instalación que usa el servicio integrado")
                    : QStringLiteral("La carpeta indicada contiene un archivo de configuración de Salvix")))
                << c.nombre;
        }
    }
}

// A folder not given, or relative, is never the common folder, even where the
// working folder holds a valid master.ini.
TEST(EsRutaComunValida, VaciaORelativaNoLoEs)
{
    InstalacionBqz inst;
    const QString trabajo = inst.Comun() + QStringLiteral("/trabajo");
    QDir().mkpath(trabajo + QStringLiteral("/sub"));
    // Must be valid in every respect, so that the folder argument is the only reason for a
    // refusal. The absolute path checked after the loop confirms it.
    const QByteArray valido = "[Controlador]\nIP_SM=salvix.ejemplo\nUsuario=AB12\nPassword=x\n"
                              "RutaCache=//srv/c\nRutaTmp=//srv/t\n[GUI]\nRutaCatalogos=//srv/k\n";
    salvix::test::EscribirArchivo(trabajo + QStringLiteral("/master.ini"), valido);
    salvix::test::EscribirArchivo(trabajo + QStringLiteral("/sub/master.ini"), valido);
    const QString antes = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    ASSERT_TRUE(QDir::setCurrent(trabajo));
    // "sub" would resolve to a folder with a valid master.ini, so only its being relative can
    // refuse it. Warnings are allowed here, yet none may appear.
    for (const QString &carpeta : {QString(), QStringLiteral("   "), QStringLiteral("sub")})
        EXPECT_FALSE(Utilidades::EsRutaComunValida(carpeta, true)) << '"' << carpeta.toStdString() << '"';
    EXPECT_TRUE(Utilidades::EsRutaComunValida(trabajo, true));
    QDir::setCurrent(antes);
    EXPECT_TRUE(inst.mensajes->mostrados.isEmpty());
}

} // namespace

// A master.ini that opens but does not load ends the start-up with the file
// at fault named, before the log-on, and nothing is written.
TEST(Arranque, ConfiguracionQueNoCargaSeExplicaAntesDelInicio)
{
    struct Caso
    {
        const char *nombre;
        std::function<void(InstalacionBqz &)> estropear;
        std::function<QString(InstalacionBqz &)> nombrado;
    };
    // Each row damages a different file: the first removes the installation key, the second puts
    // text in a numeric setting. The message must name the file that is really at fault, not
    // master.ini both times.
    const Caso casos[] = {
        {"SinClaveDeInstalacion",
            [](InstalacionBqz &i) { ASSERT_TRUE(QFile::remove(i.Comun() + QStringLiteral("/salvix.key"))); },
            [](InstalacionBqz &i) { return i.Comun() + QStringLiteral("/salvix.key"); }},
        {"ValorQueNoConvierte",
            [](InstalacionBqz &i) {
                ASSERT_NE(Utilidades::EscribirIni(QStringLiteral("Copia"), QStringLiteral("PorcentajeDiferencial"),
                              QStringLiteral("abc"), i.MasterComun()),
                    0);
            },
            [](InstalacionBqz &i) { return i.MasterComun(); }},
    };
    for (const Caso &c : casos) {
        InstalacionBqz inst;
        inst.CrearCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"));
        inst.GuardarCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"), InstalacionBqz::HostLocal());
        // The damage comes after the account is stored, so the installation is otherwise complete.
        // The bytes are read after it, as the state that must survive.
        c.estropear(inst);
        const QByteArray antes = salvix::test::LeerArchivo(inst.MasterComun());
        bool inicioMostrado = false;
        QPointer<QTimer> vigia = salvix::test::AlMostrarseModal("frmInicioSesion", [&inicioMostrado](QWidget *d) {
            inicioMostrado = true;
            static_cast<QDialog *>(d)->reject();
        });
        bool principal = false;
        EXPECT_FALSE(MainMod::Arrancar(inst.sesion, [&principal] { principal = true; })) << c.nombre;
        delete vigia.data();
        ASSERT_EQ(inst.mensajes->mostrados.size(), 1) << c.nombre;
        const QString texto = inst.mensajes->mostrados[0].texto;
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Salvix no puede cargar su configuración."))) << c.nombre;
        EXPECT_TRUE(texto.contains(c.nombrado(inst))) << c.nombre << ": " << texto.toStdString();
        EXPECT_EQ(inst.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Error) << c.nombre;
        EXPECT_EQ(inst.terminaciones, QList<int>({1})) << c.nombre;
        EXPECT_FALSE(inicioMostrado) << c.nombre;
        EXPECT_FALSE(principal) << c.nombre;
        // The save at exit is called even though the start-up failed, because it too must leave a
        // file alone whose settings were not loaded.
        MainMod::GuardarAlSalir(inst.sesion);
        EXPECT_EQ(salvix::test::LeerArchivo(inst.MasterComun()), antes) << c.nombre;
    }
}
