// E-mail addresses, e-mail lists and keys.
#include "common/Validacion.h"

#include <gtest/gtest.h>

namespace {

using namespace Validacion;

// One row of the e-mail tables, used by both the single-address suite and the list suite: the text
// to check and the verdict expected for it.
struct Caso
{
    QString texto;
    bool valido;
};

// The text for a case's name: characters outside printable ASCII by number.
std::string Visible(const QString &texto)
{
    std::string s = "\"";
    for (QChar c : texto) {
        if (c.unicode() >= 32 && c.unicode() < 127)
            s += static_cast<char>(c.unicode());
        else
            s += "\\u" + std::to_string(c.unicode());
    }
    return s + '"';
}

// GoogleTest finds this operator by the argument's namespace and uses it to print the parameter of
// a failing case; valido comes out as 1 or 0.
std::ostream &operator<<(std::ostream &os, const Caso &c)
{
    return os << Visible(c.texto) << " -> " << c.valido;
}

// Both e-mail suites take a Caso, so each needs a fixture type of its own to be bound to its own
// table.
class ComunEmails : public testing::TestWithParam<Caso>
{
};

TEST_P(ComunEmails, SeAceptanOSeRechazan)
{
    EXPECT_EQ(EsEmailValido(GetParam().texto), GetParam().valido);
}

// Cases are named by position, as in Tabla/ComunEmails.SeAceptanOSeRechazan/0, so a row inserted
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunEmails,
    testing::Values(Caso {QStringLiteral("ana@dalmoria.es"), true},
        Caso {QStringLiteral("Ana.Gil-2_x@Mail.Dalmoria.COM"), true},
        Caso {QStringLiteral("ana@correo.dalmoria.info"), true},
        // The final part has 2 to 4 letters or 1 to 3 digits.
        Caso {QStringLiteral("ana@dalmoria.museum"), false}, Caso {QStringLiteral("ana@dalmoria.e"), false},
        Caso {QStringLiteral("ana@10.0.0.1"), true},
        // The bracketed number form is taken without its closing bracket.
        Caso {QStringLiteral("ana@[192.168.1.20"), true}, Caso {QStringLiteral("ana@[192.168.1.20]"), false},
        Caso {QStringLiteral("ana@dalmoria"), false}, Caso {QStringLiteral("@dalmoria.es"), false},
        Caso {QStringLiteral("ana@@dalmoria.es"), false}, Caso {QStringLiteral("ana dalmoria.es"), false},
        Caso {QStringLiteral("ana@dalmoria.es "), false}, Caso {QStringLiteral(" ana@dalmoria.es"), false},
        Caso {QString(), false}, Caso {QStringLiteral("ana@dalmoria.es,"), false},
        Caso {QStringLiteral("añá@dalmoria.es"), false},
        // A line break after the address does not count as its end.
        Caso {QStringLiteral("ana@dalmoria.es\n"), false},
        // No character beyond ASCII stands in for a letter: not the
        // Kelvin sign for "k", nor the long s for "s".
        Caso {QStringLiteral("ana@dalmoria.") + QChar(0x212A) + QStringLiteral("z"), false},
        Caso {QStringLiteral("ana@dalmoria.e") + QChar(0x017F), false}));

class ComunListasEmails : public testing::TestWithParam<Caso>
{
};

TEST_P(ComunListasEmails, SeAceptanOSeRechazan)
{
    EXPECT_EQ(EsListaEmailsValida(GetParam().texto), GetParam().valido);
}

// Semicolon, comma and bar all separate, may be mixed in one list and may have spaces around them.
// Exactly one must stand between two addresses: a space alone or a double semicolon fails the
// list. One bad address fails it too, as "luis@qz" does for lack of a final part.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunListasEmails,
    testing::Values(Caso {QStringLiteral("ana@dalmoria.es"), true},
        Caso {QStringLiteral("ana@dalmoria.es; luis@qz.com"), true},
        Caso {QStringLiteral("ana@dalmoria.es,luis@qz.com|eva@x.org"), true},
        Caso {QStringLiteral("ana@dalmoria.es  ,  luis@qz.com"), true},
        // A separator after the last address is one too many.
        Caso {QStringLiteral("ana@dalmoria.es; luis@qz.com;"), false}, Caso {QStringLiteral("ana@dalmoria.es,"), false},
        Caso {QString(), false}, Caso {QStringLiteral(";ana@dalmoria.es"), false},
        Caso {QStringLiteral("ana@dalmoria.es;; luis@qz.com"), false},
        Caso {QStringLiteral("ana@dalmoria.es luis@qz.com"), false},
        Caso {QStringLiteral("ana@dalmoria.es; luis@qz"), false}, Caso {QStringLiteral("ana@dalmoria.es\n"), false}));

