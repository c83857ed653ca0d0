/*
 * Checks the support request from its plain functions up to the dialog. The first two tests call
 * Comprobar and Datos directly, with no service. The others use a fixture that logs a workstation
 * on, fills the dialog's boxes by object name and clicks the send button. They then judge the
 * outcome from three sides: the message boxes recorded in inst.mensajes, the state of the dialog,
 * and the texts that ConsultasRecibidas or the canned service says arrived. Conectar can be called
 * again within a test to point the same dialog at another host.
 */
#include "EsperaConVentanas.h"
#include "InstalacionBqz.h"
#include "ServicioEnlatado.h"

#include "client/core/MainMod.h"
#include "client/core/MostrarErrorPeticion.h"
#include "client/setup/ConsultaSoporte.h"
#include "client/setup/frmSoporteTecnico.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "server/Repositorio.h"

#include <QApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using salvix::test::InstalacionBqz;
using Mensaje = plataforma::Mensajes::Mensaje;
using Icono = plataforma::Mensajes::Icono;

// The length matters: 30 is the shortest text the check accepts, so Treinta.left(29) must fail and
// Treinta must pass. Changing the sentence without keeping its length breaks the boundary cases.
const QString Treinta = QStringLiteral("El programa no arranca nunca.."); // 30 characters

// The support requests the service kept, oldest first, as it received them.
QStringList ConsultasRecibidas(const InstalacionBqz &inst)
{
    // Reads the service's own repository, so the tests see what was really stored and not what the
    // client believes it sent.
    servicio::Repositorio repositorio(inst.Repositorio());
    auto rs = repositorio.Bd().AbrirRecordset(QStringLiteral("SELECT texto FROM consultas ORDER BY id"));
    QStringList textos;
    for (; !rs->Fin(); rs->MoverSiguiente())
        textos << rs->Campo(QStringLiteral("texto")).toString();
    return textos;
}

