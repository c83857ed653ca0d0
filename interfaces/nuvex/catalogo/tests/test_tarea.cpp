/*
 * Tests when a scheduled task is due, which text announces its next run, and how a schedule
 * survives being stored in the database and written out as text. A Programa holds plain settings,
 * Construir turns them into a TareaProgramada, and the case tables pair such settings with a
 * moment and an expected answer. The due checks receive their moment as an argument or read it
 * from a clock set by the test, so the real date has no part in them. Tests that need a database
 * share a fixture that creates a new one in a temporary folder and reads each saved task back
 * through a second object.
 */
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "testsupport/CarpetaTemporal.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QStringList>

using nuvex::TareaProgramada;

// Failed expectations show texts as texts.
void PrintTo(const QString &texto, std::ostream *salida)
{
    *salida << '"' << texto.toStdString() << '"';
}

namespace {

// Each weekday is one bit, so a set of days is an OR of them: Lunes | Viernes is 1 + 16 = 17. The
// values must match the numbers stored in the task, as the tests also compare them as text, where
// Domingo appears as 64.
constexpr quint16 Lunes = 1, Martes = 2, Miercoles = 4, Jueves = 8, Viernes = 16, Sabado = 32, Domingo = 64;
// Months use the same scheme from bit 0 for January: Enero | Julio is 1 + 64 = 65, and 4095 has
// the twelve lowest bits set. Days and months share numeric values (Domingo and Julio are both
// 64), so the compiler will not notice one used in place of the other.
constexpr quint16 Enero = 1, Febrero = 2, Junio = 32, Julio = 64, TodosLosMeses = 4095;
constexpr quint8 Diaria = TareaProgramada::PeriodicidadDiaria;
constexpr quint8 Semanal = TareaProgramada::PeriodicidadSemanal;
constexpr quint8 Mensual = TareaProgramada::PeriodicidadMensual;

// Builds a local-time moment. The case tables mostly pass 5 seconds, which puts the moment just
// after the start of a 10:00 turn and not exactly on it.
QDateTime M(int anio, int mes, int dia, int hora, int minuto, int segundo = 0)
{
    return QDateTime(QDate(anio, mes, dia), QTime(hora, minuto, segundo));
}

// The members a schedule editor sets, with the values of a plain daily task.
struct Programa
{
    // The cases use designated initializers, which C++ requires in declaration order. Moving a
    // member here breaks every initializer that names it together with one it has changed places
    // with.
    quint8 periodicidad = Diaria;
    const char *hora = "10:00";
    QDate inicio = QDate(2024, 1, 1);
    // A value of 0 does not mean no interval: it selects working days, Monday to Friday. From 1
    // upwards it counts days from inicio.
    quint16 intervaloDias = 1;
    // Counts calendar weeks starting on Monday, beginning with the week that contains inicio. A 0
    // behaves as 1.
    quint16 intervaloSemanas = 1;
    quint16 diasSemana = 0;
    // A 0 means that no fixed day is set and ordinalMes decides. A day beyond the end of the month
    // falls on its last day.
    quint8 diaMes = 0;
    // Values 1 to 4 pick that occurrence of diaSemanaMes in the month and 5 picks the last one,
    // even when the month has only four. With this and diaMes both 0 a monthly task is never due.
    quint8 ordinalMes = 0;
    quint16 diaSemanaMes = 0;
    // Monthly tasks run only in the months whose bit is set, so the default 0 leaves a monthly
    // task without any run.
    quint16 meses = 0;
    bool activa = true;
};

// Copies every member of the settings, including those that the chosen periodicity does not use.
// The task gets neither name nor database, so it can answer calendar questions but Guardar, Cargar
// and Eliminar return false until both are set.
TareaProgramada Construir(const Programa &p)
{
    TareaProgramada t;
    t.setPeriodicidad(p.periodicidad);
    t.setHoraInicio(QString::fromLatin1(p.hora));
    t.setFechaInicio(p.inicio);
    t.setIntervaloDias(p.intervaloDias);
    t.setIntervaloSemanas(p.intervaloSemanas);
    t.setDiasSemana(p.diasSemana);
    t.setDiaMes(p.diaMes);
    t.setOrdinalMes(p.ordinalMes);
    t.setDiaSemanaMes(p.diaSemanaMes);
    t.setMeses(p.meses);
    t.setActiva(p.activa);
    return t;
}

struct CasoToca
{
    const char *descripcion;
    Programa programa;
    QDateTime ahora;
    bool toca;
};

// Each row is independent: the task is built anew and has no last run, so the answer depends on
// the calendar and the hour alone. For orientation, 6 May 2024 is a Monday.
TEST(TareaProgramadaCalendario, TocaEjecutarSegunElCalendarioDelDia)
{
    const Programa cada3 = {.inicio = QDate(2024, 5, 1), .intervaloDias = 3};
    const Programa laborables = {.intervaloDias = 0};
    const Programa lunesYViernes = {.periodicidad = Semanal, .diasSemana = Lunes | Viernes};
    // The start, 8 May 2024, is a Wednesday, so week zero runs from Monday 6 to Sunday 12. Monday
    // 6 is still before the start and does not count, Friday 10 does, the week of the 13th is
    // skipped and Monday 20 is due again. Counting 14 days from the start date itself would give
    // other weeks.
    const Programa quincenal
        = {.periodicidad = Semanal, .inicio = QDate(2024, 5, 8), .intervaloSemanas = 2, .diasSemana = Lunes | Viernes};
    const Programa dia15 = {.periodicidad = Mensual, .diaMes = 15, .meses = Enero | Julio};
    // The start goes back to 2023 so that the February 2023 cases are not turned down for being
    // earlier than the start date. They are needed to test the 28th as the last day of a month in
    // a common year.
    const Programa dia31 = {.periodicidad = Mensual, .inicio = QDate(2023, 1, 1), .diaMes = 31, .meses = TodosLosMeses};
    const Programa dia30 = {.periodicidad = Mensual, .inicio = QDate(2023, 1, 1), .diaMes = 30, .meses = TodosLosMeses};
    const Programa dia29 = {.periodicidad = Mensual, .inicio = QDate(2023, 1, 1), .diaMes = 29, .meses = TodosLosMeses};
    // Leaves diaMes at 0, so the weekday rule decides. Passing n = 0 therefore yields a monthly
    // task with neither rule, which must never be due.
    const auto ordinal = [](quint8 n, quint16 dia, quint16 meses = TodosLosMeses) {
        return Programa {
            .periodicidad = Mensual, .inicio = QDate(2023, 1, 1), .ordinalMes = n, .diaSemanaMes = dia, .meses = meses};
    };

    // The 23:59 rows check that a turn belongs to the day on which it began. At 00:00:05 on 5 May
    // the turn in question is 23:59 on 4 May, three days after 1 May, so it is due; at 00:00:05 on
    // 4 May it is that of 3 May, two days after, so it is not. The last-Friday rows use May 2024,
    // whose Fridays are 3, 10, 17, 24 and 31: the 24th is the fourth and the 31st the last.
    const CasoToca casos[] = {
        {"diaria un lunes", {}, M(2024, 5, 6, 10, 0, 5), true},
        {"diaria un domingo", {}, M(2024, 5, 12, 10, 0, 5), true},
        {"diaria deshabilitada", {.activa = false}, M(2024, 5, 6, 10, 0, 5), false},
        {"diaria antes de su fecha de inicio", {.inicio = QDate(2024, 5, 7)}, M(2024, 5, 6, 10, 0, 5), false},
        {"laborables en viernes", laborables, M(2024, 5, 10, 10, 0, 5), true},
        {"laborables en sábado", laborables, M(2024, 5, 11, 10, 0, 5), false},
        {"laborables en domingo", laborables, M(2024, 5, 12, 10, 0, 5), false},
        {"laborables en lunes", laborables, M(2024, 5, 13, 10, 0, 5), true},
        {"cada 3 días, el día de inicio", cada3, M(2024, 5, 1, 10, 0, 5), true},
        {"cada 3 días, el día siguiente", cada3, M(2024, 5, 2, 10, 0, 5), false},
        {"cada 3 días, tres días después", cada3, M(2024, 5, 4, 10, 0, 5), true},
        {"cada 3 días, treinta días después", cada3, M(2024, 5, 31, 10, 0, 5), true},
        {"cada 3 días, antes del inicio", cada3, M(2024, 4, 28, 10, 0, 5), false},
        {"cada 3 días a las 23:59, pasada la medianoche juzga el día anterior",
            {.hora = "23:59", .inicio = QDate(2024, 5, 1), .intervaloDias = 3}, M(2024, 5, 5, 0, 0, 5), true},
        {"cada 3 días a las 23:59, pasada la medianoche de un día que no toca",
            {.hora = "23:59", .inicio = QDate(2024, 5, 1), .intervaloDias = 3}, M(2024, 5, 4, 0, 0, 5), false},
        {"semanal lunes y viernes, en lunes", lunesYViernes, M(2024, 5, 6, 10, 0, 5), true},
        {"semanal lunes y viernes, en miércoles", lunesYViernes, M(2024, 5, 8, 10, 0, 5), false},
        {"semanal lunes y viernes, en viernes", lunesYViernes, M(2024, 5, 10, 10, 0, 5), true},
        {"semanal en domingo", {.periodicidad = Semanal, .diasSemana = Domingo}, M(2024, 5, 12, 10, 0, 5), true},
        {"semanal sin días", {.periodicidad = Semanal, .diasSemana = 0}, M(2024, 5, 6, 10, 0, 5), false},
        {"cada 2 semanas, lunes de la semana de inicio antes del inicio", quincenal, M(2024, 5, 6, 10, 0, 5), false},
        {"cada 2 semanas, viernes de la semana de inicio", quincenal, M(2024, 5, 10, 10, 0, 5), true},
        {"cada 2 semanas, lunes de la semana siguiente", quincenal, M(2024, 5, 13, 10, 0, 5), false},
        {"cada 2 semanas, viernes de la semana siguiente", quincenal, M(2024, 5, 17, 10, 0, 5), false},
        {"cada 2 semanas, lunes dos semanas después", quincenal, M(2024, 5, 20, 10, 0, 5), true},
        {"intervalo de 0 semanas es cada semana",
            {.periodicidad = Semanal, .inicio = QDate(2024, 5, 6), .intervaloSemanas = 0, .diasSemana = Lunes},
            M(2024, 5, 13, 10, 0, 5), true},
        {"semanal lunes a las 23:59, martes pasada la medianoche",
            {.periodicidad = Semanal, .hora = "23:59", .diasSemana = Lunes}, M(2024, 5, 7, 0, 0, 5), true},
        {"semanal lunes a las 23:59, lunes pasada la medianoche",
            {.periodicidad = Semanal, .hora = "23:59", .diasSemana = Lunes}, M(2024, 5, 6, 0, 0, 5), false},
        {"día 15 de enero", dia15, M(2024, 1, 15, 10, 0, 5), true},
        {"día 16 de enero", dia15, M(2024, 1, 16, 10, 0, 5), false},
        {"día 15 de un mes fuera del conjunto", dia15, M(2024, 2, 15, 10, 0, 5), false},
        {"día 15 de julio", dia15, M(2024, 7, 15, 10, 0, 5), true},
        {"día 31 en abril es el 30", dia31, M(2024, 4, 30, 10, 0, 5), true},
        {"día 31 en abril no es el 29", dia31, M(2024, 4, 29, 10, 0, 5), false},
        {"día 31 en febrero bisiesto es el 29", dia31, M(2024, 2, 29, 10, 0, 5), true},
        {"día 31 en febrero bisiesto no es el 28", dia31, M(2024, 2, 28, 10, 0, 5), false},
        {"día 31 en febrero no bisiesto es el 28", dia31, M(2023, 2, 28, 10, 0, 5), true},
        {"día 31 en enero", dia31, M(2024, 1, 31, 10, 0, 5), true},
        {"día 31 en enero no es el 30", dia31, M(2024, 1, 30, 10, 0, 5), false},
        {"día 30 en febrero bisiesto", dia30, M(2024, 2, 29, 10, 0, 5), true},
        {"día 30 en febrero no bisiesto", dia30, M(2023, 2, 28, 10, 0, 5), true},
        {"día 30 en marzo", dia30, M(2024, 3, 30, 10, 0, 5), true},
        {"día 30 en marzo no es el 31", dia30, M(2024, 3, 31, 10, 0, 5), false},
        {"día 29 en febrero no bisiesto es el 28", dia29, M(2023, 2, 28, 10, 0, 5), true},
        {"día 29 en febrero bisiesto", dia29, M(2024, 2, 29, 10, 0, 5), true},
        {"día 29 en febrero bisiesto no es el 28", dia29, M(2024, 2, 28, 10, 0, 5), false},
        {"primer lunes", ordinal(1, Lunes), M(2024, 5, 6, 10, 0, 5), true},
        {"primer lunes no es el segundo", ordinal(1, Lunes), M(2024, 5, 13, 10, 0, 5), false},
        {"tercer miércoles", ordinal(3, Miercoles), M(2024, 5, 15, 10, 0, 5), true},
        {"cuarto viernes", ordinal(4, Viernes), M(2024, 5, 24, 10, 0, 5), true},
        {"cuarto viernes no es el quinto", ordinal(4, Viernes), M(2024, 5, 31, 10, 0, 5), false},
        {"último viernes de un mes con cinco", ordinal(5, Viernes), M(2024, 5, 31, 10, 0, 5), true},
        {"último viernes no es el cuarto de un mes con cinco", ordinal(5, Viernes), M(2024, 5, 24, 10, 0, 5), false},
        {"último domingo", ordinal(5, Domingo), M(2024, 5, 26, 10, 0, 5), true},
        {"último domingo no es el penúltimo", ordinal(5, Domingo), M(2024, 5, 19, 10, 0, 5), false},
        {"último jueves de febrero bisiesto", ordinal(5, Jueves), M(2024, 2, 29, 10, 0, 5), true},
        {"último jueves de febrero bisiesto no es el 22", ordinal(5, Jueves), M(2024, 2, 22, 10, 0, 5), false},
        {"último viernes de febrero no bisiesto", ordinal(5, Viernes), M(2023, 2, 24, 10, 0, 5), true},
        {"primer lunes de un mes fuera del conjunto", ordinal(1, Lunes, Junio), M(2024, 5, 6, 10, 0, 5), false},
        {"mensual sin meses", ordinal(1, Lunes, 0), M(2024, 5, 6, 10, 0, 5), false},
        {"mensual sin día ni ordinal", ordinal(0, Lunes), M(2024, 5, 6, 10, 0, 5), false},
        {"al iniciar el sistema nunca por calendario", {.periodicidad = TareaProgramada::PeriodicidadAlIniciar},
            M(2024, 5, 6, 10, 0, 5), false},
        {"al apagar el sistema nunca por calendario", {.periodicidad = TareaProgramada::PeriodicidadAlApagar},
            M(2024, 5, 6, 10, 0, 5), false},
    };
    for (const CasoToca &c : casos) {
        // Adds the row's description to any failure inside this pass of the loop. Since the check
        // is an EXPECT, the remaining rows still run after a failure.
        SCOPED_TRACE(c.descripcion);
        EXPECT_EQ(Construir(c.programa).TocaEjecutar(c.ahora), c.toca);
    }
}

// Like CasoToca, but expects the text shown to the user, where a single dash stands for no next
// run.
struct CasoProxima
{
    const char *descripcion;
    Programa programa;
    QDateTime ahora;
    const char *texto;
};

TEST(TareaProgramadaCalendario, TextoProximaEjecucion)
{
    const Programa quincenal
        = {.periodicidad = Semanal, .inicio = QDate(2024, 5, 8), .intervaloSemanas = 2, .diasSemana = Lunes | Viernes};
    const Programa dia31 = {.periodicidad = Mensual, .inicio = QDate(2023, 1, 1), .diaMes = 31, .meses = TodosLosMeses};

    // The exact start still counts as the next run: at 10:00:00 the answer is today, at 10:00:30
    // it is tomorrow. Several rows force a long search, such as day 29 of February asked on 1
    // March 2024, which must go on to 28 February 2025, so a search limited to a few weeks or
    // months would fail. Schedules that can never match must end with a dash and not search
    // forever.
    const CasoProxima casos[] = {
        {"al iniciar el sistema", {.periodicidad = TareaProgramada::PeriodicidadAlIniciar}, M(2024, 5, 6, 9, 0),
            "Al iniciar el sistema"},
        {"al apagar el sistema", {.periodicidad = TareaProgramada::PeriodicidadAlApagar}, M(2024, 5, 6, 9, 0),
            "Al apagar el sistema"},
        {"deshabilitada", {.activa = false}, M(2024, 5, 6, 9, 0), "-"},
        {"diaria antes de la hora", {}, M(2024, 5, 6, 9, 0), "06/05/2024 10:00"},
        {"diaria a la hora en punto", {}, M(2024, 5, 6, 10, 0), "06/05/2024 10:00"},
        {"diaria pasada la hora", {}, M(2024, 5, 6, 10, 0, 30), "07/05/2024 10:00"},
        {"diaria a medianoche, un instante antes", {.hora = "00:00"}, M(2024, 5, 6, 23, 59, 58), "07/05/2024 00:00"},
        {"laborables un viernes por la tarde", {.intervaloDias = 0}, M(2024, 5, 10, 11, 0), "13/05/2024 10:00"},
        {"cada 3 días", {.inicio = QDate(2024, 5, 1), .intervaloDias = 3}, M(2024, 5, 2, 9, 0), "04/05/2024 10:00"},
        {"fecha de inicio por llegar", {.inicio = QDate(2024, 6, 15)}, M(2024, 5, 6, 9, 0), "15/06/2024 10:00"},
        {"cada 2 semanas salta la semana que no toca", quincenal, M(2024, 5, 10, 11, 0), "20/05/2024 10:00"},
        {"día 31 en abril", dia31, M(2024, 4, 1, 9, 0), "30/04/2024 10:00"},
        {"día 31 en febrero bisiesto", dia31, M(2024, 2, 1, 9, 0), "29/02/2024 10:00"},
        {"día 31 en febrero no bisiesto", dia31, M(2023, 2, 1, 9, 0), "28/02/2023 10:00"},
        {"día 29 de febrero del año siguiente, no bisiesto", {.periodicidad = Mensual, .diaMes = 29, .meses = Febrero},
            M(2024, 3, 1, 9, 0), "28/02/2025 10:00"},
        {"último domingo", {.periodicidad = Mensual, .ordinalMes = 5, .diaSemanaMes = Domingo, .meses = TodosLosMeses},
            M(2024, 5, 20, 9, 0), "26/05/2024 10:00"},
        {"primer lunes de enero del año siguiente",
            {.periodicidad = Mensual, .ordinalMes = 1, .diaSemanaMes = Lunes, .meses = Enero}, M(2024, 5, 7, 9, 0),
            "06/01/2025 10:00"},
        {"mensual sin meses", {.periodicidad = Mensual, .diaMes = 1, .meses = 0}, M(2024, 5, 6, 9, 0), "-"},
        {"semanal sin días", {.periodicidad = Semanal, .diasSemana = 0}, M(2024, 5, 6, 9, 0), "-"},
        {"hora que no es HH:mm", {.hora = "10"}, M(2024, 5, 6, 9, 0), "-"},
    };
    for (const CasoProxima &c : casos) {
        SCOPED_TRACE(c.descripcion);
        // The expected texts are char literals and go through UTF-8 to become QString, so the
        // comparison is between texts and not between pointers.
        EXPECT_EQ(Construir(c.programa).TextoProximaEjecucion(c.ahora), QString::fromUtf8(c.texto));
    }
}

// Both the zero date and a null QDateTime stand for the present moment, which the task asks of its
// clock. Tests can therefore move time without waiting.
TEST(TareaProgramadaCalendario, LaFechaCeroEsElRelojDeLaTarea)
{
    TareaProgramada t = Construir({.periodicidad = Semanal, .diasSemana = Lunes});
    QDateTime ahora = M(2024, 5, 6, 10, 0, 5);
    // The lambda holds a reference to ahora, so assigning to that variable below moves the task's
    // clock with no second call to setReloj.
    t.setReloj([&] { return ahora; });

    EXPECT_TRUE(t.TocaEjecutar(TareaProgramada::FechaCero()));
    EXPECT_TRUE(t.TocaEjecutar(QDateTime()));
    // The clock reads 10:00:05, past today's start, so the next Monday is reported although the
    // task is still due for today's turn.
    EXPECT_EQ(t.TextoProximaEjecucion(TareaProgramada::FechaCero()), QStringLiteral("13/05/2024 10:00"));
    ahora = M(2024, 5, 7, 10, 0, 5);
    EXPECT_FALSE(t.TocaEjecutar(TareaProgramada::FechaCero()));
    // A moment other than the zero date is taken as it is, whatever the clock.
    EXPECT_TRUE(t.TocaEjecutar(M(2024, 5, 13, 10, 0, 5)));
}

// Google Test creates a new fixture object for each test, so every test begins with its own folder
// and a newly created database, and no rows pass from one to another.
class TareaProgramadaBD : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp and Google Test then skips the test body, so no test
        // goes on with a null m_bd.
        ASSERT_TRUE(m_carpeta.valida());
        m_ruta = m_carpeta.ruta(QStringLiteral("bqz.mdb"));
        dao::Database::CrearPlantilla(m_ruta);
        m_bd = dao::Database::Abrir(m_ruta);
    }

    // Adds to a built task the name and the connection it needs for storage. Nothing is written
    // until the caller invokes Guardar.
    TareaProgramada Tarea(const QString &nombre, const Programa &p = {})
    {
        TareaProgramada t = Construir(p);
        t.setNombre(nombre);
        t.setBD(m_bd);
        return t;
    }

    // Reads the row into a new object, so the values checked come from the database and not from
    // the task that was saved. The check is an EXPECT because ASSERT cannot be used in a function
    // that returns a value; after a failure the caller still receives the task.
    TareaProgramada Cargada(const QString &nombre)
    {
        TareaProgramada t;
        t.setNombre(nombre);
        t.setBD(m_bd);
        EXPECT_TRUE(t.Cargar());
        return t;
    }

    // Queries the table directly and not through TareaProgramada, so the tests see which rows
    // really exist, including any extra row a save might have added.
    QStringList NombresGuardados()
    {
        QStringList nombres;
        auto rs = m_bd->AbrirRecordset(QStringLiteral("SELECT nombre FROM tareas ORDER BY nombre"));
        for (; !rs->Fin(); rs->MoverSiguiente())
            nombres << rs->Campo(QStringLiteral("nombre")).toString();
        return nombres;
    }

    // Declared before m_bd because members are destroyed in reverse order: the fixture gives up
    // its hold on the database before the temporary folder object goes away.
    salvix::test::CarpetaTemporal m_carpeta;
    QString m_ruta;
    std::shared_ptr<dao::Database> m_bd;
};

