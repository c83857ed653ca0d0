// A panel smaller than its content, scrolled by cScrollBars through the area's own bars: arrow clicks, page clicks,
// the thumb and the wheel move the content to minus the bars' values, and the bars go away when the panel grows.
#include "client/controls/BarrasVentanaQt.h"
#include "client/controls/cScrollBars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using controles::BarrasVentanaQt;
using controles::cScrollBars;
using controles::IEventosScrollBars;

namespace {

// The host: a panel over content larger than it, kept by the settings panel's rule in pixels. On every resize of the
// inner area, per bar, nothing hidden hides the bar and puts the content back at 0; otherwise the page is
// hidden / (hidden / visible + 1), then Max is the hidden part and the bar is shown. Scroll and Change put the content
// at minus the bar's value.
class PanelDesplazado : public QWidget, private IEventosScrollBars
{
public:
    PanelDesplazado()
    {
        resize(400, 300);
        area = new QAbstractScrollArea(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setGeometry(0, 0, 200, 150);
        contenido = new QWidget(area->viewport());
        contenido->setGeometry(0, 0, 500, 400);
        barras.Create(new BarrasVentanaQt(area));
        area->viewport()->installEventFilter(this);
    }

    QScrollBar *Barra(int32_t eBar) const
    {
        return eBar == 0 ? area->horizontalScrollBar() : area->verticalScrollBar();
    }
    // Where the content lies, as the bars' values say it should.
    QPoint PosicionEsperada() const { return {-barras.Value(0), -barras.Value(1)}; }

    QAbstractScrollArea *area = nullptr;
    QWidget *contenido = nullptr;
    cScrollBars barras {*this};
    std::vector<std::string> eventos;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        // Each bar reads the inner size as it stands then: showing or hiding a bar changes it, and lays the area
        // out again, which comes back here before the other bar's turn.
        if (objeto == area->viewport() && evento->type() == QEvent::Resize) {
            Ajustar(1, contenido->height() - area->viewport()->height(), area->viewport()->height());
            Ajustar(0, contenido->width() - area->viewport()->width(), area->viewport()->width());
        }
        return false;
    }

private:
    void Ajustar(int32_t eBar, int oculto, int visible)
    {
        if (oculto < 1) {
            barras.Visible(eBar, false);
            Mover(eBar, 0);
            return;
        }
        barras.LargeChange(eBar, oculto / (oculto / std::max(visible, 1) + 1));
        barras.Max(eBar, oculto);
        barras.Visible(eBar, true);
    }
    void Mover(int32_t eBar, int valor)
    {
        if (eBar == 1)
            contenido->move(contenido->x(), valor);
        else
            contenido->move(valor, contenido->y());
    }
    void Scroll(int32_t &eBar) override
    {
        eventos.push_back("Scroll(" + std::to_string(eBar) + ")");
        Mover(eBar, -barras.Value(eBar));
    }
    void Change(int32_t &eBar) override
    {
        eventos.push_back("Change(" + std::to_string(eBar) + ")");
        Mover(eBar, -barras.Value(eBar));
    }
    void ScrollClick(int32_t &eBar, int32_t &eButton) override
    {
        eventos.push_back("ScrollClick(" + std::to_string(eBar) + "," + std::to_string(eButton) + ")");
    }
    void MouseWheel(int32_t &eBar, int32_t &lAmount) override
    {
        eventos.push_back("MouseWheel(" + std::to_string(eBar) + "," + std::to_string(lAmount) + ")");
    }
};

// Where a part of a scroll bar lies, as its style draws it.
QRect Zona(QScrollBar *barra, QStyle::SubControl parte)
{
    QStyleOptionSlider opcion;
    opcion.initFrom(barra);
    opcion.subControls = QStyle::SC_All;
    opcion.orientation = barra->orientation();
    if (barra->orientation() == Qt::Horizontal)
        opcion.state |= QStyle::State_Horizontal;
    opcion.minimum = barra->minimum();
    opcion.maximum = barra->maximum();
    opcion.sliderPosition = barra->sliderPosition();
    opcion.sliderValue = barra->value();
    opcion.singleStep = barra->singleStep();
    opcion.pageStep = barra->pageStep();
    opcion.upsideDown = barra->invertedAppearance();
    return barra->style()->subControlRect(QStyle::CC_ScrollBar, &opcion, parte, barra);
}

// Turns the wheel over a widget as the window system would: the turn goes up the parents until one takes it.
bool Girar(QWidget *widget, int giro)
{
    const QPointF punto = QRectF(widget->rect()).center();
    QWheelEvent rueda(punto, widget->mapToGlobal(punto), QPoint(), QPoint(0, giro), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&rueda);
    QApplication::instance()->notify(widget, &rueda);
    return rueda.isAccepted();
}

class PanelDesplazadoQt : public ::testing::Test
{
protected:
    PanelDesplazadoQt()
    {
        panel.show();
        QApplication::processEvents();
    }

