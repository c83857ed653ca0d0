/*
 * Drives the log-on dialog, the password change dialog and the password prompt with real key and
 * mouse events, then checks the messages, the dialog result, the settings in memory and the
 * master.ini on disk. The fixture creates two accounts on the embedded service, stores one of them
 * and loads the settings. A test then adjusts hosts or endpoint, builds a dialog, types, presses a
 * button and reads what the installation object recorded in mensajes and terminaciones. Widgets
 * are looked up by object name, so renaming one breaks these tests. The prompt blocks while it is
 * open, so its answers have to be registered before the call that shows it.
 */
#include "CreadorPNG.h"
#include "InstalacionBqz.h"

#include "client/controls/CajaImagen.h"
#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"
#include "client/core/UtilsGUIClave.h"
#include "client/core/frmCambiarClaveServicio.h"
#include "client/core/frmClavePaso.h"
#include "client/core/frmInicioSesion.h"
#include "common/Utilidades.h"
#include "nuvex/ajustes/Configuracion.h"
#include "testsupport/Archivos.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using salvix::test::InstalacionBqz;

// Compared for equality, so the blanks before each \r\n count. This is the answer when the stored
// account's own endpoint cannot be reached; a failed search over the central hosts gives
// TextoSinCentral instead.
const QString TextoSinConexion = QStringLiteral(
    "Error al conectar: \r\n\r\nParece que en estos momentos no hay acceso al servicio de Salvix. Es posible que se "
    "haya perdido la conexión a Internet desde este equipo. \r\nPor favor, revise su conexión a Internet y vuelva a "
    "intentarlo.");
// Expected when the list of central hosts yields no answer, whether its hosts are unreachable or
// the list gives no usable entry. Log-on and password change share this text.
const QString TextoSinCentral = QStringLiteral(
    "Salvix no puede establecer conexión con el servidor central.\r\n\r\nVerifique que dispone de conexión e "
    "inténtelo nuevamente. \r\nSi este problema persiste, póngase en contacte con el servicio técnico de Dalmoria.");
// Only the fixed beginning: the server's own description follows, so tests use startsWith and then
// check that the message is longer than this.
const QString PrefijoRechazo = QStringLiteral("Error tratando de validar el usuario. El servidor respondió\r\n\r\n");

// Types through the inner edit of a TxtBoxPwd, so the box's own key handling is exercised. The
// ASSERT leaves only this helper when the box is missing; the calling test goes on.
void Escribir(QWidget *dialogo, const char *nombre, const QString &texto)
{
    auto *caja = dialogo->findChild<TxtBoxPwd *>(QString::fromLatin1(nombre));
    ASSERT_NE(caja, nullptr) << nombre;
    // Clears first because some boxes keep their text after a refusal. Without this, a retry after
    // "Mala99" would type "Mala99OtraClave".
    caja->setTexto(QString());
    QTest::keyClicks(caja->Interior(), texto);
}