// The settings avoid defaults so that a member lost on the way shows up: 300 weeks does not fit in
// one byte, the hours include both 00:00 and 23:59, and the last entry has a null start date,
// which must come back null.
TEST_F(TareaProgramadaBD, GuardarYCargarConservanCadaMiembro)
{
    const Programa programas[] = {
        {.hora = "07:05", .inicio = QDate(2024, 2, 29), .intervaloDias = 12, .activa = false},
        {.periodicidad = Semanal, .hora = "23:59", .intervaloSemanas = 300, .diasSemana = Martes | Sabado | Domingo},
        {.periodicidad = Mensual, .hora = "00:00", .ordinalMes = 5, .diaSemanaMes = Jueves, .meses = Enero | Julio},
        {.periodicidad = TareaProgramada::PeriodicidadAlIniciar, .hora = "12:30", .inicio = QDate()},
    };
    int n = 0;
    for (const Programa &p : programas) {
        // A new name for each pass, Tarea 1 to Tarea 4, makes every save insert its own row and
        // not rewrite the previous one.
        const QString nombre = QStringLiteral("Tarea %1").arg(++n);
        SCOPED_TRACE(nombre.toStdString());
        TareaProgramada t = Tarea(nombre, p);
        // Programa has no member for the alert days, so they are set by hand to bring them into
        // the comparison.
        t.setDiasAlerta(99);
        ASSERT_TRUE(t.Guardar());
        const TareaProgramada leida = Cargada(nombre);
        // Comparing the serialized texts covers all thirteen written members at once. The last run
        // is not among them, which is why it has its own check below.
        EXPECT_EQ(leida.Serializado(), t.Serializado());
        EXPECT_EQ(leida.FechaInicio(), p.inicio);
        EXPECT_TRUE(TareaProgramada::EsFechaCero(leida.FechaUltimaEjecucion()));
    }
}

