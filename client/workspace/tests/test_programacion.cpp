/*
 * Drives the scheduled-task dialog through real clicks and key presses on controls looked up by
 * object name, and checks what it hands back. A task goes in through the static Tarea of
 * frmProgramacionTareas, the dialog fills its controls from it when opened, and closing leaves a
 * new task, none, or the one given in that same static. Since the static outlives dialogs and
 * tests, the fixture clears it before and after each test. Clock, message boxes and link opening
 * go through replaceable seams, so dates are fixed and warnings can be counted. A final plain test
 * covers the number parsing on its own.
 */
#include "CosturasPrueba.h"

#include "client/core/MainMod.h"
#include "client/workspace/EditorProgramacion.h"
#include "client/workspace/frmProgramacionTareas.h"
#include "common/Utilidades.h"
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "testsupport/CarpetaTemporal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using espacio::prueba::CosturasPrueba;
using nuvex::TareaProgramada;
using nuvex::TareaProgramadaPtr;

// Failed expectations show texts as texts.
void PrintTo(const QString &texto, std::ostream *salida)
{
    *salida << '"' << texto.toStdString() << '"';
}
// These overloads stay in the global namespace because gtest finds PrintTo by argument-dependent
// lookup, and QString and QDate live there. Moved into the unnamed namespace below, they would no
// longer be picked up.
void PrintTo(const QDate &fecha, std::ostream *salida)
{
    *salida << fecha.toString(Qt::ISODate).toStdString();
}

namespace {

// "Today" by the clock seam; far from the real date, so a control or task
// that read the system clock shows up.
const QDate Hoy(2026, 3, 18);
// The 30 seconds matter: the start time is kept to the minute, so falling back to this clock must
// give 10:15.
const QDateTime Ahora(Hoy, QTime(10, 15, 30));

// One bit per weekday, Monday in bit 0 and Sunday in bit 6. Several days are joined with |, so
// Monday and Friday give 1 + 16 = 17.
constexpr quint16 Lunes = 1, Martes = 2, Viernes = 16, Domingo = 64;
// One bit per month, January in bit 0 and December in bit 11. January and July together give 1 +
// 64 = 65.
constexpr quint16 Enero = 1, Julio = 64, Diciembre = 2048;

// The schedule members of a task, for comparing tasks field by field. The
// defaults are those of a new task dated by the clock seam.
struct Campos
{
    quint8 periodicidad = TareaProgramada::PeriodicidadDiaria;
    // The daily panel uses three forms of this value: 0 stands for working days, 1 for every day,
    // and a larger number for every that many days.
    quint16 intervaloDias = 1;
    QDate fechaInicio = Hoy;
    quint16 intervaloSemanas = 1;
    quint16 diasSemana = 0;
    // Between 1 and 31 this is a fixed day of the month. With 0 the monthly schedule is given by
    // ordinalMes and diaSemanaMes instead, for example the last Sunday.
    quint8 diaMes = 1;
    quint8 ordinalMes = 0;
    quint16 diaSemanaMes = 0;
    quint16 meses = 0;
    quint16 diasAlerta = 2;
    // Kept as HH:mm text, as the task stores it. A task may therefore hold a text that is no valid
    // time.
    QString horaInicio = QStringLiteral("00:00");
    bool activa = true;

    // The values are matched to the members by position, so their order must follow the
    // declarations above. Many share the type quint16, and two swapped getters would still
    // compile.
    static Campos De(const TareaProgramada &t)
    {
        return {t.Periodicidad(), t.IntervaloDias(), t.FechaInicio(), t.IntervaloSemanas(), t.DiasSemana(), t.DiaMes(),
            t.OrdinalMes(), t.DiaSemanaMes(), t.Meses(), t.DiasAlerta(), t.HoraInicio(), t.Activa()};
    }
    // Writes the schedule only. Name, database and last run are left alone, so a task filled this
    // way cannot be saved until the caller has given it the other two.
    void Poner(TareaProgramada &t) const
    {
        t.setPeriodicidad(periodicidad);
        t.setIntervaloDias(intervaloDias);
        t.setFechaInicio(fechaInicio);
        t.setIntervaloSemanas(intervaloSemanas);
        t.setDiasSemana(diasSemana);
        t.setDiaMes(diaMes);
        t.setOrdinalMes(ordinalMes);
        t.setDiaSemanaMes(diaSemanaMes);
        t.setMeses(meses);
        t.setDiasAlerta(diasAlerta);
        t.setHoraInicio(horaInicio);
        t.setActiva(activa);
    }
    // Compares every member, so a field added to the struct is checked in all the tests at once,
    // provided De and Poner carry it too.
    bool operator==(const Campos &) const = default;
};

// Placed in the same unnamed namespace as Campos so that gtest's lookup finds it. The quint8
// members are cast to int because a stream would otherwise print them as characters.
void PrintTo(const Campos &c, std::ostream *salida)
{
    *salida << "{periodicidad " << int(c.periodicidad) << ", dias " << c.intervaloDias << ", inicio "
            << c.fechaInicio.toString(Qt::ISODate).toStdString() << ", semanas " << c.intervaloSemanas
            << ", diasSemana " << c.diasSemana << ", diaMes " << int(c.diaMes) << ", ordinal " << int(c.ordinalMes)
            << ", diaSemanaMes " << c.diaSemanaMes << ", meses " << c.meses << ", alerta " << c.diasAlerta << ", hora "
            << c.horaInicio.toStdString() << ", activa " << c.activa << "}";
}

// The helpers are public: the case tables' lambdas drive the dialog through
// them.
class Programacion : public testing::Test
{
public:
    // Gives each test a fresh database file in its own temporary folder. The static task is
    // cleared as well, so a test that opens the dialog without setting one does not start from
    // another test's result.
    void SetUp() override
    {
        ASSERT_TRUE(m_carpeta.valida());
        const QString ruta = m_carpeta.ruta(QStringLiteral("bqz.mdb"));
        dao::Database::CrearPlantilla(ruta);
        m_bd = dao::Database::Abrir(ruta);
        frmProgramacionTareas::setTarea(nullptr);
    }
    // Runs before the fixture's members are destroyed, so a task left in the static does not keep
    // the database handle alive past the temporary folder.
    void TearDown() override { frmProgramacionTareas::setTarea(nullptr); }

