// The pieces of the service that stand on their own: separators, record
// texts, password hashes, the command line, the HTTP routing and the
// repository's journal.
#include "ClienteServicio.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "plataforma/Rutas.h"
#include "server/AtencionHttp.h"
#include "server/ClaveHash.h"
#include "server/ContadorOrigenes.h"
#include "server/Frontera.h"
#include "server/LimiteIntentos.h"
#include "server/OpcionesServidor.h"
#include "server/PlazoTransferencia.h"
#include "server/Repositorio.h"
#include "server/TextoRegistro.h"
#include "server/ValoresCompactos.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>
#include <QFileInfo>

#include <random>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace servicio;

namespace {

// Elegir gets all groups of a case in one call and returns one separator for them. Sirve must
// agree with that choice, and the loops then check it by hand, so a mistake shared by both
// functions still shows up.
TEST(ServicioFrontera, SplitsEveryGroupBackIntoItsValues)
{
    // The second case holds whole delimiters as values, the third holds halves that could form one
    // across a joint, such as "x<" next to "|y". The fourth has two groups that must share one
    // separator, and the last has a group with no values.
    const QList<QStringList> grupos[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}},
        {{QStringLiteral("<|"), QStringLiteral("|>"), QStringLiteral("<||>"), QStringLiteral("")}},
        {{QStringLiteral("x<"), QStringLiteral("|y"), QStringLiteral("z|"), QStringLiteral(">w")}},
        {{QStringLiteral("una\tlínea"), QStringLiteral("ñ€")}, {QStringLiteral("otra"), QStringLiteral("")}},
        {{}},
    };
    for (const QList<QStringList> &g : grupos) {
        const QString f = Frontera::Elegir(g);
        EXPECT_TRUE(Frontera::Sirve(f, g));
        // A separator with a line break in it is ruled out even when no value contains one; Sirve
        // refuses "\r\n" for the same rule in the next test.
        EXPECT_FALSE(f.contains(QLatin1Char('\r')) || f.contains(QLatin1Char('\n')));
        for (const QStringList &valores : g) {
            for (const QString &v : valores) {
                EXPECT_FALSE(v.contains(f));
            }
            // A group without values cannot make the round trip: joining it gives an empty text,
            // and splitting an empty text gives a list with one empty value, not an empty list.
            if (!valores.isEmpty()) {
                EXPECT_EQ(valores.join(f).split(f), valores);
            }
        }
    }
}

TEST(ServicioFrontera, RejectsSeparatorsThatStraddleValues)
{
    // "aa" occurs in no value, but "xa" + "aa" + "ay" reads "x", "aay".
    EXPECT_FALSE(Frontera::Sirve(QStringLiteral("aa"), {{QStringLiteral("xa"), QStringLiteral("ay")}}));
    // The plainest refusal: the separator occurs inside a value, so "a|b" would come back as two
    // values.
    EXPECT_FALSE(Frontera::Sirve(QStringLiteral("|"), {{QStringLiteral("a|b")}}));
    // Neither a line break nor an empty separator is accepted, although "a" contains no line
    // break. The last line shows that a one-character separator is enough when nothing clashes.
    EXPECT_FALSE(Frontera::Sirve(QStringLiteral("\r\n"), {{QStringLiteral("a")}}));
    EXPECT_FALSE(Frontera::Sirve(QString(), {{QStringLiteral("a")}}));
    EXPECT_TRUE(Frontera::Sirve(QStringLiteral("#"), {{QStringLiteral("a"), QStringLiteral("b")}}));
}

TEST(ServicioFrontera, AnswersAsTheRoundTripOfEveryShortSeparatorDoes)
{
    // Every word of up to three letters over two letters, as separator and as
    // each of two values: a separator is good exactly when no value holds it
    // and joining then splitting gives the values back.
    QStringList palabras {QString()};
    // Builds 2 + 4 + 8 = 14 words after the empty one. Bit i of n chooses the letter at position
    // i, so length 2 with n = 1 gives "ba" and n = 2 gives "ab".
    for (int longitud = 1; longitud <= 3; ++longitud) {
        for (int n = 0; n < (1 << longitud); ++n) {
            QString p;
            for (int i = 0; i < longitud; ++i)
                p += QLatin1Char((n >> i) & 1 ? 'b' : 'a');
            palabras << p;
        }
    }
    // mid(1) leaves out the empty word as a separator, but the values still run over it. That
    // makes 14 separators times 15 times 15 values, 3150 comparisons.
    for (const QString &f : palabras.mid(1)) {
        for (const QString &x : palabras) {
            for (const QString &y : palabras) {
                const QStringList valores {x, y};
                // The expected answer comes from QString alone, independent of Sirve. With
                // separator "aa" and values "a" and "b", neither value contains it, but the joined
                // "aaab" splits at its start into "" and "ab", so the answer is false.
                const bool esperado = !x.contains(f) && !y.contains(f) && valores.join(f).split(f) == valores;
                EXPECT_EQ(Frontera::Sirve(f, {valores}), esperado) << qPrintable(f + u' ' + x + u' ' + y);
            }
        }
    }
}

