/*
 * Sends synthetic key events to the line edit inside a password box and checks that the clear
 * text, the mask and the inner box's own text change together. Most cases are rows of a table run
 * by one parameterised test, which writes the starting text, places the caret or selection, starts
 * listening to the signals, sends the keys and then compares. The separate tests cover Alt
 * combinations, writing by property, a change of mask character, pasting, enabling and geometry.
 * The inner box is looked up by its object name, "Text", so renaming it breaks nearly all of them.
 */
#include "client/core/TxtBoxPwd.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One key press on the inner box: a typed text, or a key without text.
struct Tecla
{
    // Key_unknown marks typed text: Pulsar then sends one event per character of texto and ignores
    // modificadores. A real key gives exactly one event.
    Qt::Key tecla = Qt::Key_unknown;
    QString texto;
    Qt::KeyboardModifiers modificadores = Qt::NoModifier;
};

Tecla Escribe(const QString &texto)
{
    return {Qt::Key_unknown, texto, Qt::NoModifier};
}
// Backspace and Delete carry no text, so the box can only tell them by their key. The table
// expects code 8 for both.
const Tecla Retroceso {Qt::Key_Backspace, QString(), Qt::NoModifier};
const Tecla Suprimir {Qt::Key_Delete, QString(), Qt::NoModifier};
const Tecla Intro {Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier};
// With Ctrl held the text is a control character, and that is the code the table expects: 0x16 for
// V and 3 for C.
const Tecla Pegar {Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier};
const Tecla Copiar {Qt::Key_C, QString(QChar(0x03)), Qt::ControlModifier};

// The rows fill this by position, so a field added or moved here shifts the values of every row.
struct Caso
{
    const char *nombre;
    QString inicial; // written through Texto before the keys
    int cursor; // -1: leave the caret where writing put it
    // A selection with a length above 0 wins over cursor, which is then not applied.
    int seleccionDesde;
    int seleccionLargo;
    std::vector<Tecla> teclas;
    QString claro;
    int cursorFinal; // -1: not checked
    int pitidos;
    std::vector<int> codigos; // the KeyPress codes raised, in order
};

void Pulsar(QLineEdit *caja, const Tecla &t)
{
    if (t.tecla == Qt::Key_unknown) {
        for (const QChar c : t.texto) {
            // An upper-case letter is sent without Shift, so "X" is known only by its text.
            QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(caja, &pulsada);
        }
        return;
    }
    QKeyEvent pulsada(QEvent::KeyPress, t.tecla, t.modificadores, t.texto);
    QApplication::sendEvent(caja, &pulsada);
}

std::vector<Caso> Casos()
{
    // Fifteen characters is the typing limit: with these in the box one more is refused. The
    // twenty-character text goes past it, which only writing through Texto can do.
    const QString quince = QStringLiteral("abcdefghijklmno");
    const QString veinte = QStringLiteral("abcdefghijklmnopqrst");
    // A refused key still raises its code: "z" on a full box gives one beep and {'z'}. A selection
    // makes no room when the box is full, so "X" over three selected characters changes nothing.
    // Keys that merely find nothing to do, such as Backspace at position 0, do not beep.
    return {
        {"DosLetrasYUnDigito", "", -1, 0, 0, {Escribe("ab7")}, "ab7", 3, 0, {'a', 'b', '7'}},
        {"SubrayadoYLetrasPropias", "", -1, 0, 0, {Escribe(QStringLiteral("_ñÇçÑ"))}, QStringLiteral("_ñÇçÑ"), 5, 0,
            {'_', 0xF1, 0xC7, 0xE7, 0xD1}},
        {"DecimoSextoCaracterPita", quince, 15, 0, 0, {Escribe("z")}, quince, 15, 1, {'z'}},
        {"CaracteresRechazados", "ab", 2, 0, 0, {Escribe(QStringLiteral(".- á"))}, "ab", 2, 4, {'.', '-', ' ', 0xE1}},
        {"CopiarPitaYNoCambia", "ab", 2, 0, 0, {Copiar}, "ab", -1, 1, {3}},
        {"PegarNoHaceNada", "ab", 1, 0, 0, {Pegar}, "ab", -1, 1, {0x16}},
        {"RetrocesoQuitaElAnterior", "abcd", 2, 0, 0, {Retroceso}, "acd", 1, 0, {8}},
        {"RetrocesoAlPrincipio", "abcd", 0, 0, 0, {Retroceso}, "abcd", 0, 0, {8}},
        {"SuprimirQuitaElSiguiente", "abcd", 2, 0, 0, {Suprimir}, "abd", 2, 0, {8}},
        {"SuprimirAlFinalNoQuita", "abcd", 4, 0, 0, {Suprimir}, "abcd", 4, 0, {8}},
        {"RetrocesoBorraLaSeleccion", "abcdef", -1, 1, 3, {Retroceso}, "aef", 1, 0, {8}},
        {"SuprimirBorraLaSeleccion", "abcdef", -1, 2, 2, {Suprimir}, "abef", 2, 0, {8}},
        {"LetraReemplazaLaSeleccion", "abcdef", -1, 2, 2, {Escribe("X")}, "abXef", 3, 0, {'X'}},
        {"LlenoConSeleccionPitaYNoReemplaza", quince, -1, 2, 3, {Escribe("X")}, quince, -1, 1, {'X'}},
        {"IntroNoCambiaNada", "ab", 2, 0, 0, {Intro}, "ab", 2, 0, {13}},
        {"VeinteEscritosSeQuedanYPitan", veinte, 20, 0, 0, {Escribe("x")}, veinte, 20, 1, {'x'}},
        {"EscribirEnMedio", "ad", 1, 0, 0, {Escribe("bc")}, "abcd", 3, 0, {'b', 'c'}},
    };
}

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Caso &c, std::ostream *os)
{
    *os << c.nombre;
}

