/*
 * Tests a log record and its entries in their two forms: rows of a database and a tab-separated
 * text. The database tests run on a fresh database each, save through a fixture helper and then
 * load by id, damage rows with SQL or purge them, and look at the ids left. The text tests need no
 * database: they serialize, read back and compare, or feed malformed text and expect an empty
 * record. Both halves share the helpers that build moments and entries and compare two records. A
 * database must be set on a record before it is saved or loaded by id.
 */
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/EntradaRegistro.h"
#include "nuvex/catalogo/Registro.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QList>
#include <QStringList>
#include <QSysInfo>

#include <pwd.h>
#include <time.h>
#include <unistd.h>

using nuvex::EntradaRegistro;
using nuvex::Registro;

// Failed expectations show texts as texts.
void PrintTo(const QString &texto, std::ostream *salida)
{
    *salida << '"' << texto.toStdString() << '"';
}

namespace {

// Local time in whole seconds, the precision of the stored and written form, so a moment can come
// back equal.
QDateTime M(int anio, int mes, int dia, int hora, int minuto, int segundo = 0)
{
    return QDateTime(QDate(anio, mes, dia), QTime(hora, minuto, segundo));
}

// Without a moment the entry carries an invalid one. Saving accepts that, and so does the text
// form, where an empty field stands for it.
nuvex::EntradaRegistroPtr Entrada(quint8 tipo, const QString &texto, const QDateTime &momento = QDateTime())
{
    return std::make_shared<EntradaRegistro>(tipo, texto, momento);
}

// Ids are left out, since a record read from text has none to match. The count is asserted before
// the loop because asking for an entry out of range throws; entries are numbered from 1.
void EsperarIguales(const Registro &a, const Registro &b)
{
    EXPECT_EQ(a.Codigo(), b.Codigo());
    EXPECT_EQ(a.Descripcion(), b.Descripcion());
    EXPECT_EQ(a.Usuario(), b.Usuario());
    EXPECT_EQ(a.Equipo(), b.Equipo());
    EXPECT_EQ(a.FechaHora(), b.FechaHora());
    ASSERT_EQ(a.NumEntradas(), b.NumEntradas());
    for (int i = 1; i <= a.NumEntradas(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(*a.Entradas(i), *b.Entradas(i));
    }
}

void EsperarVacio(const Registro &r)
{
    EXPECT_TRUE(r.Codigo().isEmpty());
    EXPECT_TRUE(r.Descripcion().isEmpty());
    EXPECT_TRUE(r.Usuario().isEmpty());
    EXPECT_TRUE(r.Equipo().isEmpty());
    EXPECT_FALSE(r.FechaHora().isValid());
    EXPECT_EQ(r.NumEntradas(), 0);
}

// Every test gets its own folder and database, so tables start without records and the lists of
// ids can be compared whole.
class RegistroBD : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a database.
        ASSERT_TRUE(m_carpeta.valida());
        dao::Database::CrearPlantilla(m_carpeta.ruta(QStringLiteral("bqz.mdb")));
        m_bd = dao::Database::Abrir(m_carpeta.ruta(QStringLiteral("bqz.mdb")));
    }

    // Saves one record with informative entries and returns the id that Guardar gave it. Moment,
    // user and machine are left for Guardar to fill in.
    qint64 Guardado(const QString &codigo, const QString &descripcion, const QStringList &entradas = {})
    {
        Registro r;
        r.setBD(m_bd);
        r.setCodigo(codigo);
        r.setDescripcion(descripcion);
        for (const QString &texto : entradas)
            r.AgregarEntrada(Entrada(EntradaRegistro::TipoInformacion, texto));
        r.Guardar();
        return r.Id();
    }

    // Table and column go into the statement's text because SQL parameters can stand only for
    // values. The order is ascending, so expected lists must be written from the lowest id up.
    QList<qint64> Ids(const QString &tabla, const QString &columna)
    {
        QList<qint64> ids;
        auto rs = m_bd->AbrirRecordset(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(columna, tabla));
        for (; !rs->Fin(); rs->MoverSiguiente())
            ids << rs->Campo(columna).toLongLong();
        return ids;
    }

