// The copy-now confirmation, the restore-options dialog and the deletion
// list, driven as a user drives them: their results after exec() for every
// way out.

#include "client/workspace/frmCopiaAhora.h"
#include "client/workspace/frmDecisionesDeRestaurarcion.h"
#include "client/workspace/frmDelete.h"
#include "client/workspace/frmSobrescribir.h"
#include "plataforma/AbridorUrl.h"
#include "plataforma/Mensajes.h"
#include "testsupport/AbridorGrabado.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/MensajesGrabados.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using plataforma::Mensajes;

namespace {

// The ways a user can leave a dialog: the confirming button, the cancel button, the Escape key and
// the window's close box. Salir carries out each one.
enum class Salida { Boton, Cancelar, Esc, CajaCierre };

// Runs the dialog modally; `accion` acts once it is shown.
void Ejecutar(QDialog &dialogo, const std::function<void()> &accion)
{
    // A zero timer fires only once an event loop runs, here the one inside exec(), so the action
    // finds the dialog open. The action has to close the dialog, or exec() does not return.
    QTimer::singleShot(0, &dialogo, accion);
    dialogo.exec();
}

// Finds a child control by its objectName and type. A missing one fails the test with its name,
// but the null pointer is still returned, since EXPECT_NE does not stop the test.
template <class T> T *Hijo(QWidget &w, const char *nombre)
{
    T *hijo = w.findChild<T *>(QString::fromLatin1(nombre));
    EXPECT_NE(hijo, nullptr) << nombre;
    return hijo;
}

// Leaves the dialog in the given way; the two names are the objectNames of the confirming and
// cancelling buttons, used only by the first two cases.
void Salir(QDialog &d, Salida salida, const char *boton, const char *cancelar)
{
    switch (salida) {
    case Salida::Boton:
        QTest::mouseClick(Hijo<QPushButton>(d, boton), Qt::LeftButton);
        break;
    case Salida::Cancelar:
        QTest::mouseClick(Hijo<QPushButton>(d, cancelar), Qt::LeftButton);
        break;
    case Salida::Esc:
        QTest::keyClick(&d, Qt::Key_Escape);
        break;
    case Salida::CajaCierre:
        // close() sends the same close event as the title bar's box, so the dialog's own closing
        // path runs.
        d.close();
        break;
    }
}

} // namespace

// Checks both result flags after each way out. Copiar follows the button used, while ApagarEquipo
// follows the check box even when the copy is cancelled.
TEST(CopiaAhora, ResultsForEveryWayOut)
{
    struct Caso
    {
        Salida salida;
        bool marcar;
        bool copiar;
        bool apagar;
    };
    // The third row shows the difference: the box is ticked and the dialog cancelled, so Copiar
    // ends false but ApagarEquipo stays true.
    const Caso casos[] = {
        {Salida::Boton, false, true, false},
        {Salida::Boton, true, true, true},
        {Salida::Cancelar, true, false, true},
        {Salida::Esc, false, false, false},
        {Salida::CajaCierre, false, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(int(c.salida));
        frmCopiaAhora d;
        d.setNombreCatalogo(QStringLiteral("Documentos"));
        // Set to true beforehand so that the check inside the run proves the dialog clears it on
        // opening, and not merely that it starts false.
        d.Copiar = true;
        Ejecutar(d, [&] {
            EXPECT_FALSE(d.Copiar);
            EXPECT_EQ(Hijo<QLabel>(d, "Label3")->text(), QStringLiteral("Documentos"));
            if (c.marcar)
                QTest::mouseClick(Hijo<QCheckBox>(d, "chkApagar"), Qt::LeftButton);
            Salir(d, c.salida, "cmdIniciar", "cmdCancelar");
        });
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.Copiar, c.copiar);
        EXPECT_EQ(d.ApagarEquipo, c.apagar);
    }
}

// The restore-options dialog leaves its result in the shared objOpcionesRestauracion, so the
// fixture sets that and the message fake before each test and clears both afterwards.
class OpcionesRestauracion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mensajes = std::make_shared<salvix::test::MensajesGrabados>();
        Mensajes::Establecer(mensajes);
        // A leftover object from an earlier run is simulated here; the tests then see whether the
        // dialog drops it.
        objOpcionesRestauracion = std::make_shared<nuvex::OpcionesRestauracion>();
    }
    void TearDown() override
    {
        Mensajes::Establecer(nullptr);
        objOpcionesRestauracion.reset();
    }
    std::shared_ptr<salvix::test::MensajesGrabados> mensajes;
};

