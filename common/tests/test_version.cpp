// Product versions of executables and system version codes.
#include "ImagenPE.h"

#include "common/LectorVersionPE.h"
#include "common/Utilidades.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using namespace Utilidades;

// Each test gets a fresh fixture and so its own folder. Leer goes through a real file because
// VersionProducto takes a path, not bytes.
class ComunVersionProductoPrueba : public testing::Test
{
protected:
    // Writes the image to a file and reads its version as the programs do.
    QString Leer(const QByteArray &imagen, QString &descripcion)
    {
        // The name is the same on each call, so within a test every image replaces the one before
        // it.
        const QString ruta = m_carpeta.ruta(QStringLiteral("gestion.exe"));
        salvix::test::EscribirArchivo(ruta, imagen);
        return VersionProducto(ruta, descripcion);
    }

    salvix::test::CarpetaTemporal m_carpeta;
};

TEST_F(ComunVersionProductoPrueba, LeeLaVersionDelProductoYLaDescripcion)
{
    struct Caso
    {
        const char *nombre;
        ImagenPE imagen;
        const char *version;
        QString descripcion;
    };
    ImagenPE normal;
    normal.producto = {3, 2, 1, 7};
    // Copied from normal so that the two images differ only in the PE32+ format and must give the
    // same answer.
    ImagenPE mas = normal;
    mas.pe32Mas = true;
    // Parts of 32768 and more are versions too, not negative numbers.
    ImagenPE altas;
    // Read as signed 16-bit numbers, the first three parts would come out as -1, -32768 and
    // -25536.
    altas.producto = {65535, 32768, 40000, 0};
    // The first translation names the table; others are there too.
    ImagenPE dosTablas;
    // The pair 0x0409, 0x04B0 gives the key 040904B0. Its table is stored second and with a
    // lower-case "b", so a reader that took the first table or compared case would not answer
    // "English".
    dosTablas.traducciones = {{0x0409, 0x04B0}, {0x0C0A, 0x04E4}};
    dosTablas.tablas = {{QStringLiteral("0C0A04E4"), {{QStringLiteral("FileDescription"), QStringLiteral("Español")}}},
        {QStringLiteral("040904b0"),
            {{QStringLiteral("CompanyName"), QStringLiteral("Dalmoria")},
                {QStringLiteral("FileDescription"), QStringLiteral("English")}}}};
    // Without a translation no table is chosen: the version is still read, but the description
    // comes back empty.
    ImagenPE sinTraduccion;
    sinTraduccion.traducciones.clear();
    ImagenPE sinDescripcion;
    sinDescripcion.tablas = {{QStringLiteral("0C0A04E4"), {{QStringLiteral("ProductName"), QStringLiteral("X")}}}};
    // The text ends at the first null, so "después" is dropped.
    ImagenPE conNulo;
    conNulo.tablas = {{QStringLiteral("0C0A04E4"),
        {{QStringLiteral("FileDescription"), QStringLiteral("Antes") + QChar(0) + QStringLiteral("después")}}}};
    // Descriptions are cut at 254 characters; 300 go in and 254 come out.
    ImagenPE larga;
    larga.tablas = {{QStringLiteral("0C0A04E4"), {{QStringLiteral("FileDescription"), QString(300, u'x')}}}};

    const Caso casos[] = {
        {"PE32", normal, "3.2.1.7", QStringLiteral("Gestión comercial")},
        {"PE32+", mas, "3.2.1.7", QStringLiteral("Gestión comercial")},
        {"partes altas", altas, "65535.32768.40000.0", QStringLiteral("Gestión comercial")},
        {"dos tablas", dosTablas, "1.0.0.0", QStringLiteral("English")},
        {"sin traducción", sinTraduccion, "1.0.0.0", QString()},
        {"sin descripción", sinDescripcion, "1.0.0.0", QString()},
        {"con nulo", conNulo, "1.0.0.0", QStringLiteral("Antes")},
        {"larga", larga, "1.0.0.0", QString(254, u'x')},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The old value shows that a version found always overwrites the description, even with an
        // empty one.
        QString descripcion = QStringLiteral("anterior");
        EXPECT_EQ(Leer(c.imagen.Construir(), descripcion), QString::fromLatin1(c.version));
        EXPECT_EQ(descripcion, c.descripcion);
    }
}

TEST_F(ComunVersionProductoPrueba, SinRecursoDeVersionDaVacioYNoTocaLaDescripcion)
{
    ImagenPE sinRecursos;
    sinRecursos.conRecursos = false;
    ImagenPE otroRecurso;
    otroRecurso.conVersion = false;
    // From an image with no resources, through one with resources but no version, to bytes that
    // are no executable at all and an image cut 20 bytes after PosicionVersion.
    const QByteArray casos[] = {
        sinRecursos.Construir(),
        otroRecurso.Construir(),
        QByteArray(),
        QByteArray("MZ"),
        QByteArray("un archivo de texto cualquiera\n"),
        ImagenPE().Construir().left(ImagenPE::PosicionVersion + 20),
    };
    for (const QByteArray &imagen : casos) {
        QString descripcion = QStringLiteral("anterior");
        EXPECT_EQ(Leer(imagen, descripcion), QString()) << imagen.size() << " bytes";
        EXPECT_EQ(descripcion, QStringLiteral("anterior"));
    }
}

