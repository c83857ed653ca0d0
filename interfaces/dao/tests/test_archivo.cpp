// The database file: missing and damaged files, the rollback journal,
// compaction beside other connections and concurrent writers.
#include "BaseDatosPrueba.h"

#include "testsupport/Archivos.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using dao::ErrorDao;
using dao::prueba::BaseDatosPrueba;
using dao::prueba::Columna;
using dao::prueba::ErrorDe;

namespace {

// The inode tells a file rewritten in place from one replaced by another of the same name. Zero
// stands for a failed stat.
ino_t Inodo(const QString &ruta)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return 0;
    return st.st_ino;
}

qlonglong Cuenta(dao::Database &bd, const QString &tabla)
{
    // A count without grouping gives one row even for an empty table, so at(0) is there. The table
    // name is spliced in, as a name cannot be a bound parameter.
    return Columna(bd, QStringLiteral("select count(*) as n from ") + tabla, QStringLiteral("n")).at(0).toLongLong();
}

// A database with a table of many pages after the template's own tables.
void LlenarDatos(dao::Database &bd, int filas)
{
    bd.Ejecutar(QStringLiteral("create table datos (id integer primary key, texto text)"));
    // Rows of 300 equal letters, from "a" to "z" and round again: 200 rows hold 60000 bytes of
    // text, enough to spread over many pages.
    for (int i = 0; i < filas; ++i)
        bd.Ejecutar(QStringLiteral("insert into datos (texto) values (?)"), {QString(300, QChar(u'a' + i % 26))});
}

// Opening for writing, opening for reading and compacting must each report the missing file by its
// path, and none may leave an empty database behind, as a bare SQLite open would.
TEST(DaoArchivo, ArchivoQueFaltaNoSeCrea)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("bqz.mdb"));
    const std::function<void()> acciones[] = {
        [&] { dao::Database::Abrir(ruta); },
        [&] { dao::Database::Abrir(ruta, true); },
        [&] { dao::Database::Compactar(ruta); },
    };
    for (const auto &accion : acciones) {
        const auto error = ErrorDe(accion);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Numero(), ErrorDao::ArchivoNoEncontrado);
        EXPECT_TRUE(error->Descripcion().contains(ruta)) << error->Descripcion().toStdString();
        // Checked after each action, so that a file made by one cannot hide the failure of the
        // next.
        EXPECT_FALSE(QFileInfo::exists(ruta));
    }
    // A folder does exist, so it gets a different error from a missing file.
    const auto carpetaComoArchivo = ErrorDe([&] { dao::Database::Abrir(carpeta.ruta()); });
    ASSERT_TRUE(carpetaComoArchivo);
    EXPECT_EQ(carpetaComoArchivo->Numero(), ErrorDao::NoSePuedeAbrir);
}

