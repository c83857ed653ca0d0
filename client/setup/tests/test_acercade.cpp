/*
 * Tests the about box, the two buttons' worth of actions it offers, and the windows opened from
 * the main window. The fixture replaces the registry, the process launcher and the dialog handler,
 * so that a click leaves a record instead of starting a program or waiting for a person. The table
 * tests reuse one fixture for all their rows, so they reset the stored values and the records
 * before each click. What decides an outcome is prepared first, since the helpers build a new
 * frmAbout, click in it and drop it.
 */
#include "InstalacionBqz.h"

#include "client/controls/CajaImagen.h"
#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/setup/AcercaDe.h"
#include "client/setup/VentanasPreparacion.h"
#include "client/setup/frmAbout.h"
#include "client/setup/frmSoporteTecnico.h"
#include "plataforma/LanzadorProcesos.h"
#include "plataforma/RegistroAlmacen.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/LanzadorGrabado.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using salvix::test::InstalacionBqz;
using Icono = plataforma::Mensajes::Icono;
using Botones = plataforma::Mensajes::Botones;

// Holds the replacements that every test here shares. Registry values live in a temporary folder,
// launches are kept in `lanzador`, and the names of dialogs that ask for an answer are collected
// in `mostradas`.
class AcercaDePrueba : public testing::Test
{
protected:
    void SetUp() override
    {
        // Points the program at the same folder that Escribir fills, so a value written by a test
        // is the one the about box finds.
        qputenv("SALVIX_REGISTRO", registro.ruta().toLocal8Bit());
        plataforma::LanzadorProcesos::Establecer(lanzador);
        // The handler captures this fixture, so TearDown has to unset it before the fixture goes
        // away. Returning Rejected answers the dialog at once, and the test does not block.
        Dialogos::Responder([this](QDialog &ventana) -> std::optional<int> {
            mostradas.append(ventana.objectName());
            return QDialog::Rejected;
        });
    }
    void TearDown() override
    {
        Dialogos::Responder(nullptr);
        plataforma::LanzadorProcesos::Establecer(nullptr);
        qunsetenv("SALVIX_REGISTRO");
    }
    void Escribir(const QString &clave, const QString &nombre, const plataforma::RegistroAlmacen::Valor &valor)
    {
        // Opens the store afresh on the fixture's folder for each write; a failed write is
        // recorded here, but the calling test goes on.
        ASSERT_TRUE(plataforma::RegistroAlmacen(registro.ruta()).Escribir(clave, nombre, valor));
    }
    void PulsarInfo()
    {
        // A new box for each call, so nothing carries over from an earlier click.
        frmAbout acerca;
        acerca.show();
        QTest::mouseClick(acerca.findChild<QPushButton *>(QStringLiteral("cmdSysInfo")), Qt::LeftButton);
        EXPECT_TRUE(acerca.isVisible()) << "the box stays open";
    }
    void PulsarLogo()
    {
        frmAbout acerca;
        acerca.show();
        QTest::mouseClick(acerca.findChild<controles::CajaImagen *>(QStringLiteral("Picture1")), Qt::LeftButton);
    }
    QString Pruebas() const { return inst.Programas() + QStringLiteral("/Pruebas"); }

    InstalacionBqz inst;
    salvix::test::CarpetaTemporal registro;
    std::shared_ptr<salvix::test::LanzadorGrabado> lanzador = std::make_shared<salvix::test::LanzadorGrabado>();
    QStringList mostradas;
};

const QString ClaveMsinfo = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString ClaveUbicacion = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location");