TEST(ServicioFrontera, FindsOneEvenWhenValuesHoldManyCandidates)
{
    // Values full of the candidates' delimiters and short random-like words.
    QStringList valores;
    // The numbers are written in base 36, so the words run from "0" to "1jj" (1999) and use digits
    // and letters alike. Each comes wrapped in the delimiters, followed by a value made of
    // delimiters alone: 4000 values in one group.
    for (int i = 0; i < 2000; ++i)
        valores << QStringLiteral("<|%1|>").arg(QString::number(i, 36)) << QStringLiteral("|><|");
    const QString f = Frontera::Elegir({valores});
    EXPECT_TRUE(Frontera::Sirve(f, {valores}));
}

TEST(ServicioTextoRegistro, NormalisesRecordMoments)
{
    // Several refused rows have the right length, 19 characters, so a length check alone would let
    // them through: the one-digit hour is padded with a trailing space, and the foreign digit
    // stands in the place of an ordinary one. The two 29 February rows differ only in whether the
    // year is a leap year.
    const struct
    {
        const char16_t *texto;
        // The accepted form has a space between date and time, so the row with "T" is the one
        // whose text changes.
        const char16_t *normal; // nullptr: refused
    } casos[] = {
        {u"2026-12-16 09:05:07", u"2026-12-16 09:05:07"},
        {u"2026-12-16T23:59:59", u"2026-12-16 23:59:59"},
        {u"2024-02-29 00:00:00", u"2024-02-29 00:00:00"},
        {u"2023-02-29 00:00:00", nullptr},
        {u"2026-13-01 00:00:00", nullptr},
        {u"2026-00-10 00:00:00", nullptr},
        {u"2026-12-16 24:00:00", nullptr},
        {u"2026-12-16 12:60:00", nullptr},
        {u"0000-01-01 00:00:00", nullptr},
        {u"2026-12-16 9:05:07 ", nullptr},
        {u"2026/12/16 09:05:07", nullptr},
        {u"2026-12-16_09:05:07", nullptr},
        {u"2026-12-16 09:05:0x", nullptr},
        {u"\u0662026-12-16 09:05:07", nullptr}, // a non-ASCII digit
        {u"2026-12-16 09:05", nullptr},
        {u"", nullptr},
    };
    for (const auto &c : casos) {
        const QString texto = QString::fromUtf16(c.texto);
        SCOPED_TRACE(texto.toStdString());
        const std::optional<QString> normal = TextoRegistro::NormalizarFecha(texto);
        // The optional is compared directly with a QString, which is equal only when the optional
        // holds a value; a refusal where a text was expected therefore fails here too.
        if (c.normal)
            EXPECT_EQ(normal, QString::fromUtf16(c.normal));
        else
            EXPECT_FALSE(normal.has_value());
    }
}

TEST(ServicioTextoRegistro, ReadsTheHeaderOfARecord)
{
    // The user holds a tab and the description a line break and a percent sign. Tabs divide the
    // header's fields and line breaks end its lines, so Componer has to write these characters in
    // another form and Leer has to restore them exactly.
    CabeceraRegistro c {QStringLiteral("2007"), QStringLiteral("2024-03-31 02:30:00"), QStringLiteral("José\tM"),
        QStringLiteral("PC 1"), QStringLiteral("Eliminación de catálogo\r\nDatos %"), 0};
    const QString texto = TextoRegistro::Componer(
        c, {QStringLiteral("1\t2024-03-31 02:30:01\tx"), QStringLiteral("16\t2024-03-31 02:30:02\ty")});
    // Separar cuts an upload at blank lines, so a record that contained one would fall apart into
    // two.
    EXPECT_FALSE(texto.contains(QStringLiteral("\r\n\r\n")));
    QString error;
    const std::optional<CabeceraRegistro> leida = TextoRegistro::Leer(texto, &error);
    ASSERT_TRUE(leida) << qPrintable(error);
    EXPECT_EQ(leida->codigo, c.codigo);
    // A moment in a daylight-saving gap is still a moment of the record.
    EXPECT_EQ(leida->fecha, c.fecha);
    EXPECT_EQ(leida->usuario, c.usuario);
    EXPECT_EQ(leida->equipo, c.equipo);
    EXPECT_EQ(leida->descripcion, c.descripcion);
    // The header passed to Componer carries 0 entries, yet two entry lines follow it; the 2 is
    // therefore counted from the text that Leer receives.
    EXPECT_EQ(leida->entradas, 2);
    // LF line ends and the ISO "T" are read alike.
    QString lf = texto;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only the header's moment ends in second 00. The entries end in 01 and 02, so this
    // replacement leaves them as they are.
    lf.replace(QStringLiteral("2024-03-31 02:30:00"), QStringLiteral("2024-03-31T02:30:00"));
    ASSERT_TRUE(TextoRegistro::Leer(lf, &error));
    EXPECT_EQ(TextoRegistro::Leer(lf, &error)->fecha, c.fecha);
}

