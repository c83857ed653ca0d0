// The template of bqz.mdb, table definitions and appended fields.
#include "BaseDatosPrueba.h"

#include "dao/EsquemaBqz.h"
#include "testsupport/Archivos.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using dao::ErrorDao;
using dao::TipoCampo;
using dao::prueba::BaseDatosPrueba;
using dao::prueba::Columna;
using dao::prueba::ErrorDe;

namespace {

// Declared ahead of its body because the upgrade test calls it earlier in the file. The default
// for errores stands here alone: C++ does not allow the definition further down to repeat it.
int EjecutarHerramienta(const QStringList &argumentos, QByteArray *errores = nullptr);

using Definicion = QList<std::pair<QString, TipoCampo>>;

// Reduces each field to a name and type pair, kept in the order Campos gives them. One comparison
// of two such lists therefore checks the number of columns, their order, the exact case of their
// names and their types.
Definicion DefinicionDe(dao::Database &bd, const QString &tabla)
{
    Definicion d;
    const auto campos = bd.Campos(tabla);
    for (const auto &c : campos)
        d.append({c.nombre, c.tipo});
    return d;
}

// Takes the list by value, so the sort works on a copy and the caller's list keeps its order.
QStringList Ordenadas(QStringList l)
{
    l.sort();
    return l;
}

// Compares the whole sorted list, so an extra table fails as surely as a missing one, while the
// order in which Tablas returns them does not matter. A table added to the template has to be
// added here too, in sorted position.
void ComprobarTablasDePlantilla(dao::Database &bd)
{
    EXPECT_EQ(Ordenadas(bd.Tablas()),
        (QStringList {QStringLiteral("aplica_qz"), QStringLiteral("elog"), QStringLiteral("fichero_version"),
            QStringLiteral("log"), QStringLiteral("tareas")}));
}

TEST(DaoEsquema, PlantillaTieneLasCincoTablasConSusColumnas)
{
    BaseDatosPrueba plantilla;
    const auto bd = plantilla.Abrir();
    ComprobarTablasDePlantilla(*bd);

    const auto T = TipoCampo::Texto;
    const auto L = TipoCampo::Largo;
    const struct
    {
        const char *tabla;
        Definicion campos;
    } tablas[] = {
        {"tareas",
            {{"nombre", T}, {"activa", L}, {"periodicidad", L}, {"hora_inicio", T}, {"fh_ultima_ejecucion", T},
                {"fecha_inicio", T}, {"intervalo_dias", L}, {"intervalo_semanas", L}, {"dias_semana", L},
                {"dia_mes", L}, {"ordinal_mes", L}, {"dia_semana_mes", L}, {"meses", L}, {"dias_alerta", L}}},
        {"log", {{"id", L}, {"codigo", T}, {"descripcion", T}, {"usuario", T}, {"equipo", T}, {"fecha_hora", T}}},
        {"elog", {{"id", L}, {"id_log", L}, {"orden", L}, {"tipo", L}, {"fecha_hora", T}, {"texto", T}}},
        {"aplica_qz",
            {{"nombre", T}, {"equipo", T}, {"nombre_clave", T}, {"ruta", T}, {"datos_dir", T}, {"ver_al_integrar", T}}},
        {"fichero_version",
            {{"id", L}, {"catalogo", T}, {"ruta", T}, {"tamano", L}, {"fh_modificado", T}, {"hash", T},
                {"version_base", T}, {"contador", L}}},
    };
    // Besides its columns, each table must be empty: a fresh template carries no rows. The trace
    // names the table in a failure message, which the shared line number could not do.
    for (const auto &t : tablas) {
        SCOPED_TRACE(t.tabla);
        EXPECT_EQ(DefinicionDe(*bd, QString::fromLatin1(t.tabla)), t.campos);
        EXPECT_EQ(bd->AbrirRecordset(QString::fromLatin1(t.tabla))->NumeroRegistros(), 0);
    }
    // Programador looks the table up as "FICHERO_VERSION".
    EXPECT_EQ(DefinicionDe(*bd, QStringLiteral("FICHERO_VERSION")).last().first, QStringLiteral("contador"));

    // Joins the indexes of the table to the columns of each index, in key order. The expected
    // result is catalogo followed by ruta, so another index on the table, or the same pair swapped
    // round, would change the list and fail. The id column adds nothing here if it is the rowid
    // key, since SQLite keeps no separate index for that.
    EXPECT_EQ(Columna(*bd,
                  QStringLiteral("select i.name from pragma_index_list('fichero_version') l, "
                                 "pragma_index_info(l.name) i order by i.seqno"),
                  QStringLiteral("name")),
        (QVariantList {QStringLiteral("catalogo"), QStringLiteral("ruta")}));
}

// The six placeholders are bound by position, so the column order here must match the order of the
// list that Aplicacion builds.
const QString InsertarAplicacion = QStringLiteral(
    "insert into aplica_qz (nombre, equipo, nombre_clave, ruta, datos_dir, ver_al_integrar) values (?,?,?,?,?,?)");
const QString InsertarTarea = QStringLiteral("insert into tareas (nombre, activa) values (?, 1)");

// Varies just the name and the data folder; the other four values are the same in each row. The
// inserts of B and C repeat those four without harm, which leaves datos_dir as the value that can
// clash.
QVariantList Aplicacion(const QString &nombre, const QString &datos)
{
    return {nombre, QStringLiteral("e"), QStringLiteral("k"), QStringLiteral("/r"), datos, QStringLiteral("1")};
}

// Task names are catalogue names and data folders are paths: both compare
// exactly, as the files they stand for do.
void ComprobarClavesExactas(dao::Database &bd)
{
    // The caller must already have stored the folder "//Servidor/Datos" and the task "Copia
    // Diaria". This row and the next differ from those in case alone, so with a key that ignored
    // case they would be refused and the test would stop here with an error.
    bd.Ejecutar(InsertarAplicacion, Aplicacion(QStringLiteral("B"), QStringLiteral("//SERVIDOR/datos")));
    bd.Ejecutar(InsertarTarea, {QStringLiteral("COPIA DIARIA")});
    // Each case breaks one rule and no other. The first repeats the folder of the caller's row
    // letter for letter under a new name. The second binds a null equipo but uses the unused
    // folder "/otra", so the missing value is what gets reported. The third repeats the caller's
    // task exactly.
    const struct
    {
        const char *caso;
        QString sql;
        QVariantList parametros;
        int numero;
    } casos[] = {
        {"datos_dir repetido", InsertarAplicacion, Aplicacion(QStringLiteral("C"), QStringLiteral("//Servidor/Datos")),
            ErrorDao::ClaveDuplicada},
        {"aplicación sin valor", InsertarAplicacion,
            {QStringLiteral("C"), QVariant(), QStringLiteral("k"), QStringLiteral("/r"), QStringLiteral("/otra"),
                QStringLiteral("1")},
            ErrorDao::CampoRequerido},
        {"tarea repetida", InsertarTarea, {QStringLiteral("Copia Diaria")}, ErrorDao::ClaveDuplicada},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const auto error = ErrorDe([&] { bd.Ejecutar(c.sql, c.parametros); });
        // Stops before the empty result would be dereferenced. A fatal assertion leaves this
        // helper, not the test that called it, so the calling test carries on with its next line.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Numero(), c.numero);
    }
    // Exactness must hold for lookups as well as for the key: two tasks differ from this
    // lower-case name by case alone, and neither may be found.
    EXPECT_EQ(Columna(bd, QStringLiteral("select nombre from tareas where nombre = ?"), QStringLiteral("nombre"),
                  {QStringLiteral("copia diaria")}),
        QVariantList {});
    // Sorting is exact too. Both names begin with "C", then "O" comes before "o" in byte order, so
    // the upper-case name is first.
    EXPECT_EQ(Columna(bd, QStringLiteral("select nombre from tareas order by nombre"), QStringLiteral("nombre")),
        (QVariantList {QStringLiteral("COPIA DIARIA"), QStringLiteral("Copia Diaria")}));
    // The caller's row and B remain; the two refused inserts into this table left nothing behind.
    EXPECT_EQ(bd.AbrirRecordset(QStringLiteral("aplica_qz"))->NumeroRegistros(), 2);
}

TEST(DaoEsquema, ClavesDeLaPlantillaExactas)
{
    BaseDatosPrueba plantilla;
    const auto bd = plantilla.Abrir();
    // These two rows are the ones ComprobarClavesExactas expects to find, spelled exactly so.
    bd->Ejecutar(InsertarAplicacion, Aplicacion(QStringLiteral("A"), QStringLiteral("//Servidor/Datos")));
    bd->Ejecutar(InsertarTarea, {QStringLiteral("Copia Diaria")});
    ComprobarClavesExactas(*bd);
}

// A file of the earlier template, whose keys ignored case, gets exact keys
// and keeps its rows, through the tool the build runs and through the call.
TEST(DaoEsquema, PlantillaAnteriorPasaAClavesExactas)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("bqz.mdb"));
    dao::Database::CrearPlantilla(ruta);
    {
        // The inner block ends the life of this connection before the tool opens the same file.
        const auto bd = dao::Database::Abrir(ruta);
        for (const char *tabla : {"tareas", "aplica_qz"})
            bd->Ejecutar(QStringLiteral("DROP TABLE %1").arg(QLatin1String(tabla)));
        // COLLATE NOCASE on the key is what makes this the earlier form. The column names and
        // order match the current template, so the upgrade has the key to change and not the
        // fields.
        bd->Ejecutar(QStringLiteral("CREATE TABLE tareas (nombre TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, activa "
                                    "INTEGER, periodicidad INTEGER, hora_inicio TEXT, fh_ultima_ejecucion TEXT, "
                                    "fecha_inicio TEXT, intervalo_dias INTEGER, intervalo_semanas INTEGER, "
                                    "dias_semana INTEGER, dia_mes INTEGER, ordinal_mes INTEGER, dia_semana_mes "
                                    "INTEGER, meses INTEGER, dias_alerta INTEGER)"));
        bd->Ejecutar(QStringLiteral("CREATE TABLE aplica_qz (nombre TEXT NOT NULL, equipo TEXT NOT NULL, nombre_clave "
                                    "TEXT NOT NULL, ruta TEXT NOT NULL, datos_dir TEXT NOT NULL COLLATE NOCASE "
                                    "UNIQUE, ver_al_integrar TEXT NOT NULL)"));
        bd->Ejecutar(InsertarAplicacion, Aplicacion(QStringLiteral("A"), QStringLiteral("//Servidor/Datos")));
        // The row carries a last run time besides its key, so that an upgrade which copied names
        // but lost other columns would be noticed.
        bd->Ejecutar(QStringLiteral("insert into tareas (nombre, activa, fh_ultima_ejecucion) values (?, 1, ?)"),
            {QStringLiteral("Copia Diaria"), QStringLiteral("2026-01-02 03:04:05")});
    }
    ASSERT_EQ(EjecutarHerramienta({ruta}), 0);
    const auto bd = dao::Database::Abrir(ruta);
    EXPECT_EQ(
        Columna(*bd, QStringLiteral("select fh_ultima_ejecucion from tareas"), QStringLiteral("fh_ultima_ejecucion")),
        QVariantList {QStringLiteral("2026-01-02 03:04:05")});
    ComprobarClavesExactas(*bd);
    // The file is compared byte by byte, after the rows above were added. A needless rebuild would
    // show up here even if it ended with the same tables and rows.
    const QByteArray antes = salvix::test::LeerArchivo(ruta);
    dao::EsquemaBqz::Actualizar(*bd);
    EXPECT_EQ(salvix::test::LeerArchivo(ruta), antes) << "a current file is left as it is";
}

