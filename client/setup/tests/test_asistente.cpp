// The first-run wizard: its walk, the checks of each page, the account
// validation over the central hosts, the contract and the abandon question.
#include "AsistentePrueba.h"
#include "ServicioEnlatado.h"

#include "client/core/TxtBoxPwd.h"
#include "client/core/UtilidadesRutaComun.h"
#include "client/setup/ContratoAsistente.h"
#include "client/setup/PasosAsistente.h"
#include "client/setup/frmMiPrimeraVez.h"
#include "common/Utilidades.h"
#include "nuvex/tests/support/ServidorPrueba.h"
#include "server/Servicio.h"
#include "testsupport/Archivos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using salvix::test::AsistentePrueba;
using salvix::test::InstalacionBqz;
using Rol = PasosAsistente::Rol;
using Respuesta = plataforma::Mensajes::Respuesta;

// The tests compare this text whole, down to the spacing and the "\r\n", so a change of wording in
// the program has to be repeated here. It is the answer expected both when no host can be reached
// and when the number of hosts is unusable.
const QString TextoSinCentral = QStringLiteral(
    "Salvix no puede establecer conexión con el servidor central.\r\n\r\nVerifique que dispone de conexión e "
    "inténtelo nuevamente. \r\nSi este problema persiste, póngase en contacte con el servicio técnico de Dalmoria.");
// Only the beginning is fixed; the service's own description follows it, which is why the test
// uses startsWith.
const QString PrefijoRechazo = QStringLiteral("Error tratando de validar el usuario. El servidor respondió\r\n\r\n");
const QString TextoClaveIncorrecta = QStringLiteral(
    "La clave criptográfica no es correcta. Debe ser una secuencia alfanumérica (además del carácter '_') de, por lo "
    "menos, 5 caracteres y como máximo 15. No puede además empezar con un número.");
const QString TextoClavesDistintas
    = QStringLiteral("Las claves criptográficas no son coincidentes. Revise esta información antes de continuar.");
const QString TextoRutaNoValida = QStringLiteral(
    "La ruta indicada no es correcta. \r\n\r\nSi desconoce esta información, puede obtenerla desde un puesto "
    "operativo accediendo al diálogo de configuración.");

// --- the walk ----------------------------------------------------------------

struct CasoPaso
{
    // Role and page together choose the row, since the same page has other neighbours and another
    // title in each role: page 5 is "Paso 7 de 7" for Primero and "Paso 2 de 2" for Agregado.
    Rol rol;
    int pagina;
    int siguiente;
    int anterior;
    const char *titulo;
    // Buttons with every condition met, and "Siguiente" with none met.
    bool finalizar, anterior_, siguiente_, siguienteSinCondiciones;
};

// Checks the walk as plain functions, without a window. For Primero, following Siguiente from 0
// gives 6, 1, 2, 3, 4, 5; for Agregado it gives 5 straight away. The ends stay where they are:
// Siguiente of 5 is 5 and Anterior of 0 is 0.
TEST(PasosAsistente, TablaDelRecorrido)
{
    // With no role chosen no button is enabled, although Siguiente still names a page. Comparing
    // the last two columns shows the pages that hold the user back: 6 and 1 for Primero, and 0 for
    // Agregado.
    const CasoPaso casos[] = {
        {Rol::Ninguno, 0, 5, 0, "Paso Inicial", false, false, false, false},
        {Rol::Primero, 0, 6, 0, "Paso 1 de 7", false, false, true, true},
        {Rol::Primero, 6, 1, 0, "Paso 2 de 7", false, true, true, false},
        {Rol::Primero, 1, 2, 6, "Paso 3 de 7", false, true, true, false},
        {Rol::Primero, 2, 3, 1, "Paso 4 de 7", false, true, true, true},
        {Rol::Primero, 3, 4, 2, "Paso 5 de 7", false, true, true, true},
        {Rol::Primero, 4, 5, 3, "Paso 6 de 7", false, true, true, true},
        {Rol::Primero, 5, 5, 4, "Paso 7 de 7", true, true, false, false},
        {Rol::Agregado, 0, 5, 0, "Paso 1 de 2", false, false, true, false},
        {Rol::Agregado, 5, 5, 0, "Paso 2 de 2", true, true, false, false},
    };
    // Each row is asked twice, once with the three conditions met and once with a default set, so
    // a page that ignores its condition is caught.
    const PasosAsistente::Condiciones todas {true, true, true};
    for (const CasoPaso &c : casos) {
        SCOPED_TRACE(std::string(c.titulo) + " page " + std::to_string(c.pagina));
        EXPECT_EQ(PasosAsistente::Siguiente(c.rol, c.pagina), c.siguiente);
        EXPECT_EQ(PasosAsistente::Anterior(c.rol, c.pagina), c.anterior);
        EXPECT_EQ(PasosAsistente::Titulo(c.rol, c.pagina), QString::fromUtf8(c.titulo));
        const auto b = PasosAsistente::BotonesDe(c.rol, c.pagina, todas);
        EXPECT_EQ(b.finalizar, c.finalizar);
        EXPECT_EQ(b.anterior, c.anterior_);
        EXPECT_EQ(b.siguiente, c.siguiente_);
        EXPECT_EQ(PasosAsistente::BotonesDe(c.rol, c.pagina, {}).siguiente, c.siguienteSinCondiciones);
        EXPECT_FALSE(PasosAsistente::Explicacion(c.pagina).isEmpty());
    }
}