// The five checks, one failing at a time, in their fixed order: each case
// also satisfies every check before the one it breaks.
TEST(ConsultaSoporte, ComprobacionesEnOrden)
{
    const QString atencion = QStringLiteral("A la atención de");
    const QString sinAtencion = QStringLiteral("Es necesario escribir algo en el campo \"A la atención de\"");
    const QString sinObservaciones
        = QStringLiteral("Es necesario indicar los detalles de su consulta en el campo \"Observaciones del usuario\"");
    const QString sinContacto = QStringLiteral("Es necesario indicar un teléfono o una dirección de email");
    const QString emailMalo = QStringLiteral("El campo email no es una dirección de correo electrónico válida. Por "
                                             "favor, revise esta información y vuelva a intentarlo.");
    const QString corto = QStringLiteral("El contenido del campo \"Observaciones\" es demasiado pequeño. Por favor, "
                                         "escriba con más detalle los motivos de su consulta.");
    // Campos is filled by position: telefono, fax, email, departamento, atencion, observaciones.
    // That is why the case without phone or email can still carry "900" and "d": a fax and a
    // department do not count as a way to answer.
    const struct
    {
        const char *caso;
        ConsultaSoporte::Campos campos;
        QString mensaje;
    } casos[] = {
        {"todo vacio", {}, sinAtencion},
        {"atencion en blanco", {"600", "", "", "", "   ", Treinta}, sinAtencion},
        {"observaciones en blanco", {"600", "", "", "", atencion, " \n "}, sinObservaciones},
        {"sin telefono ni email", {" ", "900", " ", "d", atencion, Treinta}, sinContacto},
        {"email sin dominio final", {"600", "", "e@x", "", atencion, Treinta}, emailMalo},
        {"observaciones de 29", {"600", "", "", "", atencion, QStringLiteral("  ") + Treinta.left(29) + "  "}, corto},
        {"email malo antes que corto", {"", "", "e@x", "", atencion, QStringLiteral("corto")}, emailMalo},
        {"observaciones de 30", {"600", "", "", "", atencion, QStringLiteral("\t") + Treinta + " "}, QString()},
        {"solo telefono", {"600", "", "", "", atencion, Treinta}, QString()},
        {"email con blancos", {"", "", " e@x.es ", "", atencion, Treinta}, QString()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // An input that passes is expected to give an empty text. The lengths are taken without
        // the outer blanks: two blanks, 29 characters and two more blanks make 33, and still count
        // as too short.
        EXPECT_EQ(ConsultaSoporte::Comprobar(c.campos), c.mensaje);
    }
}

// The six fields stay apart on the wire: CRLF between them, LF only inside
// the observations, and a line end pasted into a single-line field dropped.
TEST(ConsultaSoporte, DatosEnmarcados)
{
    // The blanks round the email stay on the wire, although Comprobar ignores them when it judges
    // the address.
    EXPECT_EQ(ConsultaSoporte::Datos({"1", "2", " e@x.es ", "d", "a", "l1\r\nl2"}),
        QStringLiteral("1\r\n2\r\n e@x.es \r\nd\r\na\r\nl1\nl2"));
    // In the observations a lone CR and a CRLF pair each become one LF, so "b\r\n\r\nc" keeps
    // exactly one blank line. In the phone both characters vanish and "6\r00\n1" arrives as 6001.
    EXPECT_EQ(ConsultaSoporte::Datos({"6\r00\n1", "", "", "", "", "a\rb\r\n\r\nc\n"}),
        QStringLiteral("6001\r\n\r\n\r\n\r\n\r\na\nb\n\nc\n"));
    // Empty fields keep their separator. There are always five CRLF, which is what lets the
    // receiver tell the six fields apart by position.
    EXPECT_EQ(ConsultaSoporte::Datos({"\r\n", "f\n", "e\r", "\nd", "x\r\ny", ""}),
        QStringLiteral("\r\nf\r\ne\r\nd\r\nxy\r\n"));
}

// A workstation logged on to the embedded service.
class Soporte : public testing::Test
{
protected:
    // The account has to exist in the service before the workstation connects with it.
    void SetUp() override
    {
        inst.CrearCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"));
        Conectar(InstalacionBqz::HostLocal());
    }
    // Stores the account with the given host, loads the configuration back and builds the client
    // from it, in that order, since each step reads what the one before left. A failed ASSERT
    // leaves only this function, not the test that called it.
    void Conectar(const InstalacionBqz::Host &host)
    {
        inst.GuardarCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"), host);
        ASSERT_TRUE(MainMod::CargarConfiguracion(inst.sesion));
        MainMod::Config2Com(inst.sesion);
        ASSERT_TRUE(inst.sesion.objCom);
    }
    // The box numbers do not follow the field order: Text5 is the fax and sits second, while Text2
    // is the email. The names are the dialog's object names, so renaming a box there breaks this
    // table.
    void Rellenar(const ConsultaSoporte::Campos &c)
    {
        const QList<QPair<const char *, QString>> cajas {{"Text1", c.telefono}, {"Text5", c.fax}, {"Text2", c.email},
            {"Text3", c.departamento}, {"Text4", c.atencion}};
        for (const auto &[nombre, texto] : cajas) {
            auto *caja = dialogo.findChild<QLineEdit *>(QString::fromLatin1(nombre));
            ASSERT_NE(caja, nullptr) << nombre;
            caja->setText(texto);
        }
        dialogo.findChild<QPlainTextEdit *>(QStringLiteral("Text6"))->setPlainText(c.observaciones);
    }
    // The click is delivered synchronously, so the tests can look at messages, dialog and service
    // as soon as this returns.
    void Enviar() { QTest::mouseClick(dialogo.findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton); }

    InstalacionBqz inst;
    // Declared after inst because it is built from inst.sesion; members are built in declaration
    // order and destroyed in reverse. It exists before SetUp logs the workstation on.
    frmSoporteTecnico dialogo {inst.sesion};
};

// The plain successful send: one information box, the dialog accepted and closed, and one stored
// text framed as Datos frames it.
TEST_F(Soporte, EnvioLlegaTalCualYCierra)
{
    dialogo.show();
    Rellenar({"1", "2", " e@x.es ", "d", "a", QStringLiteral("l1\r\nl2 y bastante texto para pasar de treinta")});
    Enviar();
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    EXPECT_EQ(inst.mensajes->mostrados[0].texto, ConsultaSoporte::MensajeEnviada);
    EXPECT_EQ(inst.mensajes->mostrados[0].icono, Icono::Informacion);
    EXPECT_EQ(inst.mensajes->mostrados[0].titulo, QStringLiteral("Salvix"));
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(ConsultasRecibidas(inst),
        QStringList {QStringLiteral("1\r\n2\r\n e@x.es \r\nd\r\na\r\nl1\nl2 y bastante texto para pasar de treinta")});

    // Shown again, every box is empty.
    dialogo.show();
    EXPECT_EQ(dialogo.Campos().telefono, QString());
    EXPECT_EQ(dialogo.Campos().atencion, QString());
    EXPECT_EQ(dialogo.Campos().observaciones, QString());
}

// What the user typed reaches the service character for character: the
// plain text of the box would have turned these spaces into ordinary ones.
TEST_F(Soporte, LasObservacionesLleganComoSeEscribieron)
{
    dialogo.show();
    const QString observaciones = QStringLiteral("Precio:\u00A0100\u00A0€, «comillas»\u2009y\u202Fmás\ttab\nfin ")
        + QStringLiteral("de texto suficiente");
    Rellenar({"1", "", "", "", "a", observaciones});
    auto *caja = dialogo.findChild<QPlainTextEdit *>(QStringLiteral("Text6"));
    // setPlainText leaves the cursor at the start; without this move the typed text would land
    // before "Precio".
    caja->moveCursor(QTextCursor::End);
    // Shift+Return puts a line separator character in the box, not a new paragraph. It has to
    // reach the service as LF just like an ordinary line end.
    QTest::keyClick(caja, Qt::Key_Return, Qt::ShiftModifier);
    // Typed as a keyboard layout that has these characters sends them.
    for (const QChar c : QStringLiteral("línea\u00A0nueva")) {
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(caja, &tecla);
    }
    Enviar();
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1) << inst.mensajes->mostrados[0].texto.toStdString();
    EXPECT_EQ(ConsultasRecibidas(inst),
        QStringList {QStringLiteral("1\r\n\r\n\r\n\r\na\r\n") + observaciones + QStringLiteral("\nlínea\u00A0nueva")});
}