TEST(ServicioTextoRegistro, RefusesTextsOutsideTheLayout)
{
    // A header needs exactly five fields, so the rows with four and with six both fail. The code
    // must have four digits and not start with 0, the moment must pass as a real one, and the last
    // row fails because a blank line stands inside a single record.
    const char *malos[] = {
        "",
        "1006",
        "1006\t2024-05-10 10:00:00\tu\te",
        "1006\t2024-05-10 10:00:00\tu\te\td\textra",
        "0006\t2024-05-10 10:00:00\tu\te\td",
        "10066\t2024-05-10 10:00:00\tu\te\td",
        "1006\t10/05/2024 10:00\tu\te\td",
        "1006\t2024-05-10 25:00:00\tu\te\td",
        "1006\t2024-05-10 10:00:00\tu\te\td\r\n\r\n1\t2024-05-10 10:00:00\tx",
    };
    for (const char *texto : malos) {
        QString error;
        EXPECT_FALSE(TextoRegistro::Leer(QString::fromUtf8(texto), &error)) << texto;
        // A refusal must always leave a reason in error, since the returned optional carries none.
        EXPECT_FALSE(error.isEmpty()) << texto;
    }
}

TEST(ServicioTextoRegistro, SplitsAnUpload)
{
    // The blank line works as an ending as well as a divider: a final one adds no empty record,
    // and a missing one does not lose "b". An empty upload gives an empty list, not one empty
    // record.
    EXPECT_EQ(TextoRegistro::Separar(QStringLiteral("a\r\n\r\nb\r\n\r\n")), (QStringList {"a", "b"}));
    EXPECT_EQ(TextoRegistro::Separar(QStringLiteral("a\r\n\r\nb")), (QStringList {"a", "b"}));
    EXPECT_TRUE(TextoRegistro::Separar(QString()).isEmpty());
}

TEST(ServicioClaveHash, VerifiesOnlyTheRightPassword)
{
    const QString hash = ClaveHash::Calcular(QStringLiteral("secreto ñ"));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("scrypt$")));
    EXPECT_FALSE(hash.contains(QStringLiteral("secreto")));
    EXPECT_NE(hash, ClaveHash::Calcular(QStringLiteral("secreto ñ"))); // fresh salt each time
    EXPECT_TRUE(ClaveHash::Verificar(QStringLiteral("secreto ñ"), hash));
    // Each wrong password is a near miss: a letter without its tilde, another case, a trailing
    // space, and no text at all. Any trimming or case folding before the derivation would let one
    // of them through.
    const char *otras[] = {"secreto n", "Secreto ñ", "secreto ñ ", ""};
    for (const char *otra : otras) {
        EXPECT_FALSE(ClaveHash::Verificar(QString::fromUtf8(otra), hash)) << otra;
    }
    // Damaged stored texts answer false, never run a huge derivation.
    QStringList partes = hash.split(QLatin1Char('$'));
    // A stored text has six parts divided by "$": the scheme, three costs, the salt and the hash.
    // The rows break it in turn: too few parts, another scheme, a cost of 2^40, a cost of 1000,
    // which is not the power of two scrypt demands, and a final part of four base64 characters,
    // only three bytes.
    const QString malos[] = {QString(), QStringLiteral("scrypt$1$2$3"), QStringLiteral("md5$x$y$z$a$b"),
        QStringList {partes[0], QStringLiteral("1099511627776"), partes[2], partes[3], partes[4], partes[5]}.join('$'),
        QStringList {partes[0], QStringLiteral("1000"), partes[2], partes[3], partes[4], partes[5]}.join('$'),
        QStringList {partes[0], partes[1], partes[2], partes[3], partes[4], QStringLiteral("AAAA")}.join('$')};
    for (const QString &malo : malos) {
        EXPECT_FALSE(ClaveHash::Verificar(QStringLiteral("secreto ñ"), malo)) << qPrintable(malo);
    }
}