    // A task as a caller hands it in: loaded from its row, so it has a
    // database, a name and a last run.
    TareaProgramadaPtr Guardada(const Campos &campos, const QString &nombre = QStringLiteral("Documentos"))
    {
        // The row is written through one object and read back through another, so the task
        // returned holds what the database stored and not what was set in memory. Tests that call
        // this in a loop reuse the default name and work on the same row.
        TareaProgramada nueva;
        campos.Poner(nueva);
        nueva.setNombre(nombre);
        nueva.setBD(m_bd);
        EXPECT_TRUE(nueva.Guardar());
        // The last run is recorded by name directly on the row, so this must come after Guardar
        // and before Cargar for the loaded task to carry it.
        EXPECT_TRUE(
            TareaProgramada::RegistrarUltimaEjecucion(*m_bd, nombre, QDateTime(QDate(2026, 3, 1), QTime(2, 0))));
        auto cargada = std::make_shared<TareaProgramada>();
        cargada->setNombre(nombre);
        cargada->setBD(m_bd);
        EXPECT_TRUE(cargada->Cargar());
        return cargada;
    }

    // Hands `tarea` in (unless told to leave Tarea alone) and shows a new
    // dialog without an owner, not modally, as a test can drive it.
    void Abrir(TareaProgramadaPtr tarea, bool fijarTarea = true)
    {
        // The task has to be in place before the dialog is built and shown. Passing false leaves
        // the static as the previous dialog left it, which differs from passing a null task, since
        // that clears it.
        if (fijarTarea)
            frmProgramacionTareas::setTarea(std::move(tarea));
        // The new dialog is built while the previous one still exists; the assignment then
        // destroys the old one. Pointers to controls obtained before this call are dangling after
        // it.
        m_dialogo = std::make_unique<frmProgramacionTareas>(sesion);
        m_dialogo->show();
    }

    // Finds a control by object name and type, so renaming a control in the dialog breaks the
    // tests here at run time, not at compile time. The check is an EXPECT because gtest's ASSERT
    // macros only work in functions returning void.
    template <class T> T *Control(const char *nombre) const
    {
        auto *control = m_dialogo->findChild<T *>(QString::fromLatin1(nombre));
        EXPECT_NE(control, nullptr) << nombre;
        return control;
    }
    QString Texto(const char *nombre) const { return Control<QLineEdit>(nombre)->text(); }
    bool Marcado(const char *nombre) const { return Control<QAbstractButton>(nombre)->isChecked(); }
    bool Habilitado(const char *nombre) const { return Control<QWidget>(nombre)->isEnabled(); }
    // Qt reports a widget as visible only when its ancestors are too, so this is false for a
    // control inside a hidden panel even if the control itself was never hidden.
    bool Visible(const char *nombre) const { return Control<QWidget>(nombre)->isVisible(); }

    // A click where a person would click: on the box or circle of an option
    // or check box, in the middle of a push button.
    void Pulsar(const char *nombre)
    {
        // An ASSERT that fails here ends this helper but not the test that called it. Requiring
        // visibility means the caller must first choose the option whose panel holds the button.
        auto *boton = Control<QAbstractButton>(nombre);
        ASSERT_NE(boton, nullptr);
        ASSERT_TRUE(boton->isVisible()) << nombre;
        // A check box or option can be wider than its box and label, and a click on the empty part
        // has no effect. Six pixels from the left edge at half height lands on the indicator.
        const QPoint punto = boton->isCheckable() ? QPoint(6, boton->height() / 2) : boton->rect().center();
        QTest::mouseClick(boton, Qt::LeftButton, Qt::NoModifier, punto);
    }
    void Escribir(const char *nombre, const QString &texto)
    {
        // Only the clearing is done by code; the text is typed key by key, so length limits and
        // validators apply as they do for a user. An empty text leaves the box empty.
        auto *caja = Control<QLineEdit>(nombre);
        caja->clear();
        QTest::keyClicks(caja, texto);
    }
    // The keys go straight to the named control, whether or not it has the focus. For the UpDown
    // controls, Up and Down act as clicks on their arrows.
    void Teclas(const char *nombre, Qt::Key tecla, int veces)
    {
        for (int i = 0; i < veces; ++i)
            QTest::keyClick(Control<QWidget>(nombre), tecla);
    }

    // Returns the texts shown since the list was last cleared and checks on the way that each was
    // a warning. It does not empty the list, so a test looping over cases must clear it between
    // them.
    QStringList Avisos() const
    {
        QStringList textos;
        for (const auto &m : m_costuras.mensajes->mostrados) {
            EXPECT_EQ(m.icono, plataforma::Mensajes::Icono::Aviso);
            textos << m.texto;
        }
        return textos;
    }