// Adds nothing to the fixture; it gives the tests below their own suite name.
class Asistente : public AsistentePrueba
{
};

// Goes through the roles on page 0, then the whole walk forwards, back to the start and forwards
// again, and checks that neither direction loses input.
TEST_F(Asistente, RecorridoDelPrimerPuestoConAnteriorYElRolAgregado)
{
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    auto *titulo = Control<QLabel>(asistente, "lblApartado");
    auto *siguiente = Control<QPushButton>(asistente, "Command1");
    EXPECT_EQ(titulo->text(), QStringLiteral("Paso Inicial"));
    EXPECT_FALSE(siguiente->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(asistente, "Command4")->isEnabled());

    // Choosing the added role and back hides the common folder but keeps it.
    Control<QRadioButton>(asistente, "Option2")->click();
    EXPECT_EQ(titulo->text(), QStringLiteral("Paso 1 de 2"));
    auto *text1 = Control<QLineEdit>(asistente, "Text1");
    EXPECT_TRUE(text1->isVisible());
    // Set by code and without the focus, so the check that runs when the box loses the focus does
    // not come into play; the last line of the test relies on no message having appeared.
    text1->setText(QStringLiteral("/no/es/una/ruta"));
    Control<QRadioButton>(asistente, "Option1")->click();
    EXPECT_FALSE(text1->isVisible());
    EXPECT_EQ(text1->text(), QStringLiteral("/no/es/una/ruta"));
    EXPECT_EQ(titulo->text(), QStringLiteral("Paso 1 de 7"));

    // Llegar expects to start on page 0, which is why the changes of role above never press
    // "Siguiente".
    Llegar(asistente, 5);
    EXPECT_EQ(titulo->text(), QStringLiteral("Paso 7 de 7"));
    EXPECT_TRUE(Control<QPushButton>(asistente, "Command4")->isEnabled());
    EXPECT_TRUE(Control<QFrame>(asistente, "Picture1")->isVisible());
    // The exact reverse of the forward walk, so page 6 comes just before 0 and not after 5.
    for (int esperada : {4, 3, 2, 1, 6, 0}) {
        Pulsar(asistente, "Command2");
        EXPECT_EQ(asistente.Paso(), esperada);
    }
    // Forward again: nothing was cleared, the contract stays accepted.
    Pulsar(asistente, "Command1");
    // The window is on page 6 here, where the button depends on the accepted contract.
    EXPECT_TRUE(siguiente->isEnabled()) << "Check5 keeps its tick";
    Pulsar(asistente, "Command1");
    EXPECT_EQ(asistente.Paso(), 1);
    EXPECT_TRUE(siguiente->isEnabled()) << "the validated account stays";
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();
}

TEST_F(Asistente, EscapeAbreLaAyudaYLaCajaDeCierrePreguntaNo)
{
    // Two ways of leaving that must not be confused: Esc leads to the help, while closing the
    // window asks first.
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    Control<QRadioButton>(asistente, "Option1")->click();
    QTest::keyClick(&asistente, Qt::Key_Escape);
    EXPECT_TRUE(asistente.isVisible()) << "Esc does not cancel";
    EXPECT_TRUE(mensajes->mostrados.isEmpty());
    // The recorder keeps the address instead of opening a browser, so the exact help page can be
    // compared.
    ASSERT_EQ(abridor->entregadas.size(), 1);
    EXPECT_EQ(
        abridor->entregadas[0].toString(), QStringLiteral("https://www.dalmoria.com/manualsalvix/asistente_inicial"));

    // The answer has to be in place before close, because the question is asked and answered
    // within that call.
    mensajes->respuestas = {Respuesta::No};
    asistente.close();
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_EQ(mensajes->mostrados[0].texto,
        QStringLiteral("Si se abandona este asistente, la configuración no se aplicará. \r\n\r\n¿Desea realmente "
                       "abandonar el asistente?"));
    EXPECT_EQ(mensajes->mostrados[0].botones, plataforma::Mensajes::Botones::SiNo);
    EXPECT_TRUE(asistente.isVisible());
    EXPECT_TRUE(Control<QRadioButton>(asistente, "Option1")->isChecked());
}

