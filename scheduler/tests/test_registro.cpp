/*
 * Checks the service log and the calculation of the time since boot. Each log line is an entry of
 * the LOG section whose key comes from a millisecond counter, so two lines in one tick need
 * different keys even if different processes write them. The counter, clock and process number are
 * passed in, which lets the tests fix the key and the text exactly. Both parts treat the counter
 * as a 32-bit value, so it can turn negative or wrap around.
 */
#include "scheduler/Encendido.h"
#include "scheduler/RegistroServicio.h"

#include "plataforma/PerfilPrivado.h"
#include "plataforma/RelojFijo.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(RegistroServicio, LineaConMomentoProcesoMensajeYSufijo)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString archivo = carpeta.ruta(QStringLiteral("log_serv.ini"));
    auto reloj = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate(2026, 3, 4), QTime(10, 15, 0)));
    // The log receives a function that reads this variable, so increasing it in the loop gives
    // each line a key of its own.
    qint64 ticks = 123456;
    RegistroServicio log(
        archivo, reloj, [&] { return ticks; }, 777);

    const struct
    {
        QString sufijo;
        QString esperado;
    } casos[] = {
        {RegistroServicio::SufijoServicio(), QStringLiteral("2026-03-04 10:15:00 (777): hola - SVC")},
        {RegistroServicio::SufijoBasurero(), QStringLiteral("2026-03-04 10:15:00 (777): hola - MrProper")},
        {RegistroServicio::SufijoCopia(QStringLiteral("Diario")),
            QStringLiteral("2026-03-04 10:15:00 (777): hola - Instancia de copia para \"Diario\"")},
    };
    for (const auto &c : casos) {
        ++ticks;
        log.setSufijo(c.sufijo);
        ASSERT_TRUE(log.Escribir(QStringLiteral("hola")));
        EXPECT_EQ(plataforma::PerfilPrivado::Leer(archivo, QStringLiteral("LOG"), QString::number(ticks)), c.esperado);
    }
}

// The first line takes the key 5000 and the next ones 5000.1 and 5000.2. The second object must
// find the key of the first in the file, as they share nothing else, and the third line shows that
// the first object looks again too.
TEST(RegistroServicio, LineasDelMismoTickNoSePisan)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString archivo = carpeta.ruta(QStringLiteral("log_serv.ini"));
    auto reloj = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate(2026, 3, 4), QTime(10, 15, 0)));
    // Two processes writing in the same tick of the counter.
    RegistroServicio servicio(
        archivo, reloj, [] { return 5000; }, 1);
    RegistroServicio copia(
        archivo, reloj, [] { return 5000; }, 2);
    ASSERT_TRUE(servicio.Escribir(QStringLiteral("primera")));
    ASSERT_TRUE(copia.Escribir(QStringLiteral("segunda")));
    ASSERT_TRUE(servicio.Escribir(QStringLiteral("tercera")));
    EXPECT_EQ(plataforma::PerfilPrivado::Claves(archivo, QStringLiteral("LOG")),
        (QStringList {QStringLiteral("5000"), QStringLiteral("5000.1"), QStringLiteral("5000.2")}));
    EXPECT_TRUE(plataforma::PerfilPrivado::Leer(archivo, QStringLiteral("LOG"), QStringLiteral("5000.1"))
                    .endsWith(QStringLiteral("(2): segunda - SVC")));
}

TEST(RegistroServicio, ClaveDelContadorComoEnteroDe32BitsConSigno)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString archivo = carpeta.ruta(QStringLiteral("log_serv.ini"));
    auto reloj = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate(2026, 3, 4), QTime(10, 15, 0)));
    // 2^31 + 10 ms after the boot the 32-bit count is negative.
    RegistroServicio log(
        archivo, reloj, [] { return (qint64(1) << 31) + 10; }, 1);
    ASSERT_TRUE(log.Escribir(QStringLiteral("x")));
    // 2^31 + 10 is 2147483658; less 2^32 it gives -2147483638.
    EXPECT_EQ(
        plataforma::PerfilPrivado::Claves(archivo, QStringLiteral("LOG")), QStringList {QStringLiteral("-2147483638")});
}