    // Declared first so the seams are in place before any other member is built and are removed
    // only after the dialog is gone.
    CosturasPrueba m_costuras {Ahora};
    salvix::test::CarpetaTemporal m_carpeta;
    // Shared with the tasks that get it through setBD. Declared after the folder, so the fixture
    // lets go of the database before the folder is removed.
    std::shared_ptr<dao::Database> m_bd;
    std::unique_ptr<frmProgramacionTareas> m_dialogo;
    SesionBqz sesion;
};

// Task → dialog → "Aceptar" → fields, then saved under the caller's name and
// loaded again.
TEST_F(Programacion, IdaYVueltaDeCadaPeriodicidad)
{
    // One row of the table: the schedule stored, the checks on the freshly opened dialog, and the
    // schedule expected after accepting. Members not named in entrada or salida keep the defaults
    // of Campos.
    struct Caso
    {
        const char *nombre;
        Campos entrada;
        std::function<void(Programacion &)> pantalla;
        Campos salida;
    };
    const Caso casos[] = {
        {"diaria todos los dias",
            {.intervaloDias = 1, .fechaInicio = QDate(2026, 1, 5), .horaInicio = QStringLiteral("06:30")},
            [](Programacion &p) {
                EXPECT_TRUE(p.Marcado("Option1"));
                EXPECT_TRUE(p.Marcado("Option6"));
                // The interval box shows 2 although the task holds 1, because the every-day option
                // already covers 1. The box is disabled, and the 1 returned below shows that the
                // option decides the value and not the box.
                EXPECT_EQ(p.Texto("Text1"), QStringLiteral("2"));
                EXPECT_FALSE(p.Habilitado("Text1"));
                EXPECT_FALSE(p.Habilitado("UpDown4"));
                EXPECT_EQ(p.Control<QDateEdit>("DTPicker1")->date(), QDate(2026, 1, 5));
                EXPECT_EQ(p.Control<QTimeEdit>("DTPicker5")->text(), QStringLiteral("06:30"));
            },
            {.intervaloDias = 1, .fechaInicio = QDate(2026, 1, 5), .horaInicio = QStringLiteral("06:30")}},
        {"diaria dias laborables", {.intervaloDias = 0, .horaInicio = QStringLiteral("12:00")},
            [](Programacion &p) {
                // An interval of 0 selects the working-days option. As in the case before, the box
                // shows its resting 2, which must not leak into the result.
                EXPECT_TRUE(p.Marcado("Option7"));
                EXPECT_EQ(p.Texto("Text1"), QStringLiteral("2"));
                EXPECT_FALSE(p.Habilitado("Text1"));
                EXPECT_FALSE(p.Habilitado("UpDown4"));
            },
            {.intervaloDias = 0, .horaInicio = QStringLiteral("12:00")}},
        {"diaria cada 5 dias",
            {.intervaloDias = 5, .fechaInicio = QDate(2025, 12, 31), .horaInicio = QStringLiteral("23:05")},
            [](Programacion &p) {
                // An interval other than 0 or 1 selects the third option, the one that enables the
                // box and takes its number.
                EXPECT_TRUE(p.Marcado("Option8"));
                EXPECT_EQ(p.Texto("Text1"), QStringLiteral("5"));
                EXPECT_TRUE(p.Habilitado("Text1"));
                EXPECT_TRUE(p.Habilitado("UpDown4"));
            },
            {.intervaloDias = 5, .fechaInicio = QDate(2025, 12, 31), .horaInicio = QStringLiteral("23:05")}},
        {"semanal lunes y viernes cada 2 semanas",
            {.periodicidad = TareaProgramada::PeriodicidadSemanal,
                .fechaInicio = QDate(2024, 1, 1),
                .intervaloSemanas = 2,
                .diasSemana = Lunes | Viernes,
                .horaInicio = QStringLiteral("21:00")},
            [](Programacion &p) {
                EXPECT_TRUE(p.Marcado("Option2"));
                EXPECT_TRUE(p.Visible("Picture10"));
                EXPECT_EQ(p.Texto("Text3"), QStringLiteral("2"));
                // Bits 0 and 4 of the mask 17 are set, which are Check1 and Check5: the check box
                // number is the bit number plus one.
                const bool esperadas[] = {true, false, false, false, true, false, false};
                for (int i = 0; i < 7; ++i) {
                    // Held in a named variable because constData points into it; the buffer must
                    // outlive the calls below.
                    const QByteArray casilla = "Check" + QByteArray::number(i + 1);
                    EXPECT_EQ(p.Marcado(casilla.constData()), esperadas[i]) << casilla.constData();
                }
            },
            // The start date is not the weekly panel's: the new task's own.
            {.periodicidad = TareaProgramada::PeriodicidadSemanal,
                .intervaloSemanas = 2,
                .diasSemana = Lunes | Viernes,
                .horaInicio = QStringLiteral("21:00")}},
        {"mensual dia 15 de enero y julio",
            {.periodicidad = TareaProgramada::PeriodicidadMensual, .diaMes = 15, .meses = Enero | Julio},
            [](Programacion &p) {
                EXPECT_TRUE(p.Marcado("Option3"));
                EXPECT_TRUE(p.Marcado("Option9"));
                EXPECT_EQ(p.Texto("Text2"), QStringLiteral("15"));
                EXPECT_TRUE(p.Habilitado("UpDown1"));
                EXPECT_FALSE(p.Habilitado("Combo1"));
                EXPECT_FALSE(p.Habilitado("Combo2"));
                // Month boxes start at Check8 for bit 0, so July, bit 6, is Check14. Check19 is
                // December, bit 11, and checks that a month outside the mask stays clear.
                EXPECT_TRUE(p.Marcado("Check8"));
                EXPECT_TRUE(p.Marcado("Check14"));
                EXPECT_FALSE(p.Marcado("Check19"));
            },
            {.periodicidad = TareaProgramada::PeriodicidadMensual, .diaMes = 15, .meses = Enero | Julio}},
        {"mensual ultimo domingo de diciembre",
            {.periodicidad = TareaProgramada::PeriodicidadMensual,
                .diaMes = 0,
                .ordinalMes = TareaProgramada::OrdinalUltimo,
                .diaSemanaMes = Domingo,
                .meses = Diciembre},
            [](Programacion &p) {
                EXPECT_TRUE(p.Marcado("Option10"));
                // Ordinal 5 is the fifth entry of the first list and weekday bit 64 the seventh of
                // the second. The result below is written with plain numbers, which pins the
                // stored values and not just the names of the constants.
                EXPECT_EQ(p.Control<QComboBox>("Combo1")->currentText(), QStringLiteral("último"));
                EXPECT_EQ(p.Control<QComboBox>("Combo2")->currentText(), QStringLiteral("domingo"));
                EXPECT_TRUE(p.Habilitado("Combo1"));
                EXPECT_TRUE(p.Habilitado("Combo2"));
                // The disabled day box shows 1 while the task holds 0. The task returned must
                // still hold 0, since that value is what marks the ordinal form.
                EXPECT_EQ(p.Texto("Text2"), QStringLiteral("1"));
                EXPECT_FALSE(p.Habilitado("UpDown1"));
            },
            {.periodicidad = TareaProgramada::PeriodicidadMensual,
                .diaMes = 0,
                .ordinalMes = 5,
                .diaSemanaMes = 64,
                .meses = Diciembre}},
        {"al iniciar con 7 dias de alerta",
            {.periodicidad = TareaProgramada::PeriodicidadAlIniciar,
                .diasAlerta = 7,
                .horaInicio = QStringLiteral("08:45")},
            [](Programacion &p) {
                EXPECT_TRUE(p.Marcado("Option4"));
                EXPECT_EQ(p.Texto("Text5"), QStringLiteral("7"));
                EXPECT_FALSE(p.Visible("DTPicker5"));
            },
            // The hidden start time is still stored.
            {.periodicidad = TareaProgramada::PeriodicidadAlIniciar,
                .diasAlerta = 7,
                .horaInicio = QStringLiteral("08:45")}},
        {"al apagar vuelve diaria desde hoy",
            {.periodicidad = TareaProgramada::PeriodicidadAlApagar,
                .intervaloDias = 3,
                .fechaInicio = QDate(2025, 6, 1),
                .horaInicio = QStringLiteral("19:10"),
                .activa = true},
            [](Programacion &p) {
                // The dialog has no option for this periodicity, so it opens as a daily task with
                // its defaults: the interval goes from 3 to 1 and the start from June 2025 to
                // today. Only the time and the enabled state survive.
                EXPECT_TRUE(p.Marcado("Option1"));
                EXPECT_TRUE(p.Marcado("Option6"));
                EXPECT_EQ(p.Control<QDateEdit>("DTPicker1")->date(), Hoy);
                EXPECT_TRUE(p.Marcado("Check20"));
            },
            {.horaInicio = QStringLiteral("19:10"), .activa = true}},
        // The controls' ranges limit what is typed, not what is loaded: a
        // stored value beyond them is shown and given back as it is.
        {"diaria cada 150 dias", {.intervaloDias = 150, .horaInicio = QStringLiteral("05:00")},
            [](Programacion &p) { EXPECT_EQ(p.Texto("Text1"), QStringLiteral("150")); },
            {.intervaloDias = 150, .horaInicio = QStringLiteral("05:00")}},
        {"semanal cada 999 semanas",
            {.periodicidad = TareaProgramada::PeriodicidadSemanal, .intervaloSemanas = 999, .diasSemana = Martes},
            [](Programacion &p) { EXPECT_EQ(p.Texto("Text3"), QStringLiteral("999")); },
            {.periodicidad = TareaProgramada::PeriodicidadSemanal, .intervaloSemanas = 999, .diasSemana = Martes}},
        {"al iniciar con 150 dias de alerta",
            {.periodicidad = TareaProgramada::PeriodicidadAlIniciar, .diasAlerta = 150},
            [](Programacion &p) { EXPECT_EQ(p.Texto("Text5"), QStringLiteral("150")); },
            {.periodicidad = TareaProgramada::PeriodicidadAlIniciar, .diasAlerta = 150}},
        {"deshabilitada sigue deshabilitada", {.horaInicio = QStringLiteral("03:00"), .activa = false},
            [](Programacion &p) { EXPECT_FALSE(p.Marcado("Check20")); },
            {.horaInicio = QStringLiteral("03:00"), .activa = false}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const TareaProgramadaPtr entrada = Guardada(caso.entrada);
        // Taken before the dialog sees the task and compared after accepting, to show that the
        // dialog works on a copy and leaves the caller's object untouched.
        const QString serieEntrada = entrada->Serializado();
        Abrir(entrada);
        caso.pantalla(*this);
        Pulsar("Command7");

        const TareaProgramadaPtr salida = frmProgramacionTareas::Tarea();
        ASSERT_NE(salida, nullptr);
        // Compares pointers: accepting must put a new object in the static, even when nothing was
        // edited.
        EXPECT_NE(salida, entrada);
        EXPECT_FALSE(m_dialogo->isVisible());
        EXPECT_EQ(m_dialogo->result(), QDialog::Accepted);
        EXPECT_EQ(Campos::De(*salida), caso.salida);
        // The result carries the schedule alone. It has no database, name or last run, so the
        // caller has to supply the first two before saving.
        EXPECT_EQ(salida->BD(), nullptr);
        EXPECT_TRUE(salida->Nombre().isEmpty());
        EXPECT_TRUE(TareaProgramada::EsFechaCero(salida->FechaUltimaEjecucion()));
        EXPECT_EQ(entrada->Serializado(), serieEntrada);

        // The caller names it and saves it over the old row, whose last run
        // stays; loaded again it is the same task.
        salida->setNombre(QStringLiteral("Documentos"));
        salida->setBD(m_bd);
        ASSERT_TRUE(salida->Guardar());
        TareaProgramada leida;
        leida.setNombre(QStringLiteral("Documentos"));
        leida.setBD(m_bd);
        ASSERT_TRUE(leida.Cargar());
        EXPECT_EQ(Campos::De(leida), caso.salida);
        EXPECT_EQ(leida.Serializado(), salida->Serializado());
        // The date registered by Guardada must still be there. Saving a task that has no last run
        // of its own may not wipe the one in the row.
        EXPECT_EQ(leida.FechaUltimaEjecucion(), QDateTime(QDate(2026, 3, 1), QTime(2, 0)));
    }
}

// A day of the month the task table refuses (an older row, another writer)
// still comes back from an untouched "Aceptar" as it was.
TEST_F(Programacion, UnDiaDelMesFueraDeRangoVuelveSinTocar)
{
    // Built in memory without Guardada, because the table would refuse to save day 40. It exceeds
    // the 31 at which the arrows stop, yet it is shown and returned unchanged.
    auto tarea = std::make_shared<TareaProgramada>();
    Campos {.periodicidad = TareaProgramada::PeriodicidadMensual, .diaMes = 40, .meses = Enero}.Poner(*tarea);
    Abrir(tarea);
    EXPECT_EQ(Texto("Text2"), QStringLiteral("40"));
    Pulsar("Command7");
    ASSERT_NE(frmProgramacionTareas::Tarea(), nullptr);
    EXPECT_EQ(frmProgramacionTareas::Tarea()->DiaMes(), 40);
}

// The start time is typed as a person types it, wherever the click into the
// box put the cursor.
TEST_F(Programacion, LaHoraSeTecleaComoSeEscribe)
{
    // Each row puts the cursor into the box in a different way before the same kind of typing.
    // With or without the colon, the digits must fill hours and then minutes.
    const struct
    {
        const char *nombre;
        std::function<void(QTimeEdit *)> entrar;
        const char *teclas;
        QTime hora;
    } casos[] = {
        {"click on the minutes, 2200",
            [](QTimeEdit *h) { QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(h->width() / 2, h->height() / 2)); },
            "2200", QTime(22, 0)},
        {"click on the hours, 22:00",
            [](QTimeEdit *h) { QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(4, h->height() / 2)); }, "22:00",
            QTime(22, 0)},
        {"tab into the box, 0715", [](QTimeEdit *h) { h->setFocus(Qt::TabFocusReason); }, "0715", QTime(7, 15)},
        {"everything selected, 1830",
            [](QTimeEdit *h) {
                // Tab, then Right, then Ctrl+A leaves the whole text selected, which differs from
                // the single section a time edit normally selects.
                h->setFocus(Qt::TabFocusReason);
                QTest::keyClick(h, Qt::Key_Right);
                QTest::keyClick(h, Qt::Key_A, Qt::ControlModifier);
            },
            "1830", QTime(18, 30)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Starting from 06:45, which is no row's expected time, means that a digit left over from
        // the old value shows up in the result.
        Abrir(Guardada({.horaInicio = QStringLiteral("06:45")}));
        // Focus events are delivered only to an active window, and how the box reacts to gaining
        // the focus is what is being tested here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialogo.get()));
        auto *hora = Control<QTimeEdit>("DTPicker5");
        // Moves the focus elsewhere first, so that entering the time box is a real change of focus
        // even if the dialog opened with the focus there.
        Control<QWidget>("Check20")->setFocus();
        c.entrar(hora);
        QTest::keyClicks(hora, QLatin1String(c.teclas));
        EXPECT_EQ(hora->time(), c.hora) << hora->text().toStdString();
        Pulsar("Command7");
        ASSERT_NE(frmProgramacionTareas::Tarea(), nullptr);
        EXPECT_EQ(frmProgramacionTareas::Tarea()->HoraInicio(), c.hora.toString(QStringLiteral("HH:mm")));
    }
}

TEST_F(Programacion, HoraQueNoSeLeeComoHoraMuestraLaActual)
{
    auto tarea = std::make_shared<TareaProgramada>();
    // Neither 25 nor 99 is possible in a time, so the box takes the clock's 10:15. Accepting then
    // stores the time shown, and the unreadable text is gone.
    tarea->setHoraInicio(QStringLiteral("25:99"));
    Abrir(tarea);
    EXPECT_EQ(Control<QTimeEdit>("DTPicker5")->text(), QStringLiteral("10:15"));
    Pulsar("Command7");
    ASSERT_NE(frmProgramacionTareas::Tarea(), nullptr);
    EXPECT_EQ(frmProgramacionTareas::Tarea()->HoraInicio(), QStringLiteral("10:15"));
}

TEST_F(Programacion, SinTareaAbreConLosValoresPorDefecto)
{
    Abrir(nullptr);
    EXPECT_TRUE(Marcado("Option1"));
    EXPECT_TRUE(Marcado("Option6"));
    EXPECT_EQ(Control<QDateEdit>("DTPicker1")->date(), Hoy);
    // The dialog's own default time is 23:59, while a new task has 00:00. This is the one field in
    // which the accepted result below differs from a default Campos.
    EXPECT_EQ(Control<QTimeEdit>("DTPicker5")->text(), QStringLiteral("23:59"));
    EXPECT_TRUE(Marcado("Check20"));
    EXPECT_TRUE(Marcado("Option9"));
    EXPECT_EQ(Texto("Text2"), QStringLiteral("1"));
    EXPECT_EQ(Texto("Text3"), QStringLiteral("1"));
    // Shown but not used: the every-day option is selected, so the task accepted below has an
    // interval of 1.
    EXPECT_EQ(Texto("Text1"), QStringLiteral("2"));
    EXPECT_EQ(Texto("Text5"), QStringLiteral("2"));
    for (const char *apagado : {"Text1", "UpDown4", "Combo1", "Combo2"})
        EXPECT_FALSE(Habilitado(apagado)) << apagado;
    EXPECT_EQ(Control<QComboBox>("Combo1")->count(), 5);
    EXPECT_EQ(Control<QComboBox>("Combo1")->currentText(), QStringLiteral("primer"));
    EXPECT_EQ(Control<QComboBox>("Combo2")->count(), 7);
    EXPECT_EQ(Control<QComboBox>("Combo2")->currentText(), QStringLiteral("lunes"));

    Pulsar("Command7");
    ASSERT_NE(frmProgramacionTareas::Tarea(), nullptr);
    EXPECT_EQ(Campos::De(*frmProgramacionTareas::Tarea()), (Campos {.horaInicio = QStringLiteral("23:59")}));
}

// Each refusal shows its warning once, keeps the dialog open as the user
// left it and leaves Tarea alone.
TEST_F(Programacion, AceptarRechazaLoQueNoEsUnaTarea)
{
    // Each row starts from a default daily task and makes one edit that must be refused. The
    // warning is held as a pointer to the editor's own text, so a change of wording needs no
    // change here.
    struct Caso
    {
        const char *nombre;
        std::function<void(Programacion &)> editar;
        const QString *aviso;
    };
    const Caso casos[] = {
        {"semanal sin dias", [](Programacion &p) { p.Pulsar("Option2"); }, &EditorProgramacion::AvisoSemanal},
        {"mensual sin meses", [](Programacion &p) { p.Pulsar("Option3"); }, &EditorProgramacion::AvisoMensual},
        {"alerta vacia",
            [](Programacion &p) {
                p.Pulsar("Option4");
                p.Escribir("Text5", QString());
            },
            &EditorProgramacion::AvisoAlerta},
        {"alerta cero",
            [](Programacion &p) {
                p.Pulsar("Option4");
                p.Escribir("Text5", QStringLiteral("0"));
            },
            &EditorProgramacion::AvisoAlerta},
        {"alerta que no es numero",
            [](Programacion &p) {
                p.Pulsar("Option4");
                p.Escribir("Text5", QStringLiteral("x"));
            },
            &EditorProgramacion::AvisoAlerta},
        {"alerta con numero y letra",
            [](Programacion &p) {
                p.Pulsar("Option4");
                // LeerNumero would read 5 from this text, so its refusal shows that accepting
                // requires the whole box to be a number.
                p.Escribir("Text5", QStringLiteral("5x"));
            },
            &EditorProgramacion::AvisoAlerta},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The seam lives as long as the fixture, so warnings from earlier rows would otherwise be
        // counted again in the exact comparison below.
        m_costuras.mensajes->mostrados.clear();
        const TareaProgramadaPtr entrada = Guardada({});
        Abrir(entrada);
        caso.editar(*this);
        // Read from the screen before accepting, so the check at the end of the loop shows that
        // the refusal did not move the user to another option. The rows use options 2, 3 and 4
        // only.
        const int periodicidad = Marcado("Option2") ? 2 : Marcado("Option3") ? 3 : 4;
        Pulsar("Command7");
        EXPECT_EQ(Avisos(), QStringList {*caso.aviso});
        EXPECT_TRUE(m_dialogo->isVisible());
        // The same pointer as was handed in: a refusal neither replaces nor clears the static.
        EXPECT_EQ(frmProgramacionTareas::Tarea(), entrada);
        const QByteArray opcion = "Option" + QByteArray::number(periodicidad);
        EXPECT_TRUE(Marcado(opcion.constData()));
    }
}

TEST_F(Programacion, DiasDeAlertaValidos)
{
    // 1 and 99 are the ends of the accepted range. Of 123 the box keeps the first two characters,
    // so typing it gives 12 and no warning.
    const struct
    {
        const char *texto;
        quint16 dias;
    } casos[] = {{"1", 1}, {"99", 99}, {"123", 12}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.texto);
        Abrir(nullptr);
        Pulsar("Option4");
        Escribir("Text5", QString::fromLatin1(caso.texto));
        Pulsar("Command7");
        // The list is not cleared in this loop, so the check also covers the rows before.
        EXPECT_TRUE(m_costuras.mensajes->mostrados.isEmpty());
        ASSERT_NE(frmProgramacionTareas::Tarea(), nullptr);
        EXPECT_EQ(frmProgramacionTareas::Tarea()->Periodicidad(), TareaProgramada::PeriodicidadAlIniciar);
        EXPECT_EQ(frmProgramacionTareas::Tarea()->DiasAlerta(), caso.dias);
    }
}