TEST_F(Asistente, CancelarConSiNoDejaNadaEnLaCarpetaDeProgramas)
{
    // Taken before the wizard exists, so a file written while it is built or walked through counts
    // as a difference too.
    const auto antes = Contenido(inst->Programas());
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    // Page 3 lies behind the account validation, so by then the wizard holds data it could have
    // written.
    Llegar(asistente, 3);
    mensajes->respuestas = {Respuesta::Si};
    // Command3 leads to the same question as closing the window; without the answer set above the
    // result would not be settled.
    Pulsar(asistente, "Command3");
    EXPECT_FALSE(asistente.isVisible());
    EXPECT_EQ(asistente.ResultadoAsistente(), frmMiPrimeraVez::Salida::Abandonado);
    EXPECT_EQ(Contenido(inst->Programas()), antes);
}

// --- page checks ------------------------------------------------------------

TEST_F(Asistente, ClavesCriptograficas)
{
    // Each row is tried in a fresh wizard on page 3, where the two boxes must hold the same
    // well-formed key.
    struct Caso
    {
        const char *clave;
        const char *repetida;
        // Points at one of the constants above, so a row says which message it expects without
        // repeating the text.
        const QString *mensaje; // nullptr: accepted
    };
    // The rows sit on the limits: "abcd" has four characters and is refused, "abcde" has five and
    // passes, and the fifteen letters up to "o" still pass. "ñandú" is long enough but fails for
    // its letters. "Abcde" against "abcde" shows that upper and lower case count as different.
    const Caso casos[] = {
        {"abcd", "abcd", &TextoClaveIncorrecta},
        {"abcde", "abcde", nullptr},
        {"_abc1", "_abc1", nullptr},
        {"1abcd", "1abcd", &TextoClaveIncorrecta},
        {"ñandú", "ñandú", &TextoClaveIncorrecta},
        {"abcdefghijklmno", "abcdefghijklmno", nullptr},
        {"Abcde", "abcde", &TextoClavesDistintas},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.clave);
        frmMiPrimeraVez asistente(inst->sesion);
        Mostrar(asistente);
        // Llegar stops as soon as page 3 shows, so both boxes are still untouched.
        Llegar(asistente, 3);
        mensajes->mostrados.clear();
        // Set as stored: the box itself refuses "ñ"-less accents and more than 15.
        Control<TxtBoxPwd>(asistente, "Text7")->setTexto(QString::fromUtf8(c.clave));
        Control<TxtBoxPwd>(asistente, "Text8")->setTexto(QString::fromUtf8(c.repetida));
        // The check runs on this press; a refusal shows its message and stays on 3, and an
        // accepted key moves on to 4.
        Pulsar(asistente, "Command1");
        if (c.mensaje) {
            EXPECT_EQ(mensajes->Textos(), QStringList({*c.mensaje}));
            EXPECT_EQ(asistente.Paso(), 3);
        } else {
            EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();
            EXPECT_EQ(asistente.Paso(), 4);
        }
    }
    frmMiPrimeraVez asistente(inst->sesion);
    // The limit of the box and the longest key in the table must agree; if the box allowed fewer,
    // a valid key could not be typed.
    EXPECT_EQ(TxtBoxPwd::MaximoCaracteres, 15);
}

// A key typed one character too long beeps at the sixteenth in both boxes,
// so the same keystrokes give the same fifteen characters, which the page
// then takes.
TEST_F(Asistente, ClaveDeDieciseisTeclasPitaYQuedaEnQuince)
{
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    Llegar(asistente, 3);
    mensajes->mostrados.clear();
    // Sixteen letters, "a" to "p": the "p" is the one that has to be dropped.
    const QString tecleada = QStringLiteral("abcdefghijklmnop");
    for (const char *nombre : {"Text7", "Text8"}) {
        SCOPED_TRACE(nombre);
        auto *caja = Control<TxtBoxPwd>(asistente, nombre);
        // The spy must exist before the typing starts, or the beep would be missed.
        QSignalSpy pitidos(caja, &TxtBoxPwd::Pitido);
        QTest::keyClicks(caja->Interior(), tecleada);
        EXPECT_EQ(pitidos.count(), 1);
        EXPECT_EQ(caja->Texto(), tecleada.left(15));
    }
    // Both boxes cut the key in the same place, so they match and the page accepts it.
    Pulsar(asistente, "Command1");
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();
    EXPECT_EQ(asistente.Paso(), 4);
}

