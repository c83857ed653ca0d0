// Names as the file system holds them (any bytes but '/' and NUL) through
// the text forms of the engine and the service and back, without loss.
#include "nuvex/base/NombreDisco.h"
#include "nuvex/motor/RutaAlmacenada.h"
#include "nuvex/motor/tests/ArbolBytes.h"
#include "nuvex/motor/tests/EntornoMotor.h"

#include "testsupport/NombresDificiles.h"

#include <gtest/gtest.h>

using nuvex::NombreDisco;
using nuvex::RutaAlmacenada;
using namespace nuvex::prueba;

namespace {

struct Caso
{
    const char *nombre;
    QByteArray bytes;
    QString almacenada; // the stored form of "/d/" + bytes
};

TEST(NombresDisco, VuelvenConSusBytesExactos)
{
    const Caso casos[] = {
        {"utf8", "año ñú €", QStringLiteral("/d/año ñú €")},
        {"latin1", "caf\xe9", QStringLiteral("/d/caf\\xE9")},
        {"bytes_sueltos",
            "a\xff\xfe"
            "b",
            QStringLiteral("/d/a\\xFF\\xFEb")},
        {"utf8_cortado", "\xe2\x82", QStringLiteral("/d/\\xE2\\x82")},
        {"sobrelargo", "\xc0\xaf", QStringLiteral("/d/\\xC0\\xAF")},
        {"sustituto_cifrado", "\xed\xb2\x80", QStringLiteral("/d/\\xED\\xB2\\x80")},
        {"mezcla", "ok\xe9\xc3\xb1\x80", QStringLiteral("/d/ok\\xE9ñ\\x80")},
        {"control_y_barra", "a\nb\\c", QStringLiteral("/d/a\\x0Ab\\\\c")},
        // Every length of a UTF-8 sequence, at both ends of its range.
        {"uno_ultimo", "~", QStringLiteral("/d/~")},
        {"dos_primero", "\xc2\x80", QStringLiteral("/d/\u0080")},
        {"dos_ultimo", "\xdf\xbf", QStringLiteral("/d/\u07FF")},
        {"tres_primero", "\xe0\xa0\x80", QStringLiteral("/d/\u0800")},
        {"tres_ultimo", "\xef\xbf\xbf", QStringLiteral("/d/\uFFFF")},
        {"cuatro_primero", "\xf0\x90\x80\x80", QStringLiteral("/d/\U00010000")},
        {"cuatro_ultimo", "\xf4\x8f\xbf\xbf", QStringLiteral("/d/\U0010FFFF")},
        {"mas_alla", "\xf4\x90\x80\x80", QStringLiteral("/d/\\xF4\\x90\\x80\\x80")},
        // The surrogate range, which UTF-8 never encodes, at its edges.
        {"antes_sustitutos", "\xed\x9f\xbf", QStringLiteral("/d/\uD7FF")},
        {"primer_sustituto", "\xed\xa0\x80", QStringLiteral("/d/\\xED\\xA0\\x80")},
        {"ultimo_sustituto", "\xed\xbf\xbf", QStringLiteral("/d/\\xED\\xBF\\xBF")},
        {"tras_sustitutos", "\xee\x80\x80", QStringLiteral("/d/\uE000")},
        // Outside the BMP, the second half of the pair on each side of the
        // range that stands for raw bytes (U+DC80..U+DCFF) and inside it.
        {"par_dc7f", "\xf0\x90\x81\xbf", QStringLiteral("/d/\U0001007F")},
        {"par_dc80", "\xf0\x90\x82\x80", QStringLiteral("/d/\U00010080")},
        {"par_dcff", "\xf0\x90\x83\xbf", QStringLiteral("/d/\U000100FF")},
        {"par_dd00", "\xf0\x90\x84\x80", QStringLiteral("/d/\U00010100")},
        {"emoji", "\xf0\x9f\x92\x95 \xf0\x9f\x92\xa9", QStringLiteral("/d/\U0001F495 \U0001F4A9")},
        {"matematica", "\xf0\x9d\x91\xbb", QStringLiteral("/d/\U0001D47B")},
        {"cjk_b", "\xf0\xa0\x80\x8b", QStringLiteral("/d/\U0002000B")},
        // Raw bytes beside four-byte sequences: before, after (the same
        // value as the pair's second half) and a cut sequence before a whole one.
        {"crudo_y_par", "\xff\xf0\x9f\x92\x95\x95", QStringLiteral("/d/\\xFF\U0001F495\\x95")},
        {"cortado_y_par", "\xf0\x9f\x92\xf0\x9f\x92\xa9", QStringLiteral("/d/\\xF0\\x9F\\x92\U0001F4A9")},
        {"par_y_cortado", "\xf0\x9f\x92\xa9\xf0\x9f", QStringLiteral("/d/\U0001F4A9\\xF0\\x9F")},
        // What a decoder may drop or replace: a byte order mark anywhere,
        // noncharacters.
        {"bom_solo", "\xef\xbb\xbf", QStringLiteral("/d/\uFEFF")},
        {"bom_inicio",
            "\xef\xbb\xbf"
            "a",
            QStringLiteral("/d/\uFEFFa")},
        {"bom_medio_y_final",
            "a\xef\xbb\xbf"
            "b\xef\xbb\xbf",
            QStringLiteral("/d/a\uFEFFb\uFEFF")},
        {"bom_tras_crudo", "\xe9\xef\xbb\xbf", QStringLiteral("/d/\\xE9\uFEFF")},
        {"no_caracteres", "\xef\xbf\xbe\xef\xb7\x90", QStringLiteral("/d/\uFFFE\uFDD0")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString texto = NombreDisco::Texto(QByteArray("/d/") + c.bytes);
        EXPECT_EQ(NombreDisco::Bytes(texto).toHex(' '), (QByteArray("/d/") + c.bytes).toHex(' '));
        const QString almacenada = RutaAlmacenada::Codificar(texto);
        EXPECT_EQ(almacenada, c.almacenada);
        QString vuelta;
        ASSERT_TRUE(RutaAlmacenada::Decodificar(almacenada, &vuelta));
        EXPECT_EQ(NombreDisco::Bytes(vuelta).toHex(' '), (QByteArray("/d/") + c.bytes).toHex(' '));
    }
}

TEST(NombresDisco, LasFormasMalHechasSeRechazan)
{
    // An escape of a printable character was never written: a damaged text.
    for (const QString &mala :
        {QStringLiteral("/d/\\x41"), QStringLiteral("/d/\\xG0"), QStringLiteral("/d/\\x8"), QStringLiteral("/d/\\")}) {
        QString salida = QStringLiteral("sin tocar");
        EXPECT_FALSE(RutaAlmacenada::Decodificar(mala, &salida)) << mala.toStdString();
        EXPECT_EQ(salida, QStringLiteral("sin tocar"));
    }
}

// Every hard name as a file, a folder and a link (and a link's target); a
// second catalogue folder named with an emoji; the restore's base folder
// named with one too.
TEST(NombresDisco, UnArbolConTodosLosNombresVuelveConSusBytes)
{
    EntornoMotor e;
    const QByteArray d = QFile::encodeName(e.Datos());
    ASSERT_TRUE(salvix::test::HacerArbolDificil(d));
    const QString emoji = e.Ruta(QStringLiteral("cat\u00E1logo \U0001F4A9"));
    const QByteArray bEmoji = QFile::encodeName(emoji);
    ASSERT_EQ(::mkdir(bEmoji.constData(), 0755), 0);
    Escribir(emoji + QStringLiteral("/nota.txt"), "en una carpeta con emoji");
    Escribir(emoji + QStringLiteral("/\U0001F495/\U0001D47B"), "m\xc3\xa1s abajo");
    const QMap<QByteArray, Nodo> antes = ArbolBytes(d);
    const QMap<QByteArray, Nodo> antesEmoji = ArbolBytes(bEmoji);
    ASSERT_EQ(antes.size(), 3 + 4 * qsizetype(std::size(salvix::test::kNombresDificiles)));

    const Relato copia = e.Copiar(e.Catalogo(QStringLiteral("Nombres"), {e.Datos(), emoji}));
    EXPECT_TRUE(copia.resultado) << copia.Errores();
    EXPECT_EQ(copia.Con(16), 0) << copia.Errores();
    const qint64 id = e.UltimaCopia(QStringLiteral("Nombres"));
    const QString base = e.Ruta(QStringLiteral("base \U0001F495\u3000restaurada"));
    ASSERT_TRUE(QDir().mkpath(base));
    const Relato vuelta = e.Restaurar(id, e.Contenido(id, QStringLiteral("Nombres")), base);
    EXPECT_TRUE(vuelta.resultado) << vuelta.Errores();
    const QMap<QByteArray, Nodo> despues = ArbolBytes(QFile::encodeName(base) + d);
    for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
        SCOPED_TRACE(it.key().toHex(' ').constData());
        EXPECT_EQ(despues.value(it.key()), it.value());
    }
    EXPECT_EQ(despues.size(), antes.size());
    EXPECT_EQ(ArbolBytes(QFile::encodeName(base) + bEmoji), antesEmoji);

    // Again with nothing changed: every path is found in the stored copy.
    const Relato otra = e.Copiar(e.Catalogo(QStringLiteral("Nombres"), {e.Datos(), emoji}));
    EXPECT_TRUE(otra.resultado) << otra.Errores();
    EXPECT_EQ(otra.Con(16), 0) << otra.Errores();
    EXPECT_TRUE(otra.Dice(128, QStringLiteral("Sin cambios: %1/nota.txt").arg(emoji)));
}

// A base folder is a name like any other: one that starts or ends in a
// blank (which QString::trimmed would strip) is that very folder, never its
// trimmed twin, and never refused for being written as it is.
TEST(NombresDisco, LaCarpetaBaseSeTomaComoEs)
{
    struct Base
    {
        const char *caso;
        QByteArray nombre;
    };
    // Blanks at the start of the last name stay even when trimmed (the path
    // starts with "/"); those at its end made the folder another.
    const Base bases[] = {
        {"ideografico_al_final", "fin\xe3\x80\x80"},
        {"ideografico_al_principio", "\xe3\x80\x80principio"},
        {"ideografico_solo", "\xe3\x80\x80"},
        {"espacio_al_final", "espacio "},
        {"espacios_a_los_lados", " lados "},
        {"tabulador", "tab\t"},
        {"no_separable", "nbsp\xc2\xa0"},
        {"eme", "eme\xe2\x80\x83"},
        {"byte_crudo_y_espacio", "crudo\xff "},
    };
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/uno.txt"), "uno");
    Escribir(e.Datos() + QStringLiteral("/sub/dos.txt"), "dos");
    const QByteArray d = QFile::encodeName(e.Datos());
    const QMap<QByteArray, Nodo> antes = ArbolBytes(d);
    const Relato copia = e.Copiar(e.Catalogo(QStringLiteral("Bases"), {e.Datos()}));
    ASSERT_TRUE(copia.resultado) << copia.Errores();
    const qint64 id = e.UltimaCopia(QStringLiteral("Bases"));
    const QByteArray raiz = QFile::encodeName(e.Ruta(QStringLiteral("bases"))) + '/';
    ASSERT_EQ(::mkdir(raiz.constData(), 0755), 0);
    for (const Base &b : bases) {
        SCOPED_TRACE(b.caso);
        const QByteArray base = raiz + b.nombre;
        ASSERT_EQ(::mkdir(base.constData(), 0755), 0);
        const QString texto = NombreDisco::Texto(base);
        // Its trimmed twin, where there is one, exists too: the restore must not go there.
        const QByteArray gemela = NombreDisco::Bytes(texto.trimmed());
        const bool hayGemela = gemela != base;
        if (hayGemela && ::mkdir(gemela.constData(), 0755) != 0) {
            ASSERT_EQ(errno, EEXIST); // the folder above, for a name of blanks alone
        }
        const Relato vuelta = e.Restaurar(id, e.Contenido(id, QStringLiteral("Bases")), texto);
        EXPECT_TRUE(vuelta.resultado) << vuelta.Errores();
        EXPECT_EQ(ArbolBytes(base + d), antes);
        if (hayGemela) {
            EXPECT_TRUE(ArbolBytes(gemela + d).isEmpty());
        }
    }
    // Gone is gone: a missing base folder is still refused by its own name.
    const Relato falta = e.Restaurar(id, e.Contenido(id, QStringLiteral("Bases")), e.Ruta(QStringLiteral("falta ")));
    EXPECT_FALSE(falta.resultado);
    EXPECT_TRUE(
        falta.Dice(16, QStringLiteral("La carpeta base \"%1\" no existe").arg(e.Ruta(QStringLiteral("falta ")))))
        << falta.Errores();
}

} // namespace
