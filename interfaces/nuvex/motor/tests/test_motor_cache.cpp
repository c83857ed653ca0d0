// What a backup leaves behind besides the stored copy: the retention rules
// applied on the service, the deletion from every copy, the task's last run,
// and the local cache of signatures with its housekeeping.
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include "nuvex/catalogo/TareaProgramada.h"
#include "nuvex/motor/CacheArchivos.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace nuvex::prueba;

namespace {

// The recorded paths of a stored copy.
QStringList RutasDe(const EntornoMotor &e, qint64 idBackup, const QString &catalogo)
{
    // Only file names are kept, without folders, so a test that uses this needs names that differ
    // between folders. They are sorted so that the comparison does not depend on the order in
    // which the catalogue lists them.
    QStringList rutas;
    for (const nuvex::ArchivoCatalogoPtr &a : e.Contenido(idBackup, catalogo)->ArchivosMarcados())
        rutas << QFileInfo(a->Ruta()).fileName();
    rutas.sort();
    return rutas;
}

// A file that leaves the catalogue, by its rules: what the first copy still
// records after the later ones.
struct Retencion
{
    const char *nombre;
    // As the cases show, 1 never removes, 2 removes at the next whole copy, and 3 waits until
    // `copias` later copies have been made.
    qint16 politica;
    qint16 copias;
    // The two marks are separate: `borrados` covers files deleted from the disk, `quitados` those
    // whose path left the selection. A policy acts on a missing file only when the mark for its
    // own way of leaving is set.
    bool borrados;
    bool quitados;
    int copiasDespues; // copies made after the file went
    bool quitarDeLaSeleccion; // else deleted from the disk
    bool conservado; // the first copy still records it
};

// GoogleTest finds this by the type's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const Retencion &caso, std::ostream *os)
{
    *os << caso.nombre;
}

// The "sin_marca" cases set only the mark for the other way of leaving, so the file must stay. The
// last two share policy 3 with 2 copies and differ in the later runs alone: after one the file is
// still recorded, after the second it is gone.
const Retencion kRetenciones[] = {
    {"desactivada", 1, 0, true, true, 1, false, true},
    {"inmediata_borrado", 2, 0, true, false, 1, false, false},
    {"inmediata_borrado_sin_marca", 2, 0, false, true, 1, false, true},
    {"inmediata_quitado", 2, 0, false, true, 1, true, false},
    {"inmediata_quitado_sin_marca", 2, 0, true, false, 1, true, true},
    {"tras_dos_copias_aun_no", 3, 2, true, true, 1, false, true},
    {"tras_dos_copias", 3, 2, true, true, 2, false, false},
};

class MotorRetencion : public testing::TestWithParam<Retencion>
{
};

// Makes a first copy, takes a file away in the way the case says, makes the later copies, and then
// reads the first copy again. Retention shows there, since it takes files out of copies already
// stored.
TEST_P(MotorRetencion, ArchivoQueDejaElCatalogo)
{
    const Retencion &caso = GetParam();
    EntornoMotor e;
    // `queda` is never touched, so its file must be in the first copy in every case. `se_va` holds
    // two files, which tells the loss of one file from the loss of the whole folder.
    Escribir(e.Datos() + QStringLiteral("/queda/fijo.txt"), "fijo");
    Escribir(e.Datos() + QStringLiteral("/se_va/efimero.txt"), "efímero");
    Escribir(e.Datos() + QStringLiteral("/se_va/otro.txt"), "otro");
    auto catalogo = e.Catalogo(
        QStringLiteral("Retencion"), {e.Datos() + QStringLiteral("/queda"), e.Datos() + QStringLiteral("/se_va")});
    catalogo->setPoliticaRetencion(caso.politica);
    catalogo->setCopiasRetencion(caso.copias);
    catalogo->setRetencionBorradosSistema(caso.borrados);
    catalogo->setRetencionQuitadosGrupo(caso.quitados);
    ASSERT_TRUE(e.Copiar(catalogo).resultado);
    // Noted before the later copies are made, as UltimaCopia would then give one of those.
    const qint64 primera = e.UltimaCopia(QStringLiteral("Retencion"));
    if (caso.quitarDeLaSeleccion)
        ASSERT_TRUE(catalogo->QuitarRuta(e.Datos() + QStringLiteral("/se_va")));
    else
        ASSERT_TRUE(QFile::remove(e.Datos() + QStringLiteral("/se_va/efimero.txt")));
    // The same catalogue object is used again, so a path taken out of the selection stays out in
    // these runs. Each one must succeed, because a run with an error would not apply retention and
    // the case would prove nothing.
    for (int i = 0; i < caso.copiasDespues; ++i) {
        const Relato r = e.Copiar(catalogo);
        ASSERT_TRUE(r.resultado) << r.Errores();
    }
    const QStringList todos {QStringLiteral("efimero.txt"), QStringLiteral("fijo.txt"), QStringLiteral("otro.txt")};
    // Taking `se_va` out of the selection loses both of its files; deleting from the disk loses
    // efimero.txt alone, as otro.txt is still there to be copied.
    const QStringList esperado = caso.conservado ? todos
        : caso.quitarDeLaSeleccion               ? QStringList {QStringLiteral("fijo.txt")}
                                                 : QStringList {QStringLiteral("fijo.txt"), QStringLiteral("otro.txt")};
    EXPECT_EQ(RutasDe(e, primera, QStringLiteral("Retencion")), esperado);
}

// The case's name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and it must not be repeated.
INSTANTIATE_TEST_SUITE_P(Motor, MotorRetencion, testing::ValuesIn(kRetenciones),
    [](const testing::TestParamInfo<Retencion> &i) { return std::string(i.param.nombre); });

// Retention never acts on a run that was not whole: a run with an error,
// or a root folder that suddenly holds nothing (a share not mounted), does
// not take missing files for deleted.
TEST(MotorRetencion, SoloTrasUnaCopiaSinErrores)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a/borrado.txt"), "borrado");
    Escribir(e.Datos() + QStringLiteral("/a/ilegible.txt"), "ilegible");
    Escribir(e.Datos() + QStringLiteral("/b/montaje.txt"), "montaje");
    auto catalogo
        = e.Catalogo(QStringLiteral("Prudente"), {e.Datos() + QStringLiteral("/a"), e.Datos() + QStringLiteral("/b")});
    // Policy 2 with both marks set is the quickest to remove, so whatever stays in the first copy
    // stays because of the run's state and not because of the rules.
    catalogo->setPoliticaRetencion(2);
    catalogo->setRetencionBorradosSistema(true);
    catalogo->setRetencionQuitadosGrupo(true);
    ASSERT_TRUE(e.Copiar(catalogo).resultado);
    const qint64 primera = e.UltimaCopia(QStringLiteral("Prudente"));

