// The stored copy's listing as the service answers request OCB, read by the
// library's one parser: fields, the folder and name of each path, the lines
// left out because a restore could not take them back where they were.
#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "nuvex/catalogo/LectorMomentos.h"
#include "nuvex/catalogo/ListadoCopia.h"

#include <QDateTime>

#include <ctime>

#include <gtest/gtest.h>

using namespace nuvex;

namespace {

// Each case is parsed as a listing of its own, so the count of files, 0 or 1, tells whether its
// line was kept. SCOPED_TRACE puts the case's name on a failure.
TEST(ListadoCopia, CadaLineaParteSuRutaPorElUltimoSeparadorYDejaSinPonerLoQueFalta)
{
    const QString f = QStringLiteral("<|f|>");
    const auto linea = [&f](const QStringList &campos) { return campos.join(f); };
    struct Caso
    {
        const char *nombre;
        QString texto;
        const char *carpeta; // nullptr: nothing added
        const char *archivo;
    };
    // Twelve fields in the order the parser expects them. The getters checked below fix the
    // places: index 1 is TipoCopia, 3 TamanoDescarga, 7 FhModificado, 11 TamanoReal. Index 10 is
    // filled but no expectation reads it.
    const QStringList completa {"/datos/Data/Data", "Diferencial", "17", "2048", "3", "hash", "2026-01-01 00:00:00",
        "2026-01-02 03:04:05", "2025-12-31 00:00:00", "33", "AES256", "4096"};
    // The last "/" parts the path: "/datos/Data/Data" gives folder "/datos/Data" and name "Data",
    // and "/raiz.txt" gives folder "/" rather than an empty one. A path that is relative, or has
    // "." or ".." as a whole step, adds nothing.
    const Caso casos[] = {
        {"carpeta con el nombre del archivo", linea(completa), "/datos/Data", "Data"},
        {"cinco campos", linea({"/datos/x.txt", "Completa", "5", "10", "1"}), "/datos", "x.txt"},
        {"archivo en la raíz", linea({"/raiz.txt", "Completa"}), "/", "raiz.txt"},
        {"barra invertida en el nombre", linea({"/datos/a\\b.txt", "Completa"}), "/datos", "a\\b.txt"},
        // Only "/" separates: these are names of their own, never a way up.
        {"nombre que empieza por dos puntos y barra invertida", linea({"/datos/..\\x", "Completa"}), "/datos", "..\\x"},
        {"nombre de dos puntos tras barra invertida", linea({"/datos/a\\..", "Completa"}), "/datos", "a\\.."},
        {"atributos que no caben", linea({"/datos/y.txt", "Completa", "5", "10", "1", "h", "", "", "", "99999"}),
            "/datos", "y.txt"},
        {"datos de aplicación", linea({"ED:///srv/conta/empresas/e1.dat", "Completa"}), "ED:///srv/conta/empresas",
            "e1.dat"},
        {"ruta relativa", linea({"datos/z.txt", "Completa"}), nullptr, nullptr},
        {"ruta que sube", linea({"/datos/../etc/passwd", "Completa"}), nullptr, nullptr},
        {"ruta con punto", linea({"/datos/./z", "Completa"}), nullptr, nullptr},
        {"vacío", "", nullptr, nullptr},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The result must be a catalogue even when no line is kept, as with the empty text:
        // callers see zero files, not null.
        const CatalogoCopiaPtr catalogo = ListadoCopia::Parsear(caso.texto, f, false);
        ASSERT_TRUE(catalogo);
        if (!caso.carpeta) {
            EXPECT_EQ(catalogo->NumArchivos(), 0);
            continue;
        }
        // Fatal on purpose: the lookup that follows goes through the folder it finds without
        // testing it.
        ASSERT_EQ(catalogo->NumArchivos(), 1);
        const ArchivoCatalogoPtr a
            = catalogo->Carpeta(QString::fromUtf8(caso.carpeta))->Archivo(QString::fromUtf8(caso.archivo));
        EXPECT_FALSE(a->Seleccionado());
        // Turned into a QString because == between two char pointers would compare addresses, not
        // letters.
        if (QString::fromUtf8(caso.nombre) == "carpeta con el nombre del archivo") {
            EXPECT_EQ(a->TipoCopia(), "Diferencial");
            EXPECT_EQ(a->Campo2(), "17");
            EXPECT_EQ(a->TamanoDescarga(), "2048");
            EXPECT_EQ(a->Campo4(), 3);
            EXPECT_EQ(a->Campo5(), "hash");
            EXPECT_EQ(a->FechaCampo6(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
            EXPECT_EQ(a->FhModificado(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
            EXPECT_EQ(a->FechaCampo8(), QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
            EXPECT_EQ(a->Campo9(), 33);
            // Two sizes travel in one line: 2048 in the fourth field and 4096 in the last.
            // Different numbers show a mix-up, and both stay text.
            EXPECT_EQ(a->TamanoReal(), "4096");
        } else if (QString::fromUtf8(caso.nombre) == "cinco campos") {
            // The fifth and last field given is "1". From there on texts come out empty and dates
            // invalid, and the line is still kept.
            EXPECT_EQ(a->Campo4(), 1);
            EXPECT_EQ(a->Campo5(), "");
            EXPECT_FALSE(a->FechaCampo6().isValid());
            EXPECT_EQ(a->TamanoReal(), "");
        } else if (QString::fromUtf8(caso.nombre) == "atributos que no caben") {
            // 99999 comes out as 0, and the file stays in the listing: one bad number does not
            // cost the line. The empty date before it is simply invalid.
            EXPECT_EQ(a->Campo9(), 0);
            EXPECT_FALSE(a->FhModificado().isValid());
        }
    }
}

TEST(ListadoCopia, ElListadoQueMarcaMarcaCadaLinea)
{
    // The lines are parted by CRLF and the last has no ending, so a count of 2 also shows that the
    // final line is not lost.
    const QString texto = QStringLiteral("/d/a<|f|>Completa\r\n/d/b<|f|>Completa");
    EXPECT_EQ(ListadoCopia::Parsear(texto, "<|f|>", true)->NumSeleccionados(), 2);
    EXPECT_EQ(ListadoCopia::Parsear(texto, "<|f|>", false)->NumSeleccionados(), 0);
}

// Paths on disk compare with their letter case, and so do the recorded
// folders of a stored copy: each keeps its own files and marks.
TEST(ListadoCopia, CarpetasQueSoloDifierenEnMayusculasSonDos)
{
    const QString texto = QStringLiteral("/d/Fotos/a.jpg<|f|>Completa\r\n/d/fotos/b.jpg<|f|>Completa\r\n"
                                         "/d/fotos/Sub/c.jpg<|f|>Completa");
    const CatalogoCopiaPtr copia = ListadoCopia::Parsear(texto, QStringLiteral("<|f|>"), false);
    // The three are "/d/Fotos", "/d/fotos" and "/d/fotos/Sub". "/d" holds no file directly and is
    // not counted.
    ASSERT_EQ(copia->Carpetas().size(), 3);
    EXPECT_EQ(copia->Carpeta(QStringLiteral("/d/Fotos"))->NombresArchivos(), QStringList {QStringLiteral("a.jpg")});
    EXPECT_EQ(copia->Carpeta(QStringLiteral("/d/fotos"))->NombresArchivos(), QStringList {QStringLiteral("b.jpg")});
    EXPECT_FALSE(copia->EsEntrada(QStringLiteral("/d/FOTOS")));
    // Only "/d/fotos" has "Sub" below it. A prefix compared without regard to case would give it
    // to "/d/Fotos" as well.
    EXPECT_FALSE(copia->TieneEntradasDebajo(QStringLiteral("/d/Fotos")));
    EXPECT_TRUE(copia->TieneEntradasDebajo(QStringLiteral("/d/fotos")));

    ASSERT_TRUE(copia->MarcarRuta(QStringLiteral("/d/Fotos")));
    ASSERT_EQ(copia->ArchivosMarcados().size(), 1);
    EXPECT_EQ(copia->ArchivosMarcados().first()->Ruta(), QStringLiteral("/d/Fotos/a.jpg"));
    EXPECT_FALSE(copia->MarcarArchivo(QStringLiteral("/d/fotos/B.JPG")));
    // Cleared first so that the final 2 comes from "/d/fotos" alone: b.jpg in it and c.jpg in
    // "Sub", since marking a folder reaches the folders below.
    ASSERT_TRUE(copia->DesmarcarRuta(QStringLiteral("/d/Fotos")));
    ASSERT_TRUE(copia->MarcarRuta(QStringLiteral("/d/fotos")));
    EXPECT_EQ(copia->NumSeleccionados(), 2);
}

} // namespace

// The listing's moments read with the offset found last come out as the
// general reading gives them, also across both changes of offset of a year
// and in the forms other than the usual one.
TEST(ListadoCopia, LosMomentosLeidosDeprisaSonLosDeLaLecturaGeneral)
{
    // The zone belongs to the whole process, so the old value is kept to be put back. Whether it
    // was set is kept apart, because qgetenv gives an empty array both for an unset variable and
    // for an empty one.
    const QByteArray zonaAntes = qgetenv("TZ");
    const bool habia = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Madrid");
    tzset();
    // In Madrid the clocks went from 02:00 to 03:00 on 2024-03-31 and from 03:00 to 02:00 on
    // 2024-10-27. The texts stand on both sides of each change, 02:30 in March falls in the
    // skipped hour, and 03:00 comes before and after it.
    const QStringList textos {QStringLiteral("2024-03-30 12:00:00"), QStringLiteral("2024-03-31 01:59:59"),
        QStringLiteral("2024-03-31 03:00:00"), QStringLiteral("2024-03-31 02:30:00"),
        QStringLiteral("2024-03-31 03:00:00"), QStringLiteral("2024-07-01 10:00:00"),
        QStringLiteral("2024-10-27 01:30:00"), QStringLiteral("2024-10-27 03:30:00"),
        QStringLiteral("2024-12-31 23:59:59"), QStringLiteral(" 2024-05-01T08:30:00 "), QStringLiteral("2024-05-01"),
        QStringLiteral("2024-02-30 10:00:00"), QStringLiteral("2024-05-01 24:00:00"),
        QStringLiteral("2024-05-0a 10:00:00"), QString(), QStringLiteral("ayer")};
    // One reader serves all the texts, so what it keeps from one reading is in play at the next. A
    // new reader per text would not test that.
    LectorMomentos lector;
    for (const QString &texto : textos) {
        const QString t = texto.trimmed();
        QDateTime general = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!general.isValid())
            general = QDateTime::fromString(t, Qt::ISODate);
        // A day without an hour stands for the first moment of that day.
        if (!general.isValid() && QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid())
            general = QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).startOfDay();
        const QDateTime leido = lector.Leer(texto);
        EXPECT_EQ(leido.isValid(), general.isValid()) << qPrintable(texto);
        if (!general.isValid())
            continue;
        EXPECT_EQ(leido.date(), general.date()) << qPrintable(texto);
        EXPECT_EQ(leido.time(), general.time()) << qPrintable(texto);
        // Date and time can agree while the offset is wrong; only the count from the epoch shows
        // an offset carried over a change.
        EXPECT_EQ(leido.toMSecsSinceEpoch(), general.toMSecsSinceEpoch()) << qPrintable(texto);
    }
    // Past the moments it keeps it starts again and reads the same.
    const QDateTime base(QDate(2024, 3, 30), QTime(0, 0));
    // Steps of 37 seconds make every text different, and the loop reads MaximoRecordados + 2 of
    // them, more than the reader keeps.
    for (int i = 0; i <= LectorMomentos::MaximoRecordados + 1; ++i) {
        const QDateTime m = base.addSecs(i * 37);
        ASSERT_EQ(lector.Leer(m.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), m) << i;
    }
    EXPECT_EQ(lector.Leer(QStringLiteral("2024-03-31 03:00:00")),
        LectorMomentos().Leer(QStringLiteral("2024-03-31 03:00:00")));
    // An unset TZ means the system's zone and an empty one UTC, so the two are restored
    // differently. The tzset after it makes the C library take the value up.
    if (habia)
        qputenv("TZ", zonaAntes);
    else
        qunsetenv("TZ");
    tzset();
}