class TxtBoxPwdTeclas : public testing::TestWithParam<Caso>
{
};

TEST_P(TxtBoxPwdTeclas, EditaClaroYMascaraALaVez)
{
    const Caso &caso = GetParam();
    TxtBoxPwd control;
    control.resize(160, 24);
    control.show();
    control.setTexto(caso.inicial);
    QLineEdit *caja = control.findChild<QLineEdit *>(QStringLiteral("Text"));
    ASSERT_NE(caja, nullptr);
    if (caso.seleccionLargo > 0)
        caja->setSelection(caso.seleccionDesde, caso.seleccionLargo);
    else if (caso.cursor >= 0)
        caja->setCursorPosition(caso.cursor);

    // The signals are connected after the text and caret are set, so only what the keys cause is
    // counted.
    int pitidos = 0;
    std::vector<int> codigos;
    QObject::connect(&control, &TxtBoxPwd::Pitido, [&pitidos] { ++pitidos; });
    // The code arrives by reference and the lambda runs inside the emission, so the 'Z' reaches
    // the sender before it goes on with the key. The clear text must still come out as typed.
    QObject::connect(&control, &TxtBoxPwd::KeyPress, [&codigos](int &codigo) {
        codigos.push_back(codigo);
        codigo = 'Z'; // the host's change has no effect
    });
    for (const Tecla &t : caso.teclas)
        Pulsar(caja, t);

    EXPECT_EQ(control.Texto(), caso.claro);
    // One mask character stands for each clear one: "ab7" gives "lll".
    EXPECT_EQ(control.TextoInterior(), QString(caso.claro.size(), QLatin1Char('l')));
    EXPECT_EQ(caja->text().size(), caso.claro.size());
    // Every string contains the empty one, so an empty expected text is replaced by a character
    // that cannot appear. A new row must not begin with the character the box displays, or this
    // check fails.
    EXPECT_FALSE(caja->text().contains(caso.claro.isEmpty() ? QStringLiteral("\x01") : caso.claro.left(1)))
        << "the inner box must never hold clear text";
    if (caso.cursorFinal >= 0) {
        EXPECT_EQ(caja->cursorPosition(), caso.cursorFinal);
    }
    EXPECT_EQ(pitidos, caso.pitidos);
    EXPECT_EQ(codigos, caso.codigos);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tabla, TxtBoxPwdTeclas, testing::ValuesIn(Casos()),
    [](const auto &info) { return std::string(info.param.nombre); });