    // An error in the run (an item that cannot be copied here): the deleted
    // file stays in the old copy.
    ASSERT_TRUE(QFile::remove(e.Datos() + QStringLiteral("/a/borrado.txt")));
    const QString carpetaGestion = QStringLiteral("ED://") + e.Datos() + QStringLiteral("/a");
    ASSERT_TRUE(catalogo->AgregarArchivo(QStringLiteral("Empresa[:.SQLServer.:]"), carpetaGestion));
    const Relato conError = e.Copiar(catalogo);
    // The run has to fail here, or the check after it would not be about a run with errors.
    EXPECT_FALSE(conError.resultado);
    EXPECT_TRUE(RutasDe(e, primera, QStringLiteral("Prudente")).contains(QStringLiteral("borrado.txt")));
    // Without this the next run would fail as well, and borrado.txt would be kept for the same
    // reason as before.
    ASSERT_TRUE(catalogo->QuitarArchivo(carpetaGestion + QStringLiteral("/Empresa[:.SQLServer.:]")));

    // The second root empties at once: its file is not taken for deleted,
    // the deleted file of the first root is.
    ASSERT_TRUE(QFile::remove(e.Datos() + QStringLiteral("/b/montaje.txt")));
    const Relato r = e.Copiar(catalogo);
    ASSERT_TRUE(r.resultado) << r.Errores();
    // borrado.txt goes now, one run late, since this is the first whole run after it was deleted.
    // montaje.txt stays although it is just as absent from the disk, because it was all that its
    // root held.
    EXPECT_EQ(RutasDe(e, primera, QStringLiteral("Prudente")),
        QStringList({QStringLiteral("ilegible.txt"), QStringLiteral("montaje.txt")}));
}

