// The layout of tree, splitter bar and list, and the drag of the bar.
#include "selector/Disposicion.h"

#include <gtest/gtest.h>

using archpick::Disposicion;

namespace {

Disposicion Con(int arbol, int separador, int lista)
{
    Disposicion d;
    d.arbol = QRect(0, 0, arbol, 100);
    d.separador = QRect(arbol + 1, 0, separador, 100);
    d.lista = QRect(arbol + separador + 1, 0, lista, 100);
    return d;
}

} // namespace

TEST(SelectorDisposicion, ElArbolConservaSuPorcentajeRedondeadoAlPar)
{
    struct Caso
    {
        int arbol, separador, lista; // widths before
        int ancho; // the control's new width
        int arbolDespues;
    };
    const Caso casos[] = {
        {165, 5, 309, 558, 190}, // 34 % of 558 = 189.72
        {1, 1, 0, 101, 50}, // 50 % of 101 = 50.5: to the even 50
        {1, 1, 0, 103, 52}, // 51.5: to the even 52
        {1, 2, 5, 200, 24}, // 12.5 % rounds to 12
        {3, 2, 3, 200, 76}, // 37.5 % rounds to 38
        {0, 0, 0, 300, 0}, // no share can be computed
    };
    for (const Caso &c : casos) {
        const Disposicion d = Disposicion::Calcular(Con(c.arbol, c.separador, c.lista), c.ancho, 250);
        SCOPED_TRACE(c.ancho);
        EXPECT_EQ(d.arbol.width(), c.arbolDespues);
        EXPECT_EQ(d.separador.left(), c.arbolDespues + 1);
        EXPECT_EQ(d.separador.width(), c.separador);
        EXPECT_EQ(d.lista.left(), c.arbolDespues + c.separador + 1);
        EXPECT_EQ(d.lista.width(), c.ancho - c.arbolDespues - c.separador - 1);
        for (const QRect &r : {d.arbol, d.separador, d.lista})
            EXPECT_EQ(r.height(), 250);
    }
}

TEST(SelectorDisposicion, UnControlDemasiadoEstrechoDejaLaListaComoEstaba)
{
    const Disposicion d = Disposicion::Calcular(Con(10, 5, 40), 4, 50);
    EXPECT_EQ(d.arbol.width(), 1);
    EXPECT_EQ(d.lista.width(), 40);
    EXPECT_EQ(d.lista.left(), 7);
}

TEST(SelectorDisposicion, LaBarraNoSeAcercaMasDe25Y35PuntosALosBordes)
{
    struct Caso
    {
        int dx;
        bool mueve;
    };
    // The control at its design size: the bar's left edge is at 191.
    const Disposicion antes = Disposicion::Calcular(Disposicion::Inicial(), 558, 384);
    ASSERT_EQ(antes.separador.left(), 191);
    const Caso casos[] = {{10, true}, {-165, true}, {-166, false}, {331, true}, {332, false}, {0, true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.dx);
        const Disposicion d = Disposicion::Arrastrar(antes, c.dx, 558);
        const int dx = c.mueve ? c.dx : 0;
        EXPECT_EQ(d.separador.left(), antes.separador.left() + dx);
        EXPECT_EQ(d.arbol.width(), antes.arbol.width() + dx);
        EXPECT_EQ(d.lista.width(), antes.lista.width() - dx);
        EXPECT_EQ(d.lista.left(), c.mueve ? d.separador.right() + 1 : antes.lista.left());
    }
}