    void EsperarContenidoEnSuSitio()
    {
        EXPECT_EQ(panel.contenido->pos(), panel.PosicionEsperada());
        EXPECT_EQ(vertical->value(), panel.barras.Value(1));
        EXPECT_EQ(horizontal->value(), panel.barras.Value(0));
    }

    PanelDesplazado panel;
    QScrollBar *vertical = panel.Barra(1);
    QScrollBar *horizontal = panel.Barra(0);
};

TEST_F(PanelDesplazadoQt, ElPanelPequenoMuestraLasDosBarrasConElEstadoDeLaClase)
{
    ASSERT_TRUE(vertical->isVisible());
    ASSERT_TRUE(horizontal->isVisible());
    const QSize interior = panel.area->viewport()->size();
    EXPECT_EQ(interior, QSize(200 - vertical->width(), 150 - horizontal->height()));
    EXPECT_EQ(panel.barras.Max(1), 400 - interior.height());
    EXPECT_EQ(vertical->maximum(), panel.barras.Max(1) + 1);
    EXPECT_EQ(vertical->pageStep(), panel.barras.LargeChange(1));
    EXPECT_EQ(panel.contenido->pos(), QPoint(0, 0));
}

TEST_F(PanelDesplazadoQt, FlechasYClicsDePaginaMuevenElContenido)
{
    QTest::mouseClick(vertical, Qt::LeftButton, {}, Zona(vertical, QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(panel.barras.Value(1), 1);
    EsperarContenidoEnSuSitio();
    EXPECT_EQ(panel.eventos, (std::vector<std::string> {"ScrollClick(1,1)", "Change(1)"}));

    QTest::mouseClick(vertical, Qt::LeftButton, {}, Zona(vertical, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(panel.barras.Value(1), 1 + panel.barras.LargeChange(1));
    EsperarContenidoEnSuSitio();

    QTest::mouseClick(horizontal, Qt::LeftButton, {}, Zona(horizontal, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(panel.barras.Value(0), panel.barras.LargeChange(0));
    EsperarContenidoEnSuSitio();

    QTest::mouseClick(vertical, Qt::LeftButton, {}, Zona(vertical, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(panel.barras.Value(1), panel.barras.LargeChange(1));
    EsperarContenidoEnSuSitio();

    // A page click reaches Max + 1; the arrow then comes back to Max.
    panel.barras.Value(1, panel.barras.Max(1) + 2 - panel.barras.LargeChange(1));
    QTest::mouseClick(vertical, Qt::LeftButton, {}, Zona(vertical, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(panel.barras.Value(1), panel.barras.Max(1) + 1);
    EsperarContenidoEnSuSitio();
    // The arrow stays at Max, though the bar itself would go one further.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(vertical, Qt::LeftButton, {}, Zona(vertical, QStyle::SC_ScrollBarAddLine).center());
        EXPECT_EQ(panel.barras.Value(1), panel.barras.Max(1));
        EsperarContenidoEnSuSitio();
    }
}

TEST_F(PanelDesplazadoQt, ArrastrarElPulgarMueveElContenidoHastaMaxMasUno)
{
    const QPoint inicio = Zona(vertical, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(vertical, Qt::LeftButton, {}, inicio);
    QTest::mouseMove(vertical, inicio + QPoint(0, 10));
    const int32_t intermedio = panel.barras.Value(1);
    EXPECT_GT(intermedio, 0);
    EsperarContenidoEnSuSitio();
    QTest::mouseMove(vertical, inicio + QPoint(0, vertical->height()));
    QTest::mouseRelease(vertical, Qt::LeftButton, {}, inicio + QPoint(0, vertical->height()));
    EXPECT_EQ(panel.barras.Value(1), panel.barras.Max(1) + 1);
    EsperarContenidoEnSuSitio();
    EXPECT_EQ(std::count(panel.eventos.begin(), panel.eventos.end(), "Scroll(1)"), 0);
    EXPECT_EQ(std::count(panel.eventos.begin(), panel.eventos.end(), "Change(1)"), 2);
}

TEST_F(PanelDesplazadoQt, LaRuedaVaALaClaseYNuncaALaBarra)
{
    panel.barras.Value(1, 50);
    panel.eventos.clear();
    EXPECT_TRUE(Girar(panel.contenido, -120));
    EXPECT_EQ(panel.barras.Value(1), 53);
    EsperarContenidoEnSuSitio();

    // Over the bar itself the class scrolls too, by its own formula.
    EXPECT_TRUE(Girar(vertical, 120));
    EXPECT_EQ(panel.barras.Value(1), 50);
    EsperarContenidoEnSuSitio();
    EXPECT_EQ(
        panel.eventos, (std::vector<std::string> {"MouseWheel(1,3)", "Change(1)", "MouseWheel(1,-3)", "Change(1)"}));

    // A smooth wheel's small turns add up to a notch.
    EXPECT_FALSE(Girar(panel.contenido, 40));
    EXPECT_FALSE(Girar(panel.contenido, 40));
    EXPECT_EQ(panel.barras.Value(1), 50);
    EXPECT_TRUE(Girar(panel.contenido, 40));
    EXPECT_EQ(panel.barras.Value(1), 47);
    EsperarContenidoEnSuSitio();
}

TEST_F(PanelDesplazadoQt, LasPulsacionesSobreLasBarrasDanScrollClick)
{
    const QPoint centro = Zona(vertical, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(vertical, Qt::RightButton, {}, centro);
    QTest::mouseRelease(vertical, Qt::RightButton, {}, centro);
    QTest::mousePress(horizontal, Qt::LeftButton, {}, Zona(horizontal, QStyle::SC_ScrollBarSlider).center());
    QTest::mouseRelease(horizontal, Qt::LeftButton, {}, Zona(horizontal, QStyle::SC_ScrollBarSlider).center());
    QTest::mouseClick(panel.contenido, Qt::LeftButton);
    EXPECT_EQ(panel.eventos, (std::vector<std::string> {"ScrollClick(1,2)", "ScrollClick(0,1)"}));
    EXPECT_EQ(panel.contenido->pos(), QPoint(0, 0));
}

TEST_F(PanelDesplazadoQt, AlCrecerElPanelLasBarrasSeVanYElContenidoVuelveACero)
{
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(vertical, Qt::LeftButton, {}, Zona(vertical, QStyle::SC_ScrollBarAddPage).center());
        QTest::mouseClick(horizontal, Qt::LeftButton, {}, Zona(horizontal, QStyle::SC_ScrollBarAddPage).center());
    }
    ASSERT_GT(panel.barras.Value(1), 0);

    // Still too small: Max shrinks, the position follows and the content with it.
    panel.area->resize(450, 300);
    EXPECT_TRUE(vertical->isVisible());
    EXPECT_EQ(panel.barras.Max(1), 400 - panel.area->viewport()->height());
    EsperarContenidoEnSuSitio();

    panel.area->resize(520, 420);
    EXPECT_FALSE(vertical->isVisible());
    EXPECT_FALSE(horizontal->isVisible());
    EXPECT_FALSE(panel.barras.Visible(1));
    EXPECT_EQ(panel.area->viewport()->size(), QSize(520, 420));
    EXPECT_EQ(panel.contenido->pos(), QPoint(0, 0));
}

// The bars take no focus: a click on an arrow, the page area or the thumb leaves it in the box that had it, and Tab
// never stops on the area.
TEST_F(PanelDesplazadoQt, LasBarrasNoTomanElFoco)
{
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    auto *caja = new QLineEdit(panel.contenido);
    caja->setGeometry(10, 10, 80, 20);
    caja->show();
    auto *otra = new QLineEdit(&panel);
    otra->setGeometry(250, 10, 80, 20);
    otra->show();
    caja->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), caja);
    for (const QStyle::SubControl parte :
        {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSlider}) {
        SCOPED_TRACE(int(parte));
        for (QScrollBar *barra : {vertical, horizontal}) {
            QTest::mouseClick(barra, Qt::LeftButton, {}, Zona(barra, parte).center());
            EXPECT_EQ(QApplication::focusWidget(), caja);
        }
    }
    EXPECT_EQ(panel.area->focusPolicy(), Qt::NoFocus);
    QList<QWidget *> visitados;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visitados << QApplication::focusWidget();
    }
    EXPECT_FALSE(visitados.contains(panel.area));
    EXPECT_TRUE(visitados.contains(otra));
}

// Left by its class, the window's bars and content stay in step: neither the wheel nor a click moves a bar alone.
TEST_F(PanelDesplazadoQt, SinSuClaseLasBarrasYElContenidoSiguenJuntos)
{
    panel.barras.Value(1, 20);
    EsperarContenidoEnSuSitio();
    panel.barras.DetachMessages();
    Girar(panel.contenido, -360);
    Girar(vertical, -360);
    QTest::mouseClick(vertical, Qt::LeftButton, {}, Zona(vertical, QStyle::SC_ScrollBarAddLine).center());
    QTest::mouseClick(horizontal, Qt::LeftButton, {}, Zona(horizontal, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(vertical->value(), 20);
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(panel.contenido->pos(), QPoint(0, -20));
}

} // namespace