// A disabled QPushButton ignores the click, so pressing the same button twice in one test also
// relies on the dialog having enabled it again.
void Pulsar(QWidget *dialogo, const char *boton)
{
    auto *b = dialogo->findChild<QPushButton *>(QString::fromLatin1(boton));
    ASSERT_NE(b, nullptr) << boton;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Reads the raw INI value from the shared file, past the settings object, so a test can tell what
// was saved from what is merely held in memory.
QString LeerMaster(const InstalacionBqz &inst, const char *seccion, const char *clave)
{
    return Utilidades::LeerIni(QString::fromLatin1(seccion), QString::fromLatin1(clave), inst.MasterComun());
}

// A workstation whose stored account AB12 (password Clave1) lives on the
// embedded service; the settings are loaded as the start-up leaves them.
class Dialogos : public testing::Test
{
protected:
    // XY9 exists on the service but is not stored on the workstation, which makes it the "other
    // account" of the tests below. The account has to be stored before Cargar(), which reads it
    // back.
    void SetUp() override
    {
        inst.CrearCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"));
        // The last argument comes back as the quota text once XY9 is validated and saved:
        // 10000000000 is expected as "10GB", that is, in units of 1000 and not of 1024.
        inst.CrearCuenta(QStringLiteral("XY9"), QStringLiteral("OtraClave"), 10000000000LL);
        inst.GuardarCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"), InstalacionBqz::HostLocal());
        Cargar();
    }
    // A fatal failure here returns from this method only, but as it happens during SetUp
    // googletest then skips the test body.
    void Cargar()
    {
        ASSERT_TRUE(MainMod::CargarConfiguracion(inst.sesion));
        ASSERT_FALSE(inst.sesion.objConfig->CargaFallida()) << inst.sesion.objConfig->ErrorCarga().toStdString();
    }
    // The stored account's endpoint, as the settings would hold it.
    void ServidorDeLaCuenta(const InstalacionBqz::Host &host)
    {
        // Changes the settings in memory only; master.ini keeps the endpoint it had. The port goes
        // in as text because the settings hold it that way.
        inst.sesion.objConfig->setServidor(host.ip);
        inst.sesion.objConfig->setPuerto(QString::number(host.puerto));
    }

    // Googletest builds a new fixture object for each test, so accounts, files and recorded
    // messages do not carry over from one test to the next.
    InstalacionBqz inst;
};

// The picture the programs ship, drawn by the log-on dialog and the password
// prompt from their program folder; without it the box stays empty.
TEST_F(Dialogos, ImagenDeLaClaveDesdeLaCarpetaDeProgramas)
{
    // Looks for one gold pixel: strong red and green with little blue. (255, 200, 0) matches,
    // while white fails on its blue of 255. An image of no size has no pixels to visit and gives
    // false.
    const auto oro = [](const QImage &imagen) {
        for (int y = 0; y < imagen.height(); ++y) {
            for (int x = 0; x < imagen.width(); ++x) {
                const QColor c = imagen.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 150 && c.blue() < 80)
                    return true;
            }
        }
        return false;
    };
    {
        // Has to run before the picture is copied below, since it covers the program folder
        // without one. The later dialogs are new objects, built once the file is there.
        frmInicioSesion dialogo(inst.sesion);
        dialogo.show();
        EXPECT_FALSE(oro(dialogo.findChild<controles::CajaImagen *>(QStringLiteral("Picture1"))->Imagen()));
    }
    const QString img = inst.Programas() + QStringLiteral("/img");
    // QFile::copy does not create folders, so the target folder must exist first.
    ASSERT_TRUE(QDir().mkpath(img));
    ASSERT_TRUE(QFile::copy(
        salvix::test::CarpetaProgramas() + QStringLiteral("/img/password.png"), img + QStringLiteral("/password.png")));
    frmInicioSesion inicio(inst.sesion);
    inicio.show();
    EXPECT_TRUE(oro(inicio.findChild<controles::CajaImagen *>(QStringLiteral("Picture1"))->Imagen()));
    frmClavePaso clave(inst.sesion);
    clave.show();
    EXPECT_TRUE(oro(clave.findChild<controles::CajaImagen *>(QStringLiteral("Picture1"))->Imagen()));
}

// A damaged picture whose code table cannot be built: the loader's one
// message goes through the programs' message seam, once, and nothing is
// drawn; the dialog opens all the same.
TEST_F(Dialogos, UnaImagenConTablaDeCodigosMalaDaUnMensajeYNadaDibujado)
{
    // The reference is what the same box returns with no picture file. Comparing against it works
    // whatever an empty box looks like, which a test for a null image would not.
    QImage vacia;
    {
        frmClavePaso sinImagen(inst.sesion);
        sinImagen.show();
        vacia = sinImagen.findChild<controles::CajaImagen *>(QStringLiteral("Picture1"))->Imagen();
    }
    salvix::test::EscribirArchivo(
        inst.Programas() + QStringLiteral("/img/password.png"), controles::prueba::CreadorPNG::PngConTablaMala());
    // Drops whatever came before, so that the one message expected below can only stem from the
    // prompt built with the damaged file.
    inst.mensajes->mostrados.clear();
    frmClavePaso clave(inst.sesion);
    clave.show();
    EXPECT_EQ(inst.mensajes->Textos(), QStringList {QStringLiteral("Error in tree creation (Static)")});
    EXPECT_EQ(clave.findChild<controles::CajaImagen *>(QStringLiteral("Picture1"))->Imagen(), vacia);
}

// The stored code AB12 is retyped in lower case with blanks around it, and the log-on must still
// go through without a message. Memory keeps " ab12 " as typed, while the value read back from
// master.ini is "ab12".
TEST_F(Dialogos, CuentaGuardadaConClaveBuenaCierraYGuarda)
{
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    EXPECT_EQ(dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QStringLiteral("AB12"));
    dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral(" ab12 "));
    Escribir(&dialogo, "text1", QStringLiteral("Clave1"));
    // Return inside the password box must do what a click on Command1 does; no button is pressed
    // in this test.
    QTest::keyClick(dialogo.findChild<TxtBoxPwd *>(QStringLiteral("text1"))->Interior(), Qt::Key_Return);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(inst.mensajes->mostrados.isEmpty()) << inst.mensajes->Textos().join(" | ").toStdString();
    EXPECT_EQ(inst.sesion.objConfig->Usuario(), QStringLiteral(" ab12 ")) << "the typed code is kept as typed";
    EXPECT_EQ(LeerMaster(inst, "Controlador", "Usuario"), QStringLiteral("ab12")) << "saved after the log-on";
    EXPECT_TRUE(dialogo.findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled());
    EXPECT_TRUE(inst.terminaciones.isEmpty());
}