// Stored hashes were made by OpenSSL's scrypt: they still verify.
TEST(ServicioClaveHash, VerifiesTheHashesOpenSslMade)
{
    // The salt is fixed here, unlike in Calcular, so that the same hash can be made outside
    // ClaveHash and compared.
    const QByteArray sal("sal-de-16-bytes!");
    const struct
    {
        quint64 n;
        quint64 r;
        // The second row has unusual values for r and p, so Verificar passes only if it takes all
        // three costs from the stored text instead of assuming its own.
        quint64 p;
    } costes[] = {{16384, 8, 1}, {1024, 3, 2}};
    for (const auto &c : costes) {
        unsigned char hash[32];
        // The derivation runs over UTF-8 bytes, where "ñ" takes two. Another encoding in Verificar
        // would give a different hash, and accounts with such passwords could no longer log on.
        const QByteArray clave = QStringLiteral("secreto ñ").toUtf8();
        // EVP_PBE_scrypt returns 1 on success. The 1 GiB argument is the memory ceiling, not an
        // amount to use: scrypt needs about 128 * n * r bytes, 16 MiB for the first row.
        ASSERT_EQ(EVP_PBE_scrypt(clave.constData(), std::size_t(clave.size()),
                      reinterpret_cast<const unsigned char *>(sal.constData()), std::size_t(sal.size()), c.n, c.r, c.p,
                      quint64(1) << 30, hash, sizeof hash),
            1);
        // Base64 has no "$" in its alphabet, so neither the salt nor the hash can disturb the
        // division into parts.
        const QString guardado
            = QStringLiteral("scrypt$%1$%2$%3$%4$%5")
                  .arg(c.n)
                  .arg(c.r)
                  .arg(c.p)
                  .arg(QString::fromLatin1(sal.toBase64()),
                      QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), 32).toBase64()));
        EXPECT_TRUE(ClaveHash::Verificar(QStringLiteral("secreto ñ"), guardado)) << c.n << " " << c.r;
        EXPECT_FALSE(ClaveHash::Verificar(QStringLiteral("secreto n"), guardado)) << c.n << " " << c.r;
    }
}

// A row for the command line test further down. The arguments begin with the command word itself,
// without the program's name.
struct CasoOpciones
{
    QStringList argumentos;
    bool valida;
};

TEST(ServicioLimiteIntentos, WaitGrowsWithFailuresUpToItsCeiling)
{
    const struct
    {
        // The first three attempts are free; from the third failure on, the wait is 2^(failures -
        // 3) seconds up to 60. Eight failures give 32, nine would give 64 and are cut to 60, and
        // 1000 shows that the doubling does not overflow.
        int fallos;
        qint64 espera;
    } casos[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 4}, {8, 32}, {9, 60}, {10, 60}, {1000, 60}};
    for (const auto &c : casos)
        EXPECT_EQ(LimiteIntentos::EsperaTras(c.fallos), c.espera) << c.fallos << " failures";

    // Failures long past are forgotten, so an old run of mistakes does not
    // slow a user down days later.
    const QString ana = QStringLiteral("ana"), casa = QStringLiteral("192.0.2.1");
    LimiteIntentos limite;
    // Time is passed in as plain seconds, so the test never sleeps. Each round first sits out its
    // wait: 0, 0, 0, 1, 2, 4, 8, 16, 32 and 60, which brings t from 1000 to 1123.
    qint64 t = 1000;
    for (int i = 0; i < 10; ++i) {
        t += limite.Espera(ana, casa, t);
        ASSERT_EQ(limite.Reservar(ana, casa, t), 0) << i;
    }
    EXPECT_EQ(limite.Espera(ana, casa, t), 60);
    EXPECT_EQ(limite.Espera(ana, casa, t + 30), 30);
    EXPECT_EQ(limite.Espera(ana, casa, t + LimiteIntentos::kOlvido), 0);
    // Once kOlvido has passed, the new attempt counts as the first. Were the ten old ones still
    // held, it would be the eleventh and the next line would see 60, not 0.
    EXPECT_EQ(limite.Reservar(ana, casa, t + LimiteIntentos::kOlvido), 0);
    EXPECT_EQ(limite.Espera(ana, casa, t + LimiteIntentos::kOlvido), 0);
}

// Attempts are counted when they are let in, before their password is
// checked: of those that come at one moment only the free ones pass, and a
// success gives back its own attempt only, never the account's failures
// that other addresses made.
TEST(ServicioLimiteIntentos, AttemptsCountWhenLetInAndASuccessReopensNothingForOthers)
{
    const QString ana = QStringLiteral("ana");
    const QString casa = QStringLiteral("192.0.2.1"), intruso = QStringLiteral("198.51.100.7"),
                  otro = QStringLiteral("203.0.113.5");
    LimiteIntentos limite;
    int dentro = 0;
    // All sixteen come at the same second and none is reported as finished, so the limit can only
    // come from counting at Reservar. Refused attempts are the ones that return more than 0.
    for (int i = 0; i < 16; ++i)
        dentro += limite.Reservar(ana, intruso, 1000) == 0 ? 1 : 0;
    EXPECT_EQ(dentro, LimiteIntentos::kFallosLibres);

    // The user logs on from home (not slowed: a new address waits for the
    // account's failures too, so home is let in once its wait is over).
    const qint64 t = 1000 + limite.Espera(ana, casa, 1000);
    ASSERT_EQ(limite.Reservar(ana, casa, t), 0);
    // Exito takes the same user, address and moment as the Reservar that let the attempt in, and
    // is called only after that returned 0.
    limite.Exito(ana, casa, t);
    EXPECT_EQ(limite.Espera(ana, casa, t), 0) << "a known workstation waits only for its own failures";
    EXPECT_GT(limite.Espera(ana, intruso, t), 0);
    EXPECT_GT(limite.Espera(ana, otro, t), 0) << "the account's failures still slow a new address";
}

