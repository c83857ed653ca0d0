/*
 * Checks how a command line becomes a role and a task name, and that the argument written for a
 * task reads back as the same name. The table's argument lists go through Analizar and both
 * results are compared; the rejected ones come out as Servicio with an empty task.
 */
#include "scheduler/ArgumentosProgramador.h"

#include <gtest/gtest.h>

namespace {

using Rol = ArgumentosProgramador::Rol;

struct Caso
{
    QStringList argumentos;
    Rol rol;
    QString tarea;
};

void PrintTo(const Caso &c, std::ostream *os)
{
    *os << '[' << c.argumentos.join(QLatin1Char('|')).toStdString() << ']';
}

class RolPorArgumentos : public testing::TestWithParam<Caso>
{
};

TEST_P(RolPorArgumentos, EligeElRolYLaTarea)
{
    const Caso &c = GetParam();
    const ArgumentosProgramador a = ArgumentosProgramador::Analizar(c.argumentos);
    EXPECT_EQ(a.rol, c.rol) << c.argumentos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(a.tareaCopia, c.tarea) << c.argumentos.join(QLatin1Char('|')).toStdString();
}

// Letter case does not matter for BASURERO and copia, but it does for /i and /u. An extra argument
// spoils those exact words, while after copia= it is joined to the name. COPIAXYZ gives YZ because
// six characters are dropped, whatever the sixth one is.
INSTANTIATE_TEST_SUITE_P(Casos, RolPorArgumentos,
    testing::Values(Caso {{}, Rol::Servicio, {}}, Caso {{"BASURERO"}, Rol::Basurero, {}},
        Caso {{"basurero"}, Rol::Basurero, {}}, Caso {{"BaSuRerO"}, Rol::Basurero, {}},
        Caso {{" BASURERO"}, Rol::Servicio, {}}, Caso {{"BASURERO", "x"}, Rol::Servicio, {}},
        Caso {{"copia=\"Diario\""}, Rol::Copia, "Diario"}, Caso {{"COPIA=Diario"}, Rol::Copia, "Diario"},
        Caso {{"Copia=\"Mi copia\""}, Rol::Copia, "Mi copia"},
        // The blanks of a name split into several arguments are put back.
        Caso {{"copia=Mi", "copia"}, Rol::Copia, "Mi copia"}, Caso {{"COPIA"}, Rol::Servicio, {}},
        Caso {{"copia="}, Rol::Servicio, {}}, Caso {{"copia=\"\""}, Rol::Servicio, {}},
        Caso {{"COPIAXYZ"}, Rol::Copia, "YZ"}, Caso {{"/i"}, Rol::Instalar, {}}, Caso {{"/I"}, Rol::Servicio, {}},
        Caso {{"/u"}, Rol::Desinstalar, {}}, Caso {{"/U"}, Rol::Servicio, {}}, Caso {{"/i", "x"}, Rol::Servicio, {}}));

TEST(ArgumentoCopia, LoQueSeEscribeSeLeeIgual)
{
    for (const QString &tarea : {QStringLiteral("Diario"), QStringLiteral("Mi copia de ñandú"), QStringLiteral("2024"),
             QStringLiteral("O'Brien")}) {
        const ArgumentosProgramador a = ArgumentosProgramador::Analizar({ArgumentosProgramador::ArgumentoCopia(tarea)});
        EXPECT_EQ(a.rol, Rol::Copia);
        EXPECT_EQ(a.tareaCopia, tarea);
    }
}

} // namespace
