#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/ColorMath.h"
#include "client/controls/button/TipWindow.h"
#include "client/controls/button/ToolbarButtons.h"
#include "client/controls/button/VxButton.h"
#include "plataforma/AbridorUrl.h"
#include "testsupport/AbridorGrabado.h"

#include <QLabel>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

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