// An attempt that would wait only because others of its address are still
// being checked waits for their outcome: the right passwords of programs of
// one workstation logging on at once are all let in, while a guess beside
// guesses that failed is still refused, unchecked.
TEST(ServicioLimiteIntentos, AnAttemptBesideOthersBeingCheckedWaitsForTheirOutcome)
{
    const QString ana = QStringLiteral("ana"), casa = QStringLiteral("192.0.2.1");
    for (const bool aciertan : {true, false}) {
        SCOPED_TRACE(aciertan ? "right passwords" : "guesses");
        LimiteIntentos limite;
        // Takes up the free attempts and leaves them open: neither Exito nor Terminar has been
        // called for them yet.
        for (int i = 0; i < LimiteIntentos::kFallosLibres; ++i)
            ASSERT_EQ(limite.Reservar(ana, casa, 1000), 0);
        // Without a moment to wait for them it is told to wait.
        ASSERT_GT(limite.Reservar(ana, casa, 1000), 0);
        // Written only by the thread and read after join, so it needs no lock. It starts at -1 so
        // that an unset value is not mistaken for 0, which means let in.
        qint64 espera = -1;
        // The deadline is a hang guard only.
        std::thread otro([&] {
            espera = limite.Reservar(ana, casa, 1000, std::chrono::steady_clock::now() + std::chrono::minutes(5));
        });
        // It does not matter whether these calls run before or after the thread reaches Reservar:
        // the outcome of the earlier attempts decides the answer either way. No early return may
        // come between the thread's start and its join, because destroying a joinable std::thread
        // ends the program.
        for (int i = 0; i < LimiteIntentos::kFallosLibres; ++i) {
            if (aciertan)
                limite.Exito(ana, casa, 1000);
            // Terminar closes the attempt whatever its result. Without a preceding Exito the
            // attempt stays counted as a failure, which is why the guesses leave the fourth one
            // refused.
            limite.Terminar(ana, casa);
        }
        otro.join();
        EXPECT_EQ(espera == 0, aciertan) << espera;
    }
}

TEST(ServicioPlazoTransferencia, AllowanceGrowsWithTheBytesMoved)
{
    // The expected times are built from the class's own constants, so changing the allowance or
    // the rate does not by itself call for new rows. The trickled row does assume a rate: its 800
    // bytes must earn no more than 100 ms, so at least 8000 bytes a second.
    constexpr qint64 kMargen = PlazoTransferencia::kMargenMs;
    constexpr qint64 kRitmo = PlazoTransferencia::kBytesPorSegundo;
    const struct
    {
        const char *nombre;
        qint64 bytes;
        qint64 transcurrido;
        bool aTiempo;
    } casos[] = {
        {"silent within the allowance", 0, kMargen - 1, true},
        {"silent past it", 0, kMargen, false},
        {"a trickled head", 40 * 20, kMargen + 100, false},
        {"a 5 MiB piece at the modest rate", 5 * 1024 * 1024, kMargen + 5 * 1024 * 1024 / kRitmo * 1000 - 1, true},
        {"the piece slower than that", 5 * 1024 * 1024, kMargen + 5 * 1024 * 1024 / kRitmo * 1000 + 1, false},
    };
    for (const auto &c : casos) {
        PlazoTransferencia plazo;
        // Starting at 5000 instead of 0 shows that only the time since Empezar counts, not the
        // clock's own value.
        plazo.Empezar(5000);
        plazo.Contar(c.bytes);
        EXPECT_EQ(plazo.RestanteMs(5000 + c.transcurrido) > 0, c.aTiempo) << c.nombre;
    }
}

TEST(ServicioContadorOrigenes, EachAddressHoldsAtMostItsLimit)
{
    ContadorOrigenes contador(2);
    const QString a = QStringLiteral("192.0.2.1");
    const QString b = QStringLiteral("2001:db8::1");
    EXPECT_TRUE(contador.Entrar(a));
    EXPECT_TRUE(contador.Entrar(a));
    // A refused entry takes no place: after three tries Abiertas is 2, and a single Salir is
    // enough to let the address in again. The caller must therefore call Salir only for entries
    // that were accepted.
    EXPECT_FALSE(contador.Entrar(a));
    EXPECT_TRUE(contador.Entrar(b));
    EXPECT_EQ(contador.Abiertas(a), 2);
    contador.Salir(a);
    EXPECT_TRUE(contador.Entrar(a));
    contador.Salir(b);
    contador.Salir(b); // more ends than starts count nothing below zero
    EXPECT_EQ(contador.Abiertas(b), 0);
    // Had the extra Salir left the count at -1, this entry would bring it to 0 and the address
    // could hold one more than its limit.
    EXPECT_TRUE(contador.Entrar(b));
    EXPECT_EQ(contador.Abiertas(b), 1);
}