// A wrong password for the stored account empties the box and leaves the dialog open. A refused
// new account, tested further down, keeps the typed password instead.
TEST_F(Dialogos, CuentaGuardadaConClaveMalaSeQuedaYVaciaLaClave)
{
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    Escribir(&dialogo, "text1", QStringLiteral("Mala1"));
    Pulsar(&dialogo, "Command1");
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogo.isVisible());
    // Fatal on purpose: the next lines index mostrados[0], which must not happen on an empty list.
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    EXPECT_TRUE(inst.mensajes->mostrados[0].texto.startsWith(QStringLiteral("Error en la validación\r\n\r\n[")))
        << inst.mensajes->mostrados[0].texto.toStdString();
    EXPECT_EQ(inst.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Error);
    EXPECT_EQ(dialogo.findChild<TxtBoxPwd *>(QStringLiteral("text1"))->Texto(), QString());
    EXPECT_TRUE(dialogo.findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled());
    // Nothing saved, and the settings still hold the stored password.
    nuvex::Configuracion guardada;
    // A second settings object reads the file again, so this checks the disk independently of the
    // session. The path has to be set before Cargar().
    guardada.setArchivoMaster(inst.MasterComun());
    ASSERT_TRUE(guardada.Cargar());
    EXPECT_EQ(guardada.ClaveServicio()->Valor(), QStringLiteral("Clave1"));
    EXPECT_EQ(inst.sesion.objConfig->ClaveServicio()->Valor(), QStringLiteral("Clave1"));
}

// The password is right and only the endpoint in memory is unreachable, so the failure can come
// from the connection alone. The box is emptied here too, as after a wrong password.
TEST_F(Dialogos, SinServicioError91ConSuTextoExacto)
{
    ServidorDeLaCuenta(InstalacionBqz::HostInalcanzable());
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    Escribir(&dialogo, "text1", QStringLiteral("Clave1"));
    Pulsar(&dialogo, "Command1");
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    EXPECT_EQ(inst.mensajes->mostrados[0].texto, TextoSinConexion);
    EXPECT_EQ(dialogo.findChild<TxtBoxPwd *>(QStringLiteral("text1"))->Texto(), QString());
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
}

// The log-on can succeed only by moving on from a host that does not answer to the next in the
// list. The silent first host must not produce a message of its own.
TEST_F(Dialogos, OtraCuentaSeValidaEnElSegundoCentralYSeGuarda)
{
    inst.EscribirHosts({InstalacionBqz::HostInalcanzable(), InstalacionBqz::HostLocal()});
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("XY9"));
    Escribir(&dialogo, "text1", QStringLiteral("OtraClave"));
    Pulsar(&dialogo, "Command1");
    EXPECT_TRUE(inst.mensajes->mostrados.isEmpty()) << inst.mensajes->Textos().join(" | ").toStdString();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    nuvex::Configuracion guardada;
    guardada.setArchivoMaster(inst.MasterComun());
    ASSERT_TRUE(guardada.Cargar()) << guardada.ErrorCarga().toStdString();
    EXPECT_EQ(guardada.Usuario(), QStringLiteral("XY9"));
    EXPECT_EQ(guardada.ClaveServicio()->Valor(), QStringLiteral("OtraClave"));
    // The endpoint saved with the new account is that of the host that accepted it, the second in
    // the list, not the first one tried.
    EXPECT_EQ(guardada.Servidor(), QStringLiteral("local"));
    EXPECT_EQ(guardada.CuotaTotal(), QStringLiteral("10GB"));
    EXPECT_TRUE(guardada.FechaCaducidad().isValid());
}

// An answer that refuses ends the search, unlike silence. Going on to the second host would end in
// the central-host text, which lacks the prefix checked here. The stored user must stay AB12.
TEST_F(Dialogos, OtraCuentaRechazadaNoPruebaMasCentralesYGuardaLaClaveEscrita)
{
    // The refusing host comes first; the second would not answer at all.
    inst.EscribirHosts({InstalacionBqz::HostLocal(), InstalacionBqz::HostInalcanzable()});
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("XY9"));
    Escribir(&dialogo, "text1", QStringLiteral("Mala99"));
    Pulsar(&dialogo, "Command1");
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1) << inst.mensajes->Textos().join(" | ").toStdString();
    EXPECT_TRUE(inst.mensajes->mostrados[0].texto.startsWith(PrefijoRechazo));
    EXPECT_GT(inst.mensajes->mostrados[0].texto.size(), PrefijoRechazo.size()) << "the server's text follows";
    EXPECT_EQ(dialogo.findChild<TxtBoxPwd *>(QStringLiteral("text1"))->Texto(), QStringLiteral("Mala99"));
    EXPECT_EQ(LeerMaster(inst, "Controlador", "Usuario"), QStringLiteral("AB12"));
}