// It is the line end that is not sent; the request itself goes out, with the two halves of the
// phone joined as 600700. Left in place, the CRLF would have pushed each later field one position
// down.
TEST_F(Soporte, UnaLineaEnElTelefonoNoSeEnvia)
{
    dialogo.show();
    Rellenar({"600\r\n700", "", "", "", "Juan", Treinta});
    Enviar();
    EXPECT_EQ(ConsultasRecibidas(inst), QStringList {QStringLiteral("600700\r\n\r\n\r\n\r\nJuan\r\n") + Treinta});
}

// The expected text comes from Comprobar itself, so this test only fixes that the dialog shows it
// as a warning, stays open with its input and sends nothing. The wording is pinned in
// ComprobacionesEnOrden.
TEST_F(Soporte, ComprobacionFallidaAvisaYNoEnvia)
{
    dialogo.show();
    const ConsultaSoporte::Campos campos {"600", "", "e@x", "", "Juan", Treinta};
    Rellenar(campos);
    Enviar();
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    EXPECT_EQ(inst.mensajes->mostrados[0].texto, ConsultaSoporte::Comprobar(campos));
    EXPECT_EQ(inst.mensajes->mostrados[0].icono, Icono::Aviso);
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(dialogo.Campos().email, QStringLiteral("e@x"));
    EXPECT_TRUE(ConsultasRecibidas(inst).isEmpty());
}

// With the service out of reach the error names the client's last error and
// the dialog keeps the input; a later send goes out again, with that input.
TEST_F(Soporte, ServicioParadoGuardaLaEntradaYPermiteReenviar)
{
    // Replaces the working connection made by SetUp; the dialog uses the new one at its next send.
    Conectar(InstalacionBqz::HostInalcanzable());
    dialogo.show();
    const ConsultaSoporte::Campos campos {"600", "", " e@x.es ", "IT", "Juan", Treinta + "\nmás"};
    Rellenar(campos);
    Enviar();
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    // A copy, because the list grows with the second send and the text is compared again after
    // that.
    const Mensaje error = inst.mensajes->mostrados[0];
    // Built after the send, when the client still holds the error of that request.
    EXPECT_EQ(error.texto, TextoErrorPeticion(*inst.sesion.objCom, ConsultaSoporte::TitularError));
    EXPECT_TRUE(error.texto.startsWith(
        QStringLiteral("Ha ocurrido un error tratando de conectar con el servidor\r\n\r\n[91]: ")))
        << error.texto.toStdString();
    EXPECT_EQ(error.icono, Icono::Error);
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(dialogo.Campos().email, campos.email);
    EXPECT_EQ(dialogo.Campos().observaciones, campos.observaciones);

    // A second failure must show the same box again, which proves that the first one did not leave
    // the dialog blocked as if still waiting.
    Enviar();
    ASSERT_EQ(inst.mensajes->mostrados.size(), 2);
    EXPECT_EQ(inst.mensajes->mostrados[1].texto, error.texto);

    // The service is back: the same input goes out once.
    Conectar(InstalacionBqz::HostLocal());
    Enviar();
    EXPECT_EQ(inst.mensajes->mostrados.last().texto, ConsultaSoporte::MensajeEnviada);
    // One entry only: neither of the two failed sends left anything behind in the service.
    EXPECT_EQ(ConsultasRecibidas(inst), QStringList {ConsultaSoporte::Datos(campos)});
    EXPECT_FALSE(dialogo.isVisible());
}