TEST_F(TareaProgramadaBD, GuardarConservaLaUltimaEjecucionQueRegistraElMotor)
{
    ASSERT_TRUE(Tarea(QStringLiteral("Diario")).Guardar());
    // Stores the last run directly in the row with that name; no task object takes part, so
    // editada cannot know about it.
    ASSERT_TRUE(TareaProgramada::RegistrarUltimaEjecucion(*m_bd, QStringLiteral("Diario"), M(2024, 5, 6, 10, 0, 3)));

    // The schedule editor hands back a new task without last run; saving it
    // under the same name rewrites the one row and keeps the last run.
    TareaProgramada editada = Tarea(QStringLiteral("Diario"), {.periodicidad = Semanal, .diasSemana = Lunes});
    ASSERT_TRUE(editada.Guardar());

    const TareaProgramada leida = Cargada(QStringLiteral("Diario"));
    EXPECT_EQ(leida.Periodicidad(), Semanal);
    EXPECT_EQ(leida.FechaUltimaEjecucion(), M(2024, 5, 6, 10, 0, 3));
    // A single name proves that the second save updated the existing row and did not insert
    // another.
    EXPECT_EQ(NombresGuardados(), QStringList {QStringLiteral("Diario")});
}

// Catalogues whose names differ only in letter case are two catalogues (two
// files), so each keeps a task of its own.
TEST_F(TareaProgramadaBD, NombresQueSoloDifierenEnMayusculasSonDosTareas)
{
    ASSERT_TRUE(Tarea(QStringLiteral("Diario")).Guardar());
    ASSERT_TRUE(Tarea(QStringLiteral("DIARIO"), {.periodicidad = Semanal, .diasSemana = Lunes}).Guardar());
    ASSERT_TRUE(TareaProgramada::RegistrarUltimaEjecucion(*m_bd, QStringLiteral("DIARIO"), M(2024, 5, 6, 10, 0, 3)));
    // No row has this exact spelling, so the call must return false and leave the two similar
    // names alone. The zero last run of Diario further down confirms it.
    EXPECT_FALSE(TareaProgramada::RegistrarUltimaEjecucion(*m_bd, QStringLiteral("diario"), M(2024, 5, 6, 10, 0, 3)));

    EXPECT_EQ(NombresGuardados(), (QStringList {QStringLiteral("DIARIO"), QStringLiteral("Diario")}));
    const TareaProgramada diaria = Cargada(QStringLiteral("Diario"));
    EXPECT_EQ(diaria.Periodicidad(), TareaProgramada::PeriodicidadDiaria);
    EXPECT_TRUE(TareaProgramada::EsFechaCero(diaria.FechaUltimaEjecucion()));
    EXPECT_EQ(Cargada(QStringLiteral("DIARIO")).Periodicidad(), Semanal);

    ASSERT_TRUE(Tarea(QStringLiteral("diario")).Eliminar() == false) << "no row of that exact name";
    ASSERT_TRUE(Tarea(QStringLiteral("DIARIO")).Eliminar());
    EXPECT_EQ(NombresGuardados(), QStringList {QStringLiteral("Diario")});
}

