// Separators, splits, markers, names and size texts.
#include "common/Utilidades.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Utilidades;

// ---------------------------------------------------------------------------
// Separators and splits.

enum class Operacion { Agregar, Quitar, TrasUltimo, AntesDeUltimo, TrasUltimoOVacio };

struct CasoSeparador
{
    Operacion operacion;
    const char *texto;
    // A single char, read as Latin-1 by the test, while the texts of the row are UTF-8.
    char separador;
    const char *esperado;
};

void PrintTo(const CasoSeparador &c, std::ostream *os)
{
    // Indexed by the value of the enumerator, so the names must keep the order of Operacion. An
    // operation added there needs its name at the same position here, or the index would pick the
    // wrong name or run past the array.
    static const char *nombres[] = {"Agregar", "Quitar", "TrasUltimo", "AntesDeUltimo", "TrasUltimoOVacio"};
    *os << nombres[static_cast<int>(c.operacion)] << "(\"" << c.texto << "\", '" << c.separador << "')";
}

// Maps each enumerator to its function, so that one table can cover all five.
QString Aplicar(Operacion op, const QString &texto, QChar separador)
{
    // Has no default branch, which lets a compiler warn when a new enumerator isn't handled.
    switch (op) {
    case Operacion::Agregar:
        return AgregarSeparador(texto, separador);
    case Operacion::Quitar:
        return QuitarSeparador(texto, separador);
    case Operacion::TrasUltimo:
        return TextoTrasUltimo(texto, separador);
    case Operacion::AntesDeUltimo:
        return TextoAntesDeUltimo(texto, separador);
    case Operacion::TrasUltimoOVacio:
        return TextoTrasUltimoOVacio(texto, separador);
    }
    // Reached only with a value that matches none of the enumerators.
    return {};
}

class ComunSeparadores : public testing::TestWithParam<CasoSeparador>
{
};

TEST_P(ComunSeparadores, DaElTextoEsperado)
{
    const CasoSeparador &c = GetParam();
    EXPECT_EQ(Aplicar(c.operacion, QString::fromUtf8(c.texto), QChar::fromLatin1(c.separador)),
        QString::fromUtf8(c.esperado));
}

// The two functions that take the text after the last separator differ only when there is none:
// for "informe", TrasUltimo gives the whole text and TrasUltimoOVacio gives nothing. A caller
// looking for a file extension needs the second. AntesDeUltimo also returns the whole text in that
// case, but ".oculto" gives an empty one, because its only dot comes first.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunSeparadores,
    testing::Values(
        // A file name joined to an empty folder stays a bare name.
        CasoSeparador {Operacion::Agregar, "", '/', ""}, CasoSeparador {Operacion::Agregar, "/datos/", '/', "/datos/"},
        CasoSeparador {Operacion::Agregar, "/datos", '/', "/datos/"}, CasoSeparador {Operacion::Agregar, "/", '/', "/"},
        // Only one separator is ever added or removed.
        CasoSeparador {Operacion::Agregar, "/datos//", '/', "/datos//"},
        CasoSeparador {Operacion::Quitar, "/datos//", '/', "/datos/"},
        CasoSeparador {Operacion::Quitar, "/datos/", '/', "/datos"},
        CasoSeparador {Operacion::Quitar, "/datos", '/', "/datos"}, CasoSeparador {Operacion::Quitar, "", '/', ""},
        // The root folder keeps its separator; other separators go as asked.
        CasoSeparador {Operacion::Quitar, "/", '/', "/"}, CasoSeparador {Operacion::Quitar, ".", '.', ""},
        CasoSeparador {Operacion::Quitar, "//", '/', "/"},
        CasoSeparador {Operacion::TrasUltimo, "informe", '.', "informe"},
        CasoSeparador {Operacion::TrasUltimo, "a.b.c", '.', "c"},
        CasoSeparador {Operacion::TrasUltimo, "/srv/datos/master.ini", '/', "master.ini"},
        CasoSeparador {Operacion::TrasUltimo, "/srv/datos/", '/', ""},
        CasoSeparador {Operacion::TrasUltimoOVacio, "informe", '.', ""},
        CasoSeparador {Operacion::TrasUltimoOVacio, "informe.PDF", '.', "PDF"},
        CasoSeparador {Operacion::TrasUltimoOVacio, "informe.", '.', ""},
        CasoSeparador {Operacion::AntesDeUltimo, "a.b.c", '.', "a.b"},
        CasoSeparador {Operacion::AntesDeUltimo, "informe", '.', "informe"},
        CasoSeparador {Operacion::AntesDeUltimo, "copia diaria.bqc", '.', "copia diaria"},
        CasoSeparador {Operacion::AntesDeUltimo, ".oculto", '.', ""},
        // Letter case is not folded and non-ASCII names keep every character.
        CasoSeparador {Operacion::TrasUltimo, "/Año/Catálogo.BQC", '/', "Catálogo.BQC"}));

