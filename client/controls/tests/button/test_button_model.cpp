/*
 * Drives ButtonModel without a window and checks what it reports to its host. A test builds a
 * Boton, calls the input handlers in the order a user's actions would, and then reads the events,
 * redraws, tips, menus and queued clicks kept by RecordingHost, beside the model's own properties.
 * Events and focus moves share one list, so the order between them is checked too. Mode 0 is a
 * push button, 1 a toggle and 2 an option; state 0 is at rest, 1 has the pointer over it and 2 is
 * pressed.
 */
#include "RecordingHost.h"

#include "client/controls/button/ButtonModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace controles;
using controles::pruebas::RecordingHost;

namespace {

// Releases are judged against this size, so the rows that use W and H as coordinates rely on
// OnResize getting the same values.
constexpr int W = 43;
constexpr int H = 41;

// A button read from an empty bag (every property at its read default) and sized like a toolbar button.
struct Boton
{
    explicit Boton(int modo = 0)
    {
        modelo.ReadProperties(PropertyBag {});
        if (modo != 0)
            modelo.SetMode(modo);
        modelo.OnResize(W, H);
        // Clearing comes last, so whatever the setup raised is gone and tests can compare against
        // complete lists. The redraw count is not reset here; a test that needs it takes a
        // difference.
        host.eventos.clear();
        host.cambios.clear();
    }
    // Members are built in the order they are declared, and modelo is constructed from host and
    // colores, so both must stay above it.
    SystemColours colores;
    RecordingHost host;
    ButtonModel modelo {host, colores};
};

struct Secuencia
{
    const char *nombre;
    int modo;
    std::function<void(ButtonModel &)> guion;
    // Compared as a whole list, so an extra, missing or misplaced event fails the row.
    QStringList eventos;
    int estadoFinal;
    bool valorFinal;
};

QStringList L(std::initializer_list<const char *> nombres)
{
    QStringList l;
    for (const char *n : nombres)
        l << QString::fromLatin1(n);
    return l;
}

} // namespace

