// Write requests that meet at the service's lock and share one transaction:
// each keeps its own outcome, and none is answered before its rows are
// committed.
#include "dao/Database.h"
#include "dao/ErrorDao.h"
#include "dao/Recordset.h"
#include "server/ErrorPeticion.h"
#include "server/GrupoEscrituras.h"
#include "server/Transaccion.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using servicio::GrupoEscrituras;
using servicio::Transaccion;

namespace {

// What a work does after its row is in: nothing, fail, or end the whole
// transaction (as SQLite does by itself after a full disk).
enum class Final { Bien, Falla, TerminaTodo };

class GrupoEscriturasPrueba : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruta = carpeta.ruta(QStringLiteral("grupo.db"));
        dao::Database::CrearPlantilla(ruta);
        bd = dao::Database::Abrir(ruta, false, dao::Database::Diario::Wal);
        bd->Ejecutar(QStringLiteral("CREATE TABLE filas (v INTEGER NOT NULL)"));
    }

    // Each work's number, as a second connection reads them: only what is
    // committed.
    std::vector<int> Confirmadas() const
    {
        std::vector<int> vistas;
        auto otra = dao::Database::Abrir(ruta, true);
        for (auto rs = otra->AbrirRecordset(QStringLiteral("SELECT v FROM filas ORDER BY v")); !rs->Fin();
             rs->MoverSiguiente())
            vistas.push_back(rs->Campo(QStringLiteral("v")).toInt());
        return vistas;
    }

    // Runs one work per entry of `finales`, all of them waiting at the lock
    // first, so that they share one transaction, in the list's order.
    // Answers which failed.
    std::vector<bool> EnUnGrupo(const std::vector<Final> &finales)
    {
        // One byte per thread: the bits of a std::vector<bool> share words,
        // and two threads setting two of them race on the same word.
        std::vector<char> fallaron(finales.size(), 0);
        std::vector<std::thread> hilos;
        {
            std::lock_guard<std::mutex> ocupado(cerrojo);
            for (std::size_t i = 0; i < finales.size(); ++i) {
                hilos.emplace_back([this, i, &finales, &fallaron] {
                    const int numero = int(i) + 1;
                    try {
                        grupo.Ejecutar([&](Transaccion &parte) {
                            bd->Ejecutar(QStringLiteral("INSERT INTO filas (v) VALUES (?)"), {numero});
                            parte.AlDeshacer([this, numero] { deshechas.push_back(numero); });
                            parte.AlConfirmar([this, numero] {
                                // After the commit: another connection sees the row.
                                const std::vector<int> vistas = Confirmadas();
                                EXPECT_NE(std::find(vistas.begin(), vistas.end(), numero), vistas.end());
                                confirmadas.push_back(numero);
                            });
                            if (finales[i] == Final::Falla)
                                throw servicio::ErrorPeticion(1, QStringLiteral("rechazada"));
                            if (finales[i] == Final::TerminaTodo)
                                bd->Ejecutar(QStringLiteral("ROLLBACK"));
                        });
                    } catch (const std::exception &) {
                        fallaron[i] = 1;
                    }
                });
                // In the order of the list: each waits in the queue before
                // the next one starts.
                while (grupo.EnEspera() < i + 1)
                    std::this_thread::yield();
            }
        }
        for (std::thread &hilo : hilos)
            hilo.join();
        return std::vector<bool>(fallaron.begin(), fallaron.end());
    }

    salvix::test::CarpetaTemporal carpeta;
    QString ruta;
    std::shared_ptr<dao::Database> bd;
    std::mutex cerrojo;
    GrupoEscrituras grupo {cerrojo, [this]() -> dao::Database & { return *bd; }};
    // Actions run under the lock, by whichever thread runs the group.
    std::vector<int> deshechas;
    std::vector<int> confirmadas;
};

