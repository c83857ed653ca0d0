// Statements and recordsets: bound parameters, Jet forms, table-name
// recordsets and what is refused.
#include "BaseDatosPrueba.h"

#include "dao/CacheSentencias.h"
#include "dao/TextoUtf8.h"

#include <QDateTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using dao::ErrorDao;
using dao::prueba::BaseDatosPrueba;
using dao::prueba::Columna;
using dao::prueba::ErrorDe;

namespace {

// The values go by position, so the column order here and the list that Aplicacion builds have to
// change together.
const QString InsertarAplicacion = QStringLiteral(
    "insert into aplica_qz (nombre, equipo, nombre_clave, ruta, datos_dir, ver_al_integrar) values (?, ?, ?, ?, ?, ?)");

// Only the name and the data folder differ between rows. datos_dir has a unique key, so rows of
// one test need different folders.
QVariantList Aplicacion(const QString &nombre, const QString &datosDir)
{
    return {nombre, QStringLiteral("equipo1"), QStringLiteral("CLAVE"), QStringLiteral("/opt/app"), datosDir,
        QStringLiteral("1")};
}

// The test framework builds a new fixture for each test, so each one starts from a fresh template
// and no rows pass from one to the next.
class DaoConsultas : public ::testing::Test
{
protected:
    void SetUp() override { bd = plantilla.Abrir(); }

    qlonglong Cuenta(const QString &tabla)
    {
        // The alias n gives the computed column a name that Campo can look up.
        return bd->AbrirRecordset(QStringLiteral("select count(*) as n from ") + tabla)
            ->Campo(QStringLiteral("n"))
            .toLongLong();
    }

