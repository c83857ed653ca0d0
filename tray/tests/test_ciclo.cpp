// The life of the monitor with a fake tray: from the load into the tray, out
// of it by the icon and the menu, back by "Cerrar" and minimising, and the
// end by the menu's "Cerrar" and the close box.
#include "InstalacionMonitor.h"

#include "plataforma/LanzadorProcesos.h"
#include "testsupport/LanzadorGrabado.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using prueba::BandejaFalsa;
using prueba::MonitorPrueba;
using salvix::test::LanzadorGrabado;

namespace {

QAction *Accion(const frmMonitor &ventana, const char *nombre)
{
    return ventana.MenuBandeja()->findChild<QAction *>(QLatin1String(nombre));
}

class TrayCiclo : public testing::Test
{
protected:
    void SetUp() override
    {
        m.inst.AgregarTarea(QStringLiteral("Diario"));
        ASSERT_TRUE(m.ventana->Cargar());
    }
    void TearDown() override { plataforma::LanzadorProcesos::Establecer(nullptr); }
    MonitorPrueba m;
};

TEST_F(TrayCiclo, TrasLaCargaEnLaBandeja)
{
    EXPECT_FALSE(m.ventana->isVisible());
    EXPECT_TRUE(m.ventana->EnBandeja());
    EXPECT_TRUE(m.bandeja->visible);
    EXPECT_EQ(m.bandeja->tip, QStringLiteral("Salvix"));
    EXPECT_FALSE(m.bandeja->icono.isNull());
    EXPECT_FALSE(m.Temporizador()->isActive());
    EXPECT_EQ(m.Filas().size(), 1);
    EXPECT_EQ(m.ventana->windowTitle(), QStringLiteral("Monitor de tareas de Salvix"));
    EXPECT_EQ(m.ventana->size(), QSize(559, 337));
    EXPECT_FALSE(m.ventana->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(m.ventana->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST_F(TrayCiclo, BotonIzquierdoAbreLaVentanaYRefresca)
{
    m.inst.AgregarTarea(QStringLiteral("Nueva"));
    m.bandeja->Pulsar(BandejaFalsa::Boton::Izquierdo);
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_FALSE(m.ventana->EnBandeja());
    EXPECT_TRUE(m.Temporizador()->isActive());
    EXPECT_EQ(m.Filas().size(), 2);
    EXPECT_FALSE(m.ventana->MenuBandeja()->isVisible());
}

TEST_F(TrayCiclo, BotonDerechoMuestraElMenu)
{
    m.bandeja->Pulsar(BandejaFalsa::Boton::Derecho);
    const QMenu *menu = m.ventana->MenuBandeja();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(m.ventana->isVisible());
    QStringList entradas;
    for (const QAction *a : menu->actions())
        entradas.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entradas,
        (QStringList {QStringLiteral("Abrir el monitor de tareas"), QStringLiteral("Abrir el interfaz de usuario"),
            QStringLiteral("-"), QStringLiteral("Cerrar")}));

    m.inst.AgregarTarea(QStringLiteral("Nueva"));
    Accion(*m.ventana, "mnu_monitor")->trigger();
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_TRUE(m.Temporizador()->isActive());
    EXPECT_EQ(m.Filas().size(), 2);
}

TEST_F(TrayCiclo, MinimizarYCerrarVuelvenALaBandeja)
{
    QSignalSpy fin(m.ventana.get(), &frmMonitor::Terminado);
    m.bandeja->Pulsar(BandejaFalsa::Boton::Izquierdo);
    m.bandeja->visible = false;
    m.ventana->showMinimized();
    QTRY_VERIFY(!m.ventana->isVisible());
    EXPECT_TRUE(m.ventana->EnBandeja());
    EXPECT_TRUE(m.bandeja->visible);
    EXPECT_FALSE(m.Temporizador()->isActive());

    // Out of the tray again, at its normal size.
    m.bandeja->Pulsar(BandejaFalsa::Boton::Izquierdo);
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_FALSE(m.ventana->isMinimized());

    m.bandeja->visible = false;
    QTest::mouseClick(m.Boton("Command1"), Qt::LeftButton);
    EXPECT_FALSE(m.ventana->isVisible());
    EXPECT_TRUE(m.ventana->EnBandeja());
    EXPECT_TRUE(m.bandeja->visible);
    EXPECT_FALSE(m.Temporizador()->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(fin.count(), 0);
}

TEST_F(TrayCiclo, CerrarDelMenuQuitaElIconoYTermina)
{
    QSignalSpy fin(m.ventana.get(), &frmMonitor::Terminado);
    Accion(*m.ventana, "mnu_cerrar")->trigger();
    EXPECT_FALSE(m.bandeja->visible);
    EXPECT_EQ(fin.count(), 1);
}

TEST_F(TrayCiclo, LaCajaDeCierreQuitaElIconoYTermina)
{
    QSignalSpy fin(m.ventana.get(), &frmMonitor::Terminado);
    m.bandeja->Pulsar(BandejaFalsa::Boton::Izquierdo);
    EXPECT_TRUE(m.ventana->close());
    EXPECT_FALSE(m.ventana->isVisible());
    EXPECT_FALSE(m.bandeja->visible);
    EXPECT_EQ(fin.count(), 1);
}

TEST_F(TrayCiclo, ElInterfazEsBqzDeLaCarpetaDelPrograma)
{
    auto lanzador = std::make_shared<LanzadorGrabado>();
    plataforma::LanzadorProcesos::Establecer(lanzador);
    Accion(*m.ventana, "mnu_gui")->trigger();
    ASSERT_EQ(lanzador->Ordenes().size(), 1);
    EXPECT_EQ(lanzador->Ordenes().first(), QStringList {m.inst.Programas() + QStringLiteral("/bqz")});
    EXPECT_FALSE(m.ventana->isVisible());
}

// Without a tray host the window is an ordinary one that never hides.
TEST(TrayCicloSinBandeja, LaVentanaSeMuestraYSeMinimiza)
{
    MonitorPrueba m(false);
    m.inst.AgregarTarea(QStringLiteral("Diario"));
    ASSERT_TRUE(m.ventana->Cargar());
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_FALSE(m.ventana->EnBandeja());
    EXPECT_FALSE(m.bandeja->visible);
    EXPECT_TRUE(m.Temporizador()->isActive());
    EXPECT_EQ(m.Filas().size(), 1);

    QSignalSpy fin(m.ventana.get(), &frmMonitor::Terminado);
    QTest::mouseClick(m.Boton("Command1"), Qt::LeftButton);
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_TRUE(m.ventana->isMinimized());
    EXPECT_FALSE(m.bandeja->visible);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_EQ(fin.count(), 0);
}

// Started beside a window the user types in (the wizard's log-on), the monitor
// without a tray shows up without asking for the keyboard (the offscreen
// platform activates every shown window, so the request itself is what can be
// seen here); opening it on purpose from the menu brings it to the front.
TEST(TrayCicloSinBandeja, AlCargarNoPideElTeclado)
{
    MonitorPrueba m(false);
    m.inst.AgregarTarea(QStringLiteral("Diario"));
    ASSERT_TRUE(m.ventana->Cargar());
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_TRUE(m.ventana->testAttribute(Qt::WA_ShowWithoutActivating));

    m.ventana->hide();
    Accion(*m.ventana, "mnu_monitor")->trigger();
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_FALSE(m.ventana->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(QTest::qWaitForWindowActive(m.ventana.get()));
}

} // namespace