// Two silent hosts give one message for the whole search, not one for each host.
TEST_F(Dialogos, NingunCentralContestaTrasDosIntentos)
{
    inst.EscribirHosts({InstalacionBqz::HostInalcanzable(), InstalacionBqz::HostInalcanzable()});
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("XY9"));
    Escribir(&dialogo, "text1", QStringLiteral("OtraClave"));
    Pulsar(&dialogo, "Command1");
    EXPECT_EQ(inst.mensajes->Textos(), QStringList({TextoSinCentral}));
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
}

// The template names host 1 but has no MaxHosts entry, so the list counts as empty. The outcome is
// the same text as for hosts that do not answer, and the button must be usable again.
TEST_F(Dialogos, PlantillaSinMaxHostsNiPeticionYMensajeSinCentral)
{
    // Host 1 would accept XY9: only a request would make the log-on succeed.
    salvix::test::EscribirArchivo(inst.Plantilla(), "[HOSTS]\nHostIP1=local\nHostPuerto1=0\nHostAppSM1=salvix\n");
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("XY9"));
    Escribir(&dialogo, "text1", QStringLiteral("OtraClave"));
    Pulsar(&dialogo, "Command1");
    EXPECT_EQ(inst.mensajes->Textos(), QStringList({TextoSinCentral}));
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogo.findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled());
}

// Covers a refused attempt followed by a good one in the same dialog: the first must not make XY9
// pass for the stored account, or the second press would go to the unreachable endpoint.
TEST_F(Dialogos, ReintentoDeUnUsuarioNuevoSeValidaOtraVez)
{
    // CON to the stored account's endpoint could never succeed: only a new
    // validation of XY9 over the central host can close the dialog.
    ServidorDeLaCuenta(InstalacionBqz::HostInalcanzable());
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("XY9"));
    Escribir(&dialogo, "text1", QStringLiteral("Mala99"));
    Pulsar(&dialogo, "Command1");
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    EXPECT_EQ(inst.sesion.objConfig->Usuario(), QStringLiteral("AB12")) << "a failed attempt changes no settings";
    Escribir(&dialogo, "text1", QStringLiteral("OtraClave"));
    Pulsar(&dialogo, "Command1");
    // The list was not cleared between the presses, so a size of 1 still means the second attempt
    // showed nothing.
    EXPECT_EQ(inst.mensajes->mostrados.size(), 1) << inst.mensajes->Textos().join(" | ").toStdString();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(LeerMaster(inst, "Controlador", "Usuario"), QStringLiteral("XY9"));
    EXPECT_EQ(inst.sesion.objConfig->Servidor(), QStringLiteral("local")) << "the new account's record was stored";
}

// Each row leaves one field blank and fills the other correctly, so just one check can fire. Two
// blanks count as an empty user code. These messages carry the warning icon, not the error one.
TEST_F(Dialogos, CamposVaciosSoloAvisan)
{
    struct Caso
    {
        QString usuario;
        QString clave;
        QString aviso;
    };
    const Caso casos[] = {
        {QStringLiteral("  "), QStringLiteral("Clave1"),
            QStringLiteral("Se debe introducir un código de usuario de Salvix")},
        {QStringLiteral("AB12"), QString(), QStringLiteral("Se debe introducir la clave de validación")},
    };
    for (const Caso &c : casos) {
        // The installation outlives the loop, so messages from the previous row would otherwise be
        // counted again.
        inst.mensajes->mostrados.clear();
        frmInicioSesion dialogo(inst.sesion);
        dialogo.show();
        dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(c.usuario);
        Escribir(&dialogo, "text1", c.clave);
        Pulsar(&dialogo, "Command1");
        EXPECT_EQ(inst.mensajes->Textos(), QStringList({c.aviso}));
        EXPECT_EQ(inst.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Aviso);
        EXPECT_NE(dialogo.result(), QDialog::Accepted);
    }
}

// Both ways out must ask for termination with code 0 exactly once. The code is only recorded in
// terminaciones, which lets the test go on and compare the file afterwards.
TEST_F(Dialogos, CancelarYEscapeTerminanSinGuardar)
{
    const QByteArray antes = salvix::test::LeerArchivo(inst.MasterComun());
    for (bool escape : {false, true}) {
        inst.terminaciones.clear();
        frmInicioSesion dialogo(inst.sesion);
        dialogo.show();
        // A correct password is typed before leaving, so the unchanged file shows that cancelling
        // drops input that would have been accepted.
        Escribir(&dialogo, "text1", QStringLiteral("Clave1"));
        if (escape)
            QTest::keyClick(&dialogo, Qt::Key_Escape);
        else
            Pulsar(&dialogo, "Command2");
        EXPECT_EQ(inst.terminaciones, QList<int>({0}));
        EXPECT_NE(dialogo.result(), QDialog::Accepted);
    }
    EXPECT_EQ(salvix::test::LeerArchivo(inst.MasterComun()), antes);
}

