// The progress-log logic without a display: how an entry's type flags turn
// into the row's type and the counters, how counters continue from a text the
// host wrote, and how percentages round and hold.
#include "selector/RegistroProgreso.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using archpick::FilaLog;
using archpick::RegistroProgreso;
using nuvex::EntradaRegistro;

namespace {

// Day, month, minute and second are single digits, so the expected 05/03/2026 14:07:09 also proves
// the zero padding and that the day comes before the month.
const QDateTime kMomento(QDate(2026, 3, 5), QTime(14, 7, 9));

// One row of the type table: the flags of a single entry, then what a new log must hold after it.
// A counter expected as "-" was not touched by that entry, which is different from a counter at
// "0".
struct CasoTipo
{
    quint8 tipo;
    const char *icono;
    const char *palabra;
    const char *errores;
    const char *avisos;
    const char *procesados;
};

// GoogleTest finds this overload by the argument's type and uses it to name the parameter in a
// failure; without it the struct would print as raw bytes. The cast to int matters because a
// quint8 streams as a character, so 64 would show as @.
void PrintTo(const CasoTipo &caso, std::ostream *os)
{
    *os << "tipo " << int(caso.tipo);
}

class CtlLogTipo : public testing::TestWithParam<CasoTipo>
{
};

// Each case builds its own log, so the counters start from "-" and one entry can take them no
// further than "1". The returned row and the state of the log are checked together, since
// EntradaLog produces both in one call.
TEST_P(CtlLogTipo, DaLaPalabraElIconoYLosContadores)
{
    const CasoTipo &caso = GetParam();
    RegistroProgreso registro;
    const FilaLog fila = registro.EntradaLog(EntradaRegistro(caso.tipo, QStringLiteral("copiado a.txt"), kMomento));

    EXPECT_EQ(fila.Icono, QString::fromUtf8(caso.icono));
    EXPECT_EQ(fila.Tipo, QString::fromUtf8(caso.palabra));
    EXPECT_EQ(fila.FechaHora, QStringLiteral("05/03/2026 14:07:09"));
    EXPECT_EQ(fila.Informacion, QStringLiteral("copiado a.txt"));
    EXPECT_EQ(registro.NumErrores(), QString::fromUtf8(caso.errores));
    EXPECT_EQ(registro.NumAvisos(), QString::fromUtf8(caso.avisos));
    EXPECT_EQ(registro.ArchivosProcesados(), QString::fromUtf8(caso.procesados));
    EXPECT_EQ(registro.Estado(), QStringLiteral("copiado a.txt"));
    // Entries never touch the percentages or the description.
    EXPECT_EQ(registro.PorcenActual(), QStringLiteral("-"));
    EXPECT_EQ(registro.Descripcion(), QStringLiteral("-"));
}

// The table fixes two separate rules. For the row's word and icon one flag wins: 128 first, then
// 1, then 8 or 64, then 16 or 32; 2, 4 and 0 leave both empty. The counters ignore that ranking:
// 16 | 8 = 24 shows as Aviso yet adds one error and one warning. Two flags of the same class still
// count once, as 16 | 32 = 48 gives one error. Each tipo appears once in the table, because it
// becomes part of the test name and names must not repeat.
INSTANTIATE_TEST_SUITE_P(CtlLog, CtlLogTipo,
    testing::Values(CasoTipo {1, "g", "Información", "-", "-", "-"}, CasoTipo {128, "j", "Información", "-", "-", "1"},
        CasoTipo {16, "i", "Error", "1", "-", "-"}, CasoTipo {32, "i", "Error", "1", "-", "-"},
        CasoTipo {16 | 32, "i", "Error", "1", "-", "-"}, CasoTipo {8, "h", "Aviso", "-", "1", "-"},
        CasoTipo {64, "h", "Aviso", "-", "1", "-"}, CasoTipo {16 | 128, "j", "Información", "1", "-", "1"},
        CasoTipo {32 | 128, "j", "Información", "1", "-", "1"}, CasoTipo {16 | 8, "h", "Aviso", "1", "1", "-"},
        CasoTipo {8 | 1, "g", "Información", "-", "1", "-"}, CasoTipo {32 | 1, "g", "Información", "1", "-", "-"},
        CasoTipo {1 | 128, "j", "Información", "-", "-", "1"}, CasoTipo {255, "j", "Información", "1", "1", "1"},
        CasoTipo {2, "", "", "-", "-", "-"}, CasoTipo {4, "", "", "-", "-", "-"},
        CasoTipo {2 | 4, "", "", "-", "-", "-"}, CasoTipo {0, "", "", "-", "-", "-"}),
    [](const testing::TestParamInfo<CasoTipo> &info) { return "Tipo" + std::to_string(info.param.tipo); });

// The counters and percentages are texts that start as a dash, while the bars are numbers and
// start at 0. The log is const here, so reading it must not need a change to it.
TEST(CtlLogRegistro, EmpiezaConGuionesYBarrasACero)
{
    const RegistroProgreso registro;
    for (const QString &texto : {registro.Descripcion(), registro.Estado(), registro.ArchivosProcesados(),
             registro.NumErrores(), registro.NumAvisos(), registro.PorcenActual(), registro.PorcenTotal()})
        EXPECT_EQ(texto, QStringLiteral("-"));
    EXPECT_EQ(registro.BarraActual(), 0);
    EXPECT_EQ(registro.BarraTotal(), 0);
}

TEST(CtlLogRegistro, CadaEntradaSumaUnoAlContadorDeSuClase)
{
    // One log takes all six entries, so the counters carry over: errors go from "-" to 1, 2 and 3.
    // The state is replaced and not accumulated, which leaves the text of the last entry.
    RegistroProgreso registro;
    for (int i = 0; i < 3; ++i)
        registro.EntradaLog(EntradaRegistro(16, QStringLiteral("error %1").arg(i)));
    registro.EntradaLog(EntradaRegistro(64, QStringLiteral("aviso final")));
    registro.EntradaLog(EntradaRegistro(128, QStringLiteral("hecho 1")));
    registro.EntradaLog(EntradaRegistro(128, QStringLiteral("hecho 2")));

    EXPECT_EQ(registro.NumErrores(), QStringLiteral("3"));
    EXPECT_EQ(registro.NumAvisos(), QStringLiteral("1"));
    EXPECT_EQ(registro.ArchivosProcesados(), QStringLiteral("2"));
    EXPECT_EQ(registro.Estado(), QStringLiteral("hecho 2"));
}

// A counter's text before and after one step. The text itself is the stored count, so whatever the
// host wrote is the starting point of the next step.
struct CasoContador
{
    const char *antes;
    const char *despues;
};

// The quotes make an empty text or leading spaces visible in a failure message.
void PrintTo(const CasoContador &caso, std::ostream *os)
{
    *os << '"' << caso.antes << '"';
}

class CtlLogContador : public testing::TestWithParam<CasoContador>
{
};

TEST_P(CtlLogContador, DesdeElTextoQueEscribioElAnfitrion)
{
    const CasoContador &caso = GetParam();
    // The static function is checked alone first, so a failure here points to the arithmetic and a
    // failure further down to the way a counter uses it.
    EXPECT_EQ(RegistroProgreso::Incrementar(QString::fromUtf8(caso.antes)), QString::fromUtf8(caso.despues));

    // The same through each counter the host can write.
    RegistroProgreso registro;
    registro.SetNumErrores(QString::fromUtf8(caso.antes));
    registro.SetNumAvisos(QString::fromUtf8(caso.antes));
    registro.SetArchivosProcesados(QString::fromUtf8(caso.antes));
    // The flags add up to 152 and hold one of each counted class, so this single entry moves all
    // three counters from the same starting text.
    registro.EntradaLog(EntradaRegistro(16 | 8 | 128, QStringLiteral("x")));
    EXPECT_EQ(registro.NumErrores(), QString::fromUtf8(caso.despues));
    EXPECT_EQ(registro.NumAvisos(), QString::fromUtf8(caso.despues));
    EXPECT_EQ(registro.ArchivosProcesados(), QString::fromUtf8(caso.despues));
}

// The number at the start of the text counts, after any spaces, and what follows it is dropped:
// "12 archivos" gives 13. A text without a leading number counts as 0 and gives 1. A fraction
// survives, 7.5 to 8.5, and 99999999999 shows that the count must not pass through a 32-bit
// integer. The test names use the index because these texts hold characters that a test name
// cannot have.
INSTANTIATE_TEST_SUITE_P(CtlLog, CtlLogContador,
    testing::Values(CasoContador {"-", "1"}, CasoContador {"", "1"}, CasoContador {"7", "8"}, CasoContador {"abc", "1"},
        CasoContador {"  12", "13"}, CasoContador {"12 archivos", "13"}, CasoContador {"9", "10"},
        CasoContador {"-3", "-2"}, CasoContador {"7.5", "8.5"}, CasoContador {".", "1"},
        CasoContador {"99999999999", "100000000000"}),
    [](const testing::TestParamInfo<CasoContador> &info) { return "Caso" + std::to_string(info.index); });

// The value handed in, the rounded text for the label and the position of the bar. Label and bar
// are separate expectations because only the bar is held within its range.
struct CasoPorcentaje
{
    double valor;
    const char *etiqueta;
    int barra;
};

void PrintTo(const CasoPorcentaje &caso, std::ostream *os)
{
    *os << caso.valor;
}

// Both percentages follow the same rules on their own label and bar; every
// case starts from a bar at 37. A value below 0 leaves the bar where it was,
// also when its label rounds to 0.
class CtlLogPorcentaje : public testing::TestWithParam<std::tuple<bool, CasoPorcentaje>>
{
};

TEST_P(CtlLogPorcentaje, RedondeaAlParYSujetaLaBarra)
{
    const auto &[total, caso] = GetParam();
    RegistroProgreso registro;
    const auto poner = [&](double v) {
        if (total)
            registro.SetPorcenTotal(v);
        else
            registro.SetPorcenActual(v);
    };
    // Starting at 37 tells a bar that was left alone from one that was set to 0; on a new log both
    // would read 0.
    poner(37);
    poner(caso.valor);

    EXPECT_EQ(total ? registro.PorcenTotal() : registro.PorcenActual(), QString::fromUtf8(caso.etiqueta));
    EXPECT_EQ(total ? registro.BarraTotal() : registro.BarraActual(), caso.barra);
    // The other percentage is left alone.
    EXPECT_EQ(total ? registro.PorcenActual() : registro.PorcenTotal(), QStringLiteral("-"));
    EXPECT_EQ(total ? registro.BarraActual() : registro.BarraTotal(), 0);
}

// Each value runs once for each percentage: 2 x 19 = 38 tests. Halves go to the even neighbour, so
// 45.5 gives 46 and 44.5 gives 44. The label is not limited, but the bar stops at 100: 104.6 shows
// 105 over a bar at 100. The sign is judged before rounding, so -0.4 shows "0", not "-0", and the
// bar stays at 37. NaN and the infinities change neither label nor bar. 1e12 does not fit a 32-bit
// integer and must still print in full.
INSTANTIATE_TEST_SUITE_P(CtlLog, CtlLogPorcentaje,
    testing::Combine(testing::Bool(),
        testing::Values(CasoPorcentaje {45.5, "46", 46}, CasoPorcentaje {44.5, "44", 44}, CasoPorcentaje {2.5, "2", 2},
            CasoPorcentaje {3.5, "4", 4}, CasoPorcentaje {99.5, "100", 100}, CasoPorcentaje {104.6, "105", 100},
            CasoPorcentaje {250, "250", 100}, CasoPorcentaje {100, "100", 100}, CasoPorcentaje {0, "0", 0},
            CasoPorcentaje {12.49, "12", 12}, CasoPorcentaje {-0.4, "0", 37}, CasoPorcentaje {-0.5, "0", 37},
            CasoPorcentaje {-1e-9, "0", 37}, CasoPorcentaje {-3, "-3", 37}, CasoPorcentaje {-2.5, "-2", 37},
            CasoPorcentaje {1e12, "1000000000000", 100},
            CasoPorcentaje {std::numeric_limits<double>::quiet_NaN(), "37", 37},
            CasoPorcentaje {std::numeric_limits<double>::infinity(), "37", 37},
            CasoPorcentaje {-std::numeric_limits<double>::infinity(), "37", 37})),
    [](const testing::TestParamInfo<std::tuple<bool, CasoPorcentaje>> &info) {
        return std::string(std::get<0>(info.param) ? "Total" : "Actual") + std::to_string(info.index);
    });

// Midnight must still print its time as 00:00:00, while an invalid moment gives an empty text and
// not some default date.
TEST(CtlLogRegistro, FechaGeneralLocalYSinMomentoVacia)
{
    EXPECT_EQ(RegistroProgreso::FechaGeneral(kMomento), QStringLiteral("05/03/2026 14:07:09"));
    EXPECT_EQ(RegistroProgreso::FechaGeneral(QDateTime(QDate(2026, 12, 31), QTime(0, 0))),
        QStringLiteral("31/12/2026 00:00:00"));
    EXPECT_EQ(RegistroProgreso::FechaGeneral(QDateTime()), QString());

    RegistroProgreso registro;
    // An entry built without a moment does not take the current time; its row has an empty date.
    EXPECT_EQ(registro.EntradaLog(EntradaRegistro(1, QStringLiteral("sin hora"))).FechaHora, QString());
}

} // namespace
