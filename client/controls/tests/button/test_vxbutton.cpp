#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/ColorMath.h"
#include "client/controls/button/TipWindow.h"
#include "client/controls/button/ToolbarButtons.h"
#include "client/controls/button/ToolbarIcons.h"
#include "client/controls/button/VxButton.h"
#include "plataforma/AbridorUrl.h"
#include "testsupport/AbridorGrabado.h"

#include <QApplication>
#include <QLabel>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace controles;

namespace {

// A parent window showing one button read from the given keys.
struct Ventana
{
    explicit Ventana(const PropertyBag &bolsa = {})
    {
        ventana.resize(200, 100);
        boton = new VxButton(&ventana);
        boton->setObjectName(QStringLiteral("vxbutton1"));
        boton->ReadProperties(bolsa);
        boton->setGeometry(10, 10, 60, 30);
        ventana.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&ventana));
        QObject::connect(boton, &VxButton::Raised, [this](ButtonEventArgs &a) { eventos << NameOf(a.event); });
    }
    QWidget ventana;
    VxButton *boton = nullptr;
    QStringList eventos;
};

PropertyBag Modo(int modo)
{
    PropertyBag b;
    b.Set(QStringLiteral("Mode"), modo);
    return b;
}

} // namespace

TEST(VxButtonWidget, MouseClickAndSpaceRaiseClick)
{
    Ventana v;
    QSignalSpy clicks(v.boton, &VxButton::Click);
    QTest::mouseClick(v.boton, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(v.eventos.contains(QStringLiteral("MouseDown")));
    EXPECT_EQ(v.eventos.mid(v.eventos.indexOf(QStringLiteral("MouseDown"))),
        (QStringList {QStringLiteral("MouseDown"), QStringLiteral("Click"), QStringLiteral("MouseUp")}));

    // A release outside the button after dragging out is no click, and the button is not left held.
    QTest::mousePress(v.boton, Qt::LeftButton, {}, QPoint(20, 15));
    QTest::mouseRelease(v.boton, Qt::LeftButton, {}, QPoint(90, 15));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(v.boton->Model().MouseHeld());

    v.boton->setFocus();
    QTest::keyClick(v.boton, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);
    QTest::keyClick(v.boton, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 3);
    // The host's Enter for a default push button clicks after the pending events.
    v.boton->AccessKeyPressed(13);
    EXPECT_EQ(clicks.count(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 4);
}

TEST(VxButtonWidget, SpaceTogglesAToggleOnceAndAutoRepeatDoesNotFlipIt)
{
    Ventana v(Modo(1));
    v.boton->setFocus();
    QTest::keyPress(v.boton, Qt::Key_Space);
    EXPECT_TRUE(v.boton->Model().Value());
    // What holding the key sends: repeated releases and presses.
    QKeyEvent suelta(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QKeyEvent pulsa(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QCoreApplication::sendEvent(v.boton, &suelta);
    QCoreApplication::sendEvent(v.boton, &pulsa);
    EXPECT_TRUE(v.boton->Model().Value());
    QTest::keyRelease(v.boton, Qt::Key_Space);
    EXPECT_TRUE(v.boton->Model().Value());
    EXPECT_EQ(v.eventos.count(QStringLiteral("Click")), 1);
    QTest::mouseClick(v.boton, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_FALSE(v.boton->Model().Value());
}

// The container stops the button's input only: the button reads back the Enabled last written to it and keeps its
// look, and a SetEnabled(false) made meanwhile outlasts the container coming back on.
TEST(VxButtonWidget, AContainerDisabledLeavesTheButtonsOwnEnabledAndLook)
{
    Ventana v;
    const QImage antes = v.boton->grab().toImage();
    v.ventana.setEnabled(false);
    EXPECT_TRUE(v.boton->Model().Enabled());
    EXPECT_FALSE(v.boton->isEnabled());
    EXPECT_EQ(v.boton->grab().toImage(), antes);
    QSignalSpy clicks(v.boton, &VxButton::Click);
    QTest::mouseClick(v.boton, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicks.count(), 0);

    v.boton->Model().SetEnabled(false);
    v.ventana.setEnabled(true);
    EXPECT_FALSE(v.boton->Model().Enabled());
    EXPECT_FALSE(v.boton->isEnabled());
    v.boton->Model().SetEnabled(true);
    EXPECT_TRUE(v.boton->isEnabled());
    EXPECT_EQ(v.boton->grab().toImage(), antes);

    // Written while the container is off, true comes into force with it.
    v.ventana.setEnabled(false);
    v.boton->Model().SetEnabled(false);
    v.boton->Model().SetEnabled(true);
    v.ventana.setEnabled(true);
    EXPECT_TRUE(v.boton->isEnabled());
}

// Read from saved properties or given its caption, a button answers the caption's access key.
TEST(VxButtonWidget, TheCaptionsAccessKeyFromSavedPropertiesToo)
{
    PropertyBag b;
    b.Set(QStringLiteral("Caption"), QStringLiteral("&Salir"));
    Ventana leido(b);
    Ventana escrito;
    escrito.boton->Model().SetCaption(QStringLiteral("&Salir"));
    for (Ventana *v : {&leido, &escrito}) {
        QShortcut *atajo = v->boton->findChild<QShortcut *>();
        ASSERT_NE(atajo, nullptr);
        EXPECT_EQ(atajo->key(), QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_S)));
        QSignalSpy clicks(v->boton, &VxButton::Click);
        emit atajo->activated();
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks.count(), 1);
    }
}

// KeyDown's code tells keys apart: letters and digits by their own codes, the others by the desktop's key codes.
TEST(VxButtonWidget, KeyDownCodesTellKeysApart)
{
    Ventana v;
    std::vector<int> codigos;
    QObject::connect(v.boton, &VxButton::Raised, [&](ButtonEventArgs &a) {
        if (a.event == ButtonEvent::KeyDown)
            codigos.push_back(a.KeyCode);
    });
    v.boton->setFocus();
    const std::pair<Qt::Key, int> casos[] = {{Qt::Key_A, 65}, {Qt::Key_7, 55}, {Qt::Key_Escape, 27}, {Qt::Key_Left, 37},
        {Qt::Key_Semicolon, 186}, {Qt::Key_Comma, 188}, {Qt::Key_Period, 190}, {Qt::Key_Minus, 189}, {Qt::Key_F1, 112},
        {Qt::Key_F12, 123}, {Qt::Key_Delete, 46}, {Qt::Key_Home, 36}, {Qt::Key_PageDown, 34},
        {Qt::Key_Percent, 256 + '%'}, {Qt::Key_ParenLeft, 256 + '('}};
    for (const auto &[tecla, codigo] : casos) {
        SCOPED_TRACE(codigo);
        codigos.clear();
        QKeyEvent pulsa(QEvent::KeyPress, tecla, Qt::NoModifier);
        QCoreApplication::sendEvent(v.boton, &pulsa);
        ASSERT_EQ(codigos.size(), 1u);
        EXPECT_EQ(codigos[0], codigo);
    }
}

TEST(VxButtonWidget, MinimumSizeMaskAndHandles)
{
    Ventana v;
    v.boton->resize(5, 5);
    EXPECT_GE(v.boton->width(), 15);
    EXPECT_GE(v.boton->height(), 15);
    EXPECT_EQ(v.boton->hWnd(), 0);
    EXPECT_EQ(v.boton->GetDC(), 0);
    EXPECT_GT(v.boton->TextWidth(QStringLiteral("Salir")), 0);
    EXPECT_EQ(v.boton->TextWidth(QStringLiteral("Salir")) % 15, 0);

    v.boton->resize(43, 41);
    v.boton->Model().SetButtonStyle(6);
    EXPECT_FALSE(v.boton->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(v.boton->mask().contains(QPoint(1, 0)));
    EXPECT_TRUE(v.boton->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(v.boton->mask().contains(QPoint(42, 20)));
    v.boton->Model().SetButtonStyle(4);
    EXPECT_TRUE(v.boton->mask().isEmpty());
}

TEST(VxButtonWidget, OpenWebsiteOnlyThroughTheUrlOpener)
{
    auto abridor = std::make_shared<salvix::test::AbridorGrabado>();
    plataforma::AbridorUrl::Establecer(abridor);
    Ventana v;
    v.boton->OpenWebsite(QStringLiteral("/usr/bin/xterm"));
    v.boton->OpenWebsite(QStringLiteral("javascript:alert(1)"));
    v.boton->OpenWebsite(QStringLiteral("https://salvix.example/ayuda"));
    plataforma::AbridorUrl::Establecer(nullptr);
    ASSERT_EQ(abridor->entregadas.size(), 1);
    EXPECT_EQ(abridor->entregadas[0], QUrl(QStringLiteral("https://salvix.example/ayuda")));
}

TEST(VxButtonWidget, TipWrapsAt240PixelsAndShowsPlainText)
{
    PropertyBag b;
    b.Set(QStringLiteral("ToolTip"), QString(QStringLiteral("<b>palabra</b> ")).repeated(20));
    b.Set(QStringLiteral("TooltipTitle"), QStringLiteral("Título"));
    Ventana v(b);
    QTest::mouseMove(v.boton, QPoint(20, 15));
    QTest::mouseMove(v.boton, QPoint(22, 16));
    ASSERT_NE(v.boton->Tip(), nullptr);
    QLabel *texto = v.boton->Tip()->TextLabel();
    EXPECT_EQ(texto->maximumWidth(), 240);
    EXPECT_EQ(texto->textFormat(), Qt::PlainText);
    EXPECT_TRUE(texto->wordWrap());
    const int linea = texto->fontMetrics().height();
    EXPECT_GE(texto->heightForWidth(240), 2 * linea);
}

TEST(VxButtonWidget, ToolbarButtonsReadTheirSavedKeys)
{
    QWidget barra;
    barra.resize(440, 45);
    for (int i = 0; i < ToolbarButtons::Count; ++i)
        EXPECT_TRUE(ToolbarButtons::Configure(*new VxButton(&barra), i));
    VxButton otro(&barra);
    EXPECT_FALSE(ToolbarButtons::Configure(otro, 7));
    barra.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&barra));

    const std::vector<std::pair<int, int>> izquierdas
        = {{1, 14}, {2, 62}, {0, 112}, {6, 160}, {4, 224}, {5, 274}, {3, 382}};
    for (const auto &[indice, izquierda] : izquierdas) {
        SCOPED_TRACE(indice);
        auto *b = barra.findChild<VxButton *>(QStringLiteral("sscommand1_%1").arg(indice));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geometry(), QRect(izquierda, 2, 43, 41));
        const ButtonModel &m = b->Model();
        EXPECT_EQ(m.ButtonStyle(), 6);
        EXPECT_EQ(m.ColorScheme(), 3);
        EXPECT_EQ(m.BackColor(), static_cast<int32_t>(0x8000000F));
        EXPECT_EQ(m.PictureEffectOnOver(), 1);
        EXPECT_EQ(m.PictureEffectOnDown(), 0);
        EXPECT_FALSE(m.ShowFocusRect());
        EXPECT_TRUE(m.PictureShadow());
        EXPECT_TRUE(m.HandPointer());
        EXPECT_EQ(m.PictureAlign(), indice == 1 ? 4 : 1);
        EXPECT_EQ(m.TooltipTitle(), ToolbarButtons::TooltipTitle(indice));
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        const ButtonPicture p = m.PictureNormal();
        EXPECT_EQ(p.width, 32);
        EXPECT_EQ(p.height, 32);
        EXPECT_TRUE(p.alpha32);
        // The picture is centred at (5, 4): the face shows around it and the picture inside.
        const BufferPixeles &s = b->Surface();
        const uint32_t cara = b->Model().Colours().Colour(SystemColours::ButtonFace);
        EXPECT_EQ(s.Pixel(2, 20), cara);
        int distintos = 0;
        for (int y = 4; y < 36; ++y)
            for (int x = 5; x < 37; ++x)
                distintos += s.Pixel(x, y) != cara ? 1 : 0;
        EXPECT_GT(distintos, 200);
    }
    EXPECT_EQ(ToolbarButtons::TooltipTitle(0), QStringLiteral("Programación de la copia"));
    EXPECT_EQ(ToolbarButtons::Tooltip(3), QStringLiteral("Cerrar esta aplicación"));
    // Exactly the saved keys: no Mode, no UseMaskColor, and PictureAlign only for button 1.
    EXPECT_FALSE(ToolbarButtons::SavedKeys(0).Contains(QStringLiteral("Mode")));
    EXPECT_FALSE(ToolbarButtons::SavedKeys(0).Contains(QStringLiteral("PictureAlign")));
    EXPECT_TRUE(ToolbarButtons::SavedKeys(1).Contains(QStringLiteral("PictureAlign")));
    EXPECT_EQ(ToolbarButtons::SavedKeys(0).Count(), 13);
    EXPECT_EQ(ToolbarButtons::SavedKeys(1).Count(), 14);
}

namespace {

// What the widget paints into an image of `escala` device pixels a logical pixel, as a screen of that ratio gets it.
QImage Pintado(QWidget &w, int escala)
{
    QImage imagen(w.size() * escala, QImage::Format_ARGB32_Premultiplied);
    imagen.setDevicePixelRatio(escala);
    imagen.fill(Qt::transparent);
    w.render(&imagen);
    imagen.setDevicePixelRatio(1);
    return imagen.convertToFormat(QImage::Format_RGB32);
}

// The 2 x 2 blocks of `zona` (device pixels) whose four pixels are not all alike: none in an enlarged 1x picture.
int BloquesDesiguales(const QImage &imagen, const QRect &zona)
{
    int n = 0;
    for (int y = zona.top() & ~1; y + 1 <= zona.bottom(); y += 2)
        for (int x = zona.left() & ~1; x + 1 <= zona.right(); x += 2) {
            const QRgb p = imagen.pixel(x, y);
            if (imagen.pixel(x + 1, y) != p || imagen.pixel(x, y + 1) != p || imagen.pixel(x + 1, y + 1) != p)
                ++n;
        }
    return n;
}

int Diferentes(const QImage &a, const QImage &b, const QRect &zona)
{
    int n = 0;
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// The largest step between neighbours along the rows of `zona`: a glyph's edge drawn at the resolution is as steep
// as at 1x, where an enlargement spreads it over two pixels.
int MayorSalto(const QImage &imagen, const QRect &zona)
{
    int mayor = 0;
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x < zona.right(); ++x)
            mayor = std::max(mayor, std::abs(qGray(imagen.pixel(x + 1, y)) - qGray(imagen.pixel(x, y))));
    return mayor;
}

} // namespace

// At ratio 2 the face's edges fall on whole device pixels and the caption's glyphs are drawn at that resolution:
// neither the nearest-pixel nor the smooth enlargement of the 1x drawing, in the same logical geometry.
TEST(VxButtonWidget, AtRatioTwoTheCaptionIsDrawnAtFullResolution)
{
    PropertyBag b;
    b.Set(QStringLiteral("ButtonStyle"), 4);
    b.Set(QStringLiteral("ColorScheme"), 0);
    b.Set(QStringLiteral("Caption"), QStringLiteral("Salir"));
    b.Set(QStringLiteral("Font"), QVariant::fromValue(ButtonFont {QApplication::font().family(), 14}));
    Ventana v(b);
    v.boton->setGeometry(10, 10, 80, 36);
    v.boton->Model().OnMouseMove(true);
    ASSERT_TRUE(v.boton->Model().MouseOver());
    const QImage uno = Pintado(*v.boton, 1);
    const QImage dos = Pintado(*v.boton, 2);
    ASSERT_EQ(uno.size(), QSize(80, 36));
    ASSERT_EQ(dos.size(), QSize(160, 72));
    EXPECT_EQ(v.boton->Scale(), 2.0);
    EXPECT_EQ(v.boton->Surface().Ancho(), 160);
    EXPECT_EQ(v.boton->Surface().Alto(), 72);
    EXPECT_EQ(v.boton->size(), QSize(80, 36));

    // The hot frame (0xC56A31 in the button's layout) two device pixels wide, the fill right after it.
    const QRgb marco = qRgb(0x31, 0x6A, 0xC5);
    EXPECT_EQ(uno.pixel(0, 18), marco);
    EXPECT_EQ(dos.pixel(0, 36), marco);
    EXPECT_EQ(dos.pixel(1, 36), marco);
    EXPECT_EQ(dos.pixel(2, 36), uno.pixel(1, 18));
    EXPECT_EQ(dos.pixel(158, 36), marco);
    EXPECT_EQ(dos.pixel(157, 36), uno.pixel(78, 18));

    // The caption's box in device pixels, from the 1x ink.
    QRect tinta;
    for (int y = 1; y < 35; ++y)
        for (int x = 1; x < 79; ++x)
            if (uno.pixel(x, y) != uno.pixel(1, 1))
                tinta |= QRect(x, y, 1, 1);
    ASSERT_FALSE(tinta.isEmpty());
    const QRect zona(tinta.topLeft() * 2, tinta.size() * 2);
    const QImage rapido = uno.scaled(dos.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage suave = uno.scaled(dos.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int area = zona.width() * zona.height();
    EXPECT_EQ(BloquesDesiguales(rapido, zona), 0);
    EXPECT_GT(BloquesDesiguales(dos, zona), area / 4 / 10);
    EXPECT_GT(Diferentes(dos, rapido, zona), area / 10);
    EXPECT_GT(Diferentes(dos, suave, zona), area / 10);
    EXPECT_GT(MayorSalto(dos, zona), MayorSalto(suave, zona) + 20);

    // Back on the 1x screen the button paints its 1x pixels again.
    EXPECT_EQ(Pintado(*v.boton, 1), uno);
    EXPECT_EQ(v.boton->Scale(), 1.0);
}

// A toolbar button at ratio 2 shows its picture's 64 x 64 drawing where the picture is opaque, not the 32 x 32 one
// enlarged; at 1x it shows the 32 x 32 one as before.
TEST(VxButtonWidget, AtRatioTwoTheToolbarPictureIsItsDetailedDrawing)
{
    QWidget barra;
    barra.resize(100, 45);
    auto *boton = new VxButton(&barra);
    ASSERT_TRUE(ToolbarButtons::Configure(*boton, 2));
    boton->move(0, 2);
    barra.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&barra));
    // Not under the pointer: the normal look, whose picture is drawn as it is.
    boton->Model().OnMouseMove(false);
    const QImage uno = Pintado(*boton, 1);
    const QImage dos = Pintado(*boton, 2);
    ASSERT_EQ(dos.size(), QSize(86, 82));
    EXPECT_EQ(boton->geometry(), QRect(0, 2, 43, 41));

    const QImage normal = ToolbarIcons::Image(2);
    const QImage detalle = ToolbarIcons::Image(2, 2);
    ASSERT_EQ(detalle.size(), QSize(64, 64));
    int opacos = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb p = detalle.pixel(x, y);
            if (qAlpha(p) != 255)
                continue;
            ++opacos;
            EXPECT_EQ(dos.pixel(10 + x, 8 + y), qRgb(qRed(p), qGreen(p), qBlue(p))) << x << ", " << y;
        }
    EXPECT_GT(opacos, 1000);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb p = normal.pixel(x, y);
            if (qAlpha(p) == 255) {
                EXPECT_EQ(uno.pixel(5 + x, 4 + y), qRgb(qRed(p), qGreen(p), qBlue(p))) << x << ", " << y;
            }
        }
    EXPECT_GT(BloquesDesiguales(dos, QRect(10, 8, 64, 64)), 100);
}

// The themed look (style 13) is the widget style's own bevel, which on a screen of ratio 2 draws its lines and
// gradient in device pixels. The style keeps its pictures at the screen's ratio, so this needs a screen of ratio 2
// (the test's run under QT_SCALE_FACTOR=2), not only an image of that ratio.
TEST(VxButtonWidget, AtRatioTwoTheThemedBevelIsDrawnByTheStyleAtThatRatio)
{
    if (qApp->devicePixelRatio() != 2)
        GTEST_SKIP() << "needs a screen of ratio 2: QT_SCALE_FACTOR=2";
    PropertyBag b;
    b.Set(QStringLiteral("ButtonStyle"), 13);
    b.Set(QStringLiteral("Caption"), QString());
    Ventana v(b);
    const QImage dos = Pintado(*v.boton, 2);
    ASSERT_EQ(v.boton->Model().ButtonStyle(), 13);
    ASSERT_EQ(dos.size(), QSize(120, 60));
    EXPECT_GT(BloquesDesiguales(dos, dos.rect()), 20);
    // Painted for the screen itself, at its ratio.
    v.boton->Redraw();
    EXPECT_EQ(v.boton->Scale(), 2.0);
    EXPECT_EQ(v.boton->Surface().Ancho(), 120);
}
