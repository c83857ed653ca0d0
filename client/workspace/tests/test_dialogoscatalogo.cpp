// The new-catalogue dialog and the log detail viewer, offscreen.
#include "CosturasPrueba.h"

#include "client/core/MainMod.h"
#include "client/workspace/frmDetalleLog.h"
#include "client/workspace/frmNuevoCatalogo.h"
#include "nuvex/ajustes/Configuracion.h"
#include "plataforma/DialogosArchivo.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/DialogosArchivoGrabados.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using espacio::prueba::CosturasPrueba;

namespace {

// Drives two windows with simulated clicks and keys: the dialog that names a new catalogue and the
// viewer of one log record. The tests find child widgets by object name, act on them, then compare
// the recorded messages, the labels and the public results. Messages and file choices go to
// recorders instead of real windows, so nothing waits for a user. The viewer is one shared window:
// a record and its id must be set before it is shown and loaded, and it is deleted after each
// test. This fixed moment dates the records, so the expected texts can be built from it.
const QDateTime Ahora(QDate(2026, 3, 18), QTime(10, 15, 30));

QStringList Textos(const CosturasPrueba &c)
{
    // Keeps the order of showing, so comparing the whole list also proves that no extra message
    // appeared.
    QStringList t;
    for (const auto &m : c.mensajes->mostrados)
        t << m.texto;
    return t;
}

class NuevoCatalogo : public ::testing::Test
{
protected:
    // The dialog already exists here, built as a member with a session that had no configuration.
    // The configuration therefore has to be in place before the dialog is shown and used.
    void SetUp() override
    {
        auto config = std::make_shared<nuvex::Configuracion>();
        config->setRutaCatalogos(carpeta.ruta());
        sesion.objConfig = config;
        // An empty file is enough to make the name "x" taken, which the duplicate case relies on.
        QFile x(carpeta.ruta(QStringLiteral("x.bqc")));
        ASSERT_TRUE(x.open(QIODevice::WriteOnly));
        dialogo.show();
    }
    void TearDown() override { sesion.objConfig.reset(); }
    void Escribir(const QString &nombre)
    {
        auto *caja = dialogo.findChild<QLineEdit *>(QStringLiteral("Text9"));
        caja->setText(nombre);
    }
    void Aceptar() { QTest::mouseClick(dialogo.findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton); }