// A clock put back leaves a last run in the future: it must not keep the task
// from running until that moment comes round again.
TEST_F(TareaProgramadaBD, UnaUltimaEjecucionFuturaCuentaComoNinguna)
{
    ASSERT_TRUE(Tarea(QStringLiteral("Diario")).Guardar());
    ASSERT_TRUE(TareaProgramada::RegistrarUltimaEjecucion(*m_bd, QStringLiteral("Diario"), M(2025, 1, 1, 10, 0, 3)));
    const TareaProgramada leida = Cargada(QStringLiteral("Diario"));
    // This is 15 seconds into the 10:00 turn, so the task would be due were it not for the stored
    // last run of January 2025, which has to be ignored.
    const QDateTime ahora = M(2024, 5, 6, 10, 0, 15);
    EXPECT_TRUE(leida.UltimaEjecucionFutura(ahora));
    EXPECT_TRUE(leida.TocaEjecutar(ahora));
    EXPECT_EQ(leida.TextoProximaEjecucion(M(2024, 5, 6, 9, 0)), QStringLiteral("06/05/2024 10:00"));
    // The comparison is strict: a last run equal to the present moment is not in the future. From
    // then on it counts as having covered the 10:00 turn of 1 January 2025, so the task is not due
    // at 10:00:05.
    EXPECT_FALSE(leida.UltimaEjecucionFutura(M(2025, 1, 1, 10, 0, 3)));
    EXPECT_FALSE(leida.TocaEjecutar(M(2025, 1, 1, 10, 0, 5))) << "once the moment has come, it counts again";
}