TEST_F(GrupoEscriturasPrueba, CadaEscrituraDelGrupoTieneSuPropioFinal)
{
    const struct
    {
        const char *caso;
        std::vector<Final> finales;
        std::vector<bool> fallaron;
        std::vector<int> filas; // committed, and their AlConfirmar run
        std::vector<int> deshechas;
    } casos[] = {
        {"todas bien", {Final::Bien, Final::Bien, Final::Bien}, {false, false, false}, {1, 2, 3}, {}},
        {"una falla sola", {Final::Bien, Final::Falla, Final::Bien, Final::Falla}, {false, true, false, true}, {1, 3},
            {2, 4}},
        {"todas fallan", {Final::Falla, Final::Falla}, {true, true}, {}, {1, 2}},
        // The works before it lose their rows with the transaction, and say
        // so; the works after it never run.
        {"la transacción se pierde", {Final::Bien, Final::TerminaTodo, Final::Bien}, {true, true, true}, {}, {2, 1}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        bd->Ejecutar(QStringLiteral("DELETE FROM filas"));
        deshechas.clear();
        confirmadas.clear();
        EXPECT_EQ(EnUnGrupo(c.finales), c.fallaron);
        EXPECT_EQ(Confirmadas(), c.filas);
        std::vector<int> ordenadas = confirmadas;
        std::sort(ordenadas.begin(), ordenadas.end());
        EXPECT_EQ(ordenadas, c.filas);
        EXPECT_EQ(deshechas, c.deshechas);
        EXPECT_FALSE(bd->EnTransaccion());
    }
}

TEST_F(GrupoEscriturasPrueba, UnaEscrituraSolaSeConfirmaAntesDeVolverOSeDeshaceEntera)
{
    grupo.Ejecutar([&](Transaccion &t) {
        bd->Ejecutar(QStringLiteral("INSERT INTO filas (v) VALUES (7)"));
        t.AlConfirmar([this] { confirmadas.push_back(7); });
    });
    EXPECT_EQ(Confirmadas(), std::vector<int> {7});
    EXPECT_EQ(confirmadas, std::vector<int> {7});
    EXPECT_THROW(grupo.Ejecutar([&](Transaccion &t) {
        bd->Ejecutar(QStringLiteral("INSERT INTO filas (v) VALUES (8)"));
        t.AlDeshacer([this] { deshechas.push_back(8); });
        throw servicio::ErrorPeticion(1, QStringLiteral("no"));
    }),
        servicio::ErrorPeticion);
    EXPECT_EQ(grupo.EnEspera(), 0u);
    EXPECT_EQ(Confirmadas(), std::vector<int> {7});
    EXPECT_EQ(deshechas, std::vector<int> {8});
    EXPECT_FALSE(bd->EnTransaccion());
}

// Where the log is apart from the file, a group's commit reaches the disk
// once the lock is let go, and each request returns only after that; one
// whose actions remove files waits for it before they run. When the log
// cannot be flushed, the group's requests fail and those actions do not run.
// Either way the connection's own level is back for its other commits.
TEST_F(GrupoEscriturasPrueba, ElRegistroLlegaAlDiscoAntesDeResponder)
{
    const auto nivel = [this] {
        auto rs = bd->AbrirRecordset(QStringLiteral("SELECT synchronous FROM pragma_synchronous"));
        return rs->Campo(rs->Campos().first()).toInt();
    };
    const auto escribir = [this](int numero, bool conAccion) {
        grupo.Ejecutar([&](Transaccion &t) {
            bd->Ejecutar(QStringLiteral("INSERT INTO filas (v) VALUES (?)"), {numero});
            if (conAccion)
                t.AlConfirmar([this, numero] { confirmadas.push_back(numero); });
        });
    };
    for (const int propio : {2, 1}) { // FULL, NORMAL
        SCOPED_TRACE(propio);
        bd->Ejecutar(QStringLiteral("PRAGMA synchronous = %1").arg(propio));
        escribir(propio * 10, false);
        escribir(propio * 10 + 1, true);
        EXPECT_EQ(nivel(), propio);
    }
    EXPECT_EQ(Confirmadas(), (std::vector<int> {10, 11, 20, 21}));
    EXPECT_EQ(confirmadas, (std::vector<int> {21, 11}));

    // The connection keeps the log it opened; no other can be opened now.
    bd->Ejecutar(QStringLiteral("PRAGMA synchronous = 2"));
    ASSERT_TRUE(QFile::remove(ruta + QStringLiteral("-wal")));
    for (const bool conAccion : {false, true}) {
        SCOPED_TRACE(conAccion);
        try {
            escribir(conAccion ? 31 : 30, conAccion);
            ADD_FAILURE() << "answered as done";
        } catch (const dao::ErrorDao &e) {
            EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("No se pudo llevar al disco")))
                << qPrintable(e.Descripcion());
        }
        EXPECT_EQ(nivel(), 2);
    }
    EXPECT_EQ(confirmadas, (std::vector<int> {21, 11}));
    EXPECT_FALSE(bd->EnTransaccion());
}

// Groups that follow each other while the one before still flushes its
// log: every request returns with its row committed, none is lost and none
// is answered twice.
TEST_F(GrupoEscriturasPrueba, LosGruposSeSiguenMientrasElAnteriorLlegaAlDisco)
{
    bd->Ejecutar(QStringLiteral("PRAGMA synchronous = 2"));
    constexpr int kHilos = 8;
    constexpr int kPorHilo = 20;
    std::vector<std::thread> hilos;
    std::vector<int> sinVer(kHilos, 0);
    for (int h = 0; h < kHilos; ++h) {
        hilos.emplace_back([this, h, &sinVer] {
            for (int i = 0; i < kPorHilo; ++i) {
                const int numero = h * 1000 + i;
                grupo.Ejecutar(
                    [&](Transaccion &) { bd->Ejecutar(QStringLiteral("INSERT INTO filas (v) VALUES (?)"), {numero}); });
                auto otra = dao::Database::Abrir(ruta, true);
                if (otra->AbrirRecordset(QStringLiteral("SELECT v FROM filas WHERE v = ?"), {numero})->Fin())
                    ++sinVer[std::size_t(h)];
            }
        });
    }
    for (std::thread &hilo : hilos)
        hilo.join();
    EXPECT_EQ(sinVer, std::vector<int>(kHilos, 0));
    std::vector<int> esperadas;
    for (int h = 0; h < kHilos; ++h)
        for (int i = 0; i < kPorHilo; ++i)
            esperadas.push_back(h * 1000 + i);
    EXPECT_EQ(Confirmadas(), esperadas);
    EXPECT_EQ(grupo.EnEspera(), 0u);
}

} // namespace
