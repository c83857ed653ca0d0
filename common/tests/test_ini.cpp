// INI helpers over real files.
#include "common/Utilidades.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Utilidades;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

// GoogleTest builds a new fixture object for each test and runs SetUp on it, so master.ini starts
// from the same text every time and a test that writes to it can't disturb the values another test
// reads.
class ComunIni : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with
        // paths inside a folder that could not be made.
        ASSERT_TRUE(m_carpeta.valida());
        m_archivo = m_carpeta.ruta(QStringLiteral("master.ini"));
        // The entries are chosen for the edge cases below: blanks around a value, a key with
        // nothing after the sign, a value equal to its own key name, one that differs from it only
        // in letter case, and one of 300 characters, longer than a read gives back. Changing any
        // of them changes what the tables expect.
        EscribirArchivo(m_archivo,
            "; plantilla de la instalación\n"
            "[Controlador]\n"
            "IP_SM =   servidor.dalmoria.es   \n"
            "Usuario=ana\n"
            "Vacia=\n"
            "[Desarrollo]\n"
            "DatosDir=DatosDir\n"
            "Minusculas=minusculas\n"
            "Ruta=/srv/app/datos\n"
            "Larga="
                + QByteArray(300, 'x') + "\n");
    }

    // Holds the folder of m_archivo, and as a member it lives until the fixture object is
    // destroyed, after the test body and TearDown.
    salvix::test::CarpetaTemporal m_carpeta;
    QString m_archivo;
};

TEST_F(ComunIni, LeerDaElValorSinBlancosOVacio)
{
    struct Caso
    {
        const char *seccion;
        const char *clave;
        QString esperado;
    };
    // Larga is stored with 300 characters but 254 are expected, so this read cuts long values just
    // as LeerIniOVacio does with a buffer of 255.
    const Caso casos[] = {
        {"Controlador", "IP_SM", QStringLiteral("servidor.dalmoria.es")},
        {"Controlador", "Usuario", QStringLiteral("ana")},
        // Section and key names are found whatever their letter case.
        {"controlador", "usuario", QStringLiteral("ana")},
        {"Controlador", "Vacia", QString()},
        {"Controlador", "NoEsta", QString()},
        {"NoEsta", "Usuario", QString()},
        {"Desarrollo", "Larga", QString(254, u'x')},
    };
    for (const Caso &c : casos) {
        // All rows share one EXPECT line, so the trace is what tells which section and key failed.
        SCOPED_TRACE(std::string(c.seccion) + "/" + c.clave);
        // Qt treats a null and an empty QString as equal, so the rows expecting QString() accept
        // either. A key without a value and a missing key look the same to the caller.
        EXPECT_EQ(LeerIni(QString::fromUtf8(c.seccion), QString::fromUtf8(c.clave), m_archivo), c.esperado);
    }
    // A file that doesn't exist, and below an empty path, end in the same empty text as a missing
    // key; neither is reported as an error.
    EXPECT_EQ(
        LeerIni(QStringLiteral("Controlador"), QStringLiteral("Usuario"), m_carpeta.ruta(QStringLiteral("no.ini"))),
        QString());
    EXPECT_EQ(LeerIni(QStringLiteral("Controlador"), QStringLiteral("Usuario"), QString()), QString());
}

// A value that repeats its key name counts as no value here, although LeerIni has no such rule in
// its own table. DatosDir=DatosDir therefore gives an empty text.
TEST_F(ComunIni, LeerOVacioNoDaNuncaElNombreDeLaClave)
{
    struct Caso
    {
        const char *clave;
        // Size of the read with one place kept back: 5 gives the four characters of "/srv", while
        // 1 and 0 leave room for none.
        int buffer;
        QString esperado;
    };
    // The small buffers check that the cut doesn't defeat the name rule. With a buffer of 4,
    // "DatosDir" would shrink to "Dat", which no longer equals the key, yet the result must still
    // be empty.
    const Caso casos[] = {
        {"DatosDir", 255, QString()},
        // Only the exact key name means "no value".
        {"Minusculas", 255, QStringLiteral("minusculas")},
        {"Ruta", 255, QStringLiteral("/srv/app/datos")},
        {"NoEsta", 255, QString()},
        // The buffer holds its size minus one characters.
        {"Ruta", 5, QStringLiteral("/srv")},
        {"Larga", 255, QString(254, u'x')},
        // A missing key cut to a small buffer is still no value.
        {"NoEstaTampoco", 5, QString()},
        {"DatosDir", 4, QString()},
        {"Ruta", 1, QString()},
        {"Ruta", 0, QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.clave) + " " + std::to_string(c.buffer));
        EXPECT_EQ(
            LeerIniOVacio(QStringLiteral("Desarrollo"), QString::fromUtf8(c.clave), m_archivo, c.buffer), c.esperado);
    }
    EXPECT_EQ(LeerIniOVacio(
                  QStringLiteral("Desarrollo"), QStringLiteral("Ruta"), m_carpeta.ruta(QStringLiteral("no.ini")), 255),
        QString());
}