TEST_F(ComunVersionProductoPrueba, LosProgramasPropiosYLasRutasQueNoSonArchivosDanVacio)
{
    QString descripcion = QStringLiteral("anterior");
    // The running test program stands in for the own programs.
    EXPECT_EQ(VersionProducto(QCoreApplication::applicationFilePath(), descripcion), QString());
    EXPECT_EQ(VersionProducto(m_carpeta.ruta(QStringLiteral("no-existe.exe")), descripcion), QString());
    // A folder that exists, as opposed to the missing file before it.
    EXPECT_EQ(VersionProducto(m_carpeta.ruta(), descripcion), QString());
    EXPECT_EQ(VersionProducto(QString(), descripcion), QString());
    // The four calls share one variable, so this single check covers them all.
    EXPECT_EQ(descripcion, QStringLiteral("anterior"));
}

TEST(ComunLectorVersion, UnArchivoDanadoNuncaSeLeeFueraDeSusBytes)
{
    // Every cut and every changed byte of the headers and of the resource:
    // the reader must answer something or nothing, never read past the end.
    ImagenPE imagen;
    imagen.traducciones = {{0x0C0A, 0x04E4}, {0x0409, 0x04B0}};
    const QByteArray original = imagen.Construir();
    // The damaged copies mean something only if the intact image is readable.
    ASSERT_TRUE(LectorVersionPE::Leer(original).has_value());
    for (qsizetype largo = 0; largo < original.size(); ++largo) {
        // The cut bytes sit in a buffer of their own, so reading beyond them does not land on the
        // rest of the original. The answer is dropped because either outcome is allowed.
        const QByteArray cortado = original.left(largo);
        (void)LectorVersionPE::Leer(QByteArrayView(cortado.constData(), cortado.size()));
    }
    // Zero, one, both sides of the sign bit and all bits set: values likely to upset lengths and
    // offsets.
    const unsigned char valores[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    for (qsizetype pos = 0; pos < original.size(); ++pos) {
        for (unsigned char v : valores) {
            // A new copy each time, so only one byte differs from the original.
            QByteArray cambiado = original;
            cambiado[pos] = static_cast<char>(v);
            const auto version = LectorVersionPE::Leer(cambiado);
            // A damaged image may still yield a version, but the 254-character limit holds for it
            // too.
            if (version) {
                EXPECT_LE(version->descripcion.size(), 254);
            }
        }
    }
}

struct CasoSistema
{
    int plataforma;
    int mayor;
    int menor;
    const char *codigo;
};

// Prints a failing case as platform, major and minor, such as 2.5.1.
void PrintTo(const CasoSistema &c, std::ostream *os)
{
    *os << c.plataforma << '.' << c.mayor << '.' << c.menor;
}

class ComunCodigosSistema : public testing::TestWithParam<CasoSistema>
{
};

TEST_P(ComunCodigosSistema, SiguenLaTabla)
{
    const CasoSistema &c = GetParam();
    EXPECT_EQ(CodigoVersionSistema(c.plataforma, c.mayor, c.menor), QString::fromUtf8(c.codigo));
}

// Platform 1 needs an exact minor number, so 4.3 has no code. On platform 2 the minor is looser:
// 5.2 and 5.9 are both "W2K3", and whatever follows 6.0 is ">VISTA". Platform 3 gives ">VISTA"
// even with version 0.0.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunCodigosSistema,
    testing::Values(CasoSistema {1, 4, 0, "W95"}, CasoSistema {1, 4, 10, "W98"}, CasoSistema {1, 4, 90, "WME"},
        CasoSistema {1, 4, 3, ""}, CasoSistema {2, 3, 51, "WNT351"}, CasoSistema {2, 4, 0, "WNT40"},
        CasoSistema {2, 5, 0, "W2K"}, CasoSistema {2, 5, 1, "WXP"}, CasoSistema {2, 5, 2, "W2K3"},
        CasoSistema {2, 5, 9, "W2K3"}, CasoSistema {2, 6, 0, "VISTA"}, CasoSistema {2, 6, 1, ">VISTA"},
        CasoSistema {2, 10, 0, ">VISTA"}, CasoSistema {2, 2, 0, ""}, CasoSistema {0, 5, 1, "¿...?"},
        CasoSistema {3, 0, 0, ">VISTA"}));

TEST(ComunCodigosSistema, EsteSistemaEsElMasModerno)
{
    // The first-run wizard turns to the weakest cipher only for "W2K".
    EXPECT_EQ(VersionSistema(), QStringLiteral(">VISTA"));
    EXPECT_FALSE(EnEntornoDesarrollo());
}

} // namespace
