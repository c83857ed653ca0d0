/*
 * Drives the Qt versions of message boxes, URL opening and file dialogs, and checks both what they
 * show and what they return. A call that opens a modal window does not return until the window
 * closes, so each of those tests first arms a polling timer whose callback inspects the window and
 * then answers it with keys, a click or a direct close. What the callback saw is stored in locals
 * that are checked after the call returns. The URL and file dialog tests install their
 * implementation through the static Establecer and pass nullptr at the end, because that slot is
 * shared by the whole process.
 */
#include "plataforma/AbridorUrlQt.h"
#include "plataforma/DialogosArchivoQt.h"
#include "plataforma/MensajesQt.h"

#include "ImpresionQt.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace plataforma;

namespace {

using R = Mensajes::Respuesta;
using B = Mensajes::Botones;

// Runs `accion` on the modal window of class T as soon as it is shown.
template <class T> void AlMostrarseVentana(const std::function<void(T *)> &accion)
{
    // The timer belongs to qApp rather than to this function, which returns before the window
    // exists. It polls every 10 ms.
    auto *sondeo = new QTimer(qApp);
    sondeo->setInterval(10);
    // The lambda copies accion because the caller's function object may be gone by the time the
    // timer fires.
    QObject::connect(sondeo, &QTimer::timeout, sondeo, [sondeo, accion] {
        auto *ventana = qobject_cast<T *>(QApplication::activeModalWidget());
        // With no modal window, or one of another class, the cast yields null and the next tick
        // tries again.
        if (!ventana || !ventana->isVisible())
            return;
        // Stop before running the action: if the action lets events run, another tick would answer
        // the same window twice. Deletion is deferred because this code runs inside the timer's
        // own signal.
        sondeo->stop();
        sondeo->deleteLater();
        accion(ventana);
    });
    sondeo->start();
}

// Runs `accion` on the message box as soon as it is shown.
void AlMostrarse(std::function<void(QMessageBox *)> accion)
{
    AlMostrarseVentana<QMessageBox>(accion);
}

// Compares the visible text exactly, and returns null when no button carries it. The caller then
// closes the box itself.
QPushButton *BotonConTexto(QMessageBox *caja, const QString &texto)
{
    const QList<QAbstractButton *> botones = caja->buttons();
    for (QAbstractButton *b : botones) {
        if (b->text() == texto)
            return qobject_cast<QPushButton *>(b);
    }
    return nullptr;
}

// One way of answering a box: the button set shown, the default button, the input sent and the
// answer that must come back.
struct CasoCaja
{
    const char *nombre;
    B botones;
    // Zero-based position within the button set. With AceptarCancelar, 1 makes Cancelar the
    // default, so Enter answers Cancelar; with SiNo, 0 makes Enter answer Si.
    int porDefecto;
    const char *pulsar; // a button's text, or "Enter" / "Escape"
    R esperada;
};

// Escape depends on the set: it gives Cancelar where that button exists, and Aceptar when that is
// the only button.
const CasoCaja kCajas[] = {
    {"SiNoPulsaNo", B::SiNo, 0, "No", R::No},
    {"SiNoCancelarPulsaSi", B::SiNoCancelar, 1, "Sí", R::Si},
    {"EscapeEsCancelar", B::SiNoCancelar, 0, "Escape", R::Cancelar},
    {"EnterEsElBotonPorDefecto", B::AceptarCancelar, 1, "Enter", R::Cancelar},
    {"EnterEnSiNo", B::SiNo, 0, "Enter", R::Si},
    {"EscapeEnAceptarSolo", B::Aceptar, 0, "Escape", R::Aceptar},
    {"ReintentarCancelar", B::ReintentarCancelar, 0, "Reintentar", R::Reintentar},
    {"AnularReintentarOmitir", B::AnularReintentarOmitir, 2, "Anular", R::Anular},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of CasoCaja.
// Failures then show the case name instead of raw bytes.
void PrintTo(const CasoCaja &c, std::ostream *os)
{
    *os << c.nombre;
}

class PlataformaMensajesQt : public testing::TestWithParam<CasoCaja>
{
};

TEST_P(PlataformaMensajesQt, RespondeElBotonPulsado)
{
    const CasoCaja &c = GetParam();
    Mensajes::Mensaje m;
    // The tag and the entity would both vanish if the text were rendered as markup, so an
    // unchanged string matters here.
    m.texto = QStringLiteral("<b>Error</b> en &amp; copia");
    m.titulo = QStringLiteral("Salvix");
    m.icono = Mensajes::Icono::Aviso;
    m.botones = c.botones;
    m.botonPorDefecto = c.porDefecto;

    QString textoVisto;
    QString tituloVisto;
    // Format and icon start at values other than the expected PlainText and Warning, so a callback
    // that never ran cannot pass by accident.
    Qt::TextFormat formato = Qt::RichText;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    QStringList botones;
    bool pulsado = false;
    // Must be armed before Mostrar, which blocks while the box is open. The captured locals are
    // still alive when the callback writes to them.
    AlMostrarse([&](QMessageBox *caja) {
        textoVisto = caja->text();
        tituloVisto = caja->windowTitle();
        formato = caja->textFormat();
        icono = caja->icon();
        const QList<QAbstractButton *> lista = caja->buttons();
        for (QAbstractButton *b : lista)
            botones.append(b->text());
        // Decoded as UTF-8 because a button text such as "Sí" is not ASCII.
        const QString pulsar = QString::fromUtf8(c.pulsar);
        if (pulsar == QLatin1String("Enter")) {
            QTest::keyClick(caja, Qt::Key_Return);
            pulsado = true;
        } else if (pulsar == QLatin1String("Escape")) {
            QTest::keyClick(caja, Qt::Key_Escape);
            pulsado = true;
        } else if (QPushButton *b = BotonConTexto(caja, pulsar)) {
            QTest::mouseClick(b, Qt::LeftButton);
            pulsado = true;
        } else {
            caja->done(0); // let the test fail instead of hanging
        }
    });

    const R r = MensajesQt().Mostrar(m);
    // Checked first, since the answer after a forced close says nothing about the buttons.
    ASSERT_TRUE(pulsado) << "button missing";
    EXPECT_EQ(r, c.esperada);
    EXPECT_EQ(formato, Qt::PlainText);
    EXPECT_EQ(textoVisto, m.texto);
    EXPECT_EQ(tituloVisto, m.titulo);
    EXPECT_EQ(icono, QMessageBox::Warning);
    // Only the number of buttons is compared with the answers listed for the set; the texts are
    // exercised by the cases that click one.
    EXPECT_EQ(botones.size(), Mensajes::RespuestasDe(c.botones).size());
}

// The name becomes part of the test's name, so each nombre must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Casos, PlataformaMensajesQt, testing::ValuesIn(kCajas),
    [](const testing::TestParamInfo<CasoCaja> &i) { return std::string(i.param.nombre); });

TEST(PlataformaMensajesQtTexto, ElMarcadoSeVeComoTexto)
{
    QString visto;
    AlMostrarse([&](QMessageBox *caja) {
        // Looks at the labels inside the box, because the format that counts is the one the label
        // really draws with.
        const QList<QLabel *> etiquetas = caja->findChildren<QLabel *>();
        for (QLabel *l : etiquetas) {
            // A label in any other format leaves visto empty, so the single comparison at the end
            // covers text and format together.
            if (l->text().contains(QLatin1String("Error")))
                visto = l->textFormat() == Qt::PlainText ? l->text() : QString();
        }
        caja->accept();
    });
    MensajesQt().Mostrar(
        {QStringLiteral("<a href='x'>Error</a>"), QStringLiteral("Salvix"), Mensajes::Icono::Error, B::Aceptar, 0});
    EXPECT_EQ(visto, QStringLiteral("<a href='x'>Error</a>"));
}

// Stands in for the desktop: QDesktopServices hands every address of a
// scheme with a registered handler to it instead of the system.
class Escritorio : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> recibidas;
public slots:
    // Called by name through the string given to setUrlHandler. It has to remain a slot named
    // abrir, and the class needs the moc include at the end.
    void abrir(const QUrl &url) { recibidas.append(url); }
};

