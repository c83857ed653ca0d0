// The refresh interval typed in Text1: what the box shows after it, the
// timer's interval and whether the timer runs at all.
#include "InstalacionMonitor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using prueba::MonitorPrueba;

namespace {

struct CasoIntervalo
{
    const char *texto;
    const char *textoDespues;
    int intervalo; // ms, when the timer runs
    bool enMarcha;
};

TEST(TrayIntervalo, TextoIntervaloYTemporizador)
{
    const CasoIntervalo casos[] = {
        {"10", "10", 10000, true},
        {"100", "65", 65000, true},
        {"65,0004", "65", 65000, true},
        {"0", "0", 0, false},
        {"0,0004", "0,0004", 0, false},
        {"1,5", "1,5", 1500, true},
        {"2.25", "2.25", 2250, true},
        {"0,0025", "0,0025", 2, true}, // 2.5 ms, halves to even
        // What does not convert, or is no interval, keeps the one before.
        {"abc", "abc", 10000, true},
        {"-3", "-3", 10000, true},
    };
    for (const CasoIntervalo &c : casos) {
        SCOPED_TRACE(c.texto);
        MonitorPrueba m;
        ASSERT_TRUE(m.ventana->Cargar());
        m.ventana->AbrirVentana();
        m.Segundos()->setText(QString::fromUtf8(c.texto));
        m.ventana->AplicarIntervalo();
        EXPECT_EQ(m.Segundos()->text(), QString::fromUtf8(c.textoDespues));
        EXPECT_EQ(m.Temporizador()->isActive(), c.enMarcha);
        if (c.enMarcha) {
            EXPECT_EQ(m.Temporizador()->interval(), c.intervalo);
        }
    }
}

// Leaving the box with a text that is no number puts the current interval
// back, in whole seconds.
TEST(TrayIntervalo, AlSalirDelCuadroSinNumeroVuelvenLosSegundos)
{
    MonitorPrueba m;
    ASSERT_TRUE(m.ventana->Cargar());
    m.ventana->AbrirVentana();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.ventana.get()));
    QLineEdit *segundos = m.Segundos();
    segundos->setFocus();
    ASSERT_TRUE(segundos->hasFocus());
    // Typed over the whole text, then Tab to the next control.
    const auto teclear = [&](const QString &texto) {
        segundos->setFocus();
        segundos->selectAll();
        QTest::keyClicks(segundos, texto);
        QTest::keyClick(segundos, Qt::Key_Tab);
    };
    teclear(QStringLiteral("abc"));
    EXPECT_EQ(segundos->text(), QStringLiteral("10"));
    EXPECT_TRUE(m.Temporizador()->isActive());
    teclear(QStringLiteral("1,5"));
    EXPECT_EQ(segundos->text(), QStringLiteral("1,5"));
    EXPECT_EQ(m.Temporizador()->interval(), 1500);
    teclear(QStringLiteral("x"));
    EXPECT_EQ(segundos->text(), QStringLiteral("1"));
    EXPECT_EQ(m.Temporizador()->interval(), 1000);
    EXPECT_FALSE(segundos->hasFocus());
}

// The list refreshes by itself only while the window is the active one.
TEST(TrayIntervalo, ElTemporizadorSoloCorreConLaVentanaActiva)
{
    MonitorPrueba m;
    ASSERT_TRUE(m.ventana->Cargar());
    m.ventana->AbrirVentana();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.ventana.get()));
    EXPECT_TRUE(m.Temporizador()->isActive());

    m.Segundos()->setText(QStringLiteral("100"));
    QWidget otra;
    otra.show();
    otra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&otra));
    EXPECT_FALSE(m.Temporizador()->isActive());
    EXPECT_EQ(m.Segundos()->text(), QStringLiteral("100"));

    m.ventana->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.ventana.get()));
    EXPECT_EQ(m.Segundos()->text(), QStringLiteral("65"));
    EXPECT_TRUE(m.Temporizador()->isActive());
    EXPECT_EQ(m.Temporizador()->interval(), 65000);

    m.Segundos()->setText(QStringLiteral("0"));
    otra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&otra));
    m.ventana->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.ventana.get()));
    EXPECT_FALSE(m.Temporizador()->isActive());
}

} // namespace