TEST_F(ComunIni, EscribirCreaArchivoYSeccionYConservaLoDemas)
{
    const QString nuevo = m_carpeta.ruta(QStringLiteral("slave.ini"));
    // EscribirIni answers with a number: anything but 0 means the value was written. Here neither
    // slave.ini nor its section exists beforehand.
    EXPECT_NE(
        EscribirIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), QStringLiteral("/srv/salvix"), nuevo), 0);
    EXPECT_EQ(LeerIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), nuevo), QStringLiteral("/srv/salvix"));

    // The value is a plain literal rather than a QString. In overload resolution a pointer
    // converts to bool before it converts to a class type, so reading the text back also shows
    // that the right overload took it.
    EXPECT_NE(EscribirIni(QStringLiteral("PROGRAMADOR"), QStringLiteral("Equipo"), "puesto-1", m_archivo), 0);
    EXPECT_NE(
        EscribirIni(QStringLiteral("Controlador"), QStringLiteral("Usuario"), QStringLiteral("luis"), m_archivo), 0);
    EXPECT_EQ(LeerIni(QStringLiteral("PROGRAMADOR"), QStringLiteral("Equipo"), m_archivo), QStringLiteral("puesto-1"));
    EXPECT_EQ(LeerIni(QStringLiteral("Controlador"), QStringLiteral("Usuario"), m_archivo), QStringLiteral("luis"));
    EXPECT_EQ(LeerIni(QStringLiteral("Controlador"), QStringLiteral("IP_SM"), m_archivo),
        QStringLiteral("servidor.dalmoria.es"));
    // The raw bytes are compared because LeerIni can't show comments. The first line and the
    // section header after it must survive both a new section and a replaced value.
    EXPECT_TRUE(LeerArchivo(m_archivo).startsWith("; plantilla de la instalación\n[Controlador]\n"));
}

TEST_F(ComunIni, EscribirFallaSinCarpetaOConUnValorQueRomperiaElArchivo)
{
    // The folder "falta" is never created, so the write has to return 0.
    EXPECT_EQ(EscribirIni(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"),
                  m_carpeta.ruta(QStringLiteral("falta/x.ini"))),
        0);
    // Written as it stands, this value would become three lines: Usuario=a, a section [Otra] and a
    // key b=c. The write must be refused whole, which the two reads below confirm: the old "ana"
    // is still there and no section Otra has appeared.
    EXPECT_EQ(EscribirIni(QStringLiteral("Controlador"), QStringLiteral("Usuario"), QStringLiteral("a\n[Otra]\nb=c"),
                  m_archivo),
        0);
    EXPECT_EQ(LeerIni(QStringLiteral("Controlador"), QStringLiteral("Usuario"), m_archivo), QStringLiteral("ana"));
    EXPECT_EQ(LeerIni(QStringLiteral("Otra"), QStringLiteral("b"), m_archivo), QString());
}

TEST_F(ComunIni, LosNumerosYLasFechasSeEscribenEnUnaSolaForma)
{
    struct Caso
    {
        const char *clave;
        // Each lambda has its own type, and std::function lets them share one table. The type of
        // the argument inside each lambda picks the EscribirIni overload under test, so the casts
        // and suffixes in the rows matter.
        std::function<int(const QString &)> escribir;
        const char *texto;
    };
    // The lambdas capture this by reference, so it has to outlive the table.
    const QString s = QStringLiteral("Valores");
    const Caso casos[] = {
        {"Entero", [&](const QString &k) { return EscribirIni(s, k, 8080, m_archivo); }, "8080"},
        {"Negativo", [&](const QString &k) { return EscribirIni(s, k, -5, m_archivo); }, "-5"},
        {"Corto", [&](const QString &k) { return EscribirIni(s, k, qint16(-32768), m_archivo); }, "-32768"},
        {"Largo", [&](const QString &k) { return EscribirIni(s, k, qint64(5000000000), m_archivo); }, "5000000000"},
        {"SinSigno", [&](const QString &k) { return EscribirIni(s, k, 4000000000u, m_archivo); }, "4000000000"},
        // Decimal comma, no grouping, only the digits the number needs.
        {"Real", [&](const QString &k) { return EscribirIni(s, k, 8080.5, m_archivo); }, "8080,5"},
        {"Decimo", [&](const QString &k) { return EscribirIni(s, k, 0.1, m_archivo); }, "0,1"},
        {"RealEntero", [&](const QString &k) { return EscribirIni(s, k, 1234567.0, m_archivo); }, "1234567"},
        {"RealNegativo", [&](const QString &k) { return EscribirIni(s, k, -2.25f, m_archivo); }, "-2,25"},
        {"Grande", [&](const QString &k) { return EscribirIni(s, k, 1e21, m_archivo); }, "1000000000000000000000"},
        {"Fecha",
            [&](const QString &k) {
                // Single digits are padded with a zero: month 3, day 5 and time 9:7:3 become
                // 2024-03-05 09:07:03.
                return EscribirIni(s, k, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), m_archivo);
            },
            "2024-03-05 09:07:03"},
        {"Medianoche",
            [&](const QString &k) { return EscribirIni(s, k, QDateTime(QDate(2024, 12, 31), QTime(0, 0)), m_archivo); },
            "2024-12-31 00:00:00"},
        {"Dia", [&](const QString &k) { return EscribirIni(s, k, QDate(2025, 1, 2), m_archivo); }, "2025-01-02"},
        {"Texto", [&](const QString &k) { return EscribirIni(s, k, "con blancos y ñ", m_archivo); }, "con blancos y ñ"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.clave);
        const QString clave = QString::fromUtf8(c.clave);
        EXPECT_NE(c.escribir(clave), 0);
        EXPECT_EQ(LeerIni(s, clave, m_archivo), QString::fromUtf8(c.texto));
    }
    // The texts read back as the same date whatever the reader's locale.
    EXPECT_EQ(
        QDateTime::fromString(LeerIni(s, QStringLiteral("Fecha"), m_archivo), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
}

} // namespace