TEST_F(Asistente, ListasDeEmails)
{
    // Two empty lists are allowed once the user confirms; a malformed list is refused outright,
    // with a message that names its group.
    const QString pregunta = QStringLiteral(
        "No se han introducido direcciones de email en ninguno de los dos grupos. Es recomendable indicar, por lo "
        "menos, una dirección de correo.\r\n\r\n¿Desea realmente mantener esta configuración?");
    const QString errorA = QStringLiteral("La lista de emails del grupo de notificación A no es una lista de emails "
                                          "válida. Revise esta información antes de continuar");
    const QString errorB = QStringLiteral("La lista de emails del grupo de notificación B no es una lista de emails "
                                          "válida. Revise esta información antes de continuar");
    struct Caso
    {
        const char *nombre;
        const char *a;
        const char *b;
        QList<Respuesta> respuestas;
        QStringList mensajes;
        int pagina;
    };
    // In the first row group B holds one blank and still counts as empty. "a@b" has no dot in its
    // domain and is refused in either group, while two addresses joined by ";" pass. One filled
    // group is enough to avoid the question.
    const QList<Caso> casos = {
        {"VaciasNo", "", " ", {Respuesta::No}, {pregunta}, 4},
        {"VaciasSi", "", "", {Respuesta::Si}, {pregunta}, 5},
        {"DosDirecciones", "a@b.com;c@d.es", "", {}, {}, 5},
        {"SinDominio", "a@b", "", {}, {errorA}, 4},
        {"MalaEnB", "a@b.com", "a@b", {}, {errorB}, 4},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        frmMiPrimeraVez asistente(inst->sesion);
        Mostrar(asistente);
        // Stops on page 4 before its boxes are filled, so each row supplies both lists itself.
        Llegar(asistente, 4);
        mensajes->mostrados.clear();
        Control<QLineEdit>(asistente, "Text11")->setText(QString::fromUtf8(c.a));
        Control<QLineEdit>(asistente, "Text9")->setText(QString::fromUtf8(c.b));
        // Rows that expect no question pass an empty list, which also clears an answer left over
        // from an earlier row.
        mensajes->respuestas = c.respuestas;
        Pulsar(asistente, "Command1");
        EXPECT_EQ(mensajes->Textos(), c.mensajes);
        EXPECT_EQ(asistente.Paso(), c.pagina);
        // Only the answer "No" sends the user back to the first list; for the other rows the focus
        // is left unchecked.
        if (!c.respuestas.isEmpty() && c.respuestas[0] == Respuesta::No) {
            EXPECT_EQ(QApplication::focusWidget(), Control<QLineEdit>(asistente, "Text11"));
        }
    }
}

TEST_F(Asistente, CarpetaDeDatosQueNoExiste)
{
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    // The wizard proposes the program folder, which exists, so the page would pass if the box were
    // left alone.
    EXPECT_EQ(Control<QLineEdit>(asistente, "Text3")->text(), inst->Programas());
    Llegar(asistente, 2);
    // This folder is never created; the page must refuse it, not create it.
    Control<QLineEdit>(asistente, "Text3")->setText(inst->Programas() + QStringLiteral("/falta"));
    Pulsar(asistente, "Command1");
    EXPECT_EQ(mensajes->Textos(),
        QStringList(
            {QStringLiteral("La ruta de datos indicada no es una carpeta válida, no existe o no se tiene acceso "
                            "en estos momentos. Revise esta información antes de continuar.")}));
    EXPECT_EQ(asistente.Paso(), 2);
}