// Each damaged copy is opened, read and compacted; the error has to name the file, and the bytes
// must stay the same to the last one.
TEST(DaoArchivo, ArchivoDanadoDaUnErrorClaroYQuedaComoEstaba)
{
    BaseDatosPrueba origen;
    {
        // The connection closes with this block, before the bytes are read below as the sound
        // original.
        const auto bd = origen.Abrir();
        LlenarDatos(*bd, 200);
    }
    const QByteArray buena = salvix::test::LeerArchivo(origen.Ruta());
    // SQLite keeps the page size in bytes 16 and 17, high byte first: 0x10 and 0x00 make 4096. The
    // casts stop a byte above 127 from becoming negative where char is signed.
    const int tamanoPagina = (static_cast<unsigned char>(buena[16]) << 8) | static_cast<unsigned char>(buena[17]);
    // With this many pages the last one lies well away from the schema on page 1, so the two
    // overwritten pages are distinct cases.
    ASSERT_GT(buena.size(), 20 * tamanoPagina);

    // Replaces as many bytes as it writes, so the length still agrees with the header and the
    // damage shows only in the content.
    const auto sobrescrita = [&](qsizetype desde, qsizetype cuantos) {
        QByteArray b = buena;
        b.replace(desde, cuantos, QByteArray(cuantos, '\xab'));
        return b;
    };
    const struct
    {
        const char *caso;
        QByteArray contenido;
        // False for the overwritten last page, because the header and the schema are intact. The
        // schema case starts at byte 100, just after the file header, so the header stays valid
        // while the table list is lost.
        bool alAbrir; // else at the first statement that reads the damage
    } casos[] = {
        {"texto", QByteArray("[BACKUPQZ]\r\nRutaMaster=/datos\r\n").repeated(20), true},
        {"vacío", QByteArray(), true},
        {"truncado a la mitad", buena.left(buena.size() / 2), true},
        {"sólo parte de la cabecera", buena.left(50), true},
        {"tamaño de página imposible",
            [&] {
                // Bytes 0 and 3 give a page size of 3, while SQLite needs a power of two of at
                // least 512.
                QByteArray b = buena;
                b[16] = 0;
                b[17] = 3;
                return b;
            }(),
            true},
        {"última página sobrescrita", sobrescrita(buena.size() - tamanoPagina, tamanoPagina), false},
        {"página del esquema sobrescrita", sobrescrita(100, tamanoPagina - 100), true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString ruta = origen.RutaEn(QStringLiteral("danada.mdb"));
        QFile::remove(ruta);
        salvix::test::EscribirArchivo(ruta, c.contenido);
        for (const bool soloLectura : {false, true}) {
            // Opening alone, to pin down when the damage is noticed; the next block goes on to
            // read each table, where the remaining case fails.
            EXPECT_EQ(ErrorDe([&] { dao::Database::Abrir(ruta, soloLectura); }).has_value(), c.alAbrir);
            const auto error = ErrorDe([&] {
                const auto bd = dao::Database::Abrir(ruta, soloLectura);
                const QStringList tablas = bd->Tablas();
                for (const QString &t : tablas)
                    bd->AbrirRecordset(t);
            });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->Numero(), ErrorDao::BaseDatosDanada) << error->Descripcion().toStdString();
            EXPECT_TRUE(error->Descripcion().contains(ruta)) << error->Descripcion().toStdString();
        }
        // The arrow needs an error to be there: a compaction that succeeded would leave the
        // optional empty.
        EXPECT_EQ(ErrorDe([&] { dao::Database::Compactar(ruta); })->Numero(), ErrorDao::BaseDatosDanada);
        EXPECT_EQ(salvix::test::LeerArchivo(ruta), c.contenido);
    }
}