// ---------------------------------------------------------------------------
// Markers of integrated-application data.

struct CasoMarca
{
    // The two flags are independent, since a name can hold both markers at once.
    const char *nombre;
    bool access;
    bool sqlServer;
    const char *sinMarcas;
};

void PrintTo(const CasoMarca &c, std::ostream *os)
{
    *os << '"' << c.nombre << '"';
}

class ComunMarcas : public testing::TestWithParam<CasoMarca>
{
};

TEST_P(ComunMarcas, SeReconocenYSeQuitan)
{
    const CasoMarca &c = GetParam();
    const QString nombre = QString::fromUtf8(c.nombre);
    EXPECT_EQ(EsMarcaAccess(nombre), c.access);
    EXPECT_EQ(EsMarcaSQLServer(nombre), c.sqlServer);
    // The general check must agree with the two specific ones, so its value is derived from them
    // and needs no column of its own.
    EXPECT_EQ(EsMarcaBaseDatos(nombre), c.access || c.sqlServer);
    EXPECT_EQ(QuitarMarcasBaseDatos(nombre), QString::fromUtf8(c.sinMarcas));
}

// Markers count wherever they stand and however often they appear: the row with three of them
// around a, b and c gives "abc". In the last row the ACCESS marker is split by the other one, so
// it isn't recognised at first; taking out the inner marker leaves "[:.ACCESS.:]x", and the second
// removal leaves "x".
INSTANTIATE_TEST_SUITE_P(Tabla, ComunMarcas,
    testing::Values(CasoMarca {"gestion.mdb", false, false, "gestion.mdb"},
        CasoMarca {"[:.ACCESS.:]gestion.mdb", true, false, "gestion.mdb"},
        CasoMarca {"Contabilidad[:.SQLServer.:]", false, true, "Contabilidad"},
        CasoMarca {"a[:.SQLServer.:]b[:.ACCESS.:]c[:.ACCESS.:]", true, true, "abc"},
        // Markers compare exactly: another letter case is no marker.
        CasoMarca {"[:.access.:]x", false, false, "[:.access.:]x"},
        // SQL Server goes first, so an ACCESS marker that only
        // appears once it is gone is removed as well.
        CasoMarca {"[:.ACC[:.SQLServer.:]ESS.:]x", false, true, "x"}));

struct CasoPrefijo
{
    const char *ruta;
    const char *sinPrefijo;
};

void PrintTo(const CasoPrefijo &c, std::ostream *os)
{
    *os << '"' << c.ruta << '"';
}

class ComunPrefijoEspecial : public testing::TestWithParam<CasoPrefijo>
{
};

TEST_P(ComunPrefijoEspecial, SeQuitaCadaAparicion)
{
    EXPECT_EQ(QuitarPrefijoED(QString::fromUtf8(GetParam().ruta)), QString::fromUtf8(GetParam().sinPrefijo));
}

INSTANTIATE_TEST_SUITE_P(Tabla, ComunPrefijoEspecial,
    testing::Values(
        // A native absolute folder keeps its own leading "/".
        CasoPrefijo {"ED:///srv/app/datos", "/srv/app/datos"},
        CasoPrefijo {"ED:///srv/app/datos/gestion.mdb", "/srv/app/datos/gestion.mdb"},
        CasoPrefijo {"ED://ED:///x", "/x"}, CasoPrefijo {"/home/ana/ED://x", "/home/ana/x"},
        CasoPrefijo {"ed:///x", "ed:///x"}, CasoPrefijo {"", ""}));

// Adding and removing the prefix must give back the same folder. This holds for a folder without
// the prefix inside it, because QuitarPrefijoED removes every occurrence and not just the one
// added.
TEST(ComunPrefijoEspecial, UnaCarpetaUnidaAlPrefijoSeRecuperaEntera)
{
    const QString carpeta = QStringLiteral("/srv/app/datos");
    EXPECT_EQ(PrefijoED + carpeta, QStringLiteral("ED:///srv/app/datos"));
    EXPECT_EQ(QuitarPrefijoED(PrefijoED + carpeta), carpeta);
}

// ---------------------------------------------------------------------------
// Names: both forms.

struct CasoNombre
{
    // A QString and not a C string as in the other tables, because one row begins with the
    // character 0, where a C string would end.
    QString nombre;
    bool valido;
    bool validoEstricto;
};

void PrintTo(const CasoNombre &c, std::ostream *os)
{
    // Control characters shown by their numbers.
    *os << '"';
    for (QChar ch : c.nombre) {
        if (ch.unicode() < 32 || ch.unicode() >= 127)
            *os << "\\u" << static_cast<int>(ch.unicode());
        else
            *os << static_cast<char>(ch.unicode());
    }
    *os << '"';
}