// Puts text where a number belongs, so the load fails, then tries both routes that write settings:
// the log-on dialog and GuardarAlSalir.
TEST_F(Dialogos, ConfiguracionQueNoCargoNuncaSeEscribe)
{
    // EscribirIni answers non-zero on success, hence the comparison with 0.
    ASSERT_NE(Utilidades::EscribirIni(QStringLiteral("Copia"), QStringLiteral("PorcentajeDiferencial"),
                  QStringLiteral("abc"), inst.MasterComun()),
        0);
    // The start-up ends on a failed load; should the object reach a dialog
    // anyway, it still refuses every save.
    EXPECT_FALSE(MainMod::CargarConfiguracion(inst.sesion));
    ASSERT_TRUE(inst.sesion.objConfig->CargaFallida());
    inst.mensajes->mostrados.clear();
    // Taken after the damage was written, so the comparison at the end covers just what the dialog
    // and the closing save do.
    const QByteArray antes = salvix::test::LeerArchivo(inst.MasterComun());
    frmInicioSesion dialogo(inst.sesion);
    dialogo.show();
    dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("XY9"));
    Escribir(&dialogo, "text1", QStringLiteral("OtraClave"));
    Pulsar(&dialogo, "Command1");
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
    ASSERT_FALSE(inst.mensajes->mostrados.isEmpty());
    // Checks the last message, as the refused save is what must end the attempt; the account and
    // password themselves are valid on the service.
    EXPECT_TRUE(
        inst.mensajes->mostrados.last().texto.startsWith(QStringLiteral("No se pudo guardar la configuración")));
    MainMod::GuardarAlSalir(inst.sesion);
    EXPECT_EQ(salvix::test::LeerArchivo(inst.MasterComun()), antes);
}

// Same installation and stored account as Dialogos; the class adds only a helper and gives the
// password change tests a suite name of their own.
class CambioClave : public Dialogos
{
protected:
    // TxtBoxPwd1, 2 and 3 are the current password, the new one and its confirmation, in that
    // order.
    void Rellenar(frmCambiarClaveServicio &d, const QString &actual, const QString &nueva, const QString &confirmacion)
    {
        Escribir(&d, "TxtBoxPwd1", actual);
        Escribir(&d, "TxtBoxPwd2", nueva);
        Escribir(&d, "TxtBoxPwd3", confirmacion);
    }
};

// The checks run in a fixed order and stop at the first failure: current password, then equality
// of the two new ones, then the format rule.
TEST_F(CambioClave, ComprobacionesEnOrdenSinPeticion)
{
    struct Caso
    {
        QString actual, nueva, confirmacion, aviso;
    };
    const QString regla = QStringLiteral("La clave no es correcta:\r\n\r\nDebe ser una secuencia alfanumérica (además "
                                         "del carácter '_') de, por lo menos, 5 caracteres y como máximo 15. No puede "
                                         "además empezar con un número.");
    // Row 1 is wrong twice, in the case of the current password and in the confirmation, yet only
    // the first error shows. Rows 3 and 4 repeat the new password exactly, so they get as far as
    // the rule: "1nueva" starts with a digit and "abcd" has 4 characters where 5 is the minimum.
    const Caso casos[] = {
        {"clave1", "Nueva_1", "Otra_2", "La clave actual no es correcta"},
        {"Clave1", "Nueva_1", "Nueva_2", "Las claves no son iguales. Corrija la información y vuelva a intentar."},
        {"Clave1", "1nueva", "1nueva", regla},
        {"Clave1", "abcd", "abcd", regla},
    };
    for (const Caso &c : casos) {
        inst.mensajes->mostrados.clear();
        frmCambiarClaveServicio dialogo(inst.sesion);
        dialogo.show();
        EXPECT_EQ(dialogo.findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QStringLiteral("AB12"));
        Rellenar(dialogo, c.actual, c.nueva, c.confirmacion);
        Pulsar(&dialogo, "Command1");
        EXPECT_EQ(inst.mensajes->Textos(), QStringList({c.aviso}));
        EXPECT_NE(dialogo.result(), QDialog::Accepted);
    }
    EXPECT_EQ(inst.sesion.objConfig->ClaveServicio()->Valor(), QStringLiteral("Clave1"));
}