TEST(DaoEsquema, CrearPlantillaNuncaSobrescribe)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("bqz.mdb"));
    // The content is deliberately not a database, so the refusal has to rest on the file being
    // there and not on what it holds.
    salvix::test::EscribirArchivo(ruta, "datos de una instalación");

    const auto error = ErrorDe([&] { dao::Database::CrearPlantilla(ruta); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Numero(), ErrorDao::BaseDatosExiste);
    EXPECT_EQ(salvix::test::LeerArchivo(ruta), QByteArray("datos de una instalación"));
    // Hidden files are listed as well, so a temporary file left beside the target after the
    // refusal would fail the test.
    EXPECT_EQ(QDir(carpeta.ruta()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("bqz.mdb")});

    // A missing parent folder is an error too, and the folder "no" must not be created on the way.
    const auto sinCarpeta
        = ErrorDe([&] { dao::Database::CrearPlantilla(carpeta.ruta(QStringLiteral("no/existe/bqz.mdb"))); });
    ASSERT_TRUE(sinCarpeta);
    EXPECT_FALSE(QFileInfo::exists(carpeta.ruta(QStringLiteral("no"))));
}

// Runs the template tool and returns its exit code, or -1 if it did not start, did not finish
// within 30 seconds or crashed. The tests expect 0, 1 and 2 from the tool, so -1 cannot be
// mistaken for one of them. errores is filled only once the process has finished.
int EjecutarHerramienta(const QStringList &argumentos, QByteArray *errores)
{
    QProcess p;
    p.start(QStringLiteral(SALVIX_PLANTILLA_BD), argumentos);
    if (!p.waitForFinished(30000))
        return -1;
    if (errores)
        *errores = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(DaoEsquema, HerramientaEscribeLaPlantillaSoloCuandoFalta)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("bqz.mdb"));
    ASSERT_EQ(EjecutarHerramienta({ruta}), 0);
    {
        const auto bd = dao::Database::Abrir(ruta);
        ComprobarTablasDePlantilla(*bd);
        // This row makes the file differ from a fresh template, so a second run that wrote the
        // template again would change the bytes compared below.
        bd->Ejecutar(QStringLiteral("insert into log (codigo) values ('dato de la instalación')"));
    }
    const QByteArray antes = salvix::test::LeerArchivo(ruta);
    ASSERT_EQ(EjecutarHerramienta({ruta}), 0);
    EXPECT_EQ(salvix::test::LeerArchivo(ruta), antes);

    // Even a file that is no database is kept: it may be someone's.
    const QString otro = carpeta.ruta(QStringLiteral("otro.mdb"));
    salvix::test::EscribirArchivo(otro, "no es una base de datos");
    EXPECT_EQ(EjecutarHerramienta({otro}), 0);
    EXPECT_EQ(salvix::test::LeerArchivo(otro), QByteArray("no es una base de datos"));

    QByteArray errores;
    // The exit codes tell the outcomes apart: 0 when the file was written or was already there, 1
    // with a message on the error stream when it cannot be written, and 2 when no path is given.
    EXPECT_EQ(EjecutarHerramienta({carpeta.ruta(QStringLiteral("falta/bqz.mdb"))}, &errores), 1);
    EXPECT_FALSE(errores.isEmpty());
    EXPECT_EQ(EjecutarHerramienta({}), 2);
}