TEST(ServicioOpciones, ReadsTheCommandLine)
{
    // Among the refusals: a certificate without its key, an address without a port, a port above
    // 65535, a repeated option, an option that belongs to another command, a quota not written in
    // plain digits, and no arguments at all. Port 0 is accepted.
    const CasoOpciones casos[] = {
        {{"serve", "--repositorio", "/r", "--escuchar", "127.0.0.1:0"}, true},
        {{"serve", "--repositorio", "/r", "--escuchar", "[::1]:8080", "--appsm", "otra_app-2"}, true},
        {{"serve", "--repositorio", "/r", "--escuchar", "0.0.0.0:443", "--certificado", "c", "--clave", "k"}, true},
        {{"serve", "--repositorio", "/r", "--escuchar", "0.0.0.0:8080"}, false}, // plain HTTP off loopback
        {{"serve", "--repositorio", "/r", "--escuchar", "192.168.1.5:80"}, false},
        {{"serve", "--repositorio", "/r", "--escuchar", "127.0.0.1:0", "--certificado", "c"}, false},
        {{"serve", "--repositorio", "/r", "--escuchar", "127.0.0.1"}, false},
        {{"serve", "--repositorio", "/r", "--escuchar", "127.0.0.1:70000"}, false},
        {{"serve", "--repositorio", "/r", "--escuchar", "127.0.0.1:0", "--appsm", "../x"}, false},
        {{"serve", "--escuchar", "127.0.0.1:0"}, false},
        {{"serve", "--repositorio", "/r", "--escuchar", "127.0.0.1:0", "--repositorio", "/s"}, false},
        {{"serve", "--repositorio", "/r", "--escuchar", "127.0.0.1:0", "--usuario", "u"}, false},
        {{"cuenta", "--repositorio", "/r", "--usuario", "ana", "--cuota", "1000"}, true},
        {{"cuenta", "--repositorio", "/r", "--usuario", "ana", "--cuota", "1e9"}, false},
        {{"cuenta", "--repositorio", "/r", "--usuario", "ana"}, false},
        {{"cuenta", "--repositorio", "/r", "--usuario", "ana", "--cuota", "10", "--clave", "x"},
            false}, // never on the command line
        {{"contrato", "--repositorio", "/r"}, true},
        {{"borrar", "--repositorio", "/r"}, false},
        {{}, false},
    };
    for (const CasoOpciones &c : casos) {
        QString error;
        const auto o = OpcionesServidor::Analizar(c.argumentos, &error);
        EXPECT_EQ(bool(o), c.valida) << qPrintable(c.argumentos.join(' ')) << " " << qPrintable(error);
        if (!c.valida) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    QString error;
    // The brackets around an IPv6 address only set it apart from the port and are gone from host.
    // The public name and port are kept separately from the ones listened on.
    const auto o = OpcionesServidor::Analizar(
        {"serve", "--repositorio", "/r", "--escuchar", "[::1]:8080", "--publico", "copias.example.net:443"}, &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->host, "::1");
    EXPECT_EQ(o->puerto, 8080);
    EXPECT_EQ(o->hostPublico, "copias.example.net");
    EXPECT_EQ(o->puertoPublico, 443);
    const auto c
        = OpcionesServidor::Analizar({"cuenta", "--repositorio", "/r", "--usuario", "ana", "--cuota", "1000"}, &error);
    EXPECT_EQ(c->cuota, 1000);
}

TEST(ServicioAtencionHttp, RoutesPathsAndMethods)
{
    salvix::test::CarpetaTemporal carpeta;
    // The second argument is the first segment of the service's paths, which is why
    // "/salvix/peticion" gives 404 in the table below. The contract's path does not depend on it.
    Servicio servicio(carpeta.ruta(QStringLiteral("repo")), QStringLiteral("app"));
    QString error;
    ASSERT_TRUE(servicio.CrearOActualizarCuenta(QStringLiteral("ana"), QStringLiteral("clave-ana"), 1000, &error));
    ASSERT_TRUE(servicio.PonerContrato(QStringLiteral("contrato"), &error));
    AtencionHttp atencion(servicio);
    const QByteArray basica = "Basic " + QByteArray("ana:clave-ana").toBase64();
    const QString id(64, QLatin1Char('b'));
    struct Caso
    {
        const char *metodo;
        QString ruta;
        QByteArray autorizacion;
        QByteArray cuerpo;
        int estado;
    };
    // The rows run in order against one service, so the order matters: PUT stores the piece that
    // HEAD and GET then find. A known path with the wrong method gives 405, an unknown path 404,
    // and a piece name that climbs out of the folder 400 even with valid credentials.
    const Caso casos[] = {
        {"POST", "/app/peticion", {}, R"({"comando":"CON","usuario":"ana","clave":"clave-ana"})", 200},
        {"POST", "/app/peticion", {}, "basura", 200}, // an error answer in JSON
        {"GET", "/app/peticion", {}, {}, 405},
        {"POST", "/salvix/peticion", {}, "{}", 404},
        {"PUT", "/app/piezas/" + id, basica, "datos", 201},
        {"HEAD", "/app/piezas/" + id, basica, {}, 200},
        {"GET", "/app/piezas/" + id, basica, {}, 200},
        {"GET", "/app/piezas/" + id, {}, {}, 401},
        {"GET", "/app/piezas/" + id, "Basic " + QByteArray("ana:mala").toBase64(), {}, 401},
        {"GET", "/app/piezas/" + id, "Basic !!!", {}, 401},
        {"GET", "/app/piezas/../../etc/passwd", basica, {}, 400},
        {"DELETE", "/app/piezas/" + id, basica, {}, 405},
        {"GET", "/contratos/salvix.php", {}, {}, 200},
        {"POST", "/contratos/salvix.php", {}, {}, 405},
        {"GET", "/", {}, {}, 404},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.metodo + std::string(" ") + c.ruta.toStdString());
        PeticionHttp p;
        p.metodo = c.metodo;
        p.ruta = c.ruta;
        p.autorizacion = c.autorizacion;
        p.cuerpo = c.cuerpo;
        p.consulta.insert(QStringLiteral("ver"), QStringLiteral("1.0.0"));
        const RespuestaHttp r = atencion.Atender(p);
        EXPECT_EQ(r.estado, c.estado) << r.cuerpo.constData();
        // Comparing with a std::string compares the letters; two const char pointers would only
        // compare addresses.
        if (c.ruta.endsWith(id) && c.metodo == std::string("GET") && c.estado == 200) {
            EXPECT_EQ(r.cuerpo, "datos");
        }
    }
    // The session header wins over a Basic header.
    const prueba::Respuesta login = prueba::ClienteServicio::Leer(
        servicio.AtenderPeticion(R"({"comando":"CON","usuario":"ana","clave":"clave-ana"})"));
    const Credenciales c
        = AtencionHttp::LeerCredenciales(login.sesion.toLatin1(), "Basic " + QByteArray("x:y").toBase64());
    EXPECT_EQ(c.sesion, login.sesion);
    EXPECT_TRUE(c.usuario.isEmpty());
    // The scheme name is read without regard to case, and the pair is cut at its first colon only:
    // "ana:a:b" gives user "ana" and password "a:b". Cutting at the last one would break passwords
    // that contain a colon.
    const Credenciales b = AtencionHttp::LeerCredenciales({}, "basic " + QByteArray("ana:a:b").toBase64());
    EXPECT_EQ(b.usuario, "ana");
    EXPECT_EQ(b.clave, "a:b");
}

} // namespace