TEST(PlataformaAbridorUrlQt, SoloLoPermitidoLlegaAQDesktopServices)
{
    Escritorio escritorio;
    // The refused schemes are registered too: if one got through, it would land in recibidas
    // instead of reaching the system.
    const char *esquemas[] = {"http", "https", "mailto", "file", "javascript", "data", "smb"};
    for (const char *e : esquemas)
        QDesktopServices::setUrlHandler(QString::fromLatin1(e), &escritorio, "abrir");
    AbridorUrl::Establecer(std::make_shared<AbridorUrlQt>());

    salvix::test::CarpetaTemporal dir;
    const QString informe = dir.ruta(QStringLiteral("informe.txt"));
    salvix::test::EscribirArchivo(informe, "x\n");

    EXPECT_TRUE(AbridorUrl::AbrirUrl(QUrl(QStringLiteral("https://ayuda.example/manual"))));
    EXPECT_TRUE(AbridorUrl::AbrirUrl(QUrl(QStringLiteral("mailto:soporte@example.com"))));
    EXPECT_FALSE(AbridorUrl::AbrirUrl(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(AbridorUrl::AbrirUrl(QUrl(QStringLiteral("data:text/html,x"))));
    EXPECT_FALSE(AbridorUrl::AbrirUrl(QUrl(QStringLiteral("smb://srv/x"))));
    EXPECT_FALSE(AbridorUrl::AbrirUrl(QUrl::fromLocalFile(informe))) << "a file only through AbrirArchivo";
    EXPECT_TRUE(AbridorUrl::AbrirArchivo(informe));
    // Even called directly, the Qt opener refuses what the filter would.
    EXPECT_FALSE(AbridorUrlQt().Entregar(QUrl(QStringLiteral("javascript:alert(2)"))));
    EXPECT_FALSE(AbridorUrlQt().Entregar(QUrl::fromLocalFile(dir.ruta())));

    // Exactly the three accepted addresses, in call order. The file is expected under its
    // canonical path, which differs from the given one when the temporary folder is reached
    // through a link.
    EXPECT_EQ(escritorio.recibidas,
        QList<QUrl>(
            {QUrl(QStringLiteral("https://ayuda.example/manual")), QUrl(QStringLiteral("mailto:soporte@example.com")),
                QUrl::fromLocalFile(QFileInfo(informe).canonicalFilePath())}));
    // Handlers are registered for the whole process, so they are removed while escritorio still
    // exists.
    for (const char *e : esquemas)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(e));
    AbridorUrl::Establecer(nullptr);
}

void Teclear(QFileDialog *dialogo, const QString &nombre)
{
    // This is the object name inside Qt's own file dialog; a native dialog has no such child to
    // type into.
    auto *caja = dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(caja, nullptr);
    // Empties the field first, so that text already in it does not become part of the name.
    caja->clear();
    QTest::keyClicks(caja, nombre);
    QTest::keyClick(caja, Qt::Key_Return);
}

TEST(PlataformaDialogosArchivoQt, CadaTipoAbreSuDialogoYCancelarNoDaNada)
{
    DialogosArchivo::Establecer(std::make_shared<DialogosArchivoQt>());
    salvix::test::CarpetaTemporal dir;
    salvix::test::EscribirArchivo(dir.ruta(QStringLiteral("a.ini")), "[x]\n");
    QWidget propietario;
    propietario.show();

    // Starts as the opposite of the AcceptSave expected below, so the check depends on the
    // callback having run.
    QFileDialog::AcceptMode modo = QFileDialog::AcceptOpen;
    QFileDialog::FileMode archivos = QFileDialog::AnyFile;
    QString titulo;
    QWidget *padre = nullptr;
    AlMostrarseVentana<QFileDialog>([&](QFileDialog *d) {
        modo = d->acceptMode();
        archivos = d->fileMode();
        titulo = d->windowTitle();
        padre = d->parentWidget();
        Teclear(d, QStringLiteral("volcado"));
    });
    // A name typed without suffix gets the caller's.
    EXPECT_EQ(DialogosArchivo::GuardarArchivo(&propietario, QStringLiteral("Nombre de archivo para volcar el LOG"),
                  dir.ruta(), QStringLiteral("Archivos TXT (*.txt)"), QStringLiteral("txt")),
        dir.ruta(QStringLiteral("volcado.txt")));
    EXPECT_EQ(modo, QFileDialog::AcceptSave);
    EXPECT_EQ(archivos, QFileDialog::AnyFile);
    EXPECT_EQ(titulo, QStringLiteral("Nombre de archivo para volcar el LOG"));
    EXPECT_EQ(padre, &propietario);

    AlMostrarseVentana<QFileDialog>([&](QFileDialog *d) {
        archivos = d->fileMode();
        Teclear(d, QStringLiteral("a.ini"));
    });
    // The name typed already has its suffix and the file exists, as the ExistingFile mode
    // requires.
    EXPECT_EQ(DialogosArchivo::AbrirArchivo(
                  &propietario, QStringLiteral("Seleccionar Aplicación"), dir.ruta(), QStringLiteral("INI (*.ini)")),
        dir.ruta(QStringLiteral("a.ini")));
    EXPECT_EQ(archivos, QFileDialog::ExistingFile);

    AlMostrarseVentana<QFileDialog>([&](QFileDialog *d) {
        archivos = d->fileMode();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // QString treats null and empty as equal, so either one counts as a cancelled dialog.
    EXPECT_EQ(
        DialogosArchivo::ElegirCarpeta(&propietario, QStringLiteral("Selecciona una carpeta"), dir.ruta()), QString());
    EXPECT_EQ(archivos, QFileDialog::Directory);
    DialogosArchivo::Establecer(nullptr);
}

} // namespace

#include "test_gui.moc"