// Page 0 and page 5 of an added workstation, by the common folder's master.ini.
TEST_F(Asistente, PuestoAgregado)
{
    // Says why a master.ini was found but cannot be used; the table expects the general message
    // about the path right after it.
    const QString avisoStandAlone = QStringLiteral(
        "La carpeta indicada contiene un archivo de configuración de Salvix pero no se puede utilizar como ruta común "
        "porque dicho archivo fue configurado para un puesto de Salvix en Stand-Alone que no es compatible. No se "
        "puede conectar el nuevo puesto de trabajo a un puesto de trabajo configurado como Stand-Alone.");
    // The pieces below are joined to form each master.ini. This one must come first, because it
    // opens the section that the next piece continues.
    const QByteArray cuenta = "[Controlador]\nIP_SM=salvix.ejemplo\nUsuario=AB12\nPassword=x\n";
    const QByteArray integrado = "[Controlador]\nIP_SM=local\nUsuario=AB12\nPassword=x\n";
    // Starts without a section header, so its first two keys fall in [Controlador] when it follows
    // `cuenta`; only then does it open [GUI]. The paths begin with "//", a share that other
    // workstations can reach.
    const QByteArray compartida
        = "RutaCache=//srv/datos/cache\nRutaTmp=//srv/datos/tmp\n[GUI]\nRutaCatalogos=//srv/datos/catalogos\n";
    // The same keys with paths on the workstation itself, which is what makes the "StandAlone" row
    // fail.
    const QByteArray local = "RutaCache=/datos/cache\nRutaTmp=/datos/tmp\n[GUI]\nRutaCatalogos=/datos/catalogos\n";
    struct Caso
    {
        const char *nombre;
        std::optional<QByteArray> master;
        QStringList mensajes;
        bool siguiente;
        bool programador; // Picture1 shown and Check4 ticked on page 5
    };
    // The first three rows are refused. Without a master.ini there is just the general message;
    // the other two get their own reason first and then the general one. In the accepted rows,
    // `Equipo` decides the last column: a blank value counts as no computer named, so page 5
    // offers the option, while "otro" hides it.
    const QList<Caso> casos = {
        {"SinMaster", std::nullopt, {TextoRutaNoValida}, false, false},
        {"StandAlone", cuenta + local, {avisoStandAlone, TextoRutaNoValida}, false, false},
        // Its accounts live in the program folder of the first workstation.
        {"ServicioIntegrado", integrado + compartida, {Utilidades::TextoServicioIntegrado, TextoRutaNoValida}, false,
            false},
        {"CompartidaSinEquipo", cuenta + compartida + "[PROGRAMADOR]\nEquipo= \n", {}, true, true},
        {"CompartidaConEquipo", cuenta + compartida + "[PROGRAMADOR]\nEquipo=otro\n", {}, true, false},
    };
    {
        // An empty folder is no folder, whatever master.ini the working
        // folder holds.
        salvix::test::CarpetaTemporal trabajo;
        salvix::test::EscribirArchivo(trabajo.ruta(QStringLiteral("master.ini")), cuenta + compartida);
        // The current folder belongs to the whole process. It is put back before `trabajo` is
        // removed, so that the cases below do not run in a folder that no longer exists.
        const QString antes = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(trabajo.ruta()));
        frmMiPrimeraVez asistente(inst->sesion);
        Mostrar(asistente);
        Control<QRadioButton>(asistente, "Option2")->click();
        // The box is empty, and the valid master.ini in the current folder must not be picked up
        // in its place.
        EXPECT_FALSE(Control<QPushButton>(asistente, "Command1")->isEnabled());
        QDir::setCurrent(antes);
    }
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        salvix::test::CarpetaTemporal comun;
        // Without a value no file is written, and the common folder exists but is empty.
        if (c.master)
            salvix::test::EscribirArchivo(comun.ruta(QStringLiteral("master.ini")), *c.master);
        frmMiPrimeraVez asistente(inst->sesion);
        Mostrar(asistente);
        mensajes->mostrados.clear();
        Control<QRadioButton>(asistente, "Option2")->click();
        auto *text1 = Control<QLineEdit>(asistente, "Text1");
        // The path is checked when the box loses the focus, so the box has to have it first; the
        // path is then typed and the focus moved away.
        text1->setFocus();
        QTest::keyClicks(text1, comun.ruta());
        Control<QRadioButton>(asistente, "Option2")->setFocus(); // Text1 loses the focus
        EXPECT_EQ(mensajes->Textos(), c.mensajes);
        EXPECT_EQ(Control<QPushButton>(asistente, "Command1")->isEnabled(), c.siguiente);
        // A refused path is also cleared from the box, so empty text and a disabled "Siguiente" go
        // together.
        EXPECT_EQ(text1->text().isEmpty(), !c.siguiente);
        if (!c.siguiente)
            continue;
        Pulsar(asistente, "Command1");
        EXPECT_EQ(asistente.Paso(), 5);
        EXPECT_EQ(Control<QLabel>(asistente, "lblApartado")->text(), QStringLiteral("Paso 2 de 2"));
        EXPECT_EQ(Control<QFrame>(asistente, "Picture1")->isVisible(), c.programador);
        EXPECT_EQ(Control<QCheckBox>(asistente, "Check4")->isChecked(), c.programador);
        // Going back from 5 must land on 0, since this role has no pages in between.
        Pulsar(asistente, "Command2");
        EXPECT_EQ(asistente.Paso(), 0);
    }
}

// --- "Validar" ----------------------------------------------------------------

TEST_F(Asistente, ValidacionSobreTresCentralesDeSalvixServidor)
{
    // The repository of the second host. It knows the same user with another password, so this
    // host answers, but with a refusal.
    salvix::test::CarpetaTemporal repositorio;
    {
        // The braces close this service before the test server opens the same repository.
        servicio::Servicio servicio(repositorio.ruta());
        QString error;
        ASSERT_TRUE(servicio.CrearOActualizarCuenta(QStringLiteral("AB12"), QStringLiteral("OtraClave"), 1000, &error));
    }
    nuvex::prueba::ServidorPrueba servidor;
    // Without a running server the rest would fail for another reason, so a fatal failure inside
    // Iniciar ends the test here.
    ASSERT_NO_FATAL_FAILURE(servidor.Iniciar(repositorio.ruta()));
    salvix::test::ServicioEnlatado tercero;
    // The third host would accept any account; a request reaching it would turn the refusal into a
    // success.
    tercero.Aceptar(QJsonObject {});
    // The order matters: the first host cannot be reached and is passed over, the second refuses
    // and ends the search, and the third must not be asked.
    inst->EscribirHosts({InstalacionBqz::HostInalcanzable(), {QStringLiteral("http://127.0.0.1"), servidor.Puerto()},
        {tercero.Ip(), tercero.Puerto()}});

    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    // Page 1 is shown but not yet validated, so the press in Validar is the first one.
    Llegar(asistente, 1);
    Validar(asistente);
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_TRUE(mensajes->mostrados[0].texto.startsWith(PrefijoRechazo));
    EXPECT_GT(mensajes->mostrados[0].texto.size(), PrefijoRechazo.size()) << "the service's errdesc follows";
    EXPECT_TRUE(tercero.Peticiones().isEmpty()) << "a refusal ends the validation";
    EXPECT_TRUE(Control<QPushButton>(asistente, "Command6")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(asistente, "Command1")->isEnabled());
    // The quota box stays empty, because a refused account must not leave data behind.
    EXPECT_TRUE(Control<QLineEdit>(asistente, "Text15")->text().isEmpty());
}