TEST_F(AcercaDePrueba, TextosYLogo)
{
    // The picture is put in place before the box is built; SinLogoSeAbreIgual covers the case
    // without it.
    const QString img = inst.Programas() + QStringLiteral("/img");
    ASSERT_TRUE(QDir().mkpath(img));
    ASSERT_TRUE(QFile::copy(salvix::test::CarpetaFuentes() + QStringLiteral("/client/img/salvix.png"),
        img + QStringLiteral("/salvix.png")));
    frmAbout acerca;
    acerca.show();
    EXPECT_EQ(acerca.windowTitle(), QStringLiteral("Acerca de Salvix"));
    const auto texto
        = [&](const char *nombre) { return acerca.findChild<QLabel *>(QString::fromLatin1(nombre))->text(); };
    EXPECT_EQ(texto("lblTitle"), QStringLiteral("Salvix"));
    EXPECT_EQ(texto("lblVersion"), QStringLiteral("Versión ") + MainMod::VersionPrograma());
    // Exactly three groups of digits are wanted: "Versión 1.2.3" matches, "Versión 1.2" does not.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Versión \\d+\\.\\d+\\.\\d+$")).match(texto("lblVersion")).hasMatch());
    EXPECT_EQ(texto("lblDescription"),
        QStringLiteral("La aplicación para copias de seguridad Online integrada con aplicaciones de Dalmoria"));
    EXPECT_EQ(texto("lblDisclaimer"), QString());
    EXPECT_EQ(
        acerca.findChild<QPushButton *>(QStringLiteral("cmdSysInfo"))->text(), QStringLiteral("&Info. del sistema"));

    // The logo is drawn: the box no longer shows only its background.
    const QImage imagen = acerca.findChild<controles::CajaImagen *>(QStringLiteral("Picture1"))->Imagen();
    // Same size and format as the box's image, so that the comparison can differ in the pixels
    // alone.
    QImage fondo(imagen.size(), imagen.format());
    fondo.fill(
        acerca.findChild<controles::CajaImagen *>(QStringLiteral("Picture1"))->palette().color(QPalette::Window));
    EXPECT_NE(imagen, fondo);
    EXPECT_TRUE(inst.mensajes->mostrados.isEmpty());

    // Enter and Esc both close through cmdOK's roles.
    for (const int tecla : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        // Each key gets its own box, because the first key already closes the one it is sent to.
        frmAbout otra;
        otra.show();
        QTest::keyClick(&otra, Qt::Key(tecla));
        EXPECT_FALSE(otra.isVisible()) << tecla;
    }
}

// No picture is copied here: a missing logo must not keep the box from opening.
TEST_F(AcercaDePrueba, SinLogoSeAbreIgual)
{
    frmAbout acerca;
    acerca.show();
    EXPECT_TRUE(acerca.isVisible());
    EXPECT_EQ(acerca.windowTitle(), QStringLiteral("Acerca de Salvix"));
}

// With neither registry value written there is nothing to start, so the user gets one plain
// message and the launcher stays unused.
TEST_F(AcercaDePrueba, InfoDelSistemaSinValoresDaElMensaje)
{
    PulsarInfo();
    ASSERT_EQ(inst.mensajes->mostrados.size(), 1);
    const auto &m = inst.mensajes->mostrados[0];
    EXPECT_EQ(m.texto, QStringLiteral("La información del sistema no está disponible en este momento"));
    EXPECT_EQ(m.icono, Icono::Ninguno);
    EXPECT_EQ(m.botones, Botones::Aceptar);
    EXPECT_EQ(m.titulo, QStringLiteral("Salvix"));
    EXPECT_TRUE(lanzador->inicios.isEmpty());
}