// Follows a new password to the three places that must agree afterwards: the service, the shared
// file and the client already in use.
TEST_F(CambioClave, CambiaEnElServicioGuardaYElClienteSigueConLaNueva)
{
    MainMod::Config2Com(inst.sesion);
    // Holds the client itself, so the test can check later that the dialog updated this same
    // object and did not put another in its place.
    const auto com = inst.sesion.objCom;
    com->setComando(QStringLiteral("CON"));
    ASSERT_TRUE(com->Ejecutar()) << "a session with the old password";

    frmCambiarClaveServicio dialogo(inst.sesion);
    dialogo.show();
    Rellenar(dialogo, QStringLiteral("Clave1"), QStringLiteral("Nueva_22"), QStringLiteral("Nueva_22"));
    Pulsar(&dialogo, "Command1");
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1) << inst.mensajes->Textos().join(" | ").toStdString();
    EXPECT_TRUE(inst.mensajes->mostrados[0].texto.startsWith(
        QStringLiteral("Se ha modificado la contraseña de acceso al servicio.")));
    EXPECT_EQ(inst.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Informacion);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);

    nuvex::Configuracion guardada;
    guardada.setArchivoMaster(inst.MasterComun());
    ASSERT_TRUE(guardada.Cargar());
    EXPECT_EQ(guardada.ClaveServicio()->Valor(), QStringLiteral("Nueva_22"));
    // Searches the raw bytes of the file: the settings object must read the password back, but its
    // plain text must not appear there.
    EXPECT_EQ(salvix::test::LeerArchivo(inst.MasterComun()).indexOf("Nueva_22"), -1) << "never stored in clear";

    // The process-wide client goes on working, with the new password.
    EXPECT_EQ(inst.sesion.objCom, com);
    // The same command as before the change. The service now expects Nueva_22, so success means
    // the client sends the new password.
    com->setComando(QStringLiteral("CON"));
    EXPECT_TRUE(com->Ejecutar()) << com->Errores()->UltimoError()->Descripcion().toStdString();
    EXPECT_EQ(com->Clave(), QStringLiteral("Nueva_22"));
}

// The change needs a central host to validate the account, and the only one listed does not
// answer. Besides the password, the button and the pointer must return to their earlier state.
TEST_F(CambioClave, ValidacionFallidaNoCambiaNada)
{
    inst.EscribirHosts({InstalacionBqz::HostInalcanzable()});
    frmCambiarClaveServicio dialogo(inst.sesion);
    dialogo.show();
    Rellenar(dialogo, QStringLiteral("Clave1"), QStringLiteral("Nueva_22"), QStringLiteral("Nueva_22"));
    Pulsar(&dialogo, "Command1");
    EXPECT_EQ(inst.mensajes->Textos(), QStringList({TextoSinCentral}));
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogo.findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled());
    EXPECT_EQ(inst.sesion.objConfig->ClaveServicio()->Valor(), QStringLiteral("Clave1"));
    // Qt gives null here only when its stack of override cursors is empty, so each wait cursor
    // that was set has also been restored.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer is back to normal";
}

// The prompt driven as its callers do: through PedirClave, answering in the
// modal window as soon as it shows.
struct Respuesta
{
    // When true, Command2 is pressed and clave is not used.
    bool cancelar = false;
    QString clave;
};

// Registers the answers and returns at once; they are given later, while the prompt is open. Call
// it before PedirClave or exec(), which block until the prompt closes. The object behind
// peticiones must still exist at that time.
void Responder(const std::vector<Respuesta> &respuestas, std::vector<QString> *peticiones = nullptr)
{
    // The answers are captured by value because callers pass temporary lists that are gone before
    // the prompt shows.
    salvix::test::AlMostrarseModal("frmClavePaso", [respuestas, peticiones](QWidget *d) {
        // Recorded once per showing, so a single entry also tells that the prompt opened just
        // once.
        if (peticiones)
            peticiones->push_back(d->findChild<QLabel *>(QStringLiteral("Label1"))->text());
        for (const Respuesta &r : respuestas) {
            // The prompt may close before the list is used up; the remaining answers are then
            // dropped instead of being typed into a hidden window.
            if (!d->isVisible())
                break;
            if (r.cancelar) {
                Pulsar(d, "Command2");
                continue;
            }
            Escribir(d, "text1", r.clave);
            QTest::keyClick(d->findChild<TxtBoxPwd *>(QStringLiteral("text1"))->Interior(), Qt::Key_Return);
        }
    });
}