TEST_F(Asistente, NingunCentralContesta)
{
    // Two failed hosts still give a single message, shown after the last one and not once per
    // host.
    inst->EscribirHosts({InstalacionBqz::HostInalcanzable(), InstalacionBqz::HostInalcanzable()});
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    Llegar(asistente, 1);
    Validar(asistente);
    EXPECT_EQ(mensajes->Textos(), QStringList({TextoSinCentral}));
    // The button and both boxes must be usable again, so that the user can correct the data or
    // retry.
    EXPECT_TRUE(Control<QPushButton>(asistente, "Command6")->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(asistente, "Text6")->isEnabled());
    EXPECT_TRUE(Control<TxtBoxPwd>(asistente, "Text5")->Enabled());
    EXPECT_FALSE(Control<QPushButton>(asistente, "Command1")->isEnabled());
}

TEST_F(Asistente, MaxHostsQueNoValeNoPideNada)
{
    salvix::test::ServicioEnlatado central;
    // A missing value, text, a decimal comma, zero and a negative number must all be taken as no
    // hosts. The empty string stands for the missing key.
    for (const char *valor : {"", "abc", "2,5", "0", "-1"}) {
        SCOPED_TRACE(valor);
        // Writes a good list again in each round, so the value changed below is the only thing
        // wrong in the file.
        inst->EscribirHosts({{central.Ip(), central.Puerto()}});
        // For the empty case the whole key is taken out. The replacement looks for "MAX_HOSTS=1"
        // exactly, which fits because the list written above has one host.
        if (*valor)
            Utilidades::EscribirIni(
                QStringLiteral("HOSTS"), QStringLiteral("MAX_HOSTS"), QString::fromLatin1(valor), inst->Plantilla());
        else
            salvix::test::EscribirArchivo(
                inst->Plantilla(), salvix::test::LeerArchivo(inst->Plantilla()).replace("MAX_HOSTS=1\n", ""));
        frmMiPrimeraVez asistente(inst->sesion);
        Mostrar(asistente);
        Llegar(asistente, 1);
        mensajes->mostrados.clear();
        Validar(asistente);
        EXPECT_EQ(mensajes->Textos(), QStringList({TextoSinCentral}));
        // The host in the list is running, so the absence of requests shows that the count stopped
        // the search, not the connection.
        EXPECT_TRUE(central.Peticiones().isEmpty());
        EXPECT_TRUE(Control<QPushButton>(asistente, "Command6")->isEnabled());
    }
}