TEST(ComunListasEmails, ElTextoDelLlamanteNoCambia)
{
    const QString lista = QStringLiteral("ana@dalmoria.es");
    ASSERT_TRUE(EsListaEmailsValida(lista));
    EXPECT_EQ(lista, QStringLiteral("ana@dalmoria.es"));
}

TEST(ComunListasEmails, UnaListaLargaSeResuelveSinFallo)
{
    QString lista;
    for (int i = 0; i < 2000; ++i)
        lista += QStringLiteral("usuario%1@empresa%1.dalmoria.es; ").arg(i);
    EXPECT_FALSE(EsListaEmailsValida(lista)); // ends with a separator
    // Removes just the last "; ", the two characters that made the list invalid.
    lista.chop(2);
    // This is the check that proves the length is handled: a matcher that gave up on 2000
    // addresses would also answer false, and the check before the cut would not notice.
    EXPECT_TRUE(EsListaEmailsValida(lista));
}

// The maximum comes before the minimum, in the order EsClaveValida takes them; swapping them in a
// row still compiles.
struct CasoClave
{
    QString texto;
    int maximo;
    int minimo;
    bool valida;
};

std::ostream &operator<<(std::ostream &os, const CasoClave &c)
{
    return os << Visible(c.texto) << ' ' << c.maximo << '/' << c.minimo;
}

class ComunClaves : public testing::TestWithParam<CasoClave>
{
};

TEST_P(ComunClaves, SeAceptanOSeRechazan)
{
    const CasoClave &c = GetParam();
    EXPECT_EQ(EsClaveValida(c.texto, c.maximo, c.minimo), c.valida);
}

// A key starts with a letter or underscore and goes on with ASCII letters, digits or underscores.
// Both limits are inclusive: with 15/5, 15 characters pass and 16 fail, 5 pass and 4 fail. An
// empty key fails even with a minimum of 0, and with 4/5 no length can satisfy both limits.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunClaves,
    testing::Values(CasoClave {QStringLiteral("abc12"), 15, 5, true}, CasoClave {QStringLiteral("ABCde"), 15, 5, true},
        CasoClave {QStringLiteral("1abcd"), 15, 5, false}, CasoClave {QStringLiteral("abcd"), 15, 5, false},
        CasoClave {QStringLiteral("abcdefghij12345"), 15, 5, true},
        CasoClave {QStringLiteral("abcdefghij123456"), 15, 5, false},
        CasoClave {QStringLiteral("abc.de"), 15, 5, false}, CasoClave {QStringLiteral("abcñde"), 15, 5, false},
        CasoClave {QStringLiteral("_abcd"), 15, 5, true}, CasoClave {QStringLiteral("_____"), 15, 5, true},
        CasoClave {QStringLiteral("abc de"), 15, 5, false}, CasoClave {QStringLiteral("abcde\n"), 15, 5, false},
        CasoClave {QStringLiteral("abcd") + QChar(0x212A), 15, 5, false}, CasoClave {QString(), 15, 0, false},
        CasoClave {QStringLiteral("a"), 1, 1, true}, CasoClave {QStringLiteral("abcde"), 4, 5, false}));

// Pattern and text are plain UTF-8 literals, turned into QString where they are used.
struct CasoPatron
{
    const char *patron;
    const char *texto;
    bool cumple;
};

void PrintTo(const CasoPatron &c, std::ostream *os)
{
    *os << '/' << c.patron << "/ " << Visible(QString::fromUtf8(c.texto));
}

class ComunPatrones : public testing::TestWithParam<CasoPatron>
{
};

TEST_P(ComunPatrones, BuscanEnTodoElTextoSinDistinguirMayusculas)
{
    const CasoPatron &c = GetParam();
    EXPECT_EQ(CumplePatron(QString::fromUtf8(c.patron), QString::fromUtf8(c.texto)), c.cumple)
        << c.patron << " / " << c.texto;
}

// The dollar sign matches only at the very end, so "^abc$" refuses "abc\n"; in brackets or after a
// backslash it is an ordinary character. "(" is not a well-formed expression and answers false
// instead of failing, even against the same text. An empty pattern matches an empty text.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunPatrones,
    testing::Values(CasoPatron {"abc", "xxABCxx", true}, CasoPatron {"^abc$", "ABC", true},
        CasoPatron {"^abc$", "abc\n", false}, CasoPatron {"[$]", "a$b", true}, CasoPatron {"\\$", "5$", true},
        CasoPatron {"a$", "ba", true}, CasoPatron {"(", "(", false}, CasoPatron {"", "", true},
        CasoPatron {"x", "", false}));

} // namespace
