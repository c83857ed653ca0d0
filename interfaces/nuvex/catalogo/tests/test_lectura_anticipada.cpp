// Reading folders ahead of a walk: every folder is read once, by the threads
// or by the walk, and what the threads hold stays within the window.
#include "nuvex/catalogo/LecturaAnticipada.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <future>
#include <mutex>

using nuvex::ExploradorCarpetas;
using nuvex::LecturaAnticipada;

namespace {

// A listing that names its folder, so that a listing handed over for the
// wrong folder shows.
ExploradorCarpetas::Listado ListadoDe(const QString &carpeta)
{
    ExploradorCarpetas::Listado l;
    l.existe = true;
    l.subcarpetas << carpeta;
    return l;
}

// What the threads read, counted per folder.
struct Lecturas
{
    std::mutex mutex;
    QHash<QString, int> veces;

    LecturaAnticipada::Lector Lector()
    {
        return [this](const QString &carpeta) {
            std::lock_guard<std::mutex> guarda(mutex);
            ++veces[carpeta];
            return ListadoDe(carpeta);
        };
    }
    int Total()
    {
        std::lock_guard<std::mutex> guarda(mutex);
        int n = 0;
        for (const int v : std::as_const(veces))
            n += v;
        return n;
    }
};

TEST(LecturaAnticipada, CadaCarpetaSeLeeUnaVezPorLosHilosOPorElRecorrido)
{
    Lecturas hilos;
    QHash<QString, int> porElRecorrido;
    QStringList carpetas;
    for (int i = 0; i < 200; ++i)
        carpetas << QStringLiteral("/d/%1").arg(i);
    {
        LecturaAnticipada anticipada(hilos.Lector(), 3, 4);
        // Announced in two steps and once more in part: nothing twice.
        anticipada.Anticipar(carpetas.mid(0, 100));
        anticipada.Anticipar(carpetas.mid(100));
        anticipada.Anticipar(carpetas.mid(50, 10));
        // A walk takes them in its own order.
        for (int i = 199; i >= 0; --i) {
            const QString &c = carpetas[i];
            if (const auto listado = anticipada.Tomar(c)) {
                EXPECT_EQ(listado->subcarpetas, QStringList {c});
            } else {
                ++porElRecorrido[c];
            }
        }
    }
    for (const QString &c : std::as_const(carpetas)) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_EQ(hilos.veces.value(c) + porElRecorrido.value(c), 1);
    }
}

TEST(LecturaAnticipada, LoLeidoSinTomarNoPasaDeLaVentana)
{
    Lecturas hilos;
    QStringList carpetas;
    for (int i = 0; i < 50; ++i)
        carpetas << QStringLiteral("/v/%1").arg(i);
    {
        LecturaAnticipada anticipada(hilos.Lector(), 4, 3);
        anticipada.Anticipar(carpetas);
        // Taken here, a folder never read ahead comes back to the caller.
        EXPECT_FALSE(anticipada.Tomar(QStringLiteral("/otra")).has_value());
    }
    EXPECT_LE(hilos.Total(), 3);
}

TEST(LecturaAnticipada, LaQueSeEstaLeyendoSeEsperaYLaQueEsperaSeDevuelve)
{
    std::promise<void> empezada;
    std::promise<void> seguir;
    std::shared_future<void> permiso = seguir.get_future().share();
    std::mutex mutex;
    QStringList leidas;
    LecturaAnticipada anticipada(
        [&](const QString &carpeta) {
            {
                std::lock_guard<std::mutex> guarda(mutex);
                leidas << carpeta;
            }
            if (carpeta == QLatin1String("/a")) {
                empezada.set_value();
                permiso.wait();
            }
            return ListadoDe(carpeta);
        },
        1, 8);
    anticipada.Anticipar({QStringLiteral("/a"), QStringLiteral("/b")});
    empezada.get_future().wait();
    // The one thread is inside /a: /b has not begun and is the caller's.
    EXPECT_FALSE(anticipada.Tomar(QStringLiteral("/b")).has_value());
    seguir.set_value();
    const auto a = anticipada.Tomar(QStringLiteral("/a"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->subcarpetas, QStringList {QStringLiteral("/a")});
    std::lock_guard<std::mutex> guarda(mutex);
    EXPECT_EQ(leidas, QStringList {QStringLiteral("/a")});
}

} // namespace