TEST(DaoEsquema, PlantillaDeLaCarpetaDeProgramas)
{
    // Here the template is not created by the test: it must already lie in the program folder, and
    // its absence ends the test before anything is opened.
    const QString ruta = salvix::test::CarpetaProgramas() + QStringLiteral("/bqz.mdb");
    ASSERT_TRUE(QFileInfo::exists(ruta)) << ruta.toStdString();
    const auto bd = dao::Database::Abrir(ruta, true);
    ComprobarTablasDePlantilla(*bd);
}

TEST(DaoEsquema, CampoAgregadoConservaTipoYValor)
{
    BaseDatosPrueba plantilla;
    const auto bd = plantilla.Abrir();
    // valor is what gets bound and leido what must come back, and the two may differ in type. A
    // true is read as the integer 1, and an integer 3 put in a Doble field is read as 3.0. The
    // text "0123" keeps its leading zero, which it would lose if the column turned it into a
    // number.
    const struct
    {
        TipoCampo tipo;
        QVariant valor;
        QVariant leido;
    } casos[] = {
        {TipoCampo::Booleano, true, qlonglong(1)},
        {TipoCampo::Byte, 200, qlonglong(200)},
        {TipoCampo::Entero, -5, qlonglong(-5)},
        {TipoCampo::Largo, 70000, qlonglong(70000)},
        {TipoCampo::Doble, 2.5, 2.5},
        {TipoCampo::Doble, 3, 3.0},
        {TipoCampo::Fecha, QStringLiteral("2024-05-01 10:00:00"), QStringLiteral("2024-05-01 10:00:00")},
        {TipoCampo::Texto, QStringLiteral("0123"), QStringLiteral("0123")},
        {TipoCampo::Memo, QStringLiteral("0042"), QStringLiteral("0042")},
    };
    int n = 0;
    for (const auto &c : casos) {
        // Each case gets its own table, t1, t2 and so on, so the definition checked below holds
        // just id and the new field.
        const QString tabla = QStringLiteral("t%1").arg(++n);
        SCOPED_TRACE(tabla.toStdString());
        bd->Ejecutar(QStringLiteral("create table %1 (id integer primary key)").arg(tabla));
        // The table is named in upper case, "T1" for t1, and must still be found. The field keeps
        // the spelling "Campo" in the definition, though the statements below reach it as campo.
        bd->AgregarCampo(tabla.toUpper(), QStringLiteral("Campo"), c.tipo);
        EXPECT_EQ(DefinicionDe(*bd, tabla),
            (Definicion {{QStringLiteral("id"), TipoCampo::Largo}, {QStringLiteral("Campo"), c.tipo}}));
        bd->Ejecutar(QStringLiteral("insert into %1 (campo) values (?)").arg(tabla), {c.valor});
        const QVariant leido = Columna(*bd, tabla, QStringLiteral("campo")).value(0);
        // QVariant can treat numbers of different types as equal, such as 3 and 3.0, so the type
        // is compared separately. If no row came back, value(0) gives an invalid variant and this
        // check fails instead of reading past the end.
        EXPECT_EQ(leido.typeId(), c.leido.typeId());
        EXPECT_EQ(leido, c.leido);
    }
}