// A double click on "Enviar consulta" while the service takes its time: the
// second click comes during the wait and is dropped, the window's timers
// tick meanwhile, and the request goes out once.
TEST_F(Soporte, DobleClicMientrasEsperaEnviaUnaVez)
{
    const salvix::test::EsperaConVentanas espera;
    salvix::test::ServicioEnlatado enlatado;
    Conectar({enlatado.Ip(), enlatado.Puerto()});
    // The service's callback sleeps while the window's timer keeps firing, so they run on
    // different threads and the flags they share must be atomic.
    std::atomic<bool> llego {false};
    std::atomic<bool> liberar {false};
    enlatado.AlRecibir([&](const QJsonObject &) {
        llego = true;
        // A hang guard only: the test lets the answer go.
        for (int i = 0; i < 6000 && !liberar; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    enlatado.Aceptar({});
    enlatado.Aceptar({});
    dialogo.show();
    Rellenar({"600", "", "", "", "Juan", Treinta});
    int tics = 0;
    QTimer sonda;
    // Counts only while the request is held: from its arrival until the release. Tick 2 clicks
    // again inside the wait of the first click, and tick 4 lets the answer go, so ticks 3 and 4
    // show that the timers still run after the dropped click.
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        if (!llego || liberar)
            return;
        ++tics;
        if (tics == 2)
            Enviar();
        if (tics == 4)
            liberar = true;
    });
    sonda.start(1);
    // Returns only once the answer has come, and the probe fires inside this call. If timers did
    // not run during the wait, the callback would hold on for its full 6000 x 10 ms, one minute,
    // and tics would stay at 0.
    Enviar();
    sonda.stop();
    // Frees the callback also when the probe never got to its fourth tick.
    liberar = true;
    EXPECT_EQ(tics, 4);
    QStringList comandos;
    for (const QJsonObject &p : enlatado.Peticiones())
        comandos << p.value(QLatin1String("comando")).toString();
    EXPECT_EQ(comandos, QStringList {QStringLiteral("FST")});
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    EXPECT_EQ(inst.mensajes->mostrados[0].texto, ConsultaSoporte::MensajeEnviada);
    EXPECT_FALSE(dialogo.isVisible());
}

// The input is valid, so only the key can be what stops the send. The second half proves it: the
// same input goes out when Space presses the focused button.
TEST_F(Soporte, EnterEnUnaCajaNoEnvia)
{
    dialogo.show();
    Rellenar({"600", "", "", "", "Juan", Treinta});
    QTest::keyClick(dialogo.findChild<QLineEdit *>(QStringLiteral("Text4")), Qt::Key_Return);
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_TRUE(ConsultasRecibidas(inst).isEmpty());
    auto *enviar = dialogo.findChild<QPushButton *>(QStringLiteral("Command2"));
    enviar->setFocus();
    QTest::keyClick(enviar, Qt::Key_Space);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(ConsultasRecibidas(inst).size(), 1);
}

// Escape rejects the dialog without running the checks or asking anything, even with a complete
// request typed in.
TEST_F(Soporte, EscapeCierraSinEnviar)
{
    dialogo.show();
    Rellenar({"600", "", "", "", "Juan", Treinta});
    QTest::keyClick(dialogo.findChild<QLineEdit *>(QStringLiteral("Text1")), Qt::Key_Escape);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
    EXPECT_TRUE(inst.mensajes->mostrados.isEmpty());
    EXPECT_TRUE(ConsultasRecibidas(inst).isEmpty());
}

} // namespace