// A turn stays open for some time after its start, so the last run is what keeps a second look
// from launching the task again. The run at 10:00:06 closes the turn of 6 May: at 10:00:15 the
// task is no longer due, and the turn of the 7th is open as usual.
TEST_F(TareaProgramadaBD, LaUltimaEjecucionImpideRepetirElMismoTurno)
{
    ASSERT_TRUE(Tarea(QStringLiteral("Diario")).Guardar());
    EXPECT_TRUE(Cargada(QStringLiteral("Diario")).TocaEjecutar(M(2024, 5, 6, 10, 0, 5)));

    ASSERT_TRUE(TareaProgramada::RegistrarUltimaEjecucion(*m_bd, QStringLiteral("Diario"), M(2024, 5, 6, 10, 0, 6)));
    const TareaProgramada leida = Cargada(QStringLiteral("Diario"));
    EXPECT_FALSE(leida.TocaEjecutar(M(2024, 5, 6, 10, 0, 15)));
    EXPECT_EQ(leida.TextoProximaEjecucion(M(2024, 5, 6, 10, 0, 15)), QStringLiteral("07/05/2024 10:00"));
    EXPECT_TRUE(leida.TocaEjecutar(M(2024, 5, 7, 10, 0, 5)));
}

// Quotes, semicolons and accents must be stored as part of the name and never read as SQL. The
// table has to survive the fourth name, and each row must be found again by its exact text.
TEST_F(TareaProgramadaBD, NombresConComillasSeGuardanTalCual)
{
    const QStringList nombres = {
        QStringLiteral("Copia 'diaria'"),
        QStringLiteral("Doble \"comilla\""),
        QStringLiteral("x' OR '1'='1"),
        QStringLiteral("a'); DROP TABLE tareas; --"),
        QStringLiteral("Nóminas ñ"),
    };
    for (const QString &nombre : nombres)
        ASSERT_TRUE(Tarea(nombre).Guardar()) << nombre.toStdString();

    QStringList esperados = nombres;
    // Both lists are sorted by Qt because the database may order quotes and accented letters
    // differently. Only the contents matter here.
    esperados.sort();
    QStringList guardados = NombresGuardados();
    guardados.sort();
    EXPECT_EQ(guardados, esperados);
    for (const QString &nombre : nombres)
        EXPECT_EQ(Cargada(nombre).Periodicidad(), Diaria) << nombre.toStdString();

    // Read as SQL this name would be a condition true for every row. Exactly one row must go, and
    // a second attempt finds nothing and returns false.
    EXPECT_TRUE(Tarea(QStringLiteral("x' OR '1'='1")).Eliminar());
    esperados.removeOne(QStringLiteral("x' OR '1'='1"));
    guardados = NombresGuardados();
    guardados.sort();
    EXPECT_EQ(guardados, esperados);
    EXPECT_FALSE(Tarea(QStringLiteral("x' OR '1'='1")).Eliminar());
}