TEST(ButtonModelEvents, SequencesFollowTheStateMachine)
{
    const std::vector<Secuencia> casos = {
        {"click inside", 0,
            [](ButtonModel &m) {
                // Click is raised by the release, ahead of MouseUp. The state ends at 0 although
                // the pointer never left, whereas the row with space over the button ends at 1.
                m.OnMouseMove(true);
                m.OnMouseDown(1, 0, 10, 10);
                m.OnMouseUp(1, 0, 10, 10);
            },
            L({"MouseEnter", "MouseDown", "Click", "MouseUp"}), 0, false},
        {"release on the left edge", 0,
            [](ButtonModel &m) {
                // A release exactly at 0, or at W or H in the rows below, counts as outside: x = 0
                // and x = 43 both give no Click. The state then stays at 2 instead of going back
                // to 0 as it does after a click.
                m.OnMouseDown(1, 0, 10, 10);
                m.OnMouseUp(1, 0, 0, 10);
            },
            L({"MouseDown", "MouseUp"}), 2, false},
        {"release on the top edge", 0,
            [](ButtonModel &m) {
                m.OnMouseDown(1, 0, 10, 10);
                m.OnMouseUp(1, 0, 10, 0);
            },
            L({"MouseDown", "MouseUp"}), 2, false},
        {"release on the right edge", 0,
            [](ButtonModel &m) {
                m.OnMouseDown(1, 0, 10, 10);
                m.OnMouseUp(1, 0, W, 10);
            },
            L({"MouseDown", "MouseUp"}), 2, false},
        {"release on the bottom edge", 0,
            [](ButtonModel &m) {
                m.OnMouseDown(1, 0, 10, 10);
                m.OnMouseUp(1, 0, 10, H);
            },
            L({"MouseDown", "MouseUp"}), 2, false},
        {"right button", 0,
            [](ButtonModel &m) {
                // Button 2 does not press the control, so there is no MouseDown and no Click, yet
                // its release still raises MouseUp.
                m.OnMouseDown(2, 0, 10, 10);
                m.OnMouseUp(2, 0, 10, 10);
            },
            L({"MouseUp"}), 0, false},
        {"double click", 0,
            [](ButtonModel &m) {
                m.OnMouseDown(1, 0, 10, 10);
                m.OnMouseUp(1, 0, 10, 10);
                // OnDoubleClick takes the place of the second press: it raises MouseDown before
                // DblClick, and the release after it clicks again.
                m.OnDoubleClick();
                m.OnMouseUp(1, 0, 10, 10);
            },
            L({"MouseDown", "Click", "MouseUp", "MouseDown", "DblClick", "Click", "MouseUp"}), 0, false},
        {"space over the button", 0,
            [](ButtonModel &m) {
                m.OnMouseMove(true);
                // Space clicks when it is released, between KeyDown and KeyUp. Enter, in a later
                // row, clicks on the key press and even before KeyDown.
                m.OnKeyDown(32, 0);
                m.OnKeyUp(32, 0);
            },
            L({"MouseEnter", "KeyDown", "Click", "KeyUp"}), 1, false},
        {"space, pointer away, release", 0,
            [](ButtonModel &m) {
                m.OnMouseMove(true);
                m.OnKeyDown(32, 0);
                // Leaving while space is held does not cancel the click; it only makes the final
                // state 0 instead of 1.
                m.OnMouseMove(false);
                m.OnKeyUp(32, 0);
            },
            L({"MouseEnter", "KeyDown", "MouseLeave", "Click", "KeyUp"}), 0, false},
        {"space cancelled by another key", 0,
            [](ButtonModel &m) {
                m.OnKeyDown(32, 0);
                // Another key drops the pending click, but the release of space still raises
                // KeyUp.
                m.OnKeyDown(65, 0);
                m.OnKeyUp(32, 0);
            },
            L({"KeyDown", "KeyDown", "KeyUp"}), 0, false},
        {"alt+space does nothing", 0, [](ButtonModel &m) { m.OnKeyDown(32, 4); }, L({}), 0, false},
        {"key-up of another key", 0, [](ButtonModel &m) { m.OnKeyUp(65, 0); }, L({}), 0, false},
        {"enter clicks", 0, [](ButtonModel &m) { m.OnKeyDown(13, 0); }, L({"Click", "KeyDown"}), 0, false},
        {"auto-repeated space toggles once", 1,
            [](ButtonModel &m) {
                // The third argument marks an auto-repeat. Repeats raise KeyDown like the first
                // press but must not touch the value again.
                m.OnKeyDown(32, 0);
                m.OnKeyDown(32, 0, true);
                m.OnKeyDown(32, 0, true);
                m.OnKeyUp(32, 0);
            },
            L({"KeyDown", "KeyDown", "KeyDown", "Click", "KeyUp"}), 0, true},
        {"toggle: cancelled space undoes its toggle", 1,
            [](ButtonModel &m) {
                // Space flips a toggle as it goes down, so cancelling has to flip it back: false,
                // true, false.
                m.OnKeyDown(32, 0);
                m.OnKeyDown(65, 0);
                m.OnKeyUp(32, 0);
            },
            L({"KeyDown", "KeyDown", "KeyUp"}), 0, false},
        {"toggle: click flips the value", 1,
            [](ButtonModel &m) {
                m.OnMouseDown(1, 0, 5, 5);
                m.OnMouseUp(1, 0, 5, 5);
            },
            L({"MouseDown", "Click", "MouseUp"}), 0, true},
        {"moves inside raise MouseEnter each time, leaving raises MouseLeave once", 0,
            [](ButtonModel &m) {
                // MouseEnter comes with each move inside, so its handlers must bear repeats. The
                // second move outside raises nothing, as the pointer had already left.
                m.OnMouseMove(true);
                m.OnMouseMove(true);
                m.OnMouseMove(false);
                m.OnMouseMove(false);
            },
            L({"MouseEnter", "MouseEnter", "MouseLeave"}), 0, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        Boton b(c.modo);
        c.guion(b.modelo);
        EXPECT_EQ(b.host.eventos, c.eventos);
        EXPECT_EQ(b.modelo.ButtonState(), c.estadoFinal);
        EXPECT_EQ(b.modelo.Value(), c.valorFinal);
    }
}

TEST(ButtonModelEvents, ArrowKeysMoveTheFocusAndHoverRedrawsOnceWithOneTip)
{
    Boton b;
    // 37 and 40 are the left and up/down group's down arrow: left asks for the previous control,
    // down for the next. The focus request goes out before KeyDown is raised.
    b.modelo.OnKeyDown(37, 0);
    b.modelo.OnKeyDown(40, 0);
    EXPECT_EQ(b.host.eventos, L({"<focus-prev>", "KeyDown", "<focus-next>", "KeyDown"}));

    // A checked toggle stays hot while the pointer moves over it: one redraw and one tip for the entry.
    Boton t(1);
    t.modelo.SetValue(true);
    t.modelo.SetButtonStyle(2);
    // Read after the setters, so that redraws they may cause do not count towards the five moves.
    const int antes = t.host.redibujos;
    for (int i = 0; i < 5; ++i)
        t.modelo.OnMouseMove(true);
    EXPECT_EQ(t.host.redibujos - antes, 1);
    EXPECT_EQ(t.host.tips.size(), 1u);
    EXPECT_EQ(t.modelo.ButtonState(), 1);
}

TEST(ButtonModelModes, HostKeysAndOptionGroups)
{
    // Toggle: Enter and Esc passed by the host neither flip nor click; the access key does both.
    Boton t(1);
    t.modelo.OnAccessKey(13);
    t.modelo.OnAccessKey(27);
    EXPECT_FALSE(t.modelo.Value());
    EXPECT_EQ(t.host.clicksEnCola, 0);
    t.modelo.OnAccessKey('g');
    EXPECT_TRUE(t.modelo.Value());
    EXPECT_EQ(t.host.clicksEnCola, 1);

    // Push: Enter and Esc click, after the pending events.
    Boton p;
    p.modelo.OnAccessKey(13);
    p.modelo.OnAccessKey(27);
    // OnAccessKey just queues the click. The event list stays empty until RaiseQueuedClick runs,
    // so a host that never calls it would never raise Click.
    EXPECT_EQ(p.host.clicksEnCola, 2);
    EXPECT_TRUE(p.host.eventos.isEmpty());
    p.modelo.RaiseQueuedClick();
    EXPECT_EQ(p.host.eventos, L({"Click"}));
    // A disabled button ignores its access key.
    p.modelo.SetEnabled(false);
    p.modelo.OnAccessKey(13);
    EXPECT_EQ(p.host.clicksEnCola, 2);

    // Value on a push button is not kept; Mode 0 resets the state and keeps Value.
    p.modelo.SetValue(true);
    EXPECT_FALSE(p.modelo.Value());
    Boton m(1);
    m.modelo.SetValue(true);
    // The press alone leaves Value true. With the mouse a toggle flips on release, unlike space,
    // which flips it on the way down.
    m.modelo.OnMouseDown(1, 0, 5, 5);
    m.modelo.SetMode(0);
    EXPECT_EQ(m.modelo.ButtonState(), 0);
    EXPECT_TRUE(m.modelo.Value());

    // Options: a click clears the others of the same container only.
    Boton a(2), hermano(2), otroGrupo(2), pulsador(0);
    // Both options can be set at once because no host lists any siblings yet.
    hermano.modelo.SetValue(true);
    otroGrupo.modelo.SetValue(true);
    // The host's list decides who shares the container: otroGrupo is left out and keeps its value.
    // pulsador puts a push button among the siblings, so the group is not made of options alone.
    a.host.hermanos = {&hermano.modelo, &pulsador.modelo};
    a.modelo.OnMouseDown(1, 0, 5, 5);
    a.modelo.OnMouseUp(1, 0, 5, 5);
    EXPECT_TRUE(a.modelo.Value());
    EXPECT_FALSE(hermano.modelo.Value());
    EXPECT_TRUE(otroGrupo.modelo.Value());
    // Space selects an option as well.
    hermano.host.hermanos = {&a.modelo};
    // The key press is enough to select an option; no release follows before the checks.
    hermano.modelo.OnKeyDown(32, 0);
    EXPECT_TRUE(hermano.modelo.Value());
    EXPECT_FALSE(a.modelo.Value());
}

TEST(ButtonModelDropDown, MouseGivesNoEventsAndTheMenuPopsOncePerPress)
{
    Boton b;
    b.modelo.SetPopupMenu(true, 0, 0);
    b.modelo.OnMouseDown(1, 0, 5, 5);
    b.modelo.OnMouseUp(1, 0, 5, 5);
    EXPECT_TRUE(b.host.eventos.isEmpty());
    ASSERT_EQ(b.host.menus.size(), 1u);
    // Alignment 0 asks for the point (0, H), the bottom left corner of the button, with the flags
    // as they were given.
    EXPECT_EQ(b.host.menus[0], (MenuRequest {0, H, 0}));
    // Enter and space still click.
    b.modelo.OnKeyDown(13, 0);
    b.modelo.OnKeyDown(32, 0);
    b.modelo.OnKeyUp(32, 0);
    // One Click from Enter and one from space; a menu takes over the mouse but not the keyboard.
    EXPECT_EQ(b.host.eventos.count(QStringLiteral("Click")), 2);

    // Closed over the control: the next press does not reopen it, its release clears the flag.
    Boton j;
    // Makes the host report the pointer over the control once the menu has closed. Without the
    // flag this sets, the click that dismisses the menu would open it again at once.
    j.host.punteroTrasMenu = true;
    j.modelo.SetPopupMenu(true, 0, 0);
    j.modelo.OnMouseDown(1, 0, 5, 5);
    EXPECT_TRUE(j.modelo.MenuJustClosed());
    j.modelo.OnMouseDown(1, 0, 5, 5);
    EXPECT_EQ(j.host.menus.size(), 1u);
    j.modelo.OnMouseUp(1, 0, 5, 5);
    EXPECT_FALSE(j.modelo.MenuJustClosed());
    // The release cleared the flag, so this press opens the menu a second time and, with the
    // pointer still over the control, sets the flag again.
    j.modelo.OnMouseDown(1, 0, 5, 5);
    EXPECT_EQ(j.host.menus.size(), 2u);
    // No tip while the menu has just closed.
    j.modelo.OnMouseMove(true);
    EXPECT_TRUE(j.host.tips.empty());

    // A double click closed away from the control pops the menu once, not twice.
    Boton d;
    d.modelo.SetPopupMenu(true, 0, 0);
    d.modelo.OnMouseDown(1, 0, 5, 5);
    d.modelo.OnMouseUp(1, 0, 5, 5);
    // The double click acts as a second press and opens the second menu; neither release opens
    // one, hence 2.
    d.modelo.OnDoubleClick();
    d.modelo.OnMouseUp(1, 0, 5, 5);
    EXPECT_EQ(d.host.menus.size(), 2u);
    EXPECT_FALSE(d.host.eventos.contains(QStringLiteral("DblClick")));
    // No menu set: nothing pops up and UnsetPopupMenu restores the plain button.
    d.modelo.UnsetPopupMenu();
    d.modelo.OnMouseDown(1, 0, 5, 5);
    EXPECT_EQ(d.host.eventos.last(), QStringLiteral("MouseDown"));
}

TEST(ButtonModelDropDown, AlignmentsGivePointAndFlagsStableOverPopups)
{
    struct Caso
    {
        int alineacion;
        int dados;
        MenuRequest esperado;
    };
    // For the given flags 0x04, alignments 0, 3 and 7 pass them on, 2 and 5 add 0x08 to make 0x0C,
    // 1 and 6 send 0x20 instead, and 4 sends 0x28. The second row for alignment 2 starts from 0x08
    // and stays there, since that bit is already set.
    const std::vector<Caso> casos = {
        {0, 0x04, {0, H, 0x04}},
        {1, 0x04, {0, 0, 0x20}},
        {2, 0x04, {0, 0, 0x0C}},
        {2, 0x08, {0, 0, 0x08}},
        {3, 0x04, {W, 0, 0x04}},
        {4, 0x04, {0, 0, 0x28}},
        {5, 0x04, {0, H, 0x0C}},
        {6, 0x04, {W, 0, 0x20}},
        {7, 0x04, {W, H, 0x04}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.alineacion);
        Boton b;
        b.modelo.SetPopupMenu(true, c.alineacion, c.dados);
        // Three presses must give three identical requests, so nothing may build up in the stored
        // flags or point from one popup to the next.
        for (int i = 0; i < 3; ++i) {
            b.modelo.OnMouseDown(1, 0, 5, 5);
            b.modelo.OnMouseUp(1, 0, 5, 5);
        }
        ASSERT_EQ(b.host.menus.size(), 3u);
        for (const auto &m : b.host.menus)
            EXPECT_EQ(m, c.esperado);
    }
    Boton fuera;
    // 8 is one past the last alignment in the table: nothing pops up, with no fallback to another
    // position.
    fuera.modelo.SetPopupMenu(true, 8, 0);
    fuera.modelo.OnMouseDown(1, 0, 5, 5);
    EXPECT_TRUE(fuera.host.menus.empty());
    // Without a menu SetPopupMenu is ignored.
    Boton sin;
    sin.modelo.SetPopupMenu(false, 0, 0);
    EXPECT_FALSE(sin.modelo.HasDropDownMenu());
}

TEST(ButtonModelTooltip, SpecFollowsTheProperties)
{
    Boton b;
    b.modelo.SetTooltip(QStringLiteral("Texto"));
    b.modelo.SetTooltipTitle(QStringLiteral("Título"));
    b.modelo.SetToolTipIcon(2);
    b.modelo.SetToolTipType(1);
    b.modelo.SetRightToLeft(true);
    // 0 means that no colour is set, so the tip goes out without a background, while 1 already
    // counts as a colour. Black as 0 therefore cannot be asked for.
    b.modelo.SetTooltipBackColor(0);
    b.modelo.OnMouseMove(true);
    ASSERT_EQ(b.host.tips.size(), 1u);
    const TipContents &t = b.host.tips[0];
    EXPECT_EQ(t.text, QStringLiteral("Texto"));
    EXPECT_EQ(t.title, QStringLiteral("Título"));
    EXPECT_EQ(t.icon, 2);
    EXPECT_TRUE(t.balloon);
    EXPECT_TRUE(t.rightToLeft);
    EXPECT_FALSE(t.background.has_value());
    b.modelo.SetTooltipBackColor(1);
    // A tip is made on entry, so the pointer has to leave and come back before the new colour
    // reaches the host.
    b.modelo.OnMouseMove(false);
    b.modelo.OnMouseMove(true);
    ASSERT_EQ(b.host.tips.size(), 2u);
    EXPECT_EQ(b.host.tips[1].background, std::optional<uint32_t>(1));

    Boton apagado;
    apagado.modelo.SetEnabled(false);
    apagado.modelo.OnMouseMove(true);
    EXPECT_TRUE(apagado.host.tips.empty());
}

TEST(ButtonModelProperties, CascadesAndSize)
{
    ButtonPicture imagen;
    imagen.kind = ButtonPicture::Kind::Bitmap;
    imagen.width = imagen.height = 2;
    imagen.pixels.assign(4, 0xFF0000FF);

    Boton b;
    // With no normal picture yet, the hot one is stored as the normal picture and PictureHot stays
    // empty.
    b.modelo.SetPictureHot(imagen);
    EXPECT_EQ(b.modelo.PictureNormal(), imagen);
    EXPECT_TRUE(b.modelo.PictureHot().IsEmpty());
    b.modelo.SetPictureHot(imagen);
    // Now that a normal picture exists, the pressed one goes into its own slot.
    b.modelo.SetPictureDown(imagen);
    EXPECT_EQ(b.modelo.PictureDown(), imagen);
    // Hot and down pictures do not outlive the normal one: clearing it empties both, and the host
    // is told about PictureDown as well.
    b.modelo.SetPictureNormal({});
    EXPECT_TRUE(b.modelo.PictureHot().IsEmpty());
    EXPECT_TRUE(b.modelo.PictureDown().IsEmpty());
    EXPECT_TRUE(b.host.cambios.contains(QStringLiteral("PictureDown")));

    b.modelo.SetHandPointer(true);
    // A mouse icon takes over from the hand pointer: HandPointer is switched off and MousePointer
    // becomes 99, the custom pointer value in Visual Basic.
    b.modelo.SetMouseIcon(imagen);
    EXPECT_FALSE(b.modelo.HandPointer());
    EXPECT_EQ(b.modelo.MousePointer(), 99);

    // Width and height are raised to 220 separately, so 645 x 100 keeps its width and gets only a
    // new height.
    EXPECT_EQ(ButtonModel::AdjustedSize(QSize(100, 100)), QSize(220, 220));
    EXPECT_EQ(ButtonModel::AdjustedSize(QSize(645, 100)), QSize(645, 220));

    // BackColor moves the scheme to 3 except in style 4.
    b.modelo.SetButtonStyle(2);
    b.modelo.SetBackColor(0x123456);
    EXPECT_EQ(b.modelo.ColorScheme(), 3);
    // The scheme is 3 at this point, so the 0 expected below shows that style 4 takes it back and
    // that SetBackColor then leaves it there.
    b.modelo.SetButtonStyle(4);
    b.modelo.SetBackColor(0x123456);
    EXPECT_EQ(b.modelo.ColorScheme(), 0);
    EXPECT_TRUE(b.modelo.PicturePushOnHover());
}

TEST(ButtonModelProperties, BytesToDibCopiesOnlyWhatTheArrayHolds)
{
    // Builds an array of total bytes, all 0xAB, and writes the fields at the offsets of a
    // BITMAPINFOHEADER: header size at 0, bit count at 14, image size at 20. The 0xAB filler makes
    // pixel words easy to recognise.
    const auto dib = [](int32_t biSize, int32_t tamano, int bits, size_t total) {
        std::vector<uint8_t> b(total, 0xAB);
        const auto poner = [&](size_t en, int32_t v) {
            // Writes little-endian and stops at the end of the array, so a 10-byte case can be
            // built with the same calls. The cast to unsigned gives -4 the bytes FC FF FF FF.
            for (int i = 0; i < 4 && en + i < b.size(); ++i)
                b[en + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        };
        poner(0, biSize);
        if (b.size() > 15) {
            b[14] = static_cast<uint8_t>(bits);
            b[15] = 0;
        }
        poner(20, tamano);
        return b;
    };
    struct Caso
    {
        const char *nombre;
        std::vector<uint8_t> bytes;
        size_t palabras;
    };
    // Pixels begin at the offset in the header size field and count in 4-byte words. 56 - 40
    // leaves 16 bytes, or 4 words; in the 48-byte array 8 bytes remain, so 2 words come out
    // although 4096 bytes are claimed. A negative value, or an offset at or past the end, gives
    // none.
    const std::vector<Caso> casos = {
        {"whole", dib(40, 16, 32, 56), 4},
        {"image size larger than the array", dib(40, 4096, 32, 48), 2},
        {"image size 0", dib(40, 0, 32, 56), 0},
        {"negative image size", dib(40, -4, 32, 56), 0},
        {"offset past the end", dib(100000, 16, 32, 56), 0},
        {"negative offset", dib(-8, 16, 32, 56), 0},
        {"shorter than a header", dib(40, 16, 32, 10), 0},
        {"offset at the very end", dib(56, 16, 32, 56), 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        Boton b;
        b.modelo.LetBytesToDIB(c.bytes);
        // The header flag is set even for the 10-byte array and for rows without pixels; only the
        // empty array below leaves it false.
        EXPECT_TRUE(b.modelo.HasDibHeader());
        EXPECT_EQ(b.modelo.DibPixels().size(), c.palabras);
        for (uint32_t p : b.modelo.DibPixels())
            EXPECT_EQ(p, 0xABABABABu);
    }
    Boton vacio;
    vacio.modelo.LetBytesToDIB({});
    EXPECT_FALSE(vacio.modelo.HasDibHeader());
}

TEST(ButtonModelProperties, AccessKeyFromCaption)
{
    // A doubled ampersand is literal text and is skipped as a pair. In "x&&&y" the first two go
    // together and the third marks y. A single one at the very end marks nothing, and the key
    // comes back in lower case: "&Guardar" gives g.
    const std::vector<std::pair<const char *, QChar>> casos = {
        {"&Guardar", QChar('g')},
        {"A && B", QChar()},
        {"Salir&", QChar()},
        {"A && &B", QChar('b')},
        {"a&&b&&c&d", QChar('d')},
        {"&", QChar()},
        {"", QChar()},
        {"x&&&y", QChar('y')},
    };
    for (const auto &[caption, tecla] : casos) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(ButtonModel::AccessKeyOf(QString::fromUtf8(caption)), tecla);
    }
}