TEST(DaoEsquema, TipoDeCadaTipoDeclarado)
{
    BaseDatosPrueba plantilla;
    const auto bd = plantilla.Abrir();
    // Case, a length in brackets and repeated spaces make no difference to the result. Some names
    // contain others, so the order of matching matters: TINYINT and SMALLINT also contain INT but
    // must not become Largo, and LONGTEXT contains TEXT but must become Memo.
    const struct
    {
        const char *declarado;
        TipoCampo tipo;
    } casos[] = {
        {"BOOLEAN", TipoCampo::Booleano},
        {"bit", TipoCampo::Booleano},
        {"YESNO", TipoCampo::Booleano},
        {"TINYINT", TipoCampo::Byte},
        {"byte", TipoCampo::Byte},
        {"SMALLINT", TipoCampo::Entero},
        {"INTEGER", TipoCampo::Largo},
        {"int", TipoCampo::Largo},
        {"BIGINT", TipoCampo::Largo},
        {"UNSIGNED BIG INT", TipoCampo::Largo},
        {"DOUBLE", TipoCampo::Doble},
        {"REAL", TipoCampo::Doble},
        {"FLOAT", TipoCampo::Doble},
        {"NUMERIC(10,2)", TipoCampo::Doble},
        {"DECIMAL", TipoCampo::Doble},
        {"DATETIME", TipoCampo::Fecha},
        {"date", TipoCampo::Fecha},
        {"TEXT", TipoCampo::Texto},
        {"VARCHAR(255)", TipoCampo::Texto},
        {"NVARCHAR (50)", TipoCampo::Texto},
        {"CHARACTER(20)", TipoCampo::Texto},
        {"LONGTEXT", TipoCampo::Memo},
        {"MEMO", TipoCampo::Memo},
        {"CLOB", TipoCampo::Memo},
        {"", TipoCampo::Memo},
        {"BLOB", TipoCampo::Memo},
        {"double  precision", TipoCampo::Doble},
    };
    QStringList columnas;
    // The columns are named by index, c0 BOOLEAN, c1 bit and so on, so field i of the table
    // belongs to case i in the loop below.
    for (size_t i = 0; i < std::size(casos); ++i)
        columnas.append(QStringLiteral("c%1 %2").arg(i).arg(QString::fromLatin1(casos[i].declarado)));
    bd->Ejecutar(QStringLiteral("create table tipos (%1)").arg(columnas.join(QStringLiteral(", "))));
    const auto campos = bd->Campos(QStringLiteral("tipos"));
    // Fatal, because the loop reads campos by the index of the case and would run past its end if
    // columns were missing.
    ASSERT_EQ(campos.size(), static_cast<int>(std::size(casos)));
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].declarado);
        EXPECT_EQ(campos.at(static_cast<int>(i)).tipo, casos[i].tipo);
    }
}