// With original locations chosen, the base folder is not checked: a path that does not exist is
// accepted without a message and is still stored.
TEST_F(OpcionesRestauracion, OriginalsKeepTheTextAndTheTickedBoxes)
{
    frmDecisionesDeRestaurarcion d;
    Ejecutar(d, [&] {
        // The object made in SetUp is already gone once the dialog is open, so a null result
        // afterwards means nothing was accepted.
        EXPECT_EQ(objOpcionesRestauracion, nullptr);
        EXPECT_TRUE(Hijo<QRadioButton>(d, "optOriginales")->isChecked());
        EXPECT_FALSE(Hijo<QLineEdit>(d, "txtCarpetaBase")->isEnabled());
        EXPECT_FALSE(Hijo<QPushButton>(d, "cmdExaminar")->isEnabled());
        EXPECT_EQ(Hijo<QLineEdit>(d, "txtCarpetaBase")->text(), QDir::toNativeSeparators(QDir::homePath()));
        // The box starts ticked, so one click clears it; ConservarFechas then reads false while
        // the two untouched options stay true.
        QTest::mouseClick(Hijo<QCheckBox>(d, "chkFechas"), Qt::LeftButton);
        // setText works on the disabled field too. The surrounding spaces are there to show that
        // the stored path is trimmed to "/no/existe".
        Hijo<QLineEdit>(d, "txtCarpetaBase")->setText(QStringLiteral("  /no/existe  "));
        QTest::mouseClick(Hijo<QPushButton>(d, "cmdRestaurar"), Qt::LeftButton);
    });
    ASSERT_NE(objOpcionesRestauracion, nullptr);
    EXPECT_TRUE(objOpcionesRestauracion->UbicacionesOriginales());
    EXPECT_FALSE(objOpcionesRestauracion->UsarCarpetaBase());
    EXPECT_TRUE(objOpcionesRestauracion->ConservarAtributos());
    EXPECT_FALSE(objOpcionesRestauracion->ConservarFechas());
    EXPECT_TRUE(objOpcionesRestauracion->AvisarSobrescribir());
    EXPECT_EQ(objOpcionesRestauracion->CarpetaBase(), QStringLiteral("/no/existe"));
    EXPECT_TRUE(mensajes->mostrados.empty());
}

// A base folder that does not exist keeps the dialog open with one warning; choosing an existing
// folder afterwards lets the same button finish.
TEST_F(OpcionesRestauracion, MissingBaseFolderWarnsAndStaysThenExaminarFills)
{
    salvix::test::CarpetaTemporal carpeta;
    frmDecisionesDeRestaurarcion d;
    QString tituloPedido;
    // The replacement chooser returns at once, where a real folder dialog would wait for a user.
    // It also records the title and checks that the dialog is the owner.
    d.setSelectorCarpeta([&](QWidget *propietario, const QString &titulo) {
        EXPECT_EQ(propietario, &d);
        tituloPedido = titulo;
        return carpeta.ruta();
    });
    bool seguiaAbierto = false;
    bool foco = false;
    Ejecutar(d, [&] {
        d.activateWindow();
        QTest::mouseClick(Hijo<QRadioButton>(d, "optCarpetaBase"), Qt::LeftButton);
        EXPECT_TRUE(Hijo<QPushButton>(d, "cmdExaminar")->isEnabled());
        Hijo<QLineEdit>(d, "txtCarpetaBase")->setText(carpeta.ruta(QStringLiteral("falta")));
        QTest::mouseClick(Hijo<QPushButton>(d, "cmdRestaurar"), Qt::LeftButton);
        // Both flags are taken during the run, because the second press of cmdRestaurar closes the
        // dialog and this moment cannot be observed later.
        seguiaAbierto = d.isVisible();
        // focusWidget() tells which child has the focus within the dialog, so the check does not
        // depend on the window being the active one.
        foco = d.focusWidget() == Hijo<QLineEdit>(d, "txtCarpetaBase");
        EXPECT_EQ(objOpcionesRestauracion, nullptr);
        QTest::mouseClick(Hijo<QPushButton>(d, "cmdExaminar"), Qt::LeftButton);
        EXPECT_EQ(Hijo<QLineEdit>(d, "txtCarpetaBase")->text(), carpeta.ruta());
        QTest::mouseClick(Hijo<QPushButton>(d, "cmdRestaurar"), Qt::LeftButton);
    });
    EXPECT_TRUE(seguiaAbierto);
    EXPECT_TRUE(foco);
    // Exactly one message for two presses of cmdRestaurar: the first warned, the second passed.
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_EQ(mensajes->mostrados[0].texto,
        QStringLiteral("La carpeta base indicada no existe. Es necesario indicar "
                       "una carpeta válida para continuar."));
    EXPECT_EQ(mensajes->mostrados[0].icono, Mensajes::Icono::Aviso);
    EXPECT_EQ(tituloPedido, QStringLiteral("Selecciona una carpeta"));
    ASSERT_NE(objOpcionesRestauracion, nullptr);
    EXPECT_TRUE(objOpcionesRestauracion->UsarCarpetaBase());
    EXPECT_EQ(objOpcionesRestauracion->CarpetaBase(), carpeta.ruta());
}