class ComunNombres : public testing::TestWithParam<CasoNombre>
{
};

TEST_P(ComunNombres, SeAceptanOSeRechazan)
{
    const CasoNombre &c = GetParam();
    // The second argument chooses the form: 0 is the lenient one and 1 the strict one. A name the
    // lenient form refuses is refused by the strict one in every row.
    EXPECT_EQ(EsNombreValido(c.nombre, 0), c.valido) << c.nombre.toStdString();
    EXPECT_EQ(EsNombreValido(c.nombre, 1), c.validoEstricto) << c.nombre.toStdString();
}

// The strict form adds the codes 0 to 31 and 127 to what is refused. The rows sit on the edges of
// that range: 31 and 127 fail, while the blank, 32, and 128 pass. An empty name passes both forms,
// so a caller that needs a name must check for that itself.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunNombres,
    testing::Values(CasoNombre {QStringLiteral("Copia diaria.bqc"), true, true},
        CasoNombre {QStringLiteral("Contabilidad 2024 (ñ, á).bqc"), true, true}, CasoNombre {QString(), true, true},
        // Each of the nine characters no file name may hold.
        CasoNombre {QStringLiteral("a\\b"), false, false}, CasoNombre {QStringLiteral("a/b"), false, false},
        CasoNombre {QStringLiteral("c:datos"), false, false}, CasoNombre {QStringLiteral("a*"), false, false},
        CasoNombre {QStringLiteral("a?"), false, false}, CasoNombre {QStringLiteral("\"a\""), false, false},
        CasoNombre {QStringLiteral("a<b"), false, false}, CasoNombre {QStringLiteral("a>b"), false, false},
        CasoNombre {QStringLiteral("a|b"), false, false},
        // Control characters pass only the lenient form.
        CasoNombre {QStringLiteral("a\tb"), true, false}, CasoNombre {QStringLiteral("a\nb"), true, false},
        CasoNombre {QString(QChar(0)) + QStringLiteral("a"), true, false},
        CasoNombre {QStringLiteral("a") + QChar(31), true, false},
        CasoNombre {QStringLiteral("a") + QChar(127), true, false},
        // The first characters past the control range are ordinary ones.
        CasoNombre {QStringLiteral("a b"), true, true}, CasoNombre {QStringLiteral("a") + QChar(128), true, true}));

// The argument is compared with 1 and isn't taken as true or false: 2 and -1 are not zero, yet
// they still give the lenient form.
TEST(ComunNombres, SoloElUnoEsLaFormaEstricta)
{
    const QString tabulador = QStringLiteral("a\tb");
    EXPECT_TRUE(EsNombreValido(tabulador, 2));
    EXPECT_TRUE(EsNombreValido(tabulador, -1));
    EXPECT_FALSE(EsNombreValido(tabulador, 1));
}

// With an empty list SinCaracteres has nothing to refuse, whereas SinCaracteresNiControl still
// refuses the carriage return. One shared character is enough to fail: "abc" and "xyc" have only
// the c in common.
TEST(ComunNombres, LasListasDeCaracteresSeUsanComoSeDan)
{
    EXPECT_TRUE(SinCaracteres(QStringLiteral("abc"), QString()));
    EXPECT_FALSE(SinCaracteres(QStringLiteral("abc"), QStringLiteral("xyc")));
    EXPECT_FALSE(SinCaracteresNiControl(QStringLiteral("a\rb"), QString()));
    EXPECT_TRUE(SinCaracteresNiControl(QStringLiteral("ab"), QStringLiteral("xyz")));
}

// ---------------------------------------------------------------------------
// Size texts.

struct CasoTamano
{
    // In the rows below, modo 2 divides by 1000 and modo 1 by 1024. The iec flag changes only the
    // unit's name, and it shows in modo 1, where 1536 is "1,5KiB" with it and "1,5KB" without.
    double valor;
    int decimales;
    int modo;
    bool iec;
    const char *esperado;
};

void PrintTo(const CasoTamano &c, std::ostream *os)
{
    *os << c.valor << " d" << c.decimales << " m" << c.modo << (c.iec ? " iec" : "");
}

class ComunTamanos : public testing::TestWithParam<CasoTamano>
{
};

TEST_P(ComunTamanos, SeEscribenSinBlancoYConComaDecimal)
{
    const CasoTamano &c = GetParam();
    // A failure names the value, decimals and mode, but not iec, which the printed parameter
    // shows.
    EXPECT_EQ(FormatearTamano(c.valor, c.decimales, c.modo, c.iec), QString::fromUtf8(c.esperado))
        << "valor " << c.valor << " decimales " << c.decimales << " modo " << c.modo;
}