TEST(DaoEsquema, CampoContadorQueFaltaSeAgrega)
{
    // The table as an older installation may have it, without contador.
    BaseDatosPrueba plantilla;
    const auto bd = plantilla.Abrir();
    // The template's own table already has contador, so it is replaced by a shorter one. The two
    // rows go in before the field is added, to show that a table with data accepts it.
    bd->Ejecutar(QStringLiteral("drop table fichero_version"));
    bd->Ejecutar(QStringLiteral("create table FICHERO_VERSION (id integer primary key, ruta text)"));
    bd->Ejecutar(QStringLiteral("insert into fichero_version (ruta) values ('/a'), ('/b')"));

    // Reads the fields afresh on each call, so the same check serves before and after the change.
    // Case is ignored because the field is added as "Contador".
    const auto tieneContador = [&] {
        const auto campos = bd->Campos(QStringLiteral("FICHERO_VERSION"));
        return std::any_of(campos.begin(), campos.end(), [](const dao::DefinicionCampo &c) {
            return c.nombre.compare(QLatin1String("contador"), Qt::CaseInsensitive) == 0;
        });
    };
    ASSERT_FALSE(tieneContador());
    bd->AgregarCampo(QStringLiteral("FICHERO_VERSION"), QStringLiteral("Contador"), TipoCampo::Largo);
    EXPECT_TRUE(tieneContador());
    // Ejecutar returns the number of rows changed: both rows that existed before the field can be
    // given a value in it.
    EXPECT_EQ(bd->Ejecutar(QStringLiteral("update fichero_version set contador=3")), 2);
    EXPECT_EQ(Columna(*bd, QStringLiteral("fichero_version"), QStringLiteral("contador")),
        (QVariantList {qlonglong(3), qlonglong(3)}));
}