TEST_F(Programacion, LoQueDevuelveCadaFormaDeCerrar)
{
    // The three things a closed dialog can leave behind: a new task, a null pointer, or the very
    // object that was handed in. A caller can thus tell cancelling from closing by the title bar.
    enum class Queda { Nueva, Ninguna, LaDada };
    struct Caso
    {
        const char *nombre;
        std::function<void(Programacion &)> cerrar;
        Queda queda;
    };
    const Caso casos[] = {
        {"aceptar sin cambios", [](Programacion &p) { p.Pulsar("Command7"); }, Queda::Nueva},
        {"enter", [](Programacion &p) { QTest::keyClick(p.Control<QWidget>("Option1"), Qt::Key_Return); },
            Queda::Nueva},
        {"cancelar", [](Programacion &p) { p.Pulsar("Command5"); }, Queda::Ninguna},
        // Esc reaches the dialog from the control that has the focus.
        {"esc", [](Programacion &p) { QTest::keyClick(p.Control<QWidget>("Option1"), Qt::Key_Escape); },
            Queda::Ninguna},
        {"esc desde la caja de alerta",
            [](Programacion &p) {
                // The alert box is in a panel that is hidden until this option is chosen, and the
                // key must come from a control in use.
                p.Pulsar("Option4");
                QTest::keyClick(p.Control<QWidget>("Text5"), Qt::Key_Escape);
            },
            Queda::Ninguna},
        {"boton de cierre", [](Programacion &p) { EXPECT_TRUE(p.m_dialogo->close()); }, Queda::LaDada},
        {"cierre tras aceptar rechazado",
            [](Programacion &p) {
                // Weekly without a day is refused, so the dialog stays open. Closing it afterwards
                // must count as a plain close, with no trace of the failed attempt.
                p.Pulsar("Option2");
                p.Pulsar("Command7");
                EXPECT_TRUE(p.m_dialogo->isVisible());
                EXPECT_TRUE(p.m_dialogo->close());
            },
            Queda::LaDada},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Interval 0 differs from the default of 1, so finding 0 in the new task proves that it
        // was built from the loaded values.
        const TareaProgramadaPtr entrada = Guardada({.intervaloDias = 0});
        Abrir(entrada);
        caso.cerrar(*this);
        EXPECT_FALSE(m_dialogo->isVisible());
        const TareaProgramadaPtr queda = frmProgramacionTareas::Tarea();
        switch (caso.queda) {
        case Queda::Nueva:
            ASSERT_NE(queda, nullptr);
            EXPECT_NE(queda, entrada);
            EXPECT_EQ(queda->IntervaloDias(), 0);
            break;
        case Queda::Ninguna:
            EXPECT_EQ(queda, nullptr);
            break;
        case Queda::LaDada:
            EXPECT_EQ(queda, entrada);
            break;
        }
    }
}