// The results are 1 for the right password, 2 when the attempts run out and 4 for a cancel. Each
// is returned by PedirClave and also left in MainMod::ResultadoClave, and both are checked.
TEST_F(Dialogos, PeticionDeClaveSusTresRespuestasYSusIntentos)
{
    const QString aviso = QStringLiteral("La clave no es correcta. Vuelva a intentarlo.");
    struct Caso
    {
        const char *nombre;
        std::vector<Respuesta> respuestas;
        qint16 resultado;
        int avisos;
    };
    // A wrong answer warns only if another attempt is left. With a limit of 3, "clave1" and "  "
    // warn, and "CLAVE1" closes the prompt with 2 and no third warning. The row also shows that
    // case matters and that blanks use up an attempt.
    const Caso casos[] = {
        {"Correcta", {{false, "Clave1"}}, 1, 0},
        {"CorrectaAlTercerIntento", {{false, "x"}, {false, "y"}, {false, "Clave1"}}, 1, 2},
        {"TresMalasAgotan", {{false, "clave1"}, {false, "  "}, {false, "CLAVE1"}}, 2, 2},
        {"Cancelada", {{true, ""}}, 4, 0},
        {"CanceladaTrasUnaMala", {{false, "x"}, {true, ""}}, 4, 1},
    };
    for (const Caso &c : casos) {
        inst.mensajes->mostrados.clear();
        std::vector<QString> peticiones;
        Responder(c.respuestas, &peticiones);
        const qint16 r = UtilsGUI::PedirClave(inst.sesion, QStringLiteral("Clave1"), QStringLiteral("Indique la clave"),
            3, -1, -1, QStringLiteral("Salvix"));
        EXPECT_EQ(r, c.resultado) << c.nombre;
        EXPECT_EQ(MainMod::ResultadoClave, c.resultado) << c.nombre;
        EXPECT_EQ(inst.mensajes->mostrados.size(), c.avisos) << c.nombre;
        for (const auto &m : inst.mensajes->mostrados)
            EXPECT_EQ(m.texto, aviso);
        EXPECT_EQ(peticiones, std::vector<QString>({QStringLiteral("Indique la clave")})) << c.nombre;
    }
}

// With an empty expected password the prompt compares against ClavePaso, set here in memory only.
// The service password is offered first and Paso_7 second, within the limit of three attempts.
TEST_F(Dialogos, PeticionSinClaveEsperadaUsaLaClaveDePaso)
{
    inst.sesion.objConfig->ClavePaso()->setValor(QStringLiteral("Paso_7"));
    Responder({{false, "Clave1"}, {false, "Paso_7"}});
    EXPECT_EQ(
        UtilsGUI::PedirClave(inst.sesion, QString(), QStringLiteral("p"), 3, -1, -1, QStringLiteral("Salvix")), 1);
}

// One prompt object is shown twice with a limit of 2 and one wrong answer each time. If the count
// carried over, the second showing would reach 1 + 1 = 2, close with result 2 and give no warning.
TEST_F(Dialogos, LosIntentosEmpiezanDeCeroEnCadaMuestra)
{
    frmClavePaso prompt(inst.sesion);
    prompt.setClaveCompara(QStringLiteral("Clave1"));
    prompt.setMaxIntentos(2);
    for (int vez = 0; vez < 2; ++vez) {
        inst.mensajes->mostrados.clear();
        // Registered again in each round, before exec() blocks.
        Responder({{false, "x"}, {true, ""}});
        prompt.exec();
        EXPECT_EQ(MainMod::ResultadoClave, 4);
        EXPECT_EQ(inst.mensajes->mostrados.size(), 1) << "one wrong answer of two allowed warns, at every showing";
    }
}