    // Declared before bd and so destroyed after it: the connection closes before its temporary
    // folder goes.
    BaseDatosPrueba plantilla;
    std::shared_ptr<dao::Database> bd;
};

// Texts full of quotes, comments and SQL are stored and searched as bound values; each must come
// back unchanged and have no effect as SQL.
TEST_F(DaoConsultas, ParametrosSeGuardanYEncuentranTalCual)
{
    const QString hostiles[] = {
        QStringLiteral("O'Brien \"el bueno\"; --"),
        QStringLiteral("'); drop table tareas; --"),
        QStringLiteral("x' or '1'='1"),
        QStringLiteral("datos\\con\\barras; delete * from log"),
        QStringLiteral("ñandú ☂ 中文 \t fin"),
    };
    int n = 0;
    for (const QString &texto : hostiles) {
        SCOPED_TRACE(texto.toStdString());
        // The text goes into both the name and the folder, so the query below can search by one
        // and compare the other.
        EXPECT_EQ(bd->Ejecutar(InsertarAplicacion, Aplicacion(texto, texto)), 1);
        ++n;
        const QVariantList hallados = Columna(
            *bd, QStringLiteral("select nombre from aplica_qz where datos_dir = ?"), QStringLiteral("nombre"), {texto});
        ASSERT_EQ(hallados.size(), 1);
        EXPECT_EQ(hallados.at(0).toString(), texto);
        // Exactly one row more each time: no text has deleted rows or added others.
        EXPECT_EQ(Cuenta(QStringLiteral("aplica_qz")), n);
    }
    // A value that would widen the condition if it were spliced finds nothing.
    EXPECT_TRUE(Columna(*bd, QStringLiteral("select nombre from aplica_qz where nombre = ?"), QStringLiteral("nombre"),
        {QStringLiteral("nadie' or '1'='1")})
                    .isEmpty());
    // The same for a delete: spliced into the statement, this value would make the condition true
    // for the whole table.
    EXPECT_EQ(
        bd->Ejecutar(QStringLiteral("delete from aplica_qz where nombre = ?"), {QStringLiteral("x' or 1=1 --")}), 0);
    EXPECT_EQ(Cuenta(QStringLiteral("aplica_qz")), n);
    // The tables of the template are still there, tareas among them, which one of the texts tries
    // to drop.
    EXPECT_EQ(bd->Tablas().size(), 5);
}

// Each kind of value is written, read back by its id and compared in type, nullness and content.
TEST_F(DaoConsultas, ValoresVuelvenConSuTipo)
{
    // v has no declared type, so SQLite stores what was bound without converting it. In an INTEGER
    // column "0123" would become 123.
    bd->Ejecutar(QStringLiteral("create table valores (id integer primary key, v)"));
    // The length is given because the first byte is zero, where a C string would end.
    const QByteArray binario("\0\x01\xff\x7f", 4);
    const struct
    {
        const char *caso;
        QVariant entrada;
        QVariant esperado;
    } casos[] = {
        {"verdadero", true, qlonglong(1)},
        {"falso", false, qlonglong(0)},
        {"entero", 42, qlonglong(42)},
        {"entero largo", qlonglong(1) << 40, qlonglong(1) << 40},
        {"sin signo", 7u, qlonglong(7)},
        {"doble", 1.25, 1.25},
        {"texto con ceros a la izquierda", QStringLiteral("0123"), QStringLiteral("0123")},
        {"texto nulo es texto vacío", QString(), QStringLiteral("")},
        {"nulo", QVariant(), QVariant()},
        {"binario", binario, binario},
        {"fecha y hora", QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7)), QStringLiteral("2024-05-01 09:05:07")},
        {"fecha", QDate(2024, 12, 31), QStringLiteral("2024-12-31")},
        // Already in UTF-8: text, never a blob, and the same text.
        {"texto en utf-8", dao::TextoUtf8::De(QStringLiteral("ñandú ☂ 中文")), QStringLiteral("ñandú ☂ 中文")},
        {"texto en utf-8 vacío", dao::TextoUtf8::De(QString()), QStringLiteral("")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        bd->Ejecutar(QStringLiteral("insert into valores (v) values (?)"), {c.entrada});
        const auto rs = bd->AbrirRecordset(QStringLiteral("select v from valores where id = ?"), {bd->UltimoId()});
        ASSERT_FALSE(rs->Fin());
        const QVariant leido = rs->Campo(QStringLiteral("v"));
        // The type is compared separately because QVariant treats equal numbers of different types
        // as equal: an int 42 would pass for the qlonglong 42.
        EXPECT_EQ(leido.typeId(), c.esperado.typeId());
        // Separates a NULL from an empty text or blob.
        EXPECT_EQ(leido.isNull(), c.esperado.isNull());
        EXPECT_EQ(leido, c.esperado);
        // Found by the same value bound as a QString.
        if (c.esperado.typeId() == QMetaType::QString) {
            // SQLite never finds a blob equal to a text, even with the same bytes, so this search
            // also shows that a TextoUtf8 was stored as TEXT.
            const auto igual = bd->AbrirRecordset(
                QStringLiteral("select v from valores where id = ? and v = ?"), {bd->UltimoId(), c.esperado});
            EXPECT_FALSE(igual->Fin());
        }
    }
}