TEST_F(AcercaDePrueba, InfoDelSistemaPorElRegistro)
{
    const QString herramientas = registro.ruta(QStringLiteral("herramientas"));
    // Makes the location rows realistic: the program is looked for under this exact file name, in
    // capitals, inside the folder the registry names.
    salvix::test::EscribirArchivo(herramientas + QStringLiteral("/MSINFO32.EXE"), "#!/bin/sh\n");
    // An absolute PATH wins over the location. A PATH of the wrong type does not fall back: that
    // row has a usable location and still ends in the message. The location counts when PATH is
    // absent, and then only if the program is in that folder.
    const struct
    {
        const char *caso;
        std::optional<plataforma::RegistroAlmacen::Valor> path;
        std::optional<QString> ubicacion;
        QString iniciado; // "" : the message instead
    } casos[] = {
        {"path absoluto", plataforma::RegistroAlmacen::Valor::DeTexto("/usr/bin/info sistema"), {},
            QStringLiteral("/usr/bin/info sistema")},
        {"path gana a la ubicacion", plataforma::RegistroAlmacen::Valor::DeTexto("/opt/info"), herramientas,
            QStringLiteral("/opt/info")},
        {"path de otro tipo", plataforma::RegistroAlmacen::Valor::DeNumero(7), herramientas, QString()},
        {"path relativo", plataforma::RegistroAlmacen::Valor::DeTexto("msinfo"), {}, QString()},
        {"ubicacion con el programa", {}, herramientas, herramientas + QStringLiteral("/MSINFO32.EXE")},
        {"ubicacion sin el programa", {}, registro.ruta(QStringLiteral("vacia")), QString()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Values stay in the store from row to row, so both are removed first. In the first row
        // they were never written, which means that deleting a missing value must also report
        // success.
        ASSERT_TRUE(plataforma::RegistroAlmacen(registro.ruta()).Borrar(ClaveMsinfo, QStringLiteral("PATH")));
        ASSERT_TRUE(plataforma::RegistroAlmacen(registro.ruta()).Borrar(ClaveUbicacion, QStringLiteral("MSINFO")));
        if (c.path)
            Escribir(ClaveMsinfo, QStringLiteral("PATH"), *c.path);
        if (c.ubicacion)
            Escribir(
                ClaveUbicacion, QStringLiteral("MSINFO"), plataforma::RegistroAlmacen::Valor::DeTexto(*c.ubicacion));
        // Emptied so that the checks below see this row's click and not the ones before it.
        lanzador->inicios.clear();
        inst.mensajes->mostrados.clear();
        PulsarInfo();
        if (c.iniciado.isEmpty()) {
            EXPECT_TRUE(lanzador->inicios.isEmpty());
            EXPECT_EQ(inst.mensajes->Textos(), QStringList {AcercaDe::MensajeSinInfo});
        } else {
            EXPECT_EQ(lanzador->Programas(), QStringList {c.iniciado});
            // value(0) gives a default entry when the list is empty, so a failed check above does
            // not turn into a crash here.
            EXPECT_EQ(lanzador->inicios.value(0).argumentos, QStringList());
            EXPECT_TRUE(inst.mensajes->mostrados.isEmpty());
        }
    }
}

// The bench opens only behind a marker file the program folder's owner
// alone could have put there.
TEST_F(AcercaDePrueba, PuertaDelBancoDePruebas)
{
    // Changing a file's owner needs root. For an ordinary user the last row leaves the file as its
    // own, and the row then expects the bench to open.
    const bool root = ::geteuid() == 0;
    const struct
    {
        const char *caso;
        std::function<void(const QString &)> preparar;
        bool abre;
    } casos[] = {
        {"sin entrada", [](const QString &) {}, false},
        {"archivo propio", [](const QString &r) { salvix::test::EscribirArchivo(r, ""); }, true},
        {"carpeta", [](const QString &r) { QDir().mkpath(r); }, false},
        {"escribible por otros",
            [](const QString &r) {
                salvix::test::EscribirArchivo(r, "");
                // The write bit is added to the permissions already there, so it is the one
                // difference from the accepted "archivo propio" row.
                QFile::setPermissions(r, QFile::permissions(r) | QFile::WriteOther);
            },
            false},
        {"escribible por el grupo",
            [](const QString &r) {
                salvix::test::EscribirArchivo(r, "");
                QFile::setPermissions(r, QFile::permissions(r) | QFile::WriteGroup);
            },
            false},
        {"enlace a un archivo",
            [this](const QString &r) {
                // The target is an own, ordinary file that would pass by itself; the row shows
                // that the link is what gets refused.
                const QString destino = registro.ruta(QStringLiteral("destino"));
                salvix::test::EscribirArchivo(destino, "");
                QFile::link(destino, r);
            },
            false},
        {"de otro propietario",
            [root](const QString &r) {
                salvix::test::EscribirArchivo(r, "");
                if (root) {
                    // An ASSERT inside the lambda ends the lambda alone, so after a failed chown
                    // the row still runs its checks.
                    ASSERT_EQ(::chown(QFile::encodeName(r).constData(), 65534, 65534), 0);
                }
            },
            !root},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The earlier row may have left a file, a link or a folder. remove deals with the first
        // two and takes away the link, not its target; removeRecursively deals with the folder.
        QFile::remove(Pruebas());
        QDir(Pruebas()).removeRecursively();
        c.preparar(Pruebas());
        mostradas.clear();
        PulsarLogo();
        EXPECT_EQ(mostradas, c.abre ? QStringList {QStringLiteral("frmPruebas")} : QStringList());
        // Asks the check directly as well, so that a click without effect can be told apart from a
        // wrong decision about the file.
        EXPECT_EQ(AcercaDe::ExisteArchivoPruebas(inst.Programas()), c.abre);
    }
    EXPECT_TRUE(inst.mensajes->mostrados.isEmpty());
}

// The main window opens both through the setup room's windows, over itself.
TEST_F(AcercaDePrueba, VentanasDelPrincipal)
{
    QWidget propietario;
    // Hides the fixture's list of the same name; this test's handler fills the local one.
    QStringList mostradas;
    Dialogos::Responder([&](QDialog &d) -> std::optional<int> {
        mostradas.append(d.objectName());
        EXPECT_EQ(d.parentWidget(), &propietario);
        // Name and type must agree in both directions, so a window with the right name but another
        // class fails.
        EXPECT_EQ(qobject_cast<frmAbout *>(&d) != nullptr, d.objectName() == QStringLiteral("frmAbout"));
        EXPECT_EQ(
            qobject_cast<frmSoporteTecnico *>(&d) != nullptr, d.objectName() == QStringLiteral("frmSoporteTecnico"));
        return QDialog::Accepted;
    });
    VentanasPreparacion ventanas(inst.sesion);
    ventanas.AcercaDe(&propietario);
    ventanas.SoporteTecnico(&propietario);
    // The handler refers to local variables, so it has to be unset before they go out of scope;
    // TearDown would come too late.
    Dialogos::Responder(nullptr);
    EXPECT_EQ(mostradas, QStringList({"frmAbout", "frmSoporteTecnico"}));
}

} // namespace