TEST_F(Asistente, ValidacionCorrectaLlenaLaCuentaYElExceso)
{
    // Each row gives the extra quota in use and its maximum, followed by the state the check box
    // and the list should show.
    struct Caso
    {
        const char *nombre;
        int exceso;
        int maximo;
        bool marcado;
        int elementos;
        const char *elegido;
    };
    // The list gets one entry per GB up to the maximum, so 5 gives five entries. Extra 2 of 5
    // ticks the box and selects "2 GB". Extra 0 leaves it unticked, with the list disabled on "1
    // GB". With a maximum of 0 the list is empty, yet the box is still ticked because the extra is
    // 2.
    const Caso casos[] = {
        {"DosDeCinco", 2, 5, true, 5, "2 GB"},
        {"CeroDeCinco", 0, 5, false, 5, "1 GB"},
        {"MaximoCero", 2, 0, true, 0, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        salvix::test::ServicioEnlatado central;
        // Numbers and dates travel as strings in the reply, so the wizard has to convert them
        // itself.
        central.Aceptar(QJsonObject {{"servidor", "srv.ejemplo"}, {"puerto", "4443"}, {"appsufijo", "salvix"},
            {"servidor_alt", "alt.ejemplo"}, {"puerto_alt", "4444"}, {"appsufijo_alt", "salvix2"},
            {"fecha_contratacion", "2025-01-02 00:00:00"}, {"fecha_renovacion", "2026-01-02 00:00:00"},
            {"fecha_caducidad", "2027-01-02 00:00:00"}, {"cuota_total", "10000000000"},
            {"exceso_cuota", QString::number(c.exceso)}, {"exceso_cuota_max", QString::number(c.maximo)},
            {"exceso_cuota_txt", "<b>Condiciones</b>"}});
        inst->EscribirHosts({{central.Ip(), central.Puerto()}});
        frmMiPrimeraVez asistente(inst->sesion);
        Mostrar(asistente);
        Llegar(asistente, 1);
        // The blanks around the user are on purpose: the request and the stored configuration must
        // both carry "AB12".
        Validar(asistente, QStringLiteral("  AB12 "), QStringLiteral("Clave1"));
        EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();
        // Fatal on purpose, because the next line reads the first request by index.
        ASSERT_EQ(central.Peticiones().size(), 1);
        EXPECT_EQ(central.Peticiones()[0].value("usuario").toString(), QStringLiteral("AB12"));

        const nuvex::ConfiguracionPtr config = asistente.ConfigAsistente();
        EXPECT_EQ(config->Usuario(), QStringLiteral("AB12")) << "stored trimmed, as the service knows it";
        EXPECT_EQ(config->ClaveServicio()->Valor(), QStringLiteral("Clave1"));
        EXPECT_EQ(config->Servidor(), QStringLiteral("srv.ejemplo"));
        EXPECT_EQ(config->Puerto(), QStringLiteral("4443"));
        EXPECT_EQ(config->ServidorAlt(), QStringLiteral("alt.ejemplo"));
        EXPECT_EQ(config->AppSufijoAlt(), QStringLiteral("salvix2"));
        EXPECT_EQ(config->FechaCaducidad(), QDateTime(QDate(2027, 1, 2), QTime(0, 0)));
        // Counted in steps of 1000: 10000000000 bytes are 10 GB.
        EXPECT_EQ(config->CuotaTotal(), QStringLiteral("10GB"));
        EXPECT_EQ(config->FechaInformacion().time().msec(), 0) << "the current moment to the second";
        // The difference is taken without its sign, so a stamp up to an hour early or late passes.
        EXPECT_LE(qAbs(config->FechaInformacion().secsTo(QDateTime::currentDateTime())), 3600);

        // Shown with the day first: 2027-01-02 becomes 02/01/2027.
        EXPECT_EQ(Control<QLineEdit>(asistente, "Text14")->text(), QStringLiteral("02/01/2027"));
        EXPECT_EQ(Control<QLineEdit>(asistente, "Text15")->text(), QStringLiteral("10GB"));
        // The conditions arrive with tags and must appear as plain text, not as formatting.
        EXPECT_EQ(Control<QPlainTextEdit>(asistente, "Text12")->toPlainText(), QStringLiteral("<b>Condiciones</b>"));
        auto *check6 = Control<QCheckBox>(asistente, "Check6");
        auto *combo1 = Control<QComboBox>(asistente, "Combo1");
        EXPECT_TRUE(check6->isEnabled());
        EXPECT_EQ(check6->isChecked(), c.marcado);
        EXPECT_EQ(combo1->isEnabled(), c.marcado);
        EXPECT_EQ(combo1->count(), c.elementos);
        EXPECT_EQ(combo1->currentText(), QString::fromLatin1(c.elegido));
        EXPECT_TRUE(Control<QPushButton>(asistente, "Command1")->isEnabled());
    }
}

// --- the contract -------------------------------------------------------------

// A web host on 127.0.0.1 that answers every request with one status and
// body, or never answers; it counts the requests.
class ServidorWeb
{
public:
    // Listens on a free port chosen by the system. `estado`, `cuerpo` and `responder` are copied
    // into the handlers, because these run long after the constructor has returned.
    ServidorWeb(int estado, QByteArray cuerpo, bool responder = true)
    {
        EXPECT_TRUE(m_servidor.listen(QHostAddress::LocalHost));
        QObject::connect(&m_servidor, &QTcpServer::newConnection, [this, estado, cuerpo, responder] {
            QTcpSocket *s = m_servidor.nextPendingConnection();
            // The socket is also the context of the connection, so the handler goes away together
            // with it.
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, estado, cuerpo, responder] {
                m_leido += s->readAll();
                // A request can arrive in pieces; the blank line that closes its headers marks it
                // as complete. The buffer belongs to the server and not to the socket, so requests
                // are expected one after another.
                if (!m_leido.contains("\r\n\r\n"))
                    return;
                ++peticiones;
                m_leido.clear();
                // Counted before this point, so a request left without an answer also shows up in
                // `peticiones`.
                if (!responder)
                    return;
                // The length is taken from the body in bytes, so that the client knows where the
                // answer ends.
                s->write("HTTP/1.1 " + QByteArray::number(estado) + " X\r\nContent-Type: text/plain; charset=utf-8\r\n"
                    + "Content-Length: " + QByteArray::number(cuerpo.size()) + "\r\nConnection: close\r\n\r\n"
                    + cuerpo);
                s->disconnectFromHost();
            });
        });
    }
    QString Direccion() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_servidor.serverPort()); }
    int peticiones = 0;

private:
    QTcpServer m_servidor;
    QByteArray m_leido;
};

// Writes to the installation's template file, so it has to run before the wizard is built over it.
void NombrarServidorWeb(const InstalacionBqz &inst, const QString &servidor)
{
    Utilidades::EscribirIni(QStringLiteral("GUI"), QStringLiteral("ServidorWeb"), servidor, inst.Plantilla());
}