// Pins down the SQL function unhex: an even number of hexadecimal digits in either case gives half
// as many bytes, and anything else gives NULL.
TEST_F(DaoConsultas, UnhexDaLosBytesDeSusCifrasONulo)
{
    const struct
    {
        const char *caso;
        QVariant entrada;
        // "00ff7f" gives three bytes and "" gives an empty blob, while the odd "abc" and the blank
        // inside "ab cd" give NULL.
        QVariant esperado;
    } casos[] = {
        {"minúsculas", QStringLiteral("00ff7f"), QByteArray("\0\xff\x7f", 3)},
        {"mayúsculas", QStringLiteral("ABcd"), QByteArray("\xab\xcd", 2)},
        {"vacío", QStringLiteral(""), QByteArray("")},
        {"impar", QStringLiteral("abc"), QVariant()},
        {"no hexadecimal", QStringLiteral("0g"), QVariant()},
        {"con espacio", QStringLiteral("ab cd"), QVariant()},
        {"nulo", QVariant(), QVariant()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const auto rs = bd->AbrirRecordset(QStringLiteral("select unhex(?) as b"), {c.entrada});
        const QVariant leido = rs->Campo(QStringLiteral("b"));
        // Nullness first: toByteArray turns a NULL into an empty array, which would pass for the
        // empty blob.
        EXPECT_EQ(leido.isNull(), c.esperado.isNull());
        if (!c.esperado.isNull()) {
            EXPECT_EQ(leido.toByteArray(), c.esperado.toByteArray());
        }
    }
}

// The statement has two "?": one value or three are refused by their count, and a list of the
// right length is refused for a value SQLite has no type for.
TEST_F(DaoConsultas, ParametrosQueNoEncajanSeRechazan)
{
    const struct
    {
        const char *caso;
        // In the last two cases the first value is good and the second is not, so the refusal
        // comes with one parameter already bound. The unsigned value is 18446744073709551615,
        // above the signed limit.
        QVariantList parametros;
        int numero;
    } casos[] = {
        {"faltan", {QStringLiteral("a")}, ErrorDao::ParametrosIncorrectos},
        {"sobran", {QStringLiteral("a"), 1, 2}, ErrorDao::ParametrosIncorrectos},
        {"tipo sin equivalente", {QStringLiteral("a"), QVariant(QStringList {QStringLiteral("x")})},
            ErrorDao::TipoNoAdmitido},
        {"entero sin signo demasiado grande", {QStringLiteral("a"), QVariant(~qulonglong(0))},
            ErrorDao::TipoNoAdmitido},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const auto error = ErrorDe(
            [&] { bd->Ejecutar(QStringLiteral("insert into log (codigo, descripcion) values (?, ?)"), c.parametros); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Numero(), c.numero);
    }
    // No refused call has inserted a row, not even with the values that were good.
    EXPECT_EQ(Cuenta(QStringLiteral("log")), 0);
}

TEST_F(DaoConsultas, BooleanosSeGuardanCeroOUnoYSirvenSolosEnWhere)
{
    const QString insertar = QStringLiteral("insert into tareas (nombre, activa, periodicidad) values (?, ?, ?)");
    // Two tasks are active, and two have periodicidad 3, but only the first is both, so dropping
    // either condition below would give one row too many.
    bd->Ejecutar(insertar, {QStringLiteral("activa al arrancar"), true, 3});
    bd->Ejecutar(insertar, {QStringLiteral("inactiva al arrancar"), false, 3});
    bd->Ejecutar(insertar, {QStringLiteral("activa diaria"), true, 0});

    // By name the order is "activa al arrancar", "activa diaria", "inactiva al arrancar", hence 1,
    // 1, 0.
    EXPECT_EQ(Columna(*bd, QStringLiteral("select activa from tareas order by nombre"), QStringLiteral("activa")),
        (QVariantList {qlonglong(1), qlonglong(1), qlonglong(0)}));
    // A column standing alone as a condition is true when it is not zero, which works because the
    // booleans are stored as numbers and not as words.
    EXPECT_EQ(Columna(*bd, QStringLiteral("SELECT nombre FROM tareas WHERE activa and periodicidad=3"),
                  QStringLiteral("nombre")),
        QVariantList {QStringLiteral("activa al arrancar")});
}

// SQLite has no "delete * from", so the asterisk must be taken out before preparing, whatever the
// case and the blanks around it, and the rest of the statement has to keep its meaning.
TEST_F(DaoConsultas, BorrarAsteriscoDeJet)
{
    const struct
    {
        const char *sql;
        QVariantList parametros;
        // Rows expected to go out of three. With codigo > "1001" those are 1002 and 1003, so 2.
        qint64 borradas;
    } casos[] = {
        {"delete * from log", {}, 3},
        {"  DELETE   *   FROM log WHERE codigo > ?", {QStringLiteral("1001")}, 2},
        {"Delete *from log where codigo = ?", {QStringLiteral("1002")}, 1},
        {"delete from log", {}, 3},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sql);
        // Each case starts again from the same three rows, whatever the one before it left.
        bd->Ejecutar(QStringLiteral("delete from log"));
        for (const char *codigo : {"1001", "1002", "1003"})
            bd->Ejecutar(QStringLiteral("insert into log (codigo) values (?)"), {QString::fromLatin1(codigo)});
        EXPECT_EQ(bd->Ejecutar(QString::fromLatin1(c.sql), c.parametros), c.borradas);
        // Counting what is left checks the reported number against the table itself.
        EXPECT_EQ(Cuenta(QStringLiteral("log")), 3 - c.borradas);
    }
    // Only the statement's own start is Jet's form: the same words inside a value stay as they are.
    bd->Ejecutar(QStringLiteral("insert into log (descripcion) values ('delete * from log')"));
    EXPECT_EQ(Columna(*bd, QStringLiteral("select descripcion from log where descripcion is not null"),
                  QStringLiteral("descripcion")),
        QVariantList {QStringLiteral("delete * from log")});
}

// Ejecutar returns the rows changed by its own statement, and 0 for statements that change none.
TEST_F(DaoConsultas, FilasCambiadasSonLasDeEstaInstruccion)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bd->Ejecutar(QStringLiteral("insert into log (codigo) values ('x')")), 1);
    // The newest row has the largest id here, so both ways of asking must agree.
    EXPECT_EQ(bd->UltimoId(), Columna(*bd, QStringLiteral("select max(id) as m from log"), QStringLiteral("m")).at(0));
    EXPECT_EQ(bd->Ejecutar(QStringLiteral("update log set codigo = 'y'")), 4);
    EXPECT_EQ(bd->Ejecutar(QStringLiteral("update log set codigo = 'z' where id < 0")), 0);
    // Statements that change no rows never report the count of an earlier one.
    EXPECT_EQ(bd->Ejecutar(QStringLiteral("update log set codigo = 'y'")), 4);
    // SQLite's own counter keeps the 4 of the update just before, because creating a table or
    // selecting does not reset it. Returning that counter as it is would give 4 here.
    EXPECT_EQ(bd->Ejecutar(QStringLiteral("create table otra (a integer)")), 0);
    EXPECT_EQ(bd->Ejecutar(QStringLiteral("select count(*) from log")), 0);
}