TEST(MotorRetencion, MaximoDeCopias)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a.txt"), "a");
    auto catalogo = e.Catalogo(QStringLiteral("Maximo"), {e.Datos()});
    // Four runs with a limit of two: the older ones must be dropped by the runs themselves, as
    // nothing else here deletes a copy.
    catalogo->setMaximoCopias(2);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(e.Copiar(catalogo).resultado);
    const auto copias = e.Copias();
    ASSERT_EQ(copias.size(), 2u);
    // The newest two stay, and the oldest of them still restores.
    const QString base = e.Ruta(QStringLiteral("r"));
    // Copias() lists the oldest first, so index 0 is the copy next to those removed, the one most
    // likely to have lost something it needs.
    ASSERT_TRUE(e.RestaurarTodo(copias[0].idBackup, QStringLiteral("Maximo"), QStringLiteral("r")).resultado);
    EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
}

// The copy that held a file's full version goes with MaximoCopias; the
// differences the kept copies hold still rest on it, so both kept copies
// restore their own content.
TEST(MotorRetencion, MaximoDeCopiasConservaLaBaseDeLasDiferencias)
{
    EntornoMotor e;
    const QString ruta = e.Datos() + QStringLiteral("/libro.bin");
    QByteArray datos = BytesAleatorios(2 * MiB, 21);
    auto catalogo = e.Catalogo(QStringLiteral("Base"), {e.Datos()});
    catalogo->setMaximoCopias(2);
    // The file's content at each run, kept to compare with what is restored once the file on disk
    // has moved on.
    QList<QByteArray> momentos;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The changes add up: run 1 alters 4 bytes at 4096 and run 2 another 4 at 8192, keeping
        // the first. The size never changes, and so little differs that a differential copy is
        // expected.
        if (i > 0)
            datos.replace(i * 4096, 4, "ABCD");
        Escribir(ruta, datos);
        momentos << datos;
        const Relato r = e.Copiar(catalogo);
        ASSERT_TRUE(r.resultado) << r.Errores();
        // Run 0 must be full and the other two differential. If each run were full, no kept copy
        // would rest on the one removed and the test would pass without checking anything.
        EXPECT_TRUE(r.Dice(128, QLatin1String(i == 0 ? "Copia completa" : "Copia diferencial")));
    }
    const auto copias = e.Copias();
    ASSERT_EQ(copias.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString carpeta = QStringLiteral("r%1").arg(i);
        const Relato r = e.RestaurarTodo(copias[std::size_t(i)].idBackup, QStringLiteral("Base"), carpeta);
        ASSERT_TRUE(r.resultado) << r.Errores();
        QFile restaurado(e.BajoBase(e.Ruta(carpeta)) + QStringLiteral("/libro.bin"));
        ASSERT_TRUE(restaurado.open(QIODevice::ReadOnly));
        // Run 0 is the copy removed, so kept copy 0 is run 1 and kept copy 1 is run 2, hence the
        // shift by one. The bytes are compared inside EXPECT_TRUE so that a failure does not print
        // 2 MiB.
        EXPECT_TRUE(restaurado.readAll() == momentos[i + 1]);
    }
}