// Bytes this process has read through read(2) and its kin so far.
qint64 BytesLeidos()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The rchar counter includes reads served from the cache of the system, so the result doesn't
    // depend on whether the file was already in memory. A result of -1 means it couldn't be read.
    for (const QByteArray &linea : io.readAll().split('\n')) {
        if (linea.startsWith("rchar:"))
            return linea.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// The log grows without bound: the next line of a long one costs a few reads
// of the file, the same work whatever the number of lines already there, and
// lines of a tick in use still get their own keys.
TEST(RegistroServicio, LineaNuevaDeUnRegistroLargoLeeElArchivoPocasVeces)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString archivo = carpeta.ruta(QStringLiteral("log_serv.ini"));
    constexpr int kLineas = 40000;
    QByteArray contenido("[LOG]\n");
    // The keys run from 1000 to 40999, and the log under test writes at tick 40999, which is
    // already taken by the last line.
    for (int i = 0; i < kLineas; ++i)
        contenido += QByteArray::number(1000 + i) + "=2026-03-04 10:15:00 (42): Despachando Diario - SVC\n";
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(contenido) == contenido.size());
    }
    auto reloj = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate(2026, 3, 4), QTime(10, 16, 0)));
    RegistroServicio log(
        archivo, reloj, [] { return 1000 + kLineas - 1; }, 7);

    const qint64 antes = BytesLeidos();
    ASSERT_GE(antes, 0) << "no /proc/self/io";
    ASSERT_TRUE(log.Escribir(QStringLiteral("primera")));
    ASSERT_TRUE(log.Escribir(QStringLiteral("segunda")));
    const qint64 leidos = BytesLeidos() - antes;
    // Each line lists the keys once and rewrites the file once.
    EXPECT_LE(leidos, 2 * 3 * (contenido.size() + 200)) << leidos;

    const QStringList claves = plataforma::PerfilPrivado::Claves(archivo, QStringLiteral("LOG"));
    ASSERT_EQ(claves.size(), kLineas + 2);
    const QString ultima = QString::number(1000 + kLineas - 1);
    // Position 39999 holds the last original key, so this compares it and the two new ones, which
    // must follow it in order.
    EXPECT_EQ(
        claves.mid(kLineas - 1), (QStringList {ultima, ultima + QStringLiteral(".1"), ultima + QStringLiteral(".2")}));
    EXPECT_EQ(plataforma::PerfilPrivado::Leer(archivo, QStringLiteral("LOG"), ultima + QStringLiteral(".2")),
        QStringLiteral("2026-03-04 10:16:00 (7): segunda - SVC"));
}

struct CasoEncendido
{
    qint64 ticks;
    qint64 segundos;
};

TEST(Encendido, SegundosDesdeElContador)
{
    // The count is first cut to 32 signed bits: 2^32 + 700000 becomes 700000, or 700 seconds.
    // Counts below 1000, negative ones included, give 4294967, which is 4294967297 ms in whole
    // seconds. Halves go to the even number, so 2.5 gives 2 and 3.5 gives 4.
    const CasoEncendido casos[] = {
        {300000, 300}, {600000, 600}, {1500, 2}, // 1.5 s: halves to even
        {2500, 2}, {3500, 4}, {999, 4294967}, {500, 4294967}, {-5, 4294967},
        {(qint64(1) << 31) + 10, 4294967}, // negative as 32 bits
        {(qint64(1) << 32) + 700000, 700}, // the counter wrapped
    };
    for (const auto &c : casos)
        EXPECT_EQ(Encendido::SegundosEncendido(c.ticks), c.segundos) << c.ticks;
    EXPECT_EQ(Encendido::MilisegundosEncendido(500), 4294967297.0);
    const QDateTime ahora(QDate(2026, 3, 4), QTime(10, 15, 0));
    // 300000 ms are five minutes, taken from 10:15.
    EXPECT_EQ(Encendido::FechaEncendido(300000, ahora), QDateTime(QDate(2026, 3, 4), QTime(10, 10, 0)));
}

} // namespace