// The check is made while preparing, before the first step, so not even the valid first statement
// of each text takes effect.
TEST_F(DaoConsultas, VariasInstruccionesSeRechazanSinEjecutarNinguna)
{
    bd->Ejecutar(QStringLiteral("insert into log (codigo) values ('1001')"));
    // What follows the first statement is valid SQL, SQL after a comment and a line break, or no
    // SQL at all; each counts as a second statement.
    const char *casos[] = {
        "delete from log; drop table tareas",
        "delete from log;delete from elog",
        "select 1; delete from log",
        "delete from log; -- fin\n drop table tareas;",
        "delete from log; no es sql",
    };
    for (const char *sql : casos) {
        SCOPED_TRACE(sql);
        const auto error = ErrorDe([&] { bd->Ejecutar(QString::fromLatin1(sql)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Numero(), ErrorDao::TextoTrasInstruccion);
        // For AbrirRecordset it is enough that the text is refused; the error number is left open.
        const auto errorRs = ErrorDe([&] { bd->AbrirRecordset(QString::fromLatin1(sql)); });
        ASSERT_TRUE(errorRs);
    }
    // Most of the texts begin with a delete of this table, so the row would be gone if any had
    // run.
    EXPECT_EQ(Cuenta(QStringLiteral("log")), 1);
    EXPECT_TRUE(bd->Tablas().contains(QStringLiteral("tareas")));
    // A closing ";" or a comment after the statement is no second statement.
    EXPECT_EQ(bd->Ejecutar(QStringLiteral("delete from log;  -- vaciado\n;")), 1);
}

TEST_F(DaoConsultas, TablaPorNombreEnOrdenDeLaTabla)
{
    // Inserted out of alphabetical order: table order is the insertion order,
    // not the order of the unique key on datos_dir.
    const QString orden[] = {QStringLiteral("zeta"), QStringLiteral("alfa"), QStringLiteral("media")};
    for (const QString &n : orden)
        bd->Ejecutar(InsertarAplicacion, Aplicacion(n, QStringLiteral("/datos/") + n));

    // A table is found without regard to case or to blanks around its name.
    for (const char *nombre : {"aplica_qz", "APLICA_QZ", "  Aplica_Qz "}) {
        SCOPED_TRACE(nombre);
        const auto rs = bd->AbrirRecordset(QString::fromLatin1(nombre));
        // Checks that the fields come in the order of the table's columns, under the table's own
        // spelling and not that of the name asked for.
        EXPECT_EQ(rs->Campos(),
            (QStringList {QStringLiteral("nombre"), QStringLiteral("equipo"), QStringLiteral("nombre_clave"),
                QStringLiteral("ruta"), QStringLiteral("datos_dir"), QStringLiteral("ver_al_integrar")}));
        QStringList leidos;
        // "NOMBRE" finds the field nombre, as the look-up ignores case.
        for (; !rs->Fin(); rs->MoverSiguiente())
            leidos.append(rs->Campo(QStringLiteral("NOMBRE")).toString());
        EXPECT_EQ(leidos, (QStringList {orden[0], orden[1], orden[2]}));
    }
}

// A text given in place of a query has to be a bare table name: quotes, brackets, conditions or a
// second statement make it invalid, and it is refused before it can become part of a select.
TEST_F(DaoConsultas, NombreDeTablaQueNoEsIdentificadorSeRechaza)
{
    // A row to lose, should one of the texts below run as SQL.
    bd->Ejecutar(InsertarAplicacion, Aplicacion(QStringLiteral("a"), QStringLiteral("/a")));
    const struct
    {
        const char *texto;
        // Three kinds of refusal: a text that is no name, a proper name with no such table, which
        // includes SQLite's own schema table, and a text starting with WITH that would delete
        // rows.
        int numero;
    } casos[] = {
        {"aplica_qz; drop table tareas", ErrorDao::NombreNoValido},
        {"aplica_qz--", ErrorDao::NombreNoValido},
        {"\"aplica_qz\"", ErrorDao::NombreNoValido},
        {"[aplica_qz]", ErrorDao::NombreNoValido},
        {"aplica_qz where 1=1", ErrorDao::NombreNoValido},
        {"aplica_qz union select * from tareas", ErrorDao::NombreNoValido},
        {"", ErrorDao::NombreNoValido},
        {"no_existe", ErrorDao::TablaNoEncontrada},
        {"sqlite_schema", ErrorDao::TablaNoEncontrada},
        {"WITH t AS (SELECT 1) DELETE FROM aplica_qz", ErrorDao::ErrorSintaxis},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const auto error = ErrorDe([&] { bd->AbrirRecordset(QString::fromLatin1(c.texto)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Numero(), c.numero);
    }
    EXPECT_EQ(Cuenta(QStringLiteral("aplica_qz")), 1);
    EXPECT_EQ(bd->Tablas().size(), 5);
}

// Walks an empty recordset and one of two rows, with the errors at both ends.
TEST_F(DaoConsultas, RecorridoDeUnConjuntoDeRegistros)
{
    const auto vacio = bd->AbrirRecordset(QStringLiteral("log"));
    EXPECT_TRUE(vacio->Principio());
    EXPECT_TRUE(vacio->Fin());
    EXPECT_EQ(vacio->NumeroRegistros(), 0);
    // The field names come from the query and not from its rows, so they are known even when there
    // are none.
    EXPECT_TRUE(vacio->TieneCampo(QStringLiteral("Codigo")));
    EXPECT_EQ(ErrorDe([&] { vacio->Campo(QStringLiteral("codigo")); })->Numero(), ErrorDao::SinRegistroActual);
    // With no rows the position is already at the end, and moving on from there is an error.
    EXPECT_EQ(ErrorDe([&] { vacio->MoverSiguiente(); })->Numero(), ErrorDao::SinRegistroActual);

    bd->Ejecutar(QStringLiteral("insert into log (codigo) values ('1'), ('2')"));
    const auto rs = bd->AbrirRecordset(QStringLiteral("select id, codigo from log order by id"));
    EXPECT_FALSE(rs->Principio());
    EXPECT_EQ(rs->NumeroRegistros(), 2);
    EXPECT_FALSE(rs->TieneCampo(QStringLiteral("descripcion")));
    // With a current row present, the unknown name is what fails, which gives a different number
    // from a missing row.
    EXPECT_EQ(ErrorDe([&] { rs->Campo(QStringLiteral("descripcion")); })->Numero(), ErrorDao::ElementoNoEncontrado);
    // Two moves take the position from 0 to 2, the number of rows. Reaching the end is allowed;
    // reading there is not.
    rs->MoverSiguiente();
    rs->MoverSiguiente();
    EXPECT_TRUE(rs->Fin());
    EXPECT_EQ(ErrorDe([&] { rs->Campo(QStringLiteral("codigo")); })->Numero(), ErrorDao::SinRegistroActual);
    // The rows are in memory, so going back to the start needs no new query and works even from
    // past the end.
    rs->MoverPrimero();
    EXPECT_EQ(rs->Campo(QStringLiteral("CODIGO")).toString(), QStringLiteral("1"));
}

TEST_F(DaoConsultas, SoloLecturaNoEscribe)
{
    bd->Ejecutar(QStringLiteral("insert into log (codigo) values ('1')"));
    // Opened beside the writing connection, so a refusal comes from its own mode and not from the
    // file.
    const auto lectura = plantilla.Abrir(true);
    // An insert, a delete in Jet's form and a change of the table's structure take different ways
    // into the class, and each must report SoloLectura.
    const std::function<void()> escrituras[] = {
        [&] { lectura->Ejecutar(QStringLiteral("insert into log (codigo) values ('2')")); },
        [&] { lectura->Ejecutar(QStringLiteral("delete * from log")); },
        [&] { lectura->AgregarCampo(QStringLiteral("log"), QStringLiteral("nuevo"), dao::TipoCampo::Texto); },
    };
    for (const auto &escribir : escrituras) {
        const auto error = ErrorDe(escribir);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Numero(), ErrorDao::SoloLectura) << error->Descripcion().toStdString();
    }
    EXPECT_EQ(Columna(*lectura, QStringLiteral("log"), QStringLiteral("codigo")), QVariantList {QStringLiteral("1")});
    // The log table still has six fields, so the new one was not added.
    EXPECT_EQ(lectura->Campos(QStringLiteral("log")).size(), 6);
}

} // namespace

namespace {

// The statements of a connection are kept prepared between uses; each use
// must still be a fresh one: its own values, its own rows, the table as it
// is now, whatever the use before it did.
TEST_F(DaoConsultas, UnaInstruccionRepetidaEsComoRecienPreparada)
{
    // The primary key and the "not null" give two ways for an insert to fail while it runs, after
    // it has been prepared and bound.
    bd->Ejecutar(QStringLiteral("create table t (a integer primary key, b text not null)"));
    // The same text each time, because the text is what a kept statement is found by.
    const QString insertar = QStringLiteral("insert into t (a, b) values (?, ?)");
    const QString leer = QStringLiteral("select * from t where a >= ? order by a");
    EXPECT_EQ(bd->Ejecutar(insertar, {1, QStringLiteral("uno")}), 1);
    EXPECT_EQ(bd->Ejecutar(insertar, {2, QStringLiteral("dos")}), 1);
    // A use that fails halfway leaves nothing behind for the next one.
    EXPECT_TRUE(ErrorDe([&] { bd->Ejecutar(insertar, {1, QStringLiteral("otra vez uno")}); }));
    // A second failure of another kind, a NULL in b. The good insert of 3 that follows shows that
    // neither the error nor the bound values stay with the statement.
    EXPECT_TRUE(ErrorDe([&] { bd->Ejecutar(insertar, {3, QVariant()}); }));
    EXPECT_EQ(bd->Ejecutar(insertar, {3, QStringLiteral("tres")}), 1);
    EXPECT_EQ(
        Columna(*bd, leer, QStringLiteral("b"), {2}), (QVariantList {QStringLiteral("dos"), QStringLiteral("tres")}));
    // Other values for the same text: from 2 there were two rows, from 3 there is one, from 9
    // none. A statement still holding its old value or position would give other rows.
    EXPECT_EQ(Columna(*bd, leer, QStringLiteral("b"), {3}), (QVariantList {QStringLiteral("tres")}));
    EXPECT_EQ(Columna(*bd, leer, QStringLiteral("b"), {9}), QVariantList {});
    // A column added since is in the rows of "*".
    bd->AgregarCampo(QStringLiteral("t"), QStringLiteral("c"), dao::TipoCampo::Entero);
    // This text was first prepared when t had two columns, yet its "*" now has to give three.
    const auto rs = bd->AbrirRecordset(leer, {3});
    EXPECT_EQ(rs->Campo(QStringLiteral("b")), QStringLiteral("tres"));
    // The row was written before the column existed, so its value there is NULL.
    EXPECT_TRUE(rs->Campo(QStringLiteral("c")).isNull());
    // A text refused once is refused again: nothing refused is kept.
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        EXPECT_EQ(ErrorDe([&] { bd->Ejecutar(QStringLiteral("delete from t; drop table log")); })->Numero(),
            ErrorDao::TextoTrasInstruccion);
    EXPECT_TRUE(bd->Tablas().contains(QStringLiteral("log")));
}

// Kept statements hold no read of the file: another connection writes and
// compacts it while they wait for their next use.
TEST_F(DaoConsultas, LasInstruccionesGuardadasNoRetienenElArchivo)
{
    // This insert and the count after it leave one writing and one reading statement behind, kept
    // by a connection that stays open.
    bd->Ejecutar(QStringLiteral("insert into log (codigo) values ('1001')"));
    EXPECT_EQ(Cuenta(QStringLiteral("log")), 1);
    {
        // The second connection is closed before compacting, so the fixture's own is the only
        // other one on the file.
        const auto otra = plantilla.Abrir();
        EXPECT_EQ(otra->Ejecutar(QStringLiteral("insert into log (codigo) values ('1002')")), 1);
    }
    // Compacting needs the file free of readers; a kept statement not fully finished would still
    // hold its read lock and make this fail.
    EXPECT_NO_THROW(dao::Database::Compactar(plantilla.Ruta()));
    // The same text as before now counts both rows, so the kept statement reads the file afresh.
    EXPECT_EQ(Cuenta(QStringLiteral("log")), 2);
}

} // namespace

namespace {

struct CerrarMemoria
{
    // sqlite3_close_v2 puts off the real closing until the last statement is finalized, where
    // sqlite3_close would refuse while one is left.
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};

// Returns a statement the caller owns, to hand to the cache or finalize. EXPECT is used because
// ASSERT needs a function returning void; after a failure the result is null.
sqlite3_stmt *Preparada(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sql;
    return s;
}

// A full cache lets go of the statement used longest ago, so texts used once
// do not keep out the ones used all the time.
TEST(CacheSentencias, LlenaSueltaLaUsadaHaceMasTiempo)
{
    sqlite3 *abierta = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &abierta), SQLITE_OK);
    // Declared before the cache and so destroyed after it: statements still in the cache go before
    // their database.
    const std::unique_ptr<sqlite3, CerrarMemoria> db(abierta);
    const QString a = QStringLiteral("select 1"), b = QStringLiteral("select 2"), c = QStringLiteral("select 3");
    // Room for two statements, so the third one handed back below forces one out.
    dao::CacheSentencias cache(2);
    cache.Devolver(a, Preparada(db.get(), "select 1"));
    cache.Devolver(b, Preparada(db.get(), "select 2"));
    // Taking a and giving it back makes it the most recent, which leaves b as the oldest although
    // a came in first.
    sqlite3_stmt *usada = cache.Tomar(a);
    ASSERT_NE(usada, nullptr);
    EXPECT_EQ(cache.Tomar(a), nullptr); // taken: the next user prepares its own
    cache.Devolver(a, usada);
    // The cache is full with a and b, so b has to go. Dropping by order of arrival would lose a
    // instead.
    cache.Devolver(c, Preparada(db.get(), "select 3"));
    EXPECT_EQ(cache.Tomar(b), nullptr);
    for (const QString &sql : {a, c}) {
        sqlite3_stmt *s = cache.Tomar(sql);
        ASSERT_NE(s, nullptr) << qPrintable(sql);
        // The statement's own text shows that the key leads to the right statement and not just to
        // some statement.
        EXPECT_EQ(QString::fromUtf8(sqlite3_sql(s)), sql);
        // A statement taken out no longer belongs to the cache, so the test finalizes it.
        sqlite3_finalize(s);
    }
}

} // namespace