// Two copies hold different versions of one file. Deleting it through a selection made from the
// latest copy must clear both versions, the room they took and the local signature.
TEST(MotorEliminacion, BorraDeTodasLasCopiasYDaLaCuota)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/guardar.txt"), "guardar");
    Escribir(e.Datos() + QStringLiteral("/secreto.bin"), BytesAleatorios(3 * MiB, 4));
    auto catalogo = e.Catalogo(QStringLiteral("Borrar"), {e.Datos()});
    ASSERT_TRUE(e.Copiar(catalogo).resultado);
    // Another seed gives unrelated bytes, so the second version can share next to nothing with the
    // first and adds about 3 MiB of its own.
    Escribir(e.Datos() + QStringLiteral("/secreto.bin"), BytesAleatorios(3 * MiB, 5));
    ASSERT_TRUE(e.Copiar(catalogo).resultado);
    const qint64 antes = e.Usado();
    nuvex::CacheArchivos cache;
    cache.setBD(e.Bd());
    cache.setRutaCache(e.Ruta(QStringLiteral("cache")));
    // One row for two files: the 7-byte guardar.txt has none, so the row is that of secreto.bin
    // and must be gone at the end.
    ASSERT_EQ(cache.Entradas(QStringLiteral("Borrar")).size(), 1);

    const qint64 ultima = e.UltimaCopia(QStringLiteral("Borrar"));
    auto seleccion = e.Contenido(ultima, QStringLiteral("Borrar"));
    // The selection is emptied first so that secreto.bin is the only file marked. Were guardar.txt
    // still marked, it would be deleted too and the check on the copies would fail.
    seleccion->DesmarcarRuta(QString());
    ASSERT_TRUE(seleccion->MarcarArchivo(e.Datos() + QStringLiteral("/secreto.bin")));
    auto motor = e.Motor();
    motor->setCatalogo(seleccion);
    Relato r;
    EntornoMotor::Escuchar(*motor, r);
    ASSERT_TRUE(motor->ProcesarEliminacion()) << r.Errores();
    EXPECT_TRUE(motor->CuotaConocida());
    // The engine's figure must match what the service says now, so it has to be the one from after
    // the deletion.
    EXPECT_DOUBLE_EQ(motor->CuotaUsada(), double(e.Usado()));
    // The two versions hold 6 MiB of random bytes, which do not compress. Freeing more than 5 MiB
    // is possible only if both went; removing just the latest would free about 3.
    EXPECT_LT(motor->CuotaUsada(), double(antes - 5 * MiB));
    for (const auto &copia : e.Copias())
        EXPECT_EQ(RutasDe(e, copia.idBackup, QStringLiteral("Borrar")), QStringList({QStringLiteral("guardar.txt")}));
    EXPECT_TRUE(cache.Entradas(QStringLiteral("Borrar")).isEmpty());
}

TEST(MotorTarea, CopiaAnotaLaUltimaEjecucion)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a.txt"), "a");
    nuvex::TareaProgramada tarea;
    tarea.setBD(e.Bd());
    tarea.setNombre(QStringLiteral("Diaria"));
    ASSERT_TRUE(tarea.Guardar());
    // One second back, so that a stored time without its milliseconds is not taken for one earlier
    // than the start.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    // Task and catalogue are tied only by their name, "Diaria"; with another name the run would
    // have no task to note.
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Diaria"), {e.Datos()})).resultado);
    // Read through a second object, so the date has to come from the database and not from what
    // `tarea` holds in memory.
    nuvex::TareaProgramada leida;
    leida.setBD(e.Bd());
    leida.setNombre(QStringLiteral("Diaria"));
    ASSERT_TRUE(leida.Cargar());
    EXPECT_GE(leida.FechaUltimaEjecucion(), antes);
}

// --- The cache itself ---------------------------------------------------------------------

class MotorCache : public testing::Test
{
protected:
    // Two catalogues with a file each, in one database and one cache folder, so a test can change
    // one and see that the other is untouched. The files are large enough to be given a signature.
    // `cache` is pointed at the same places as the engine and works on what the two runs left.
    void SetUp() override
    {
        Escribir(e.Datos() + QStringLiteral("/uno/grande.bin"), BytesAleatorios(2 * MiB, 1));
        Escribir(e.Datos() + QStringLiteral("/dos/grande.bin"), BytesAleatorios(2 * MiB, 2));
        ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Uno"), {e.Datos() + QStringLiteral("/uno")})).resultado);
        ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Dos"), {e.Datos() + QStringLiteral("/dos")})).resultado);
        cache.setBD(e.Bd());
        cache.setRutaCache(e.Ruta(QStringLiteral("cache")));
    }

    // Full path of the signature of the catalogue's first row, which is its only one here; empty
    // if it has no rows. It reads the row each time, so a test that removes rows must ask for the
    // path beforehand.
    QString Firma(const QString &catalogo)
    {
        const auto filas = cache.Entradas(catalogo);
        return filas.isEmpty() ? QString() : cache.RutaFirma(filas.begin()->firma);
    }

    // Declared before `cache`, so it is destroyed after it, while the database and folders that
    // `cache` was given still exist.
    EntornoMotor e;
    nuvex::CacheArchivos cache;
};