// Leaving without cmdRestaurar gives a null result, even after the base folder option was
// selected.
TEST_F(OpcionesRestauracion, CancelEscAndCloseBoxHandBackNothing)
{
    for (Salida s : {Salida::Cancelar, Salida::Esc, Salida::CajaCierre}) {
        SCOPED_TRACE(int(s));
        frmDecisionesDeRestaurarcion d;
        // Stands for a folder choice that was called off; the field must then keep the home folder
        // it started with.
        d.setSelectorCarpeta([](QWidget *, const QString &) { return QString(); });
        Ejecutar(d, [&] {
            QTest::mouseClick(Hijo<QRadioButton>(d, "optCarpetaBase"), Qt::LeftButton);
            QTest::mouseClick(Hijo<QPushButton>(d, "cmdExaminar"), Qt::LeftButton);
            EXPECT_EQ(Hijo<QLineEdit>(d, "txtCarpetaBase")->text(), QDir::toNativeSeparators(QDir::homePath()));
            Salir(d, s, "cmdRestaurar", "cmdCancelar");
        });
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(objOpcionesRestauracion, nullptr);
    }
}

// Each way out is tried on a fresh window, and the help button is pressed first in each pass to
// show that it neither closes the window nor decides the result.
TEST(Eliminacion, ContinuarOnlyByItsButtonAndAyudaOpensItsPage)
{
    auto abridor = std::make_shared<salvix::test::AbridorGrabado>();
    // Addresses go to the recorder, so pressing help does not start a browser.
    plataforma::AbridorUrl::Establecer(abridor);
    const SesionBqz sesion;
    const Salida salidas[] = {Salida::Boton, Salida::Cancelar, Salida::Esc, Salida::CajaCierre};
    for (Salida s : salidas) {
        SCOPED_TRACE(int(s));
        // With null for both pointers there is nothing to list, which is why ListView1 is expected
        // to have no rows.
        frmDelete d(sesion, nullptr, nullptr);
        d.Continuar = true;
        Ejecutar(d, [&] {
            EXPECT_FALSE(d.Continuar);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Eliminar archivos"));
            EXPECT_EQ(Hijo<QLabel>(d, "Label1")->text(),
                QStringLiteral("Atención: los archivos que aparecen en esta lista serán eliminados en todas las copias "
                               "del catálogo. Esta operación no se puede deshacer."));
            EXPECT_EQ(Hijo<QTreeWidget>(d, "ListView1")->topLevelItemCount(), 0);
            QTest::mouseClick(Hijo<QPushButton>(d, "cmdAyuda"), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            Salir(d, s, "cmdContinuar", "cmdCancelar");
        });
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.Continuar, s == Salida::Boton);
    }
    // One help press in each of the four passes gives four recorded addresses.
    ASSERT_EQ(abridor->entregadas.size(), 4);
    EXPECT_TRUE(abridor->Direcciones()[0].endsWith(QStringLiteral("/delete_archivos")))
        << abridor->Direcciones()[0].toStdString();
    plataforma::AbridorUrl::Establecer(nullptr);
}