// A missing connection, a blank name or an absent row is reported with false and not with an
// exception. Exceptions are kept for invalid settings and for failures of the database itself.
TEST_F(TareaProgramadaBD, SinBaseNombreOFilaNadaSeHace)
{
    TareaProgramada sinBase = Construir({});
    sinBase.setNombre(QStringLiteral("Diario"));
    EXPECT_FALSE(sinBase.Guardar());
    EXPECT_FALSE(sinBase.Eliminar());
    EXPECT_FALSE(sinBase.Cargar());

    // Two spaces count as no name, so a blank name cannot create a row.
    TareaProgramada sinNombre = Tarea(QStringLiteral("  "));
    EXPECT_FALSE(sinNombre.Guardar());
    EXPECT_FALSE(sinNombre.Eliminar());
    EXPECT_TRUE(NombresGuardados().isEmpty());

    EXPECT_FALSE(TareaProgramada::RegistrarUltimaEjecucion(*m_bd, QStringLiteral("Nadie"), M(2024, 5, 6, 10, 0)));
}

// The task starts out active and due by its settings, so the checks prove that a failed Cargar
// switches it off. Callers that ignore the result still get a task that does not run, shows a dash
// and has no last run.
TEST_F(TareaProgramadaBD, UnaTareaQueNoCargaNuncaToca)
{
    TareaProgramada t = Tarea(QStringLiteral("Inexistente"));
    QString motivo;
    EXPECT_FALSE(t.Cargar(&motivo));
    EXPECT_FALSE(motivo.isEmpty());
    EXPECT_FALSE(t.Activa());
    EXPECT_FALSE(t.TocaEjecutar(M(2024, 5, 6, 10, 0, 5)));
    EXPECT_EQ(t.TextoProximaEjecucion(M(2024, 5, 6, 9, 0)), QStringLiteral("-"));
    EXPECT_TRUE(TareaProgramada::EsFechaCero(t.FechaUltimaEjecucion()));
}