    // Members are built in this order and destroyed in reverse: the message recorder is ready
    // before the dialog, and the session outlives the dialog that was given it.
    CosturasPrueba costuras {Ahora};
    salvix::test::CarpetaTemporal carpeta;
    SesionBqz sesion;
    frmNuevoCatalogo dialogo {sesion};
};

TEST_F(NuevoCatalogo, ElNombreSeCompruebaConLaReglaEstricta)
{
    // The last case shows that outer spaces are trimmed before the lookup: " x " becomes "x",
    // which meets the x.bqc made in SetUp. A tab inside the name is refused just like a colon.
    const struct
    {
        QString nombre;
        QString mensaje;
    } casos[] = {
        {"", "Se debe indicar un nombre para el catálogo"},
        {"a:b", "El nombre del catálogo no es válido. Algunos caracteres deben ser eliminados"},
        {"a\tb", "El nombre del catálogo no es válido. Algunos caracteres deben ser eliminados"},
        {" x ", "No se puede crear el catálogo de copia porque ya existe otro con el mismo nombre."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        // All the cases share one dialog and one recorder, so earlier messages must go before each
        // comparison.
        costuras.mensajes->mostrados.clear();
        Escribir(c.nombre);
        Aceptar();
        EXPECT_EQ(Textos(costuras), QStringList {c.mensaje});
        // A refusal leaves the dialog open and gives out no name, so the user can correct the
        // text.
        EXPECT_TRUE(dialogo.isVisible());
        EXPECT_TRUE(dialogo.NombreCat.isEmpty());
    }
    dialogo.findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->setPlainText(QStringLiteral(" notas "));
    // The same dialog that refused four names must still accept a good one; both the name and the
    // notes come back trimmed.
    Escribir(QStringLiteral(" ok "));
    Aceptar();
    EXPECT_EQ(dialogo.NombreCat, "ok");
    ASSERT_TRUE(dialogo.Catalogo);
    EXPECT_EQ(dialogo.Catalogo->Nombre(), "ok");
    EXPECT_EQ(dialogo.Catalogo->Descripcion(), "notas");
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
}

TEST_F(NuevoCatalogo, UnNombreMaloSeVeEnRojo)
{
    auto *caja = dialogo.findChild<QLineEdit *>(QStringLiteral("Text9"));
    // The colour follows the typing, without a click on the accept button: "a:" turns the box red,
    // and deleting the colon leaves "a", which is valid and restores white.
    QTest::keyClicks(caja, QStringLiteral("a:"));
    EXPECT_EQ(caja->palette().color(QPalette::Base), QColor(255, 192, 192));
    EXPECT_EQ(caja->palette().color(QPalette::Text), QColor(255, 0, 0));
    QTest::keyClick(caja, Qt::Key_Backspace);
    EXPECT_EQ(caja->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(NuevoCatalogo, EnModoForzadoNoSePuedeSalirSinNombre)
{
    dialogo.Forzar();
    EXPECT_FALSE(dialogo.findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled());
    QTest::keyClick(&dialogo, Qt::Key_Escape);
    EXPECT_TRUE(dialogo.isVisible());
    // QWidget::close returns false when the window refuses to close, so the result and the
    // visibility are both checked.
    EXPECT_FALSE(dialogo.close());
    EXPECT_TRUE(dialogo.isVisible());
    // Escape and close() each bring one message, hence two. The assertion also guards the index on
    // the next line.
    ASSERT_EQ(costuras.mensajes->mostrados.size(), 2);
    EXPECT_TRUE(Textos(costuras)[1].startsWith("Actualmente no existe ningún catálogo de copia. \r\n\r\n"));
    // A valid name is the way out of forced mode: accepting it closes the dialog as usual.
    Escribir(QStringLiteral("primero"));
    Aceptar();
    EXPECT_EQ(dialogo.NombreCat, "primero");
    EXPECT_FALSE(dialogo.isVisible());
}

TEST_F(NuevoCatalogo, CancelarNoDaCatalogo)
{
    // A valid name is typed first, so the empty results below come from cancelling and not from an
    // empty box.
    Escribir(QStringLiteral("ok"));
    QTest::mouseClick(dialogo.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_TRUE(dialogo.NombreCat.isEmpty());
    EXPECT_FALSE(dialogo.Catalogo);
}

// --- Viewer -------------------------------------------------------------------

class Visor : public ::testing::Test
{
protected:
    void SetUp() override { plataforma::DialogosArchivo::Establecer(dialogos); }
    void TearDown() override
    {
        plataforma::DialogosArchivo::Establecer(nullptr);
        // The window is shared between callers of Instancia, so it is deleted here to keep one
        // test's record out of the next.
        delete frmDetalleLog::Instancia();
    }
    // Builds a record with one entry per type, in the order given. An entry's text is "e" plus its
    // type, so 16 gives "e16".
    static std::shared_ptr<nuvex::Registro> Registro(const QList<quint8> &tipos)
    {
        auto r = std::make_shared<nuvex::Registro>();
        r->setDescripcion(QStringLiteral("Copia de Fotos"));
        r->setUsuario(QStringLiteral("ana"));
        r->setEquipo(QStringLiteral("PC-ANA"));
        r->setCodigo(QStringLiteral("1002"));
        r->setFechaHora(Ahora);
        for (quint8 t : tipos)
            r->AgregarEntrada(
                std::make_shared<nuvex::EntradaRegistro>(t, QStringLiteral("e") + QString::number(t), Ahora));
        return r;
    }
    frmDetalleLog *Abrir(const std::shared_ptr<nuvex::Registro> &r, const QString &id)
    {
        frmDetalleLog *v = frmDetalleLog::Instancia();
        // The record and its id go in before Cargar, which fills the widgets from them. Calling
        // this again reuses the window and replaces its contents.
        v->log = r;
        v->Id = id;
        v->Mostrar();
        v->Cargar();
        return v;
    }

    CosturasPrueba costuras {Ahora};
    std::shared_ptr<salvix::test::DialogosArchivoGrabados> dialogos
        = std::make_shared<salvix::test::DialogosArchivoGrabados>();
    salvix::test::CarpetaTemporal carpeta;
};

TEST_F(Visor, CadaTipoTieneSuIconoTextoYCuenta)
{
    // Types are bits that can be combined, and the most serious one decides: 16 | 128 shows as an
    // error although it also says completed, 8 | 32 as an error, and 8 | 128 as a warning.
    const struct
    {
        quint8 tipo;
        const char *icono;
        const char *texto;
    } casos[] = {{0, "g", "Información"}, {1, "g", "Información"}, {8, "h", "Aviso"}, {64, "h", "Aviso"},
        {16, "i", "Error"}, {32, "i", "Error"}, {128, "j", "Completado"}, {16 | 128, "i", "Error"},
        {8 | 32, "i", "Error"}, {8 | 128, "h", "Aviso"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(int(c.tipo));
        frmDetalleLog *v = Abrir(Registro({c.tipo}), QStringLiteral("7"));
        auto *lista = v->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
        // The window is reused for each case, so a single row also proves that loading clears the
        // previous list.
        ASSERT_EQ(lista->topLevelItemCount(), 1);
        EXPECT_EQ(lista->topLevelItem(0)->text(0), c.texto);
        EXPECT_EQ(lista->topLevelItem(0)->data(0, Qt::UserRole).toString(), c.icono);
        const QString estado = v->findChild<QStatusBar *>()->findChild<QLabel *>()->text();
        // An entry is counted once, under the type it is shown as: 8 | 32 adds one error and no
        // warning.
        const bool error = QString(c.icono) == "i", aviso = QString(c.icono) == "h";
        EXPECT_TRUE(estado.endsWith(QStringLiteral("  Núm. registros: 1  Núm. Errores: ") + (error ? "1" : "0")
            + "  Núm. Avisos: " + (aviso ? "1" : "0")))
            << estado.toStdString();
    }
}

TEST_F(Visor, CabeceraEstadoYSustitucion)
{
    // Whatever the desktop's locale, the moment reads as in the operation monitors.
    const QLocale antes;
    // The default locale belongs to the whole process, so it is changed only while the window is
    // filled and put back before the checks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    frmDetalleLog *v = Abrir(Registro({1, 16, 32, 8, 128}), QStringLiteral("42"));
    QLocale::setDefault(antes);
    const QString momento = Ahora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // Of the five entries 16 and 32 are errors and 8 is a warning; 1 and 128 count only in the
    // total.
    EXPECT_EQ(v->findChild<QStatusBar *>()->findChild<QLabel *>()->text(),
        "Registro de fecha " + momento + "  Núm. registros: 5  Núm. Errores: 2  Núm. Avisos: 1");
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("LblId"))->text(), "42");
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("LblUsuarioEquipo"))->text(), "ana / PC-ANA");
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("LblCodTipo"))->text(), "1002");

