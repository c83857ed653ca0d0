/*
 * Exercises the maintenance jobs that a scheduler runs through Trabajos(): emptying the temporary
 * folder, finishing an update, checking the database structure and compacting the database. The
 * tests build a scheduler over a throwaway installation with a fixed clock, prepare settings,
 * files or tables, call one job directly and then look at the disk, the database and the log
 * messages. Settings are written through the installation and read by the jobs when they run, so a
 * test can change one between two calls. Failures show up as a logged message or a false return,
 * and the checks cover what must survive them as well as what must change.
 */
#include "InstalacionProgramador.h"
#include "plataforma/RelojFijo.h"
#include "testsupport/LanzadorGrabado.h"

#include "dao/Recordset.h"
#include "plataforma/PerfilPrivado.h"
#include "scheduler/Mantenimiento.h"
#include "scheduler/Programador.h"
#include "testsupport/Archivos.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using prueba::InstalacionProgramador;
using salvix::test::LanzadorGrabado;

namespace {

// File ages and recorded dates are worked out from this instant, which is also the one the fixed
// clock gives, so the results don't depend on the day the tests run.
const QDateTime Ahora(QDate(2026, 3, 4), QTime(10, 15, 0));

// A scheduler ready for its jobs to be called by hand, without Iniciar and so without a service or
// an instance running. The installation is declared first and the scheduler last, so on
// destruction the scheduler goes before the files and the clock it was built with.
struct Proceso
{
    InstalacionProgramador inst;
    std::shared_ptr<plataforma::RelojFijo> reloj = std::make_shared<plataforma::RelojFijo>(Ahora);
    std::shared_ptr<LanzadorGrabado> lanzador = std::make_shared<LanzadorGrabado>();
    std::unique_ptr<Programador> programador;