TEST_F(Asistente, ContratoDelServicioIntegradoSePideUnaVez)
{
    {
        // The contract is stored first and the service closed at the end of the block, before the
        // wizard asks for it.
        servicio::Servicio servicio(inst->Repositorio());
        QString error;
        ASSERT_TRUE(servicio.PonerContrato(QStringLiteral("Contrato servido: <b>x</b>"), &error));
    }
    NombrarServidorWeb(*inst, QStringLiteral("local"));
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    auto *text10 = Control<QPlainTextEdit>(asistente, "Text10");
    // Until page 6 is reached the box holds the built-in text, so the wizard has something to show
    // if nothing is served.
    EXPECT_EQ(text10->toPlainText(), ContratoAsistente::TextoIncorporado());
    Llegar(asistente, 6);
    EXPECT_EQ(text10->toPlainText(), QStringLiteral("Contrato servido: <b>x</b>")) << "shown literally";
    EXPECT_TRUE(asistente.ContratoDescargado());
    {
        servicio::Servicio servicio(inst->Repositorio());
        QString error;
        // The stored contract changes while the wizard is open. If page 6 asked again, the next
        // check would find "otro".
        ASSERT_TRUE(servicio.PonerContrato(QStringLiteral("otro"), &error));
    }
    // Back to page 0 and forward again, which enters page 6 a second time.
    Pulsar(asistente, "Command2");
    Pulsar(asistente, "Command1");
    EXPECT_EQ(text10->toPlainText(), QStringLiteral("Contrato servido: <b>x</b>")) << "asked once";
}

TEST_F(Asistente, ContratoSinRespuestaUtilDejaElIncorporado)
{
    struct Caso
    {
        const char *nombre;
        int estado;
        QByteArray cuerpo;
        bool responder;
    };
    // Three ways of getting no usable contract: a body of blanks with a good status, an error
    // status with text, and a request that is never answered. In the last row the body is never
    // sent.
    const Caso casos[] = {
        {"Vacio", 200, "  \r\n", true},
        {"Error500", 500, "fallo", true},
        {"SinRespuesta", 200, "tarde", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ServidorWeb web(c.estado, c.cuerpo, c.responder);
        NombrarServidorWeb(*inst, web.Direccion());
        frmMiPrimeraVez asistente(inst->sesion);
        // Set before the walk, since the request starts on entering page 6; the short limit keeps
        // the row without an answer from holding up the test.
        asistente.Contrato().setTiempoEspera(300);
        Mostrar(asistente);
        Llegar(asistente, 6);
        EXPECT_EQ(Control<QPlainTextEdit>(asistente, "Text10")->toPlainText(), ContratoAsistente::TextoIncorporado());
        EXPECT_FALSE(asistente.ContratoDescargado());
        EXPECT_TRUE(mensajes->mostrados.isEmpty());
        Pulsar(asistente, "Command2");
        Pulsar(asistente, "Command1");
        // One request for each entry into page 6: unlike a contract that was received, a failed
        // attempt is not remembered.
        EXPECT_EQ(web.peticiones, 2) << "asked again at the next pass";
    }
}

// Guards the structure of the built-in text: its title in the first line, then nine headings in
// this order.
TEST(ContratoAsistente, TextoIncorporadoConSuTituloYNueveApartados)
{
    const QStringList lineas = ContratoAsistente::TextoIncorporado().split(QLatin1Char('\n'));
    EXPECT_EQ(lineas.value(0), QStringLiteral("CONTRATO DE PRESTACIÓN DEL SERVICIO Salvix DE COPIAS DE SEGURIDAD"));
    const QStringList apartados = {QStringLiteral("1.- Condiciones Generales"),
        QStringLiteral("2.- Objeto del Contrato"), QStringLiteral("3.- Obligaciones del Cliente"),
        QStringLiteral("4.- Exclusión de Garantías y de Responsabilidad"),
        QStringLiteral("5.- Suspensión del Servicio"),
        QStringLiteral("6.- Modificaciones en el software y en las condiciones contractuales"),
        QStringLiteral("7.- Soporte Técnico"), QStringLiteral("8.- Vigencia"),
        QStringLiteral("9.- Protección de Datos de Carácter Personal.")};
    // Each search starts after the previous heading, so a heading out of order is not found and
    // fails.
    qsizetype desde = 0;
    for (const QString &a : apartados) {
        const qsizetype i = lineas.indexOf(a, desde);
        // indexOf gives -1 for a missing heading, and 0 is the title's line. Stopping here also
        // ensures that there is a line before it to check.
        ASSERT_GT(i, 0) << a.toStdString();
        EXPECT_TRUE(lineas.value(i - 1).isEmpty());
        EXPECT_TRUE(lineas.value(i + 1).isEmpty());
        desde = i + 1;
    }
}

} // namespace