// Tarea outlives each dialog: a caller that sets nothing sees what the
// previous showing left.
TEST_F(Programacion, UnaSegundaVistaSinTareaCargaElResultadoAnterior)
{
    Abrir(nullptr);
    Pulsar("Option2");
    Pulsar("Check2");
    // The weeks box starts at 1, so two steps up give 3.
    Teclas("UpDown3", Qt::Key_Up, 2);
    Pulsar("Command7");
    const TareaProgramadaPtr primera = frmProgramacionTareas::Tarea();
    ASSERT_NE(primera, nullptr);

    // The static still holds the first result, and opening the dialog loads it without replacing
    // it.
    Abrir(nullptr, false);
    EXPECT_TRUE(Marcado("Option2"));
    EXPECT_TRUE(Marcado("Check2"));
    EXPECT_FALSE(Marcado("Check1"));
    EXPECT_EQ(Texto("Text3"), QStringLiteral("3"));
    EXPECT_EQ(frmProgramacionTareas::Tarea(), primera);
    // Cancelling sets the static to null, and that is what brings the defaults back the next time.
    Pulsar("Command5");

    // After "Cancelar" the next showing has the defaults again.
    Abrir(nullptr, false);
    EXPECT_TRUE(Marcado("Option1"));
    EXPECT_TRUE(Marcado("Option6"));
    EXPECT_EQ(Control<QDateEdit>("DTPicker1")->date(), Hoy);
    EXPECT_EQ(Control<QTimeEdit>("DTPicker5")->text(), QStringLiteral("23:59"));
    EXPECT_TRUE(Marcado("Check20"));
    EXPECT_TRUE(Marcado("Option9"));
    EXPECT_EQ(Texto("Text2"), QStringLiteral("1"));
    EXPECT_EQ(Texto("Text3"), QStringLiteral("1"));
}