    // Declared before m_bd and so destroyed after it: the fixture lets go of the database while
    // its folder still exists.
    salvix::test::CarpetaTemporal m_carpeta;
    std::shared_ptr<dao::Database> m_bd;
};

TEST_F(RegistroBD, GuardarRellenaMomentoUsuarioYEquipo)
{
    Registro r;
    r.setBD(m_bd);
    r.setCodigo(QStringLiteral("006"));
    // The code is put together from its own earlier value: "006" becomes "1006".
    r.setCodigo(QStringLiteral("1") + r.Codigo());
    r.setDescripcion(QStringLiteral("Edición de catálogo: Diario"));
    const auto entrada = std::make_shared<EntradaRegistro>();
    entrada->setTexto(QStringLiteral("Los módulos de cliente de Salvix fueron actualizados a una nueva versión"));
    r.AgregarEntrada(entrada);

    // The saved moment has no milliseconds: begun at 10:15:00.700, a save in that same second
    // gives 10:15:00, which looks earlier. So the start is cut to the second, and the extra second
    // allowed below covers two clock readings that fall on either side of a change of second.
    const QDateTime antes = QDateTime::currentDateTime().addMSecs(-QDateTime::currentDateTime().time().msec());
    r.Guardar();
    const QDateTime despues = QDateTime::currentDateTime();

    EXPECT_GT(r.Id(), 0);
    EXPECT_EQ(r.Codigo(), QStringLiteral("1006"));
    EXPECT_GE(r.FechaHora(), antes.addSecs(-1));
    EXPECT_LE(r.FechaHora(), despues);
    EXPECT_EQ(r.FechaHora().time().msec(), 0);
    // The name comes from the account of the effective user, not from the environment.
    EXPECT_EQ(r.Usuario(), QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
    EXPECT_EQ(r.Equipo(), QSysInfo::machineHostName());
    // The entry the caller keeps is the very one stored, with the record's moment.
    EXPECT_EQ(entrada->Tipo(), EntradaRegistro::TipoInformacion);
    EXPECT_EQ(entrada->FechaHora(), r.FechaHora());

    Registro leido;
    leido.setBD(m_bd);
    ASSERT_TRUE(leido.CargarPorId(r.Id()));
    EsperarIguales(leido, r);
}

TEST_F(RegistroBD, CargarPorIdDevuelveElRegistroConSusEntradasEnOrden)
{
    Registro r;
    r.setBD(m_bd);
    r.setCodigo(QStringLiteral("3002"));
    // Quotes and a whole SQL statement inside the description must come back as plain text, with
    // the log table still there to read from.
    r.setDescripcion(QStringLiteral("O'Brien dijo \"hola\"'); DROP TABLE log; --"));
    r.setUsuario(QStringLiteral("pepe"));
    r.setEquipo(QStringLiteral("PUESTO-1"));
    r.setFechaHora(M(2024, 5, 6, 10, 15, 0));
    // The type is a set of bits in one byte: 16 | 128 is 144 and must return with both bits.
    r.AgregarEntrada(Entrada(16 | 128, QStringLiteral("Error en 'a.txt'"), M(2024, 5, 6, 10, 15, 1)));
    r.AgregarEntrada(Entrada(8, QStringLiteral("Aviso: línea1\r\nlínea2"), M(2024, 5, 6, 10, 15, 2)));
    r.AgregarEntrada(Entrada(1, QString(), M(2024, 5, 6, 10, 15, 3)));
    r.Guardar();
    // A second record with an entry of its own: loading the first must bring only the entries that
    // belong to it.
    Guardado(QStringLiteral("1006"), QStringLiteral("otro"), {QStringLiteral("x")});

    Registro leido;
    leido.setBD(m_bd);
    ASSERT_TRUE(leido.CargarPorId(r.Id()));
    EXPECT_EQ(leido.Id(), r.Id());
    EsperarIguales(leido, r);
    EXPECT_EQ(leido.Entradas(1)->Tipo(), 16 | 128);
    EXPECT_EQ(leido.Entradas(3)->Texto(), QString());
}

TEST_F(RegistroBD, LasEntradasCuentanDesdeUno)
{
    Registro r;
    r.AgregarEntrada(Entrada(1, QStringLiteral("primera")));
    r.AgregarEntrada(Entrada(1, QStringLiteral("segunda")));
    EXPECT_EQ(r.Entradas(1)->Texto(), QStringLiteral("primera"));
    EXPECT_EQ(r.Entradas(2)->Texto(), QStringLiteral("segunda"));
    // With two entries, 0 and 3 are the nearest numbers outside the range. They throw instead of
    // returning null, as does adding a null entry.
    EXPECT_THROW(r.Entradas(0), nuvex::Error);
    EXPECT_THROW(r.Entradas(3), nuvex::Error);
    EXPECT_THROW(r.AgregarEntrada(nullptr), nuvex::Error);
}

TEST_F(RegistroBD, SinBaseOSinFilaNoHayRegistro)
{
    Registro sinBase;
    // Having no database is an error in the call and throws, while an id with no row is an
    // ordinary answer, false.
    EXPECT_THROW(sinBase.Guardar(), nuvex::Error);
    EXPECT_THROW(sinBase.CargarPorId(1), nuvex::Error);

    Registro r;
    r.setBD(m_bd);
    r.setCodigo(QStringLiteral("1006"));
    EXPECT_FALSE(r.CargarPorId(12345));
    // The code set before the failed load is gone too: a load that finds nothing leaves no earlier
    // data behind.
    EsperarVacio(r);
    EXPECT_EQ(r.Id(), 0);
}

TEST_F(RegistroBD, UnaFilaMalFormadaEsUnErrorClaroYSeQueda)
{
    const qint64 fechaMala = Guardado(QStringLiteral("1006"), QStringLiteral("fecha mala"));
    // The damage is done by SQL directly on the saved row, past the class. 'ayer' is no date, and
    // the 999 below does not fit the byte of a type.
    m_bd->Ejecutar(QStringLiteral("UPDATE log SET fecha_hora = 'ayer' WHERE id = ?"), {fechaMala});
    const qint64 tipoMalo = Guardado(QStringLiteral("1006"), QStringLiteral("tipo malo"), {QStringLiteral("x")});
    m_bd->Ejecutar(QStringLiteral("UPDATE elog SET tipo = 999 WHERE id_log = ?"), {tipoMalo});

    for (const qint64 id : {fechaMala, tipoMalo}) {
        Registro r;
        r.setBD(m_bd);
        EXPECT_THROW(r.CargarPorId(id), nuvex::Error);
    }
    // A row that cannot be read is reported but not deleted: both records are still in the table.
    EXPECT_EQ(Ids(QStringLiteral("log"), QStringLiteral("id")), (QList<qint64> {fechaMala, tipoMalo}));
}

TEST_F(RegistroBD, LaPurgaBorraSoloLosRegistrosEnviados)
{
    const qint64 a
        = Guardado(QStringLiteral("1006"), QStringLiteral("A"), {QStringLiteral("a1"), QStringLiteral("a2")});
    const qint64 b = Guardado(QStringLiteral("2007"), QStringLiteral("B"), {QStringLiteral("b1")});
    // Stands for the ids an upload has read; the purge must go by this list and not by what the
    // table holds later.
    const QList<qint64> enviados = Ids(QStringLiteral("log"), QStringLiteral("id"));
    ASSERT_EQ(enviados, (QList<qint64> {a, b}));

    // Saved by another process between the upload and the purge.
    const qint64 c = Guardado(QStringLiteral("1015"), QStringLiteral("C"), {QStringLiteral("c1")});

    // The list is a, b, a, 999. The repeated id and the unknown one add nothing, and the three
    // entries deleted along with the records are not counted, so the result is 2.
    EXPECT_EQ(Registro::PurgarPorIds(*m_bd, enviados + QList<qint64> {a, 999}), 2);
    EXPECT_EQ(Ids(QStringLiteral("log"), QStringLiteral("id")), QList<qint64> {c});
    // Entries go with their record: only the one belonging to c is left, and none stays without a
    // record.
    EXPECT_EQ(Ids(QStringLiteral("elog"), QStringLiteral("id_log")), QList<qint64> {c});
    Registro r;
    r.setBD(m_bd);
    ASSERT_TRUE(r.CargarPorId(c));
    EXPECT_EQ(r.Descripcion(), QStringLiteral("C"));
    EXPECT_EQ(r.NumEntradas(), 1);
    // An empty list deletes nothing; it does not mean all records.
    EXPECT_EQ(Registro::PurgarPorIds(*m_bd, {}), 0);
}

TEST_F(RegistroBD, UnIdPurgadoNoSeReutiliza)
{
    // Two uploads that overlap each purge the ids they read; a record saved
    // after the first purge must not take one of those ids.
    const qint64 a = Guardado(QStringLiteral("1006"), QStringLiteral("A"));
    const qint64 b = Guardado(QStringLiteral("1006"), QStringLiteral("B"));
    ASSERT_EQ(Registro::PurgarPorIds(*m_bd, {a, b}), 2);
    const qint64 c = Guardado(QStringLiteral("1015"), QStringLiteral("C"));
    // The table is empty when C is saved, so an id taken from the highest row present would start
    // again and could equal a or b. The second purge would then delete C.
    EXPECT_GT(c, b);
    EXPECT_EQ(Registro::PurgarPorIds(*m_bd, {a, b}), 0);
    EXPECT_EQ(Ids(QStringLiteral("log"), QStringLiteral("id")), QList<qint64> {c});
}

TEST(RegistroTexto, SerializadoIdaYVueltaConTextosDificiles)
{
    // Texts holding what the format itself uses: line ends, tabs and the percent sign. "%0D%0A
    // literal" must come back as those six characters, not as a line break, so the percent sign
    // has to be encoded too.
    const QString textos[] = {
        QStringLiteral("Línea\r\nsiguiente"),
        QStringLiteral("\r\n\r\n"),
        QStringLiteral("solo\rCR"),
        QStringLiteral("solo\nLF"),
        QStringLiteral("a=b=c"),
        QStringLiteral("100% seguro"),
        QStringLiteral("%0D%0A literal"),
        QStringLiteral("tubo | barra"),
        QStringLiteral("tab\taquí y\tallí"),
        QStringLiteral("Edición de catálogo: Nóminas ñ € 😀"),
        QString(),
    };
    for (const QString &texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        Registro r;
        r.setCodigo(QStringLiteral("1006"));
        r.setDescripcion(texto);
        r.setUsuario(texto);
        r.setEquipo(QStringLiteral("PUESTO"));
        r.setFechaHora(M(2024, 2, 29, 23, 59, 59));
        r.AgregarEntrada(Entrada(16 | 128, texto, M(2024, 2, 29, 23, 59, 58)));
        r.AgregarEntrada(Entrada(0, QStringLiteral("sin fecha")));

        const QString serializado = r.Serializado();
        // With the line ends inside the texts encoded, CRLF appears only between lines and never
        // twice in a row, even for the text made of two of them.
        EXPECT_FALSE(serializado.contains(QStringLiteral("\r\n\r\n")));
        const QStringList lineas = serializado.split(QStringLiteral("\r\n"));
        // One line for the record and one for each of its two entries.
        EXPECT_EQ(lineas.size(), 1 + 2);
        for (const QString &linea : lineas) {
            EXPECT_FALSE(linea.isEmpty());
            EXPECT_FALSE(linea.contains(QLatin1Char('\r')) || linea.contains(QLatin1Char('\n')));
        }

        Registro leido;
        ASSERT_TRUE(leido.CargarDesdeTexto(serializado));
        EsperarIguales(leido, r);
    }
}

TEST(RegistroTexto, UnRegistroVacioTambienVaYVuelve)
{
    // What the viewer gets when the detail request failed.
    const Registro vacio;
    // Five empty fields leave just the four tabs between them. This counts as a valid record,
    // whereas a text with nothing at all is refused.
    EXPECT_EQ(vacio.Serializado(), QStringLiteral("\t\t\t\t"));
    Registro leido;
    ASSERT_TRUE(leido.CargarDesdeTexto(vacio.Serializado()));
    EsperarVacio(leido);
}

TEST(RegistroTexto, LeeElTextoTalComoLoEscribeElServicio)
{
    // The service encodes every character but the unreserved ones and may
    // end lines with LF alone.
    Registro r;
    // "PUESTO%201" is "PUESTO", the encoded space %20 and then a 1. The last LF closes the final
    // entry and does not open another one, and the empty second field of that entry is a missing
    // moment.
    ASSERT_TRUE(
        r.CargarDesdeTexto(QStringLiteral("3002\t2024-05-06 10:15:00\tpepe\tPUESTO%201\tEdici%C3%B3n%20%3D%20100%25\n"
                                          "16\t2024-05-06 10:15:01\tNo%20se%20pudo%20leer%0D%0Ael%09archivo\n"
                                          "128\t\ta.txt\n")));
    EXPECT_EQ(r.Codigo(), QStringLiteral("3002"));
    EXPECT_EQ(r.Equipo(), QStringLiteral("PUESTO 1"));
    EXPECT_EQ(r.Descripcion(), QStringLiteral("Edición = 100%"));
    EXPECT_EQ(r.FechaHora(), M(2024, 5, 6, 10, 15, 0));
    ASSERT_EQ(r.NumEntradas(), 2);
    EXPECT_EQ(r.Entradas(1)->Tipo(), 16);
    EXPECT_EQ(r.Entradas(1)->Texto(), QStringLiteral("No se pudo leer\r\nel\tarchivo"));
    EXPECT_FALSE(r.Entradas(2)->FechaHora().isValid());
}

TEST(RegistroTexto, SerializadoTieneLaFormaQueLeeElServicio)
{
    Registro r;
    r.setCodigo(QStringLiteral("1006"));
    r.setFechaHora(M(2024, 5, 6, 10, 15, 0));
    r.setUsuario(QStringLiteral("pepe"));
    r.setEquipo(QStringLiteral("PUESTO"));
    r.setDescripcion(QStringLiteral("Edición de catálogo: 100%\tlisto"));
    r.AgregarEntrada(Entrada(1, QStringLiteral("dos\r\nlíneas"), M(2024, 5, 6, 10, 15, 1)));
    // Only what would break the format is encoded: % as %25, tab as %09, CR and LF as %0D and %0A.
    // Spaces and accented letters are written as they are, and there is no line end after the last
    // entry.
    EXPECT_EQ(r.Serializado(),
        QStringLiteral("1006\t2024-05-06 10:15:00\tpepe\tPUESTO\tEdición de catálogo: 100%25%09listo\r\n"
                       "1\t2024-05-06 10:15:01\tdos%0D%0Alíneas"));
}

TEST(RegistroTexto, UnTextoMalFormadoDejaElRegistroVacio)
{
    Registro bueno;
    bueno.setCodigo(QStringLiteral("3002"));
    bueno.setFechaHora(M(2024, 5, 6, 10, 15, 0));
    bueno.AgregarEntrada(Entrada(1, QStringLiteral("x"), M(2024, 5, 6, 10, 15, 1)));
    const QString valido = bueno.Serializado();
    // Each call works on a copy of the valid text, so a case differs from it in one place only.
    const auto cambiar = [&](const QString &de, const QString &a) { return QString(valido).replace(de, a); };

    // The cases cover a wrong number of fields, blank lines before or between lines, types outside
    // 0 to 255 or not numeric, impossible dates such as 30 February, a percent sign without two
    // hexadecimal digits, %FF, which is not UTF-8, and a raw control character.
    const QString textos[] = {
        QString(),
        QStringLiteral("\r\n"),
        QStringLiteral("hola"),
        QStringLiteral("1006\t2024-05-06 10:15:00\tpepe\tPUESTO"),
        QStringLiteral("1006\t2024-05-06 10:15:00\tpepe\tPUESTO\tdesc\textra"),
        QStringLiteral("\r\n") + valido,
        valido + QStringLiteral("\r\n\r\n") + valido,
        valido + QStringLiteral("\r\n\r\n1\t2024-05-06 10:15:02\ty"),
        valido + QStringLiteral("\r\n300\t2024-05-06 10:15:01\tx"),
        valido + QStringLiteral("\r\n-1\t2024-05-06 10:15:01\tx"),
        valido + QStringLiteral("\r\nuno\t2024-05-06 10:15:01\tx"),
        valido + QStringLiteral("\r\n1\tayer\tx"),
        valido + QStringLiteral("\r\n1\t2024-05-06 10:15:01"),
        valido + QStringLiteral("\r\n1\t2024-05-06 10:15:01\tx\ty"),
        valido + QStringLiteral("\r\n1\t2024-05-06 10:15:01\t%"),
        cambiar(QStringLiteral("3002"), QStringLiteral("%G1")),
        cambiar(QStringLiteral("3002"), QStringLiteral("30%")),
        cambiar(QStringLiteral("3002"), QStringLiteral("%FF")),
        cambiar(QStringLiteral("3002"), QStringLiteral("30\x01")),
        cambiar(QStringLiteral("2024-05-06 10:15:00"), QStringLiteral("06/05/2024")),
        cambiar(QStringLiteral("2024-05-06 10:15:00"), QStringLiteral("2024-02-30 10:15:00")),
    };
    for (const QString &texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        Registro r;
        // Loaded with good data first, so that the empty record at the end shows that the failed
        // load cleared it, including when the fault lies in a later entry line.
        ASSERT_TRUE(r.CargarDesdeTexto(valido));
        QString motivo;
        EXPECT_FALSE(r.CargarDesdeTexto(texto, &motivo));
        EXPECT_FALSE(motivo.isEmpty());
        EsperarVacio(r);
    }
}

TEST(RegistroTexto, UnaHoraQueElHusoLocalSaltaNoSeRechaza)
{
    // Written where that hour exists, read where daylight saving skips it.
    qputenv("TZ", "Europe/Madrid");
    // Makes the C library take up the zone just set. In Madrid the clocks jumped from 02:00 to
    // 03:00 that night, so 02:30 is no local time there.
    tzset();
    Registro r;
    ASSERT_TRUE(r.CargarDesdeTexto(QStringLiteral("1006\t2024-03-31 02:30:00\tpepe\tPUESTO\tx\r\n"
                                                  "1\t2024-03-31 02:30:01\ty")));
    // Compared as text, since the digits written are what must survive: not moved to 01:30 or
    // 03:30, and written out again the same.
    EXPECT_EQ(r.FechaHora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2024-03-31 02:30:00"));
    EXPECT_EQ(r.Entradas(1)->FechaHora().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("02:30:01"));
    EXPECT_TRUE(r.Serializado().startsWith(QStringLiteral("1006\t2024-03-31 02:30:00\t")));
}

TEST(RegistroTexto, GuardarComoTextoEscribeElTextoQueSeVuelveACargar)
{
    salvix::test::CarpetaTemporal carpeta;
    Registro r;
    r.setCodigo(QStringLiteral("1002"));
    r.setDescripcion(QStringLiteral("Copia de Nóminas\r\ncon dos líneas"));
    r.setFechaHora(M(2024, 5, 6, 10, 15, 0));
    r.AgregarEntrada(Entrada(128, QStringLiteral("a.txt"), M(2024, 5, 6, 10, 15, 1)));

    const QString ruta = carpeta.ruta(QStringLiteral("volcado.txt"));
    ASSERT_TRUE(r.GuardarComoTexto(ruta));
    const QByteArray contenido = salvix::test::LeerArchivo(ruta);
    // The file is the serialized text in UTF-8 plus one closing CRLF. The load below shows that
    // this ending is not taken for a blank line, which would be refused.
    EXPECT_EQ(contenido, (r.Serializado() + QStringLiteral("\r\n")).toUtf8());
    Registro leido;
    ASSERT_TRUE(leido.CargarDesdeTexto(QString::fromUtf8(contenido)));
    EsperarIguales(leido, r);

    // A folder that does not exist is answered with false, not with an exception.
    EXPECT_FALSE(r.GuardarComoTexto(carpeta.ruta(QStringLiteral("no/existe/volcado.txt"))));
}

} // namespace