INSTANTIATE_TEST_SUITE_P(LaFormaDeTodosLosLlamantes, ComunTamanos,
    testing::Values(CasoTamano {0, 2, 2, true, "0bytes"}, CasoTamano {999, 2, 2, true, "999bytes"},
        // Divided first, then rounded.
        CasoTamano {999.5, 2, 2, true, "1KB"}, CasoTamano {1000, 2, 2, true, "1KB"},
        CasoTamano {1536, 2, 2, true, "1,54KB"}, CasoTamano {2500000000, 2, 2, true, "2,5GB"},
        CasoTamano {1234567, 2, 2, true, "1,23MB"}, CasoTamano {999000, 2, 2, true, "999KB"},
        CasoTamano {1e12, 2, 2, true, "1TB"}, CasoTamano {1.5e15, 2, 2, true, "1,5PB"},
        // Nothing above PB: the number grows, without grouping.
        CasoTamano {1e21, 2, 2, true, "1000000PB"}, CasoTamano {-5, 2, 2, true, "-5bytes"},
        CasoTamano {-5000, 2, 2, true, "-5000bytes"}, CasoTamano {998.25, 2, 2, true, "998,25bytes"},
        // Halves go to the even neighbour, counted on the decimal value.
        CasoTamano {1125, 2, 2, true, "1,12KB"}, CasoTamano {1135, 2, 2, true, "1,14KB"},
        CasoTamano {1015, 2, 2, true, "1,02KB"}, CasoTamano {1005, 2, 2, true, "1KB"},
        CasoTamano {1125.0001, 2, 2, true, "1,13KB"}, CasoTamano {998995, 2, 2, true, "999KB"},
        CasoTamano {998985, 2, 2, true, "998,98KB"},
        // Above 999 of a unit is always the next unit, however it rounds.
        CasoTamano {999999, 2, 2, true, "1MB"}, CasoTamano {999.2, 2, 2, true, "1KB"}));

// With no decimals, halves still go to the even number: 2500 is 2.5 and gives 2KB, 3500 is 3.5 and
// gives 4KB. A negative count of decimals acts as 0, so 1536 with -3 gives 2KB. A value that
// rounds to zero loses its sign, hence "0bytes" for -0.001.
INSTANTIATE_TEST_SUITE_P(OtrasBasesYDecimales, ComunTamanos,
    testing::Values(CasoTamano {1536, 2, 1, true, "1,5KiB"}, CasoTamano {1536, 2, 1, false, "1,5KB"},
        CasoTamano {1023, 2, 1, true, "1023bytes"}, CasoTamano {1024, 2, 1, true, "1KiB"},
        CasoTamano {1048576, 2, 1, true, "1MiB"}, CasoTamano {3.5 * 1073741824.0, 2, 1, true, "3,5GiB"},
        CasoTamano {1536, 0, 2, true, "2KB"}, CasoTamano {2500, 0, 2, true, "2KB"},
        CasoTamano {3500, 0, 2, true, "4KB"}, CasoTamano {0.5, 0, 2, true, "0bytes"},
        CasoTamano {1.5, 0, 2, true, "2bytes"}, CasoTamano {-2.5, 0, 2, true, "-2bytes"},
        CasoTamano {-0.001, 2, 2, true, "0bytes"}, CasoTamano {1234567, 4, 2, true, "1,2346MB"},
        CasoTamano {1234567, 6, 2, true, "1,234567MB"}, CasoTamano {1536, -3, 2, true, "2KB"}));

// NaN is neither above nor below any limit, so comparisons alone can't choose a unit for it; it
// and infinity are expected as "0bytes".
TEST(ComunTamanos, UnValorQueNoEsNumeroNoRompeNada)
{
    EXPECT_EQ(FormatearTamano(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0bytes"));
    EXPECT_EQ(FormatearTamano(std::numeric_limits<double>::infinity()), QStringLiteral("0bytes"));
    // The largest double is finite, so it is written out in PB. The number has hundreds of digits,
    // which is why only the unit is checked.
    EXPECT_EQ(FormatearTamano(std::numeric_limits<double>::max()).right(2), QStringLiteral("PB"));
}

// The checks cover the start, two passages in between and the end, so a part that is missing or
// out of place shows up without repeating the whole text here.
TEST(ComunPolitica, LasTresPartesSeUnenSinNadaEntreEllas)
{
    const QString texto = TextoPoliticaRetencion();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("En Salvix, la política de mantenimiento")));
    // The two blanks before "de" belong to the expected text; reducing them to one on either side
    // alone makes this check fail.
    EXPECT_TRUE(texto.contains(QStringLiteral("5 copias de los archivos  de un catálogo, los")));
    EXPECT_TRUE(texto.contains(QStringLiteral("o porque ya no existen en el sistema)")));
    EXPECT_TRUE(texto.endsWith(QStringLiteral("tras el número de copias aquí indicado.")));
}

} // namespace
