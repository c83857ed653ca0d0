// The order of a restore's pieces, without a stage, a service or a disk:
// which writes fetch a piece, which wait for one on its way, which are served
// from a piece back already, and in what order the waiting ones come out.
#include "nuvex/motor/TurnoPiezas.h"

#include <gtest/gtest.h>

#include <vector>

using nuvex::PlanArchivo;
using nuvex::TurnoPiezas;
using Paso = TurnoPiezas::Paso;

namespace {

// A write of piece `pieza` into `plan`, counted as the restore counts it.
TurnoPiezas::Asignacion Asignar(TurnoPiezas &t, PlanArchivo &plan, const QString &pieza, qint64 desde = 0)
{
    TurnoPiezas::Escritura e;
    e.plan = &plan;
    e.pieza = pieza;
    e.desplazamiento = desde;
    ++plan.pendientes;
    return t.Asignar(e);
}

struct Lista
{
    PlanArchivo *plan;
    qint64 desde;
    QByteArray datos; // what the write is done with
    bool fallida;
};

// The writes that waited for the piece that came back last.
std::vector<Lista> Tomar(TurnoPiezas &t)
{
    std::vector<Lista> listas;
    TurnoPiezas::Escritura e;
    bool fallida = false;
    while (t.TomarLista(&e, &fallida)) {
        listas.push_back({e.plan, e.desplazamiento, e.datos ? *e.datos : t.Datos(), fallida});
        --e.plan->pendientes;
    }
    return listas;
}

const QString A = QString(64, QLatin1Char('a'));
const QString B = QString(64, QLatin1Char('b'));
const QString C = QString(64, QLatin1Char('c'));
const QString D = QString(64, QLatin1Char('d'));

// Files packed into one piece ask for it once and are written in the order
// they were planned; a file planned once the piece is back is written at once.
TEST(TurnoPiezas, UnaPiezaCompartidaSePideUnaVez)
{
    TurnoPiezas t;
    PlanArchivo uno, dos, tres, cuatro;
    EXPECT_EQ(Asignar(t, uno, A, 0).paso, Paso::Pedir);
    EXPECT_EQ(Asignar(t, dos, A, 10).paso, Paso::Esperar);
    EXPECT_EQ(Asignar(t, tres, A, 20).paso, Paso::Esperar);
    EXPECT_EQ(t.Pedidas(), 1);
    EXPECT_TRUE(t.Conoce(A));
    EXPECT_FALSE(t.Conoce(B));

    t.Llegada(0, A, "datos de A", "seccion", false, QString());
    const std::vector<Lista> listas = Tomar(t);
    ASSERT_EQ(listas.size(), 3u);
    EXPECT_EQ(listas[0].plan, &uno);
    EXPECT_EQ(listas[1].plan, &dos);
    EXPECT_EQ(listas[2].plan, &tres);
    for (const Lista &l : listas) {
        EXPECT_EQ(l.datos, QByteArray("datos de A"));
        EXPECT_FALSE(l.fallida);
    }
    EXPECT_FALSE(t.HayEsperas());

    const TurnoPiezas::Asignacion ya = Asignar(t, cuatro, A, 30);
    ASSERT_EQ(ya.paso, Paso::Escribir);
    EXPECT_EQ(*ya.datos, QByteArray("datos de A"));
    ASSERT_NE(ya.seccion, nullptr);
    EXPECT_EQ(*ya.seccion, QByteArray("seccion"));
    EXPECT_EQ(t.Pedidas(), 1);
}

// A piece back a little while ago serves a file further on without a fetch,
// until more pieces have come back than are kept.
TEST(TurnoPiezas, LasRecientesSirvenHastaQueSeOlvidan)
{
    TurnoPiezas t(2);
    PlanArchivo f1, f2, f3, f4;
    ASSERT_EQ(Asignar(t, f1, A).paso, Paso::Pedir);
    ASSERT_EQ(Asignar(t, f2, B).paso, Paso::Pedir);
    t.Llegada(0, A, "A", QByteArray(), false, QString());
    Tomar(t);
    t.Llegada(1, B, "B", QByteArray(), false, QString());
    Tomar(t);

    PlanArchivo otra;
    const TurnoPiezas::Asignacion a = Asignar(t, otra, A);
    ASSERT_EQ(a.paso, Paso::Escribir);
    EXPECT_EQ(*a.datos, QByteArray("A"));
    EXPECT_EQ(a.seccion, nullptr); // digested for the piece that came back last only
    EXPECT_EQ(t.Pedidas(), 2);

    ASSERT_EQ(Asignar(t, f3, C).paso, Paso::Pedir);
    t.Llegada(2, C, "C", QByteArray(), false, QString());
    Tomar(t);
    ASSERT_EQ(Asignar(t, f4, D).paso, Paso::Pedir);
    t.Llegada(3, D, "D", QByteArray(), false, QString());
    Tomar(t);
    PlanArchivo tarde;
    EXPECT_FALSE(t.Conoce(A));
    EXPECT_EQ(Asignar(t, tarde, A).paso, Paso::Pedir);
    EXPECT_EQ(t.Pedidas(), 5);
}

// A file's writes stay in order: a part whose piece is here already waits,
// with its data, behind an earlier part still on its way; and a piece on its
// way is not reused for a file that already waits for a later one.
TEST(TurnoPiezas, LasEscriturasDeUnArchivoVanEnOrden)
{
    TurnoPiezas t(2);
    PlanArchivo previo;
    ASSERT_EQ(Asignar(t, previo, B).paso, Paso::Pedir);
    t.Llegada(0, B, "B", QByteArray(), false, QString());
    Tomar(t);

    PlanArchivo f;
    ASSERT_EQ(Asignar(t, f, A, 0).paso, Paso::Pedir); // index 1
    const TurnoPiezas::Asignacion b = Asignar(t, f, B, 100);
    EXPECT_EQ(b.paso, Paso::Esperar);
    ASSERT_EQ(Asignar(t, f, C, 200).paso, Paso::Pedir); // index 2
    PlanArchivo g;
    ASSERT_EQ(Asignar(t, g, D, 0).paso, Paso::Pedir); // index 3
    // A (index 1) is on its way, but g waits for index 3 already.
    EXPECT_EQ(Asignar(t, g, A, 50).paso, Paso::Pedir);

    t.Llegada(1, A, "A", QByteArray(), false, QString());
    const std::vector<Lista> tras1 = Tomar(t);
    ASSERT_EQ(tras1.size(), 2u);
    EXPECT_EQ(tras1[0].desde, 0);
    EXPECT_EQ(tras1[0].datos, QByteArray("A"));
    EXPECT_EQ(tras1[1].desde, 100);
    EXPECT_EQ(tras1[1].datos, QByteArray("B"));
    t.Llegada(2, C, "C", QByteArray(), false, QString());
    const std::vector<Lista> tras2 = Tomar(t);
    ASSERT_EQ(tras2.size(), 1u);
    EXPECT_EQ(tras2[0].desde, 200);
    EXPECT_EQ(f.pendientes, 0);
}

// A piece that could not be had fails every write that waited for it and
// every later one it serves, with its reason; data kept from another piece
// does not fail.
TEST(TurnoPiezas, UnaPiezaFallidaFallaASusEscrituras)
{
    TurnoPiezas t(2);
    PlanArchivo uno, dos;
    ASSERT_EQ(Asignar(t, uno, A, 0).paso, Paso::Pedir);
    ASSERT_EQ(Asignar(t, dos, A, 10).paso, Paso::Esperar);
    t.Llegada(0, A, QByteArray(), QByteArray(), true, QStringLiteral("falta la pieza"));
    const std::vector<Lista> listas = Tomar(t);
    ASSERT_EQ(listas.size(), 2u);
    EXPECT_TRUE(listas[0].fallida);
    EXPECT_TRUE(listas[1].fallida);
    EXPECT_EQ(t.Motivo(), QStringLiteral("falta la pieza"));

    PlanArchivo tres;
    const TurnoPiezas::Asignacion a = Asignar(t, tres, A, 20);
    EXPECT_EQ(a.paso, Paso::Escribir);
    EXPECT_TRUE(a.fallida);
    EXPECT_EQ(a.motivo, QStringLiteral("falta la pieza"));

    PlanArchivo cuatro;
    ASSERT_EQ(Asignar(t, cuatro, B).paso, Paso::Pedir);
    t.Llegada(1, B, "B", QByteArray(), false, QString());
    PlanArchivo cinco;
    const TurnoPiezas::Asignacion kept = Asignar(t, cinco, A);
    EXPECT_EQ(kept.paso, Paso::Escribir);
    EXPECT_TRUE(kept.fallida); // kept with its failure
    const std::vector<Lista> deB = Tomar(t);
    ASSERT_EQ(deB.size(), 1u);
    EXPECT_FALSE(deB[0].fallida);
}

} // namespace