// The repository's database logs ahead on a local disk; on a network share,
// where processes of other machines share no memory, it keeps the rollback
// journal (the file header says which: 2 or 1).
TEST(ServicioRepositorio, DiarioSegunDondeEsteLaCarpeta)
{
    for (const bool enRed : {false, true}) {
        SCOPED_TRACE(enRed);
        salvix::test::CarpetaTemporal t;
        const QString carpeta = t.ruta(QStringLiteral("repo"));
        const QString tabla = t.ruta(QStringLiteral("mounts"));
        // A made-up mount table stands in for the system's. In the network case it adds a cifs
        // line for the temporary folder itself, the more specific match beside the ext4 root.
        salvix::test::EscribirArchivo(tabla,
            QByteArray("/dev/vda1 / ext4 rw 0 0\n")
                + (enRed ? "//srv/datos " + QFile::encodeName(t.ruta(QString())) + " cifs rw 0 0\n" : QByteArray()));
        // Has to come before the repository is opened, since the journal is chosen from where its
        // folder lies.
        plataforma::Rutas::EstablecerTablaMontajes(tabla);
        {
            // The inner block ends the repository before the file is read, so the bytes on disk
            // are the finished ones.
            Repositorio repositorio(carpeta);
            repositorio.Bd().Ejecutar(QStringLiteral("CREATE TABLE prueba (x INTEGER)"));
        }
        plataforma::Rutas::EstablecerTablaMontajes(QString());
        // Byte 18 of an SQLite file is the header's write version: 1 stands for the rollback
        // journal and 2 for the write-ahead log.
        EXPECT_EQ(salvix::test::LeerArchivo(carpeta + QStringLiteral("/repositorio.db")).at(18), enRed ? 1 : 2);
    }
}