    Proceso()
    {
        EntornoProgramador e = inst.Entorno(reloj);
        // The launcher has to be replaced before the environment is handed to the constructor on
        // the next line; a change to this local variable after that would come too late.
        e.lanzador = lanzador;
        programador = std::make_unique<Programador>(e);
        programador->CargarConfiguracion();
        // Iniciar is not called here, so the test opens the connection that the database jobs find
        // in the context. It must be in place before a test calls one of them.
        programador->Contexto().bd = inst.AbrirBD();
    }
    Mantenimiento &Trabajos() { return programador->Trabajos(); }
};

// ---------------------------------------------------------------------------

struct CasoAjuste
{
    QString texto;
    double horasBasura;
    double periodo;
};

TEST(Ajustes, HorasBasuraYBasureroPeriodoConSusDefectosYMinimos)
{
    // Blank, non-numeric and infinite texts fall back to the defaults, 48 and 12. A valid number
    // is raised to the minimum of its setting, 8 hours for the age and 1 for the period: "2" gives
    // 8 and 2, while "-5" gives 8 and 1. Both comma and point work as the decimal separator, so
    // "1,5" is 1.5 as a period but still 8 as an age.
    const CasoAjuste casos[] = {
        {QString(), 48, 12},
        {QStringLiteral("   "), 48, 12},
        {QStringLiteral("palabra"), 48, 12},
        {QStringLiteral("2"), 8, 2},
        {QStringLiteral("72"), 72, 72},
        {QStringLiteral("8"), 8, 8},
        {QStringLiteral("0"), 8, 1},
        {QStringLiteral("-5"), 8, 1},
        {QStringLiteral("1,5"), 8, 1.5},
        {QStringLiteral("24.5"), 24.5, 24.5},
        {QStringLiteral("inf"), 48, 12},
    };
    Proceso p;
    // The same scheduler serves the whole table, so a value kept from an earlier reading would
    // make the next row fail.
    for (const auto &c : casos) {
        p.inst.EscribirProgramador(QStringLiteral("HorasBasura"), c.texto);
        p.inst.EscribirProgramador(QStringLiteral("BasureroPeriodo"), c.texto);
        EXPECT_EQ(p.Trabajos().LeerHorasBasura(), c.horasBasura) << c.texto.toStdString();
        EXPECT_EQ(p.Trabajos().LeerBasureroPeriodo(), c.periodo) << c.texto.toStdString();
    }
}

// ---------------------------------------------------------------------------

void Envejecer(const QString &ruta, const QDateTime &momento)
{
    // Access and modification times are both set. AT_SYMLINK_NOFOLLOW ages a link itself and
    // leaves its target alone, which the tests with links depend on. The ASSERT leaves this helper
    // only; the calling test carries on.
    const timespec tiempos[2] = {{momento.toSecsSinceEpoch(), 0}, {momento.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, ruta.toLocal8Bit().constData(), tiempos, AT_SYMLINK_NOFOLLOW), 0)
        << ruta.toStdString();
}

// The two ages lie on either side of the limit: one day (24 hours) is kept, seven days (168 hours)
// is deleted. A sub-folder goes once nothing is left in it, while files placed directly in the
// temporary folder are not touched, however old.
TEST(Basurero, BorraLoViejoDeLasSubcarpetasYNadaMas)
{
    Proceso p;
    const QString tmp = p.inst.Tmp();
    const QDateTime ayer = Ahora.addDays(-1);
    const QDateTime semana = Ahora.addDays(-7);
    const auto archivo = [&](const QString &relativa, const QDateTime &momento) {
        const QString ruta = tmp + QLatin1Char('/') + relativa;
        salvix::test::EscribirArchivo(ruta, "x");
        Envejecer(ruta, momento);
        return ruta;
    };
    archivo(QStringLiteral("a/reciente"), ayer);
    const QString aViejo = archivo(QStringLiteral("a/viejo"), semana);
    archivo(QStringLiteral("b/uno"), semana);
    archivo(QStringLiteral("b/dos"), semana);
    // Nested folders without a single file: the purge has to work from the inside out, since c can
    // be removed only after e and d.
    QDir().mkpath(tmp + QStringLiteral("/c/d/e"));
    const QString soloLectura = archivo(QStringLiteral("d/protegido"), semana);
    // A read-only file doesn't stop the purge. On Linux deleting depends on the permissions of the
    // folder that holds the file, not on those of the file.
    QFile::setPermissions(soloLectura, QFile::ReadOwner);
    const QString suelto = archivo(QStringLiteral("suelto"), semana);
    // A link planted in a sub-folder, to a folder outside with old files.
    salvix::test::CarpetaTemporal fuera;
    const QString ajeno = fuera.ruta(QStringLiteral("ajeno.txt"));
    salvix::test::EscribirArchivo(ajeno, "no es de la instalación");
    Envejecer(ajeno, semana);
    QDir().mkpath(tmp + QStringLiteral("/e"));
    ASSERT_TRUE(QFile::link(fuera.ruta(), tmp + QStringLiteral("/e/enlace")));
    // The link has to be old too, otherwise it would stay as a recent entry and keep e alive. The
    // purge is expected to delete the link and leave its target, so e disappears and ajeno
    // remains.
    Envejecer(tmp + QStringLiteral("/e/enlace"), semana);
    // A link directly in the temporary folder is one of its files.
    ASSERT_TRUE(QFile::link(fuera.ruta(), tmp + QStringLiteral("/enlace_suelto")));

    p.Trabajos().BasureroTMP();

    // The recent file also keeps its folder: a loses only its old file.
    EXPECT_TRUE(QFile::exists(tmp + QStringLiteral("/a/reciente")));
    EXPECT_FALSE(QFile::exists(aViejo));
    EXPECT_FALSE(QDir(tmp + QStringLiteral("/b")).exists());
    EXPECT_FALSE(QDir(tmp + QStringLiteral("/c")).exists());
    EXPECT_FALSE(QDir(tmp + QStringLiteral("/d")).exists());
    EXPECT_TRUE(QFile::exists(suelto));
    EXPECT_FALSE(QFileInfo::exists(tmp + QStringLiteral("/e")));
    EXPECT_TRUE(QFile::exists(ajeno));
    EXPECT_TRUE(QFileInfo(tmp + QStringLiteral("/enlace_suelto")).isSymLink());
    // The whole pass leaves a single message, so neither the deletions nor the links add lines of
    // their own.
    EXPECT_EQ(p.inst.Mensajes(), QStringList {QStringLiteral("Ejecución de BasureroTMP - SVC")});
}

// A sub-folder swapped for a link to a folder outside, after the purge
// listed it as a folder and before it opened it, is refused: nothing outside
// is deleted, and the link stays.
TEST(Basurero, SubcarpetaCambiadaPorUnEnlaceNoLlevaFuera)
{
    Proceso p;
    const QString tmp = p.inst.Tmp();
    salvix::test::CarpetaTemporal fuera;
    QDir().mkpath(fuera.ruta(QStringLiteral("sub")));
    // One file at the top and one a level down, both 30 days old, so their age would not save them
    // if the purge went through the link.
    const QStringList ajenos {fuera.ruta(QStringLiteral("viejo.txt")), fuera.ruta(QStringLiteral("sub/viejo.txt"))};
    for (const QString &ajeno : ajenos) {
        salvix::test::EscribirArchivo(ajeno, "no es de la instalación");
        Envejecer(ajeno, Ahora.addDays(-30));
    }
    const QString enlace = tmp + QStringLiteral("/cambiada");
    ASSERT_TRUE(QFile::link(fuera.ruta(), enlace));

    // Calling the step for one folder directly with a path that is already a link gives the same
    // state as the swap, without having to win a race against the listing.
    p.Trabajos().PurgarCarpetaTmp(enlace);

    for (const QString &ajeno : ajenos)
        EXPECT_TRUE(QFile::exists(ajeno)) << ajeno.toStdString();
    EXPECT_TRUE(QFileInfo(enlace).isSymLink());
    EXPECT_TRUE(p.inst.Mensajes().last().startsWith(QStringLiteral("ERROR en BasureroTMP: ")));
}

// The file is three days and one hour old, that is 73 hours. With a limit of 80 it stays, and with
// 72 the next pass deletes it, so the setting is read again on each pass.
TEST(Basurero, HorasBasuraDecideLaEdad)
{
    Proceso p;
    const QString ruta = p.inst.Tmp() + QStringLiteral("/a/tres_dias");
    salvix::test::EscribirArchivo(ruta, "x");
    Envejecer(ruta, Ahora.addDays(-3).addSecs(-3600));
    p.inst.EscribirProgramador(QStringLiteral("HorasBasura"), QStringLiteral("80"));
    p.Trabajos().BasureroTMP();
    EXPECT_TRUE(QFile::exists(ruta));
    p.inst.EscribirProgramador(QStringLiteral("HorasBasura"), QStringLiteral("72"));
    p.Trabajos().BasureroTMP();
    EXPECT_FALSE(QFile::exists(ruta));
}

// The temporary folder is refused when it is empty, relative, the root of the disk, the root of
// the installation, its program or common folder, a link, or missing. In each case the job logs an
// error and deletes nothing from the program folder.
TEST(Basurero, CarpetaTemporalNoValidaNoSeToca)
{
    Proceso p;
    // An old file in a sub-folder of the program folder, which an empty or
    // wrong setting would otherwise reach.
    const QString victima = p.inst.Programas() + QStringLiteral("/sub/viejo");
    salvix::test::EscribirArchivo(victima, "x");
    Envejecer(victima, Ahora.addDays(-30));
    salvix::test::CarpetaTemporal fuera;
    // The path of this link lies outside the installation but leads to the program folder, so
    // comparing the texts of the paths would not be enough to notice it.
    QFile::link(p.inst.Programas(), fuera.ruta(QStringLiteral("enlace")));
    for (const QString &carpeta :
        {QString(), QStringLiteral("tmp"), QStringLiteral("/"), p.inst.Raiz(), p.inst.Programas(), p.inst.Comun(),
            fuera.ruta(QStringLiteral("enlace")), p.inst.Raiz() + QStringLiteral("/no_existe")}) {
        // This replaces the folder in the configuration already loaded, so each round tests one
        // value on the same scheduler.
        p.programador->Contexto().config->setRutaTmp(carpeta);
        p.Trabajos().BasureroTMP();
        EXPECT_TRUE(QFile::exists(victima)) << carpeta.toStdString();
        EXPECT_TRUE(p.inst.Mensajes().last().startsWith(QStringLiteral("ERROR en BasureroTMP: ")))
            << carpeta.toStdString();
    }
}

// Started with BASURERO, a scheduler does both cleanings inside Iniciar and returns 0, with no
// events or ticks to wait for. It shares the installation and clock of p but is a separate object
// with its own environment.
TEST(Basurero, LaInstanciaDeLimpiezaRegistraSusPasos)
{
    Proceso p;
    EntornoProgramador e = p.inst.Entorno(p.reloj);
    Programador instancia(e);
    EXPECT_EQ(instancia.Iniciar({QStringLiteral("BASURERO")}), 0);
    const QString sufijo = QStringLiteral(" - MrProper");
    // The order matters: the configuration is loaded before either cleaning, because the temporary
    // folder comes from it. The suffix on each line tells this instance apart from the service,
    // which writes to the same log.
    EXPECT_EQ(p.inst.Mensajes(),
        (QStringList {QStringLiteral("Inicio ProgramadorSALVIX 1.0.0") + sufijo,
            QStringLiteral("Config cargada") + sufijo, QStringLiteral("Ejecución de BasureroTMP") + sufijo,
            QStringLiteral("Ejecución de BasureroCache") + sufijo, QStringLiteral("Finalizado") + sufijo}));
}

// ---------------------------------------------------------------------------

QString ListaHosts()
{
    // MAX_HOSTS matches the number of numbered groups that follow, each with its address, port and
    // application.
    return QStringLiteral("[HOSTS]\nMAX_HOSTS=2\nHostIP1=central1.ejemplo\nHostPuerto1=443\nHostAppSM1=salvix\n"
                          "HostIP2=central2.ejemplo\nHostPuerto2=8443\nHostAppSM2=salvix\n");
}

// With the mark at 1 the job records the update in log and elog, imports the list of hosts and
// deletes it, then sets the mark to 0 and notes when it finished. A second call finds the mark
// cleared and adds no further record.
TEST(Actualizacion, RegistroImportacionYMarcaALaPrimera)
{
    Proceso p;
    p.inst.EscribirProgramador(QStringLiteral("Actualizado"), QStringLiteral("1"));
    p.inst.EscribirProgramador(QStringLiteral("FHActualizado"), QStringLiteral("2026-03-01 08:00:00"));
    const QString lista = p.inst.Programas() + QStringLiteral("/ActualizaCentrales.ini");
    salvix::test::EscribirArchivo(lista, ListaHosts().toUtf8());

    EXPECT_TRUE(p.Trabajos().OperacionesActualiza());

    // The rows are read through a new connection, so they must already be visible outside the
    // connection the job used.
    const auto bd = p.inst.AbrirBD();
    const auto log = bd->AbrirRecordset(QStringLiteral("SELECT * FROM log"));
    ASSERT_EQ(log->NumeroRegistros(), 1);
    EXPECT_EQ(log->Campo(QStringLiteral("codigo")).toString(), QStringLiteral("1015"));
    // The description carries the date of the update as stored in FHActualizado, not the current
    // time; the current time goes to FHPostActualizado.
    EXPECT_EQ(log->Campo(QStringLiteral("descripcion")).toString(),
        QStringLiteral("Actualización de Salvix 2026-03-01 08:00:00"));
    const auto elog = bd->AbrirRecordset(QStringLiteral("SELECT * FROM elog"));
    ASSERT_EQ(elog->NumeroRegistros(), 1);
    EXPECT_EQ(elog->Campo(QStringLiteral("texto")).toString(),
        QStringLiteral("Los módulos de cliente de Salvix fueron actualizados a una nueva versión"));
    EXPECT_EQ(plataforma::PerfilPrivado::Leer(p.inst.MasterComun(), QStringLiteral("HOSTS"), QStringLiteral("HostIP2")),
        QStringLiteral("central2.ejemplo"));
    EXPECT_FALSE(QFile::exists(lista));
    EXPECT_EQ(p.inst.LeerProgramador(QStringLiteral("Actualizado")), QStringLiteral("0"));
    EXPECT_EQ(p.inst.LeerProgramador(QStringLiteral("FHPostActualizado")), QStringLiteral("2026-03-04 10:15:00"));
    EXPECT_EQ(p.inst.Mensajes(),
        (QStringList {QStringLiteral("Salvix actualizado desde última ejecución - SVC"),
            QStringLiteral("Se actualizó la listra de centrales conocidos - SVC")}));

    // The next start has nothing to do.
    EXPECT_TRUE(p.Trabajos().OperacionesActualiza());
    EXPECT_EQ(p.inst.AbrirBD()->AbrirRecordset(QStringLiteral("SELECT * FROM log"))->NumeroRegistros(), 1);
}

// Just having no update pending is a success: the result is true, with no message and no record. A
// text that is not a number, such as "no", counts as no mark.
TEST(Actualizacion, SinMarcaNoHaceNada)
{
    for (const QString &marca : {QString(), QStringLiteral("0"), QStringLiteral("no")}) {
        Proceso p;
        p.inst.EscribirProgramador(QStringLiteral("Actualizado"), marca);
        EXPECT_TRUE(p.Trabajos().OperacionesActualiza());
        EXPECT_TRUE(p.inst.Mensajes().isEmpty());
        EXPECT_EQ(p.inst.AbrirBD()->AbrirRecordset(QStringLiteral("SELECT * FROM log"))->NumeroRegistros(), 0);
    }
}

// A list that others can write, or that belongs to another user, is not imported, since it would
// decide which hosts the clients know. It is deleted all the same, and the job still returns true
// because the rejected list doesn't hold back the rest of the update.
TEST(Actualizacion, ListaDeHostsAjenaSeRechazaYSeBorra)
{
    const struct
    {
        const char *caso;
        std::function<void(const QString &)> preparar;
    } casos[] = {
        {"escribible_por_otros", [](const QString &r) { chmod(r.toLocal8Bit().constData(), 0666); }},
        {"de_otro_usuario", [](const QString &r) { ASSERT_EQ(chown(r.toLocal8Bit().constData(), 65534, 65534), 0); }},
    };
    for (const auto &c : casos) {
        // Giving a file to another user needs root on Linux, so this case runs only then.
        if (std::string(c.caso) == "de_otro_usuario" && geteuid() != 0)
            continue;
        Proceso p;
        p.inst.EscribirProgramador(QStringLiteral("Actualizado"), QStringLiteral("1"));
        const QString lista = p.inst.Programas() + QStringLiteral("/ActualizaCentrales.ini");
        salvix::test::EscribirArchivo(lista, ListaHosts().toUtf8());
        c.preparar(lista);
        EXPECT_TRUE(p.Trabajos().OperacionesActualiza()) << c.caso;
        // HostIP1 still has the value it had before; importing the list would have changed it to
        // central1.ejemplo.
        EXPECT_EQ(
            plataforma::PerfilPrivado::Leer(p.inst.MasterComun(), QStringLiteral("HOSTS"), QStringLiteral("HostIP1")),
            QStringLiteral("local"))
            << c.caso;
        EXPECT_TRUE(
            p.inst.Mensajes().contains(QStringLiteral("Error tratando de actualizar centrales conocidos - SVC")))
            << c.caso;
        EXPECT_FALSE(QFile::exists(lista)) << c.caso;
    }
}

// Without the elog table the record can't be completed. The job returns false and leaves the mark
// at 1, so the update still counts as pending for a later call.
TEST(Actualizacion, UnRegistroQueNoSeGuardaDejaLaMarca)
{
    Proceso p;
    p.inst.EscribirProgramador(QStringLiteral("Actualizado"), QStringLiteral("1"));
    p.programador->Contexto().bd->Ejecutar(QStringLiteral("DROP TABLE elog"));
    EXPECT_FALSE(p.Trabajos().OperacionesActualiza());
    EXPECT_EQ(p.inst.LeerProgramador(QStringLiteral("Actualizado")), QStringLiteral("1"));
}

// A missing counter column is added with 3 in the rows already there. An existing one keeps its
// values whatever the case of its name, because SQLite doesn't tell column names apart by case.
TEST(EstructuraBD, CampoContadorAnadidoConTresOIntacto)
{
    const struct
    {
        const char *caso;
        QString columna; // "" = none
        QList<int> esperados;
    } casos[] = {
        {"sin_campo", QString(), {3, 3}},
        {"con_CONTADOR", QStringLiteral("CONTADOR"), {7, 9}},
        {"con_contador", QStringLiteral("contador"), {7, 9}},
    };
    for (const auto &c : casos) {
        Proceso p;
        auto bd = p.programador->Contexto().bd;
        bd->Ejecutar(QStringLiteral("DROP TABLE fichero_version"));
        bd->Ejecutar(c.columna.isEmpty()
                ? QStringLiteral("CREATE TABLE fichero_version (id INTEGER PRIMARY KEY, ruta TEXT)")
                : QStringLiteral("CREATE TABLE fichero_version (id INTEGER PRIMARY KEY, ruta TEXT, %1 INTEGER)")
                      .arg(c.columna));
        bd->Ejecutar(QStringLiteral("INSERT INTO fichero_version (ruta) VALUES ('a'), ('b')"));
        // The ids are 1 and 2, so the rows get 5 + 2 = 7 and 5 + 4 = 9, values that can't be
        // confused with the 3 given to a new column.
        if (!c.columna.isEmpty())
            bd->Ejecutar(QStringLiteral("UPDATE fichero_version SET contador = 5 + 2 * id"));
        p.Trabajos().RevisarEstructuraBD();
        const auto filas
            = p.inst.AbrirBD()->AbrirRecordset(QStringLiteral("SELECT contador FROM fichero_version ORDER BY id"));
        QList<int> valores;
        for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente())
            valores.append(filas->Campo(QStringLiteral("contador")).toInt());
        EXPECT_EQ(valores, c.esperados) << c.caso;
        EXPECT_TRUE(p.inst.Mensajes().isEmpty()) << c.caso;
    }
}