TEST(DaoEsquema, AgregarCampoRechazaNombresYTiposNoValidos)
{
    BaseDatosPrueba plantilla;
    const auto bd = plantilla.Abrir();
    const auto antes = DefinicionDe(*bd, QStringLiteral("tareas"));
    // Names that are not plain identifiers are refused before any lookup, which is why "tareas;
    // drop table log" gives NombreNoValido and not TablaNoEncontrada. "ACTIVA" clashes with the
    // existing activa because field names are compared without case. The value 99 is forced by a
    // cast to reach the check on the type.
    const struct
    {
        const char *tabla;
        const char *campo;
        TipoCampo tipo;
        int numero;
    } casos[] = {
        {"tareas", "x text; drop table log", TipoCampo::Texto, ErrorDao::NombreNoValido},
        {"tareas", "dos palabras", TipoCampo::Texto, ErrorDao::NombreNoValido},
        {"tareas", "x\" text, y", TipoCampo::Texto, ErrorDao::NombreNoValido},
        {"tareas", "1campo", TipoCampo::Texto, ErrorDao::NombreNoValido},
        {"tareas; drop table log", "x", TipoCampo::Texto, ErrorDao::NombreNoValido},
        {"no_existe", "x", TipoCampo::Texto, ErrorDao::TablaNoEncontrada},
        {"tareas", "ACTIVA", TipoCampo::Booleano, ErrorDao::CampoDuplicado},
        {"tareas", "nuevo", static_cast<TipoCampo>(99), ErrorDao::TipoCampoNoValido},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.campo);
        const auto error
            = ErrorDe([&] { bd->AgregarCampo(QString::fromLatin1(c.tabla), QString::fromLatin1(c.campo), c.tipo); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Numero(), c.numero);
    }
    // No refused call may leave a trace: tareas keeps its fields, and the count of five shows that
    // the drop of log inside two of the names was never run.
    EXPECT_EQ(DefinicionDe(*bd, QStringLiteral("tareas")), antes);
    EXPECT_EQ(bd->Tablas().size(), 5);
    EXPECT_EQ(ErrorDe([&] { bd->Campos(QStringLiteral("no_existe")); })->Numero(), ErrorDao::TablaNoEncontrada);
}

} // namespace