TEST_F(Programacion, TareaSeLeeUnaVezAlMostrar)
{
    const TareaProgramadaPtr semanal = Guardada({.periodicidad = TareaProgramada::PeriodicidadSemanal,
        .diasSemana = Domingo,
        .horaInicio = QStringLiteral("05:00")});
    Abrir(semanal);
    // Cleared while the dialog is open. The Sunday schedule must still come back on accepting, so
    // callers may change the static after showing without affecting the open dialog.
    frmProgramacionTareas::setTarea(nullptr);
    EXPECT_TRUE(Marcado("Option2"));
    Pulsar("Command7");
    ASSERT_NE(frmProgramacionTareas::Tarea(), nullptr);
    EXPECT_EQ(frmProgramacionTareas::Tarea()->DiasSemana(), Domingo);
}

TEST_F(Programacion, CadaPeriodicidadMuestraSuPanel)
{
    // The option selected on opening comes last, so that each click in the loop is a real change
    // of panel.
    const struct
    {
        const char *opcion;
        const char *panel;
        const char *titulo;
        bool hora;
    } casos[] = {
        {"Option2", "Picture10", "Copiar estos días de la semana", true},
        {"Option3", "Picture4", "Copiar el siguiente día de los siguientes meses", true},
        {"Option4", "Picture5", "Copiar al iniciar el sistema", false},
        {"Option1", "Picture9", "Realizar esta tarea", true},
    };
    Abrir(nullptr);
    EXPECT_EQ(m_dialogo->focusWidget(), Control<QWidget>("Option1"));
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.opcion);
        Pulsar(caso.opcion);
        // Requires exactly the expected panel to be visible and the other three hidden. The names
        // are compared with qstrcmp because == on two char pointers would compare addresses.
        for (const char *panel : {"Picture9", "Picture10", "Picture4", "Picture5"})
            EXPECT_EQ(Visible(panel), qstrcmp(panel, caso.panel) == 0) << panel;
        EXPECT_FALSE(Visible("Picture11"));
        EXPECT_EQ(Control<QGroupBox>("Frame6")->title(), QString::fromUtf8(caso.titulo));
        EXPECT_EQ(Visible("DTPicker5"), caso.hora);
    }
}