// Alt+S in a dialog with "&Siguiente" belongs to the dialog's shortcut, as it
// would from a plain text box, and never types "s" into the password: the
// box leaves the shortcut override alone and ignores the key itself.
TEST(TxtBoxPwd, LaTeclaDeAccesoConAltNoSeEscribeYQuedaParaElDialogo)
{
    TxtBoxPwd control;
    control.show();
    QLineEdit *caja = control.findChild<QLineEdit *>(QStringLiteral("Text"));
    int pitidos = 0;
    QObject::connect(&control, &TxtBoxPwd::Pitido, [&pitidos] { ++pitidos; });
    QTest::keyClicks(caja, QStringLiteral("Clave_1"));

    for (const Qt::KeyboardModifiers mods :
        {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ShiftModifier}) {
        QKeyEvent sobre(QEvent::ShortcutOverride, Qt::Key_S, mods, QStringLiteral("s"));
        // A new event starts out accepted. Clearing the flag first means that it can only be set
        // again by the box.
        sobre.ignore();
        QApplication::sendEvent(caja, &sobre);
        EXPECT_FALSE(sobre.isAccepted()) << "the dialog's shortcut must get Alt+S";
        // The event carries the text "s" although Alt is down, so a box that looked at the text
        // alone would type it.
        QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_S, mods, QStringLiteral("s"));
        QApplication::sendEvent(caja, &pulsada);
    }
    // A plain letter is still the box's own.
    QKeyEvent letra(QEvent::ShortcutOverride, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    letra.ignore();
    QApplication::sendEvent(caja, &letra);
    EXPECT_TRUE(letra.isAccepted());

    EXPECT_EQ(control.Texto(), QStringLiteral("Clave_1"));
    EXPECT_EQ(control.TextoInterior(), QStringLiteral("lllllll"));
    // The Alt keys are passed over, not refused, so they make no beep.
    EXPECT_EQ(pitidos, 0);
}

TEST(TxtBoxPwd, EscribirTextoSinFiltrarNiCortarYAvisaDelCambio)
{
    TxtBoxPwd control;
    QSignalSpy cambios(&control, &TxtBoxPwd::Change);
    // The point, the space and the hyphen are refused when typed but kept when written here.
    control.setTexto(QStringLiteral("a.b c-d"));
    EXPECT_EQ(control.Texto(), QStringLiteral("a.b c-d"));
    EXPECT_EQ(control.TextoInterior(), QStringLiteral("lllllll"));
    // Clearing counts as a change too, which makes two Change signals in all.
    control.setTexto(QString());
    EXPECT_EQ(control.Texto(), QString());
    EXPECT_EQ(control.findChild<QLineEdit *>(QStringLiteral("Text"))->text(), QString());
    EXPECT_EQ(cambios.count(), 2);
}

TEST(TxtBoxPwd, NuevoCaracterDeMascaraSoloParaLoQueSigue)
{
    TxtBoxPwd control;
    control.show();
    control.setTexto(QStringLiteral("ab"));
    control.setPasswordChar(QStringLiteral("*"));
    EXPECT_EQ(control.TextoInterior(), QStringLiteral("ll"));
    QLineEdit *caja = control.findChild<QLineEdit *>(QStringLiteral("Text"));
    // The caret goes to the end so that the new mask character lands third: "ll" becomes "ll*",
    // and the old two are not redrawn.
    caja->setCursorPosition(2);
    Pulsar(caja, Escribe("c"));
    EXPECT_EQ(control.TextoInterior(), QStringLiteral("ll*"));
    EXPECT_EQ(control.Texto(), QStringLiteral("abc"));
}

TEST(TxtBoxPwd, PegarPorMenuOArrastreNoLlegaALaCaja)
{
    // Without text on the clipboard the pastes below would pass even if they worked.
    QApplication::clipboard()->setText(QStringLiteral("secreta"));
    TxtBoxPwd control;
    control.show();
    QLineEdit *caja = control.findChild<QLineEdit *>(QStringLiteral("Text"));
    // Read-only stops the line edit's own editing, so typed characters get in only through the
    // control's key handling.
    EXPECT_TRUE(caja->isReadOnly());
    EXPECT_EQ(caja->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(caja->acceptDrops());
    caja->paste(); // what the menu's "Pegar" would do
    QTest::keyClick(caja, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(caja, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(control.Texto(), QString());
    EXPECT_EQ(caja->text(), QString());
}

TEST(TxtBoxPwd, EnabledLeeLoEscritoYMandaEnLaCaja)
{
    TxtBoxPwd control;
    // The property and the inner box must agree after each change, in both directions.
    control.setEnabled(false);
    EXPECT_FALSE(control.Enabled());
    EXPECT_FALSE(control.findChild<QLineEdit *>(QStringLiteral("Text"))->isEnabled());
    control.setEnabled(true);
    EXPECT_TRUE(control.Enabled());
    EXPECT_TRUE(control.findChild<QLineEdit *>(QStringLiteral("Text"))->isEnabled());
}

TEST(TxtBoxPwd, LaCajaOcupaTodoElControl)
{
    TxtBoxPwd control;
    control.resize(200, 30);
    // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is read
    // after this.
    control.show();
    EXPECT_EQ(control.findChild<QLineEdit *>(QStringLiteral("Text"))->geometry(), QRect(0, 0, 200, 30));
}

} // namespace