TEST_F(TareaProgramadaBD, UnaFilaConLasColumnasDelProgramadorCargaComoDiaria)
{
    // Gives only four columns and leaves the others to the table and to Cargar, which must accept
    // whatever they hold and still produce a task due at 10:00 on that Monday.
    m_bd->Ejecutar(QStringLiteral(
        "INSERT INTO tareas (nombre, activa, periodicidad, hora_inicio) VALUES ('Simple', 1, 0, '10:00')"));
    const TareaProgramada t = Cargada(QStringLiteral("Simple"));
    EXPECT_TRUE(t.TocaEjecutar(M(2024, 5, 6, 10, 0, 5)));
    EXPECT_TRUE(TareaProgramada::EsFechaCero(t.FechaUltimaEjecucion()));
}

TEST_F(TareaProgramadaBD, FilasMalFormadasNoCarganNiRompen)
{
    // Each entry spoils one column of a valid row, by type, format or range. Columns the
    // periodicity does not use are checked too: the row is a daily task, yet dia_mes = 40 must
    // stop it from loading.
    const char *valores[] = {
        "periodicidad = 'semanal'",
        "periodicidad = 7",
        "hora_inicio = '9:5'",
        "hora_inicio = '25:00'",
        "dia_mes = 40",
        "dias_semana = -1",
        "fecha_inicio = 'ayer'",
        "fh_ultima_ejecucion = 'nunca'",
        "activa = 'sí'",
        "intervalo_dias = 1.5",
    };
    for (const char *valor : valores) {
        SCOPED_TRACE(valor);
        // Emptying the table and saving a valid row again leaves one fault per pass, and lets the
        // UPDATE below do without a WHERE.
        m_bd->Ejecutar(QStringLiteral("DELETE FROM tareas"));
        ASSERT_TRUE(Tarea(QStringLiteral("Rota")).Guardar());
        m_bd->Ejecutar(QStringLiteral("UPDATE tareas SET %1").arg(QString::fromUtf8(valor)));
        TareaProgramada t = Tarea(QStringLiteral("Rota"));
        QString motivo;
        EXPECT_FALSE(t.Cargar(&motivo));
        EXPECT_FALSE(motivo.isEmpty());
        EXPECT_FALSE(t.TocaEjecutar(M(2024, 5, 6, 10, 0, 5)));
    }
}

// Invalid settings raise nuvex::Error when saved, while a missing name or connection only returns
// false. The values lie just outside what is allowed, such as ordinal 6 when 5 is the last, or day
// 32.
TEST_F(TareaProgramadaBD, GuardarRechazaLoQueNoEsUnaProgramacion)
{
    const Programa programas[] = {
        {.hora = "9:05"},
        {.hora = "25:00"},
        {.hora = ""},
        {.periodicidad = 5},
        {.periodicidad = Mensual, .ordinalMes = 6, .diaSemanaMes = Lunes, .meses = Enero},
        {.periodicidad = Mensual, .diaMes = 32, .meses = Enero},
    };
    for (const Programa &p : programas) {
        EXPECT_THROW(Tarea(QStringLiteral("Mala"), p).Guardar(), nuvex::Error);
    }
    // The check must come before the write: not one of the rejected tasks may leave a row behind.
    EXPECT_TRUE(NombresGuardados().isEmpty());
}

TEST_F(TareaProgramadaBD, CargaDeUnaBaseDeSoloLectura)
{
    ASSERT_TRUE(Tarea(QStringLiteral("Diario"), {.hora = "08:15"}).Guardar());
    TareaProgramada t;
    t.setNombre(QStringLiteral("Diario"));
    // Opens the same file a second time, read-only, while m_bd is still open. Cargar therefore
    // must not write anything, not even to complete a row.
    t.setBD(dao::Database::Abrir(m_ruta, true));
    ASSERT_TRUE(t.Cargar());
    EXPECT_EQ(t.HoraInicio(), QStringLiteral("08:15"));
}

TEST_F(TareaProgramadaBD, UnFalloDeLaBaseLlegaAlLlamador)
{
    // Without the table every operation fails inside the database. That must reach the caller as
    // nuvex::Error, since a false would look the same as a row that does not exist.
    m_bd->Ejecutar(QStringLiteral("DROP TABLE tareas"));
    EXPECT_THROW(Tarea(QStringLiteral("Diario")).Cargar(), nuvex::Error);
    EXPECT_THROW(Tarea(QStringLiteral("Diario")).Guardar(), nuvex::Error);
    EXPECT_THROW(Tarea(QStringLiteral("Diario")).Eliminar(), nuvex::Error);
}