TEST_F(MotorCache, GuardaFirmasNoContenido)
{
    const auto filas = cache.Entradas(QStringLiteral("Uno"));
    ASSERT_EQ(filas.size(), 1);
    const nuvex::CacheArchivos::Entrada &fila = *filas.begin();
    // A full copy leaves a base version to build on and a count of zero. The row holds the
    // signature's path in a form that RutaFirma turns into a full one.
    EXPECT_GT(fila.versionBase, 0);
    EXPECT_EQ(fila.contador, 0);
    const QFileInfo firma(cache.RutaFirma(fila.firma));
    ASSERT_TRUE(firma.exists());
    // A signature is a small fraction of the file.
    EXPECT_LT(firma.size(), 2 * MiB / 50);
}

TEST_F(MotorCache, PurgarCatalogoYPurgar)
{
    // Both paths are taken before purging, since afterwards there is no row to learn them from.
    const QString firmaUno = Firma(QStringLiteral("Uno"));
    const QString firmaDos = Firma(QStringLiteral("Dos"));
    cache.PurgarCatalogo(QStringLiteral("Uno"));
    EXPECT_TRUE(cache.Entradas(QStringLiteral("Uno")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(firmaUno));
    EXPECT_EQ(cache.Entradas(QStringLiteral("Dos")).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(firmaDos));
    // The wide purge comes second, once "Dos" has been seen to survive the purge of the other
    // catalogue. It must take the row and the file on disk together.
    cache.Purgar(true);
    EXPECT_TRUE(cache.Entradas(QStringLiteral("Dos")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(firmaDos));
}

TEST_F(MotorCache, MantenimientoQuitaLoQueSobra)
{
    // A file gone from the disk, a signature lost, a stray old file.
    ASSERT_TRUE(QFile::remove(e.Datos() + QStringLiteral("/uno/grande.bin")));
    // Only the signature's file goes; its row stays in the database, pointing at nothing.
    ASSERT_TRUE(QFile::remove(Firma(QStringLiteral("Dos"))));
    // Neither of these two files has a row, so age alone tells them apart. The old one is waste;
    // the new one could belong to a run that has not saved its row yet.
    const QString suelto = e.Ruta(QStringLiteral("cache/firmas/ab/suelto.firma"));
    const QString reciente = e.Ruta(QStringLiteral("cache/firmas/ab/reciente.firma"));
    Escribir(suelto, "resto de una copia que murió");
    Escribir(reciente, "una copia la está escribiendo");
    const struct utimbuf viejo
    {
        time_t(1600000000), time_t(1600000000)
    };
    // Sets the access and modification times years back; `reciente` keeps the time at which it was
    // just written.
    ASSERT_EQ(::utime(QFile::encodeName(suelto).constData(), &viejo), 0);

    cache.MantenimientoCache();
    // The two losses end differently. With the file itself gone, the row has no use and is
    // removed. With only the signature gone, the row stays and its `firma` is emptied, which sends
    // the next copy back to a full one.
    EXPECT_TRUE(cache.Entradas(QStringLiteral("Uno")).isEmpty());
    const auto dos = cache.Entradas(QStringLiteral("Dos"));
    ASSERT_EQ(dos.size(), 1);
    EXPECT_TRUE(dos.begin()->firma.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(suelto));
    EXPECT_TRUE(QFileInfo::exists(reciente));

    // The next copy of the file with no base is full again, and makes one.
    Escribir(e.Datos() + QStringLiteral("/dos/grande.bin"), BytesAleatorios(2 * MiB, 3));
    const Relato r = e.Copiar(e.Catalogo(QStringLiteral("Dos"), {e.Datos() + QStringLiteral("/dos")}));
    ASSERT_TRUE(r.resultado);
    EXPECT_TRUE(r.Dice(128, QStringLiteral("Copia completa")));
    // The new full copy must fill in the emptied signature, or later copies could never be
    // differential again.
    EXPECT_FALSE(cache.Entradas(QStringLiteral("Dos")).begin()->firma.isEmpty());
}

TEST_F(MotorCache, CambiarUbicacion)
{
    // Leaves a move half done by hand: one signature already in the new folder, the other still in
    // the old one. CambiarUbicacion must cope with both.
    const QString nueva = e.Ruta(QStringLiteral("cache-nueva"));
    QDir().mkpath(nueva);
    // The content was moved, except one signature left behind.
    const QString dejada = Firma(QStringLiteral("Dos"));
    // Paths relative to the cache folder are what the two places have in common, so the same one
    // is looked for under the new folder.
    const QString relativaDejada = QDir(e.Ruta(QStringLiteral("cache"))).relativeFilePath(dejada);
    const QString movida = Firma(QStringLiteral("Uno"));
    const QString relativaMovida = QDir(e.Ruta(QStringLiteral("cache"))).relativeFilePath(movida);
    // rename does not create folders, so the ones above the signature must exist first.
    QDir().mkpath(QFileInfo(nueva + QLatin1Char('/') + relativaMovida).path());
    ASSERT_TRUE(QFile::rename(movida, nueva + QLatin1Char('/') + relativaMovida));

    // A fresh object that knows only the database, with no cache folder set: the call itself must
    // leave it on the new one.
    nuvex::CacheArchivos otra;
    otra.setBD(e.Bd());
    EXPECT_TRUE(otra.CambiarUbicacion(e.Ruta(QStringLiteral("cache")), nueva));
    EXPECT_EQ(otra.RutaCache(), nueva);
    // The signature left behind must have been moved and not just copied, so it is looked for in
    // both places.
    EXPECT_TRUE(QFileInfo::exists(nueva + QLatin1Char('/') + relativaDejada));
    EXPECT_FALSE(QFileInfo::exists(dejada));
    for (const QString &catalogo : {QStringLiteral("Uno"), QStringLiteral("Dos")}) {
        const auto filas = otra.Entradas(catalogo);
        ASSERT_EQ(filas.size(), 1);
        // The rows must still name their signatures; a move that lost track of them would empty
        // the field and force full copies.
        EXPECT_FALSE(filas.begin()->firma.isEmpty());
    }

    // A differential copy works from the new place.
    auto cfg = e.NuevaConfiguracion(EntornoMotor::ClaveCifrado);
    // The engine takes its cache folder from the configuration, so this run needs one that names
    // the new place. The other settings stay as the earlier copies had them.
    cfg->setRutaCache(nueva);
    // Seed 1 again gives the bytes that SetUp copied, and only 4 of them change. A full copy here
    // would mean that the signature was not found after the move.
    QByteArray datos = BytesAleatorios(2 * MiB, 1);
    datos.replace(1000, 4, "XYZW");
    Escribir(e.Datos() + QStringLiteral("/uno/grande.bin"), datos);
    const Relato r = e.Copiar(e.Catalogo(QStringLiteral("Uno"), {e.Datos() + QStringLiteral("/uno")}), cfg);
    ASSERT_TRUE(r.resultado) << r.Errores();
    EXPECT_TRUE(r.Dice(128, QStringLiteral("Copia diferencial")));
}

// A bqz.mdb from before the engine kept its own columns gets them at first use.
TEST(MotorCacheEsquema, BaseAntiguaRecibeSusColumnas)
{
    salvix::test::CarpetaTemporal t;
    const QString ruta = t.ruta(QStringLiteral("bqz.mdb"));
    dao::Database::CrearPlantilla(ruta);
    auto bd = dao::Database::Abrir(ruta);
    // The template's table is replaced by an older shape that lacks the `firma` column and keeps
    // version_base as text.
    bd->Ejecutar(QStringLiteral("DROP TABLE fichero_version"));
    bd->Ejecutar(
        QStringLiteral("CREATE TABLE fichero_version (id INTEGER PRIMARY KEY, catalogo TEXT, ruta TEXT,"
                       " tamano INTEGER, fh_modificado TEXT, hash TEXT, version_base TEXT, contador INTEGER)"));
    // No call asks for the columns to be added: setting the database and using the cache must be
    // enough.
    nuvex::CacheArchivos cache;
    cache.setBD(bd);
    nuvex::CacheArchivos::Entrada fila;
    fila.catalogo = QStringLiteral("C");
    fila.ruta = QStringLiteral("/x");
    fila.versionBase = 7;
    fila.firma = QStringLiteral("firmas/aa/x.firma");
    // Saving a row with a signature fails or loses it unless the missing column has been added by
    // then.
    cache.Guardar({fila});
    const auto filas = cache.Entradas(QStringLiteral("C"));
    ASSERT_EQ(filas.size(), 1);
    // The 7 must come back as a number even though the old column is declared as TEXT.
    EXPECT_EQ(filas.begin()->versionBase, 7);
    EXPECT_EQ(filas.begin()->firma, fila.firma);
}

} // namespace