// A failed check leaves one message and doesn't throw out of the job, so the caller can go on with
// its other work.
TEST(EstructuraBD, SinTablaSeAnotaYSigue)
{
    Proceso p;
    p.programador->Contexto().bd->Ejecutar(QStringLiteral("DROP TABLE fichero_version"));
    p.Trabajos().RevisarEstructuraBD();
    ASSERT_EQ(p.inst.Mensajes().size(), 1);
    EXPECT_TRUE(p.inst.Mensajes().first().startsWith(QStringLiteral("Error en RevisarEstructuraBD: ")));
    EXPECT_TRUE(p.inst.Mensajes().first().contains(QStringLiteral(" : ")));
}

// ---------------------------------------------------------------------------

TEST(Compactacion, EnSuSitioSinPerderLoQueOtroProcesoEscribe)
{
    Proceso p;
    auto bd = p.programador->Contexto().bd;
    // About 400,000 characters are written and then deleted. SQLite keeps the freed pages inside
    // the file, so it stays large until it is compacted.
    for (int i = 0; i < 200; ++i)
        bd->Ejecutar(QStringLiteral("INSERT INTO log (codigo, descripcion) VALUES ('1001', ?)"),
            {QString(2000, QLatin1Char('x'))});
    bd->Ejecutar(QStringLiteral("DELETE FROM log"));
    const qint64 antes = QFileInfo(p.inst.RutaBD()).size();
    struct stat inodoAntes
    {
    };
    // The inode identifies the file itself. If compacting put a new file in its place, the other
    // connection would go on writing to the old one and its rows would be lost.
    stat(p.inst.RutaBD().toLocal8Bit().constData(), &inodoAntes);
    // The tray or bqz keeps the database open meanwhile.
    const auto otro = p.inst.AbrirBD();

    p.Trabajos().CompactarBD();

    EXPECT_LT(QFileInfo(p.inst.RutaBD()).size(), antes);
    struct stat inodoDespues
    {
    };
    stat(p.inst.RutaBD().toLocal8Bit().constData(), &inodoDespues);
    EXPECT_EQ(inodoAntes.st_ino, inodoDespues.st_ino);
    EXPECT_FALSE(QFile::exists(p.inst.RutaBD() + QStringLiteral(".compact")));
    // The row is inserted through the connection opened before compacting, then looked for through
    // a new one and through the one in the context. All three must be on the same file.
    otro->Ejecutar(QStringLiteral("INSERT INTO log (codigo, descripcion) VALUES ('1002', 'tras compactar')"));
    EXPECT_EQ(p.inst.AbrirBD()->AbrirRecordset(QStringLiteral("SELECT * FROM log"))->NumeroRegistros(), 1);
    ASSERT_TRUE(p.programador->Contexto().bd);
    EXPECT_EQ(p.programador->Contexto().bd->AbrirRecordset(QStringLiteral("SELECT * FROM log"))->NumeroRegistros(), 1);
    EXPECT_EQ(p.inst.Mensajes(),
        (QStringList {QStringLiteral("Compactando BD en ") + p.inst.RutaBD() + QStringLiteral(" - SVC"),
            QStringLiteral("Compactación OK - SVC")}));
}

TEST(Compactacion, ConLaBaseOcupadaFallaYLaBaseSigueAbierta)
{
    Proceso p;
    const auto otro = p.inst.AbrirBD();
    // BEGIN IMMEDIATE takes the write lock of SQLite at once, so compacting finds the database
    // busy. The transaction is committed only after the attempt, and its row must still be there.
    otro->Ejecutar(QStringLiteral("BEGIN IMMEDIATE"));
    otro->Ejecutar(QStringLiteral("INSERT INTO log (codigo, descripcion) VALUES ('1003', 'en curso')"));
    p.Trabajos().CompactarBD();
    otro->Ejecutar(QStringLiteral("COMMIT"));
    EXPECT_TRUE(p.inst.Mensajes().last().startsWith(QStringLiteral("Error en CompactarBD: ")));
    // The context must hold a usable connection after a failure too, because the jobs that follow
    // take it from there.
    ASSERT_TRUE(p.programador->Contexto().bd);
    EXPECT_EQ(p.programador->Contexto().bd->AbrirRecordset(QStringLiteral("SELECT * FROM log"))->NumeroRegistros(), 1);
}

} // namespace