// Fixes the exact format: the order of the members, CRLF between lines with none at the end, dates
// as year-month-day and sets as their numeric sum. In the name, = becomes %3D and % becomes %25,
// while spaces and accented letters stay as they are.
TEST(TareaProgramadaTexto, SerializadoTieneUnaLineaPorMiembro)
{
    TareaProgramada t = Construir({.periodicidad = Mensual,
        .hora = "22:30",
        .inicio = QDate(2024, 5, 6),
        .ordinalMes = 5,
        .diaSemanaMes = Domingo,
        .meses = Enero | Julio});
    t.setNombre(QStringLiteral("Nóminas = 100%"));
    t.setDiasAlerta(7);
    EXPECT_EQ(t.Serializado(),
        QStringLiteral("nombre=Nóminas %3D 100%25\r\n"
                       "activa=1\r\n"
                       "periodicidad=2\r\n"
                       "hora_inicio=22:30\r\n"
                       "fecha_inicio=2024-05-06\r\n"
                       "intervalo_dias=1\r\n"
                       "intervalo_semanas=1\r\n"
                       "dias_semana=0\r\n"
                       "dia_mes=0\r\n"
                       "ordinal_mes=5\r\n"
                       "dia_semana_mes=64\r\n"
                       "meses=65\r\n"
                       "dias_alerta=7"));
}

// The name is the only free text, so it carries all the difficult cases. The text %41 literal must
// come back as written and not as A literal, which works only if its percent sign is itself
// escaped.
TEST(TareaProgramadaTexto, SerializadoIdaYVueltaConNombresDificiles)
{
    const QString nombres[] = {
        QStringLiteral("Diario"),
        QStringLiteral("Línea1\r\nLínea2"),
        QStringLiteral("solo\nLF y solo\rCR"),
        QStringLiteral("a=b=c"),
        QStringLiteral("100% seguro"),
        QStringLiteral("%41 literal"),
        QStringLiteral("tubo|barra"),
        QStringLiteral("tab\taquí"),
        QStringLiteral("ñandú ÁÉÍÓÚ € 😀"),
        QStringLiteral("  espacios  "),
    };
    for (const QString &nombre : nombres) {
        SCOPED_TRACE(nombre.toStdString());
        TareaProgramada t = Construir({.periodicidad = Semanal, .inicio = QDate(), .diasSemana = Lunes | Jueves});
        t.setNombre(nombre);
        const QString texto = t.Serializado();
        const QStringList lineas = texto.split(QStringLiteral("\r\n"));
        // One line for each member. A line break left unescaped in a name would raise this number.
        EXPECT_EQ(lineas.size(), 13);
        for (const QString &linea : lineas) {
            EXPECT_FALSE(linea.contains(QLatin1Char('\r')) || linea.contains(QLatin1Char('\n')));
            // A position above 0 means that there is a separator and that the key before it is not
            // empty.
            EXPECT_GT(linea.indexOf(QLatin1Char('=')), 0);
        }

        TareaProgramada otra;
        ASSERT_TRUE(otra.CargarDesdeTexto(texto));
        EXPECT_EQ(otra.Nombre(), nombre);
        // Serializing again must give the identical text, which also covers the members that are
        // not compared one by one, such as the null start date.
        EXPECT_EQ(otra.Serializado(), texto);
    }
}

TEST(TareaProgramadaTexto, UnTextoMalFormadoSeRechazaSinTocarLaTarea)
{
    TareaProgramada buena = Construir({.periodicidad = Semanal, .diasSemana = Lunes});
    buena.setNombre(QStringLiteral("Buena"));
    const QString valido = buena.Serializado();
    // QString::replace changes the string it is called on, so it works on a copy and valido stays
    // intact for the other entries and the final comparison.
    const auto cambiar = [&](const QString &de, const QString &a) { return QString(valido).replace(de, a); };

    // Covers missing, repeated and unknown keys, values out of range and broken escapes: %zz is
    // not hexadecimal, %FF is a byte that is not valid UTF-8, and a final % has no digits. The
    // repeated and unknown keys follow an otherwise complete text, so it is the extra line that
    // must cause the rejection.
    const QString textos[] = {
        QString(),
        QStringLiteral("basura sin igual"),
        QStringLiteral("nombre=x"),
        valido + QStringLiteral("\r\nnombre=otra"),
        valido + QStringLiteral("\r\ndesconocida=1"),
        cambiar(QStringLiteral("activa=1"), QStringLiteral("activa=2")),
        cambiar(QStringLiteral("periodicidad=1"), QStringLiteral("periodicidad=9")),
        cambiar(QStringLiteral("periodicidad=1"), QStringLiteral("periodicidad=uno")),
        cambiar(QStringLiteral("hora_inicio=10:00"), QStringLiteral("hora_inicio=10h")),
        cambiar(QStringLiteral("fecha_inicio=2024-01-01"), QStringLiteral("fecha_inicio=2024-13-01")),
        cambiar(QStringLiteral("nombre=Buena"), QStringLiteral("nombre=%zz")),
        cambiar(QStringLiteral("nombre=Buena"), QStringLiteral("nombre=%FF")),
        cambiar(QStringLiteral("nombre=Buena"), QStringLiteral("nombre=fin%")),
    };
    for (const QString &texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        TareaProgramada t = buena;
        QString motivo;
        EXPECT_FALSE(t.CargarDesdeTexto(texto, &motivo));
        EXPECT_FALSE(motivo.isEmpty());
        // The text has to be checked in full before any member is assigned. Otherwise a fault near
        // the end would leave a mixture of old and new values.
        EXPECT_EQ(t.Serializado(), valido);
    }
}

} // namespace