TEST_F(Programacion, LasOpcionesHabilitanSusCajas)
{
    Abrir(nullptr);
    Pulsar("Option8");
    EXPECT_TRUE(Habilitado("UpDown4"));
    Pulsar("Option7");
    EXPECT_FALSE(Habilitado("UpDown4"));
    // The monthly option must come first: the next click needs Option10 to be visible, and its
    // panel is hidden until then.
    Pulsar("Option3");
    Pulsar("Option10");
    EXPECT_TRUE(Habilitado("Combo1"));
    EXPECT_TRUE(Habilitado("Combo2"));
    EXPECT_FALSE(Habilitado("UpDown1"));
    EXPECT_FALSE(Habilitado("Text2"));
    Pulsar("Option9");
    EXPECT_FALSE(Habilitado("Combo1"));
    EXPECT_TRUE(Habilitado("Text2"));
}

// The number boxes change only through their arrows, between 1 and their
// highest value.
TEST_F(Programacion, LasFlechasSeDetienenEnUnoYEnSuMaximo)
{
    const struct
    {
        const char *opcion;
        const char *caja;
        const char *flechas;
        int maximo;
    } casos[] = {
        {"Option8", "Text1", "UpDown4", 100},
        {"Option2", "Text3", "UpDown3", 300},
        {"Option3", "Text2", "UpDown1", 31},
    };
    Abrir(nullptr);
    Pulsar("Option1");
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caja);
        Pulsar(caso.opcion);
        // Three steps down are enough from the starting 2 or 1, and the surplus ones check that
        // the value stays at 1 and does not wrap round.
        Teclas(caso.flechas, Qt::Key_Down, 3);
        EXPECT_EQ(Texto(caso.caja), QStringLiteral("1"));
        // A digit typed on the arrows must be ignored; the value changes by steps only.
        QTest::keyClicks(Control<QWidget>(caso.flechas), QStringLiteral("7"));
        EXPECT_EQ(Texto(caso.caja), QStringLiteral("1"));
        // Starting from 1, a maximum of 31 needs 30 steps. The 33 sent leave three to spare, which
        // must neither pass the limit nor wrap back to 1.
        Teclas(caso.flechas, Qt::Key_Up, caso.maximo + 2);
        EXPECT_EQ(Texto(caso.caja), QString::number(caso.maximo));
    }
    Pulsar("Option3");
    // A monthly task without a month is refused, so one is ticked to let the day of 31 left by the
    // last row be accepted.
    Pulsar("Check8");
    Pulsar("Command7");
    ASSERT_NE(frmProgramacionTareas::Tarea(), nullptr);
    EXPECT_EQ(frmProgramacionTareas::Tarea()->DiaMes(), 31);
}