// A coordinate of -1 centres the prompt on that axis; other values are twips, at 15 to the pixel.
// The axes are independent, as the mixed rows show.
TEST(PosicionPeticion, CentradaOEnTwips)
{
    struct Caso
    {
        qint16 izquierda, arriba;
        QPoint esperado;
    };
    // 1500 / 15 = 100 and 300 / 15 = 20. Centring uses integer division: (1024 - 301) / 2 = 361,
    // with the half pixel dropped, and (768 - 200) / 2 = 284.
    const Caso casos[] = {
        {-1, -1, {(1024 - 301) / 2, (768 - 200) / 2}},
        {1500, -1, {100, (768 - 200) / 2}},
        {-1, 300, {(1024 - 301) / 2, 20}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(UtilsGUI::PosicionPeticion(c.izquierda, c.arriba, QSize(1024, 768), QSize(301, 200)), c.esperado);
}

} // namespace

// Every box a person types in or reads must show with the height of a text
// line: a layout gives a widget with no size hint nothing at all.
void EsperarCajasVisibles(QWidget *dialogo, const char *nombre)
{
    // Text2 is the yardstick for the other boxes, so the dialog must contain it. Call this after
    // show(), when the layout has given the widgets their final sizes.
    const int altoUsuario = dialogo->findChild<QLineEdit *>(QStringLiteral("Text2"))->height();
    const int altoLinea = dialogo->fontMetrics().height();
    EXPECT_GE(altoUsuario, altoLinea) << nombre;
    // The search is recursive, so it also returns the edit inside each TxtBoxPwd.
    const auto cajas = dialogo->findChildren<QLineEdit *>();
    ASSERT_FALSE(cajas.isEmpty()) << nombre;
    for (const QLineEdit *caja : cajas) {
        // For such an inner edit the enclosing TxtBoxPwd is the widget named in the failure text;
        // the measurements are still taken on the edit.
        const QWidget *dueno = qobject_cast<TxtBoxPwd *>(caja->parentWidget()) ? caja->parentWidget() : caja;
        EXPECT_TRUE(caja->isVisible()) << nombre << " " << dueno->objectName().toStdString();
        EXPECT_EQ(caja->height(), altoUsuario) << nombre << " " << dueno->objectName().toStdString();
        // The minimum width scales with the font: a line height of 16 asks for at least 64 pixels.
        EXPECT_GE(caja->width(), 4 * altoLinea) << nombre << " " << dueno->objectName().toStdString();
    }
}

// Each dialog lives in its own scope, so it is destroyed before the next one opens.
TEST_F(Dialogos, CadaCajaDeCadaDialogoSeVeConAltoUtil)
{
    {
        frmInicioSesion dialogo(inst.sesion);
        dialogo.show();
        EsperarCajasVisibles(&dialogo, "frmInicioSesion");
    }
    {
        frmCambiarClaveServicio dialogo(inst.sesion);
        dialogo.show();
        EsperarCajasVisibles(&dialogo, "frmCambiarClaveServicio");
    }
    {
        frmClavePaso dialogo(inst.sesion);
        dialogo.setTxtPeticion(QStringLiteral("Indique la clave de paso"));
        dialogo.show();
        EsperarCajasVisibles(&dialogo, "frmClavePaso");
    }
}

// The long text makes the prompt grow, which separates a position computed from the final size
// from one computed too early.
TEST_F(Dialogos, PeticionDeClaveCentradaSobreSuTamanoFinal)
{
    const QString largo = QStringLiteral("Para continuar con esta operación es necesario que indique la clave de "
                                         "paso de la cuenta. La clave distingue mayúsculas de minúsculas y se "
                                         "comprueba en este equipo.");
    QRect vista;
    salvix::test::AlMostrarseModal("frmClavePaso", [&vista](QWidget *d) {
        // Measured inside the callback, while the prompt is on screen; it is closed by the time
        // PedirClave returns.
        vista = d->frameGeometry();
        Pulsar(d, "Command2");
    });
    UtilsGUI::PedirClave(inst.sesion, QStringLiteral("Clave1"), largo, 3, -1, -1, QStringLiteral("Salvix"));
    // A default QRect is not valid, so this fails if the prompt was never shown and the callback
    // never ran.
    ASSERT_TRUE(vista.isValid());
    const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
    // Within the rounding of two integer centres; a prompt placed on the size
    // it had before its text was set is off by a whole line or more.
    EXPECT_LE(std::abs(vista.center().x() - pantalla.center().x()), 2) << "as shown, not as first built";
    EXPECT_LE(std::abs(vista.center().y() - pantalla.center().y()), 2) << "as shown, not as first built";
}

TEST_F(CambioClave, EmpiezaEnLaClaveActualYEnterAcepta)
{
    frmCambiarClaveServicio dialogo(inst.sesion);
    dialogo.show();
    // focusWidget() gives null while no window of the application is active, so the dialog is
    // activated explicitly before the focus is read.
    QApplication::setActiveWindow(&dialogo);
    auto *actual = dialogo.findChild<TxtBoxPwd *>(QStringLiteral("TxtBoxPwd1"));
    EXPECT_EQ(QApplication::focusWidget(), actual->Interior());

    // Enter from each box runs "Aceptar": the first check answers each time.
    for (const char *caja : {"TxtBoxPwd1", "TxtBoxPwd2", "TxtBoxPwd3"}) {
        inst.mensajes->mostrados.clear();
        // The wrong current password stops the first check, which keeps the dialog open and lets
        // one object serve all three boxes. The boxes are refilled each time so that every round
        // starts alike.
        Rellenar(dialogo, QStringLiteral("mala1"), QStringLiteral("Nueva_1"), QStringLiteral("Nueva_1"));
        QTest::keyClick(dialogo.findChild<TxtBoxPwd *>(QString::fromLatin1(caja))->Interior(), Qt::Key_Return);
        EXPECT_EQ(inst.mensajes->Textos(), QStringList({QStringLiteral("La clave actual no es correcta")})) << caja;
    }
    EXPECT_TRUE(dialogo.isVisible());
}