// The overwrite question: one per file until an answer for all the files left.
TEST(Sobrescribir, AnAnswerForAllStandsForTheRestOfTheRun)
{
    using R = PreguntaSobrescribir::Respuesta;
    // Each case runs over four files. In the second, file 0 is refused, file 1 gets yes to all,
    // and files 2 and 3 are overwritten unasked: false, true, true, true after two questions.
    const struct
    {
        const char *nombre;
        std::vector<R> respuestas; // given in turn to the questions asked
        std::vector<bool> sobrescritos; // for four files
        int preguntas;
    } casos[] = {
        {"one by one", {R::Si, R::No, R::No, R::Si}, {true, false, false, true}, 4},
        {"yes to all at the second", {R::No, R::SiATodo}, {false, true, true, true}, 2},
        {"no to all at once", {R::NoATodo}, {false, false, false, false}, 1},
        {"yes then no to all", {R::Si, R::NoATodo}, {true, false, false, false}, 2},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        QStringList preguntadas;
        size_t siguiente = 0;
        PreguntaSobrescribir pregunta([&](const QString &ruta) {
            preguntadas << ruta;
            // A question beyond the prepared answers gets No instead of reading past the vector,
            // and the surplus shows up in the count below.
            return siguiente < c.respuestas.size() ? c.respuestas[siguiente++] : R::No;
        });
        std::vector<bool> sobrescritos;
        // One PreguntaSobrescribir serves all four files, because the answer for all is remembered
        // in that object; each case makes a new one.
        for (int i = 0; i < 4; ++i)
            sobrescritos.push_back(pregunta.Sobrescribir(QStringLiteral("/datos/%1.txt").arg(i)));
        EXPECT_EQ(sobrescritos, c.sobrescritos);
        EXPECT_EQ(preguntadas.size(), c.preguntas);
        // The first file is asked about in every case, as no earlier answer can cover it; value(0)
        // gives an empty string if nothing was asked.
        EXPECT_EQ(preguntadas.value(0), QStringLiteral("/datos/0.txt"));
    }
}

// Each button must lead to its own answer, and Escape must count as No, so that the existing file
// is kept when the user makes no choice.
TEST(Sobrescribir, TheWindowsButtonsGiveTheirAnswersAndEscKeeps)
{
    using R = PreguntaSobrescribir::Respuesta;
    // The null label marks the Escape row, which has no button to press.
    const std::pair<const char *, R> botones[]
        = {{"Sí", R::Si}, {"Sí a todo", R::SiATodo}, {"No", R::No}, {"No a todo", R::NoATodo}, {nullptr, R::No}};
    for (const auto &[rotulo, respuesta] : botones) {
        SCOPED_TRACE(rotulo ? rotulo : "Esc");
        frmSobrescribir ventana(QStringLiteral("/home/ana/informe.txt"));
        EXPECT_EQ(Hijo<QLabel>(ventana, "lblPregunta")->text(),
            QStringLiteral("El archivo /home/ana/informe.txt ya existe.\n\n¿Desea sobrescribirlo?"));
        QStringList rotulos;
        for (const QPushButton *b : ventana.findChildren<QPushButton *>())
            rotulos << b->text();
        // Comparing the whole list fixes the labels, their order and the absence of further
        // buttons.
        EXPECT_EQ(rotulos, (QStringList {"Sí", "Sí a todo", "No", "No a todo"}));
        // The label is copied through an initialised capture because a structured binding could
        // not be captured by name before C++20.
        Ejecutar(ventana, [&ventana, rotulo = rotulo] {
            if (!rotulo) {
                QTest::keyClick(&ventana, Qt::Key_Escape);
                return;
            }
            // Labels are compared in full, since "Sí" and "No" are also the beginnings of the two
            // answers for all.
            for (QPushButton *b : ventana.findChildren<QPushButton *>())
                if (b->text() == QString::fromUtf8(rotulo))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        // The window reports its choice through the dialog's result code, which RespuestaDe turns
        // back into an answer.
        EXPECT_EQ(frmSobrescribir::RespuestaDe(ventana.result()), respuesta);
    }
}