    // A second record replaces the first in the same window.
    frmDetalleLog *otro = Abrir(Registro({64}), QStringLiteral("43"));
    EXPECT_EQ(otro, v);
    EXPECT_EQ(v->findChild<QTreeWidget *>(QStringLiteral("ListView1"))->topLevelItemCount(), 1);

    // An empty record shows the id alone.
    Abrir(std::make_shared<nuvex::Registro>(), QStringLiteral("44"));
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("LblId"))->text(), "44");
    // The description of the earlier records must be wiped, not left standing beside the new id.
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("LblDesc"))->text(), "");
    EXPECT_EQ(v->findChild<QTreeWidget *>(QStringLiteral("ListView1"))->topLevelItemCount(), 0);
}

TEST_F(Visor, GuardarComoPorElDialogoDeArchivos)
{
    frmDetalleLog *v = Abrir(Registro({1}), QStringLiteral("42"));
    auto *boton = v->findChild<QPushButton *>(QStringLiteral("GuardarComo"));
    const QString ruta = carpeta.ruta(QStringLiteral("volcado.txt"));

    // Cancel: nothing.
    QTest::mouseClick(boton, Qt::LeftButton);
    // With no path queued in elegidos the recorder answers as a cancelled dialog. The request is
    // still recorded, so its title, filter and starting folder can be checked.
    ASSERT_EQ(dialogos->peticiones.size(), 1);
    EXPECT_EQ(dialogos->peticiones[0].titulo, "Nombre de archivo para volcar el LOG");
    EXPECT_EQ(dialogos->peticiones[0].filtro, "Archivos TXT (*.txt)");
    EXPECT_EQ(dialogos->peticiones[0].carpeta, QDir::homePath());
    EXPECT_TRUE(costuras.mensajes->mostrados.isEmpty());

    // Saved, then Yes (the default button) opens the very file.
    dialogos->elegidos = {ruta};
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(ruta));
    ASSERT_EQ(costuras.mensajes->mostrados.size(), 1);
    EXPECT_EQ(Textos(costuras)[0],
        "Se ha guardado un volcado de este registro en: \r\n\r\n" + ruta + "\r\n\r\n¿Desea abrirlo?");
    EXPECT_EQ(costuras.abridor->entregadas, QList<QUrl> {QUrl::fromLocalFile(ruta)});

    // A write that fails says so.
    costuras.mensajes->mostrados.clear();
    // The parent folders do not exist, so the file cannot be created. The single message then
    // names the chosen path, and the question about opening the file does not appear.
    dialogos->elegidos = {carpeta.ruta(QStringLiteral("no/existe/volcado.txt"))};
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(Textos(costuras), QStringList {"No se pudo guardar el volcado en " + dialogos->elegidos.first()});
}

} // namespace