// A database left in write-ahead mode by someone else goes back to the rollback journal when
// opened with the default mode.
TEST(DaoArchivo, NuncaDiarioWal)
{
    BaseDatosPrueba plantilla;
    {
        // Plain SQLite calls, since the mode has to be set from outside the class under test. The
        // connection is closed again because SQLite cannot leave WAL while another one has the
        // file open.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(plantilla.Ruta()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Byte 18 of the header is the write version and byte 19 the read version: 2 means WAL, 1 the
    // rollback journal. This makes sure the starting point is really WAL.
    ASSERT_EQ(salvix::test::LeerArchivo(plantilla.Ruta()).at(18), 2);
    {
        const auto bd = plantilla.Abrir();
        bd->Ejecutar(QStringLiteral("insert into log (codigo) values ('1')"));
        // Looked for while the connection is open, as closing the last one would delete the log
        // anyway.
        EXPECT_FALSE(QFileInfo::exists(plantilla.Ruta() + QStringLiteral("-wal")));
    }
    const QByteArray cabecera = salvix::test::LeerArchivo(plantilla.Ruta()).left(20);
    EXPECT_EQ(cabecera.at(18), 1);
    EXPECT_EQ(cabecera.at(19), 1);
}

// A database its service keeps in write-ahead mode: a second connection
// opens it while the first holds pages in the log (the file alone is then
// shorter than the page count, which is no truncation), and both see every
// committed row.
TEST(DaoArchivo, DiarioWalParaLaBaseDeUnServicio)
{
    BaseDatosPrueba plantilla;
    const auto primera = dao::Database::Abrir(plantilla.Ruta(), false, dao::Database::Diario::Wal);
    EXPECT_EQ(salvix::test::LeerArchivo(plantilla.Ruta()).at(18), 2);
    LlenarDatos(*primera, 400);
    // Makes sure the log holds pages when the second connection opens; otherwise the test would
    // prove nothing.
    ASSERT_GT(QFileInfo(plantilla.Ruta() + QStringLiteral("-wal")).size(), 0);
    const auto segunda = dao::Database::Abrir(plantilla.Ruta(), false, dao::Database::Diario::Wal);
    EXPECT_EQ(Cuenta(*segunda, QStringLiteral("datos")), 400);
    // The other direction: a row written by the second connection must reach the first, 400 + 1.
    segunda->Ejecutar(QStringLiteral("insert into datos (texto) values ('otra')"));
    EXPECT_EQ(Cuenta(*primera, QStringLiteral("datos")), 401);
}

TEST(DaoArchivo, CompactarConOtrasConexionesAbiertas)
{
    BaseDatosPrueba plantilla;
    const auto a = plantilla.Abrir();
    LlenarDatos(*a, 400);
    // Ids 1 to 50 stay and 350 of the 400 rows go, which leaves many free pages for the compaction
    // to give back.
    a->Ejecutar(QStringLiteral("delete from datos where id > 50"));
    const QVariantList esperados = Columna(*a, QStringLiteral("datos"), QStringLiteral("texto"));
    ASSERT_EQ(esperados.size(), 50);
    const auto b = plantilla.Abrir();
    const auto lectura = plantilla.Abrir(true);
    const ino_t inodo = Inodo(plantilla.Ruta());
    // Taken after the delete, so that the shrinking measured below is the work of the compaction
    // alone.
    const qint64 antes = QFileInfo(plantilla.Ruta()).size();

    dao::Database::Compactar(plantilla.Ruta());

    // The same inode means the file was rewritten in place. A new file renamed over it would leave
    // the three open connections on the old one.
    EXPECT_EQ(Inodo(plantilla.Ruta()), inodo);
    EXPECT_LT(QFileInfo(plantilla.Ruta()).size(), antes / 2);
    for (dao::Database *bd : {a.get(), b.get(), lectura.get()})
        EXPECT_EQ(Columna(*bd, QStringLiteral("datos"), QStringLiteral("texto")), esperados);
    // Connections opened before the compaction must still write, and see each other's writes, not
    // just read what they had.
    EXPECT_EQ(b->Ejecutar(QStringLiteral("insert into log (codigo) values ('tras compactar')")), 1);
    EXPECT_EQ(Cuenta(*a, QStringLiteral("log")), 1);
    EXPECT_EQ(Cuenta(*lectura, QStringLiteral("log")), 1);
    EXPECT_FALSE(QFileInfo::exists(plantilla.Ruta() + QStringLiteral("-journal")));
}

TEST(DaoArchivo, CompactarOcupadaEsperaYFallaSinTocarNada)
{
    BaseDatosPrueba plantilla;
    const auto lector = plantilla.Abrir();
    LlenarDatos(*lector, 100);
    lector->Ejecutar(QStringLiteral("delete from datos where id > 10"));
    const QByteArray antes = salvix::test::LeerArchivo(plantilla.Ruta());

    // A read transaction left open holds the file for as long as it lasts.
    lector->Ejecutar(QStringLiteral("begin"));
    // A plain "begin" takes no lock; this first read does, and the open transaction then keeps it
    // although the rows are already in memory.
    ASSERT_EQ(Cuenta(*lector, QStringLiteral("datos")), 10);
    QElapsedTimer reloj;
    reloj.start();
    const auto error = ErrorDe([&] { dao::Database::Compactar(plantilla.Ruta()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Numero(), ErrorDao::Bloqueada) << error->Descripcion().toStdString();
    // Compacting has to wait for the lock before it gives up; a refusal at the first busy answer
    // would come back in far less than 9000 ms.
    EXPECT_GE(reloj.elapsed(), 9000);
    EXPECT_EQ(salvix::test::LeerArchivo(plantilla.Ruta()), antes);
    lector->Ejecutar(QStringLiteral("commit"));

    // The same call succeeds once the transaction has ended, even with that connection still open.
    dao::Database::Compactar(plantilla.Ruta());
    EXPECT_EQ(Cuenta(*lector, QStringLiteral("datos")), 10);
}

TEST(DaoArchivo, EscrituraEsperaAQueOtraConexionTermine)
{
    BaseDatosPrueba plantilla;
    const auto a = plantilla.Abrir();
    const auto b = plantilla.Abrir();
    // "immediate" takes the write lock now, not at the first insert, so b is sure to find the file
    // busy.
    a->Ejecutar(QStringLiteral("begin immediate"));
    a->Ejecutar(QStringLiteral("insert into log (codigo) values ('a')"));
    // The commit comes only once the second writer has set out; a writer that
    // gave up at the first busy answer instead of waiting fails below.
    std::atomic<bool> escribe {false};
    std::thread confirmar([&] {
        while (!escribe.load())
            std::this_thread::yield();
        // Leaves b time to reach its insert and start waiting before the lock is released.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        a->Ejecutar(QStringLiteral("commit"));
    });
    escribe.store(true);
    const auto error = ErrorDe([&] { b->Ejecutar(QStringLiteral("insert into log (codigo) values ('b')")); });
    // Joined before the checks, so that the commit is done and a is no longer in use by the other
    // thread.
    confirmar.join();
    // The message is built only when the expectation fails, so an empty optional is not read.
    EXPECT_FALSE(error) << error->Descripcion().toStdString();
    EXPECT_EQ(Columna(*b, QStringLiteral("select codigo from log order by id"), QStringLiteral("codigo")),
        (QVariantList {QStringLiteral("a"), QStringLiteral("b")}));
}

// Two writers and a reader share the file from separate threads; no one may get an error and no
// write may be lost.
TEST(DaoArchivo, DosConexionesEscribenALaVez)
{
    BaseDatosPrueba plantilla;
    // One row starting at 0, which serves both writers as a shared counter.
    plantilla.Abrir()->Ejecutar(QStringLiteral("insert into tareas (nombre, periodicidad) values ('contador', 0)"));
    constexpr int Vueltas = 150;
    std::mutex cerrojo;
    QStringList fallos;
    std::atomic<bool> escribiendo {true};

    const auto escritor = [&](const QString &hilo) {
        // An exception leaving a thread would end the whole program, so it is caught here and kept
        // under the mutex for the main thread. Each thread also opens its own connection.
        try {
            const auto bd = plantilla.Abrir();
            for (int i = 0; i < Vueltas; ++i) {
                bd->Ejecutar(QStringLiteral("insert into log (codigo, descripcion) values (?, ?)"), {hilo, i});
                // Reads and writes in one statement: no increment of the other writer may be lost.
                bd->Ejecutar(
                    QStringLiteral("update tareas set periodicidad = (select max(periodicidad) from tareas) + 1"));
            }
        } catch (const ErrorDao &e) {
            const std::lock_guard<std::mutex> g(cerrojo);
            fallos.append(hilo + QStringLiteral(": ") + e.Descripcion());
        }
    };
    const auto lector = [&] {
        try {
            const auto bd = plantilla.Abrir(true);
            while (escribiendo)
                bd->AbrirRecordset(QStringLiteral("log"));
        } catch (const ErrorDao &e) {
            const std::lock_guard<std::mutex> g(cerrojo);
            fallos.append(QStringLiteral("lector: ") + e.Descripcion());
        }
    };
    std::thread leer(lector);
    std::thread uno(escritor, QStringLiteral("uno"));
    std::thread dos(escritor, QStringLiteral("dos"));
    uno.join();
    dos.join();
    // The reader runs until both writers are done, so it stops only after they have been joined.
    escribiendo = false;
    leer.join();

    EXPECT_TRUE(fallos.isEmpty()) << fallos.join(QLatin1Char('\n')).toStdString();
    const auto bd = plantilla.Abrir();
    EXPECT_EQ(Cuenta(*bd, QStringLiteral("log")), 2 * Vueltas);
    // Each of the 150 + 150 updates adds one, so the counter ends at 300; a lost increment would
    // leave it lower.
    EXPECT_EQ(
        Columna(*bd, QStringLiteral("tareas"), QStringLiteral("periodicidad")), QVariantList {qlonglong(2 * Vueltas)});
}

} // namespace