// A listing writes the stored forms back as texts itself: exactly the texts
// the table's generated columns give, as SQLite's date functions write them
// (leap days, years 0 and below, the ends of their range, moments before
// 1970), at the edges and at seconds spread over the whole range.
TEST(ServicioValoresCompactos, StoredFormsReadBackAsTheTableWritesThem)
{
    salvix::test::CarpetaTemporal t;
    const QString archivo = t.ruta(QStringLiteral("formas.db"));
    dao::Database::CrearPlantilla(archivo);
    const auto bd = dao::Database::Abrir(archivo);
    // Lets SQLite work out an expression with the value bound as its parameter, so both sides
    // start from the same value and type.
    const auto sql = [&](const QString &expresion, const QVariant &valor) {
        auto rs = bd->AbrirRecordset(QStringLiteral("SELECT %1 AS t").arg(expresion), {valor});
        return rs->Campo(QStringLiteral("t")).toString();
    };
    // Neighbouring seconds test the borders: 253402300799 is the last second of year 9999 and the
    // next entry is one past it, while -210866760000 is Julian day 0, where SQLite's dates begin.
    // The int, the texts and the null check values that are not 64-bit seconds.
    const QVariant momentos[] = {qint64(0), qint64(-1), qint64(951782399), qint64(951868800), qint64(-62167219200),
        qint64(-62162035200), qint64(-62135596801), qint64(253402300799), qint64(253402300800), qint64(-62167219201),
        qint64(-210866760000), qint64(-210866760001), qint64(1) << 40, int(86399),
        QStringLiteral("2024-13-01 00:00:00"), QStringLiteral("texto"), QVariant()};
    const QString comoTabla = ValoresCompactos::SqlTextoMomento(QStringLiteral("?1"));
    for (const QVariant &m : momentos) {
        SCOPED_TRACE(qPrintable(m.toString()));
        EXPECT_EQ(ValoresCompactos::TextoMomento(m), sql(comoTabla, m));
    }
    // The fixed seed gives the same seconds on each run with the same library, so a failure can be
    // repeated. ASSERT stops at the first difference instead of printing up to 2000.
    std::mt19937_64 azar(20261217);
    std::uniform_int_distribution<qint64> segundos(-210866760000, 253402300799);
    for (int i = 0; i < 2000; ++i) {
        const QVariant m = segundos(azar);
        ASSERT_EQ(ValoresCompactos::TextoMomento(m), sql(comoTabla, m)) << m.toLongLong();
    }
    // And a text the C++ side turns into seconds reads back as it came.
    for (const char *texto :
        {"0001-01-01 00:00:00", "1969-12-31 23:59:59", "2000-02-29 12:34:56", "9999-12-31 23:59:59"})
        EXPECT_EQ(
            ValoresCompactos::TextoMomento(ValoresCompactos::Momento(QLatin1String(texto))), QLatin1String(texto));
    // Besides bytes, the column can be handed texts and null, so both sides must also agree on an
    // empty array and on texts in either letter case.
    const QVariant hex[]
        = {QByteArray::fromHex("00ff10ab"), QByteArray(), QStringLiteral("ABC123"), QStringLiteral("abc"), QVariant()};
    for (const QVariant &h : hex) {
        SCOPED_TRACE(qPrintable(h.toString()));
        EXPECT_EQ(ValoresCompactos::TextoHex(h), sql(ValoresCompactos::SqlTextoHex(QStringLiteral("?1")), h));
    }
}

// The repository is its owner's only, also when it was made with wider modes,
// and every commit waits for the disk (an answered FBK survives a power cut).
TEST(ServicioRepositorio, OwnerOnlyAndEveryCommitDurable)
{
    salvix::test::CarpetaTemporal t;
    const QString carpeta = t.ruta(QStringLiteral("repo"));
    const QString base = carpeta + QStringLiteral("/repositorio.db");
    constexpr QFile::Permissions kAbierto = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The bits that must be off for group and others. They are tested as a mask, so the owner's
    // own bits do not matter here.
    constexpr QFile::Permissions kAjenos = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // The order counts: the first pass creates the repository and closes it at the end of the
    // round, and the second widens the modes of what that pass left and opens it again.
    for (const bool existia : {false, true}) {
        SCOPED_TRACE(existia);
        if (existia) {
            for (const QString &c :
                {carpeta, carpeta + QStringLiteral("/piezas"), carpeta + QStringLiteral("/piezas/tmp")})
                ASSERT_TRUE(QFile::setPermissions(c, kAbierto));
            ASSERT_TRUE(QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        }
        Repositorio repositorio(carpeta);
        // In SQLite, synchronous belongs to the connection and is not stored in the file, so it
        // has to be asked through the repository's own connection; a fresh one would report its
        // own setting.
        auto rs
            = repositorio.Bd().AbrirRecordset(QStringLiteral("SELECT synchronous AS nivel FROM pragma_synchronous"));
        ASSERT_FALSE(rs->Fin());
        EXPECT_EQ(rs->Campo(QStringLiteral("nivel")).toInt(), 2); // FULL
        for (const QString &c : {carpeta, carpeta + QStringLiteral("/piezas"), carpeta + QStringLiteral("/piezas/tmp")})
            EXPECT_FALSE(QFile::permissions(c) & kAjenos) << qPrintable(c);
        // The side files exist only while a write-ahead database is in use, so they are checked
        // with the repository still open and skipped when absent.
        for (const char *sufijo : {"", "-wal", "-shm"}) {
            if (QFileInfo::exists(base + QLatin1String(sufijo))) {
                EXPECT_FALSE(QFile::permissions(base + QLatin1String(sufijo)) & kAjenos) << sufijo;
            }
        }
    }
}