TEST_F(Programacion, AyudaAbreElTemaDelManual)
{
    const QString master = m_carpeta.ruta(QStringLiteral("master.ini"));
    // Writes the manual's base address to an ini file that the configuration then reads, so the
    // test depends on no settings of the machine.
    ASSERT_TRUE(Utilidades::EscribirIni(QStringLiteral("GUI"), QStringLiteral("URLManual"),
        QStringLiteral("https://ayuda.example/manualsalvix"), master));
    sesion.objConfig = std::make_shared<nuvex::Configuracion>();
    sesion.objConfig->setArchivoMaster(master);
    Abrir(nullptr);
    Pulsar("Command6");
    sesion.objConfig.reset();
    // The dialog appends its own topic to the base address after a slash and hands it over once.
    // The seam records the address, so no browser opens.
    EXPECT_EQ(m_costuras.abridor->entregadas,
        QList<QUrl> {QUrl(QStringLiteral("https://ayuda.example/manualsalvix/tareas_programadas"))});
    EXPECT_TRUE(m_dialogo->isVisible());
}

TEST(LecturaDeNumeros, NumeroAlPrincipioRedondeadoAPar)
{
    // Reads the number at the start of the text and ignores the rest; without one the result is 0.
    // Halves go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0.
    const struct
    {
        const char *texto;
        qint64 numero;
    } casos[] = {{"12", 12}, {" 7", 7}, {"2.5", 2}, {"3.5", 4}, {"0.5", 0}, {"5x", 5}, {"x5", 0}, {"", 0}, {".5", 0},
        {"-1", -1}};
    for (const auto &caso : casos)
        EXPECT_EQ(EditorProgramacion::LeerNumero(QString::fromLatin1(caso.texto)), caso.numero) << caso.texto;
    // The strict counterpart: spaces around the number are allowed, but any other leftover gives
    // nullopt. An empty text gives nullopt too, where LeerNumero gives 0, so callers can tell a
    // missing number from a zero.
    EXPECT_EQ(EditorProgramacion::NumeroCompleto(QStringLiteral(" 9 ")), 9.0);
    EXPECT_EQ(EditorProgramacion::NumeroCompleto(QStringLiteral("9x")), std::nullopt);
    EXPECT_EQ(EditorProgramacion::NumeroCompleto(QString()), std::nullopt);
}

} // namespace
