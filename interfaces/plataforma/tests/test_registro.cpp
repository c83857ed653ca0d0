/*
 * Checks a registry-like store that keeps values in one INI file per hive, and the special Run
 * key, whose values become desktop autostart entries instead. Most tests write through Escribir or
 * EscribirTexto and read back with Leer or LeerTexto; others place a file by hand to pin down how
 * it is parsed. The INI files of the fixture live in a temporary folder, but the autostart entries
 * follow XDG_CONFIG_HOME, which is state shared beyond a single store.
 */
#include "plataforma/RegistroAlmacen.h"

#include "ImpresionQt.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using plataforma::RegistroAlmacen;
using salvix::test::CarpetaTemporal;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;
using Valor = RegistroAlmacen::Valor;

namespace plataforma {
// googletest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// RegistroAlmacen; in the anonymous namespace below it would not be found for failure messages.
void PrintTo(const RegistroAlmacen::Valor &v, std::ostream *os)
{
    *os << "{tipo " << static_cast<int>(v.tipo) << ", \"" << v.texto.toStdString() << "\", " << v.numero << "}";
}
} // namespace plataforma
using Tipo = RegistroAlmacen::Tipo;

namespace {

const QString kControl = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\QZ\\Gestion\\ControlVersiones");
// Ends in a backslash, unlike kControl; key paths are accepted in both forms. Values under this
// key go to autostart files, not to the INI file of the hive.
const QString kInicio = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\");

class PlataformaRegistro : public testing::Test
{
protected:
    // An executable file at `relativa` below the test's folder: an autostart
    // entry must name a program that exists.
    QString Programa(const QString &relativa)
    {
        // The path may have several levels, so the parent folders are made first. The owner's
        // execute bit matters because a Run value naming a file without it is refused.
        const QString ruta = m_dir.ruta(relativa);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(ruta).absolutePath()));
        EscribirArchivo(ruta, "#!/bin/sh\n");
        EXPECT_TRUE(QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return ruta;
    }

    // Must be declared before m_registro, whose initialiser asks it for a path; members are built
    // in order of declaration.
    CarpetaTemporal m_dir;
    RegistroAlmacen m_registro {m_dir.ruta(QStringLiteral("registro"))};
};

// One value to store: the key and value name say where, dato says what. An empty value name stands
// for the default value of the key.
struct CasoValor
{
    const char *nombre;
    QString clave;
    QString valor;
    Valor dato;
};

// Written all together and read back afterwards, so that names that could
// share a line ("" and "@", "a=b" and "a") show up if they clobber each other.
const CasoValor kValores[] = {
    {"Ruta", kControl, "AplicaDir", Valor::DeTexto("/opt/gestion")},
    {"ValorPorDefecto", kControl, "", Valor::DeTexto("predeterminado")},
    {"NombreArroba", kControl, "@", Valor::DeTexto("arroba")},
    {"NombreConIgual", kControl, "a=b", Valor::DeTexto("igual")},
    {"NombreA", kControl, "a", Valor::DeTexto("solo a")},
    {"NombreComoComentario", kControl, ";x", Valor::DeTexto("punto y coma")},
    {"NombreComoSeccion", kControl, "[x", Valor::DeTexto("corchete")},
    {"NombreConBlancos", kControl, " blanco ", Valor::DeTexto("con blancos")},
    {"TextoRaro", kControl, "Raro", Valor::DeTexto("  100% = ; [x]\r\nlínea\tdos  ")},
    {"TextoVacio", kControl, "Vacio", Valor::DeTexto("")},
    {"TextoMuyLargo", kControl, "Largo", Valor::DeTexto(QString(5000, QLatin1Char('L')))},
    {"Numero", kControl, "Version", Valor::DeNumero(7)},
    {"NumeroMaximo", kControl, "Maximo", Valor::DeNumero(0xFFFFFFFFu)},
    {"Expandible", kControl, "Expandible", {Tipo::TextoExpandible, "%HOME%/x", 0}},
    {"ClaveConCorchete", "HKLM\\SOFTWARE\\QZ\\Raro]\\Sub", "v", Valor::DeTexto("corchete en la clave")},
    {"OtraColmena", "HKEY_CURRENT_USER\\SOFTWARE\\QZ\\Gestion\\ControlVersiones", "AplicaDir",
        Valor::DeTexto("/home/u/gestion")},
};

TEST_F(PlataformaRegistro, IdaYVueltaDeCadaValor)
{
    for (const CasoValor &c : kValores)
        ASSERT_TRUE(m_registro.Escribir(c.clave, c.valor, c.dato)) << c.nombre;
    for (const CasoValor &c : kValores) {
        const std::optional<Valor> leido = m_registro.Leer(c.clave, c.valor);
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(leido.has_value()) << c.nombre;
        EXPECT_EQ(*leido, c.dato) << c.nombre;
    }
    // Every line is still one INI line of its own section.
    const QString hklm = m_registro.ArchivoColmena(RegistroAlmacen::Colmena::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(QFileInfo(hklm).fileName(), QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
    // The cases put two keys in this hive, ControlVersiones and "Raro]\Sub", the second through
    // the HKLM alias. The first section header opens the file with no newline before it, so one
    // "\n[" is left to count. A value name "[x" written unescaped at the start of a line would
    // raise the count to 2.
    EXPECT_EQ(LeerArchivo(hklm).count("\n["), 1) << "one section per key below the first";
}

TEST_F(PlataformaRegistro, RutaDeClaveSinMayusculasNiBarrasDobles)
{
    ASSERT_TRUE(m_registro.EscribirTexto(kControl, QStringLiteral("AplicaDir"), QStringLiteral("/opt/gestion")));
    // The same key in other spellings: lower case, the HKLM alias, doubled backslashes, and a
    // backslash at either end. Value names ignore case as well, so "aplicadir" and "APLICADIR"
    // both find "AplicaDir".
    const struct
    {
        QString clave;
        QString nombre;
    } formas[] = {
        {"hkey_local_machine\\software\\qz\\GESTION\\controlversiones", "aplicadir"},
        {"HKLM\\SOFTWARE\\\\QZ\\Gestion\\ControlVersiones\\", "AplicaDir"},
        {"\\HKEY_LOCAL_MACHINE\\SOFTWARE\\QZ\\\\Gestion\\\\ControlVersiones", "APLICADIR"},
    };
    for (const auto &f : formas)
        EXPECT_EQ(m_registro.LeerTexto(f.clave, f.nombre), QStringLiteral("/opt/gestion")) << f.clave.toStdString();
    EXPECT_FALSE(m_registro.LeerTexto("HKEY_CURRENT_USER\\SOFTWARE\\QZ\\Gestion\\ControlVersiones", "AplicaDir"))
        << "hives are separate";
}

TEST_F(PlataformaRegistro, ClavesQueNoTienenSitio)
{
    // In order: a hive the store does not keep, a hive without a key, the same with a trailing
    // backslash, a key without a hive, and nothing at all. Writing, reading and deleting must each
    // fail on them.
    const QString claves[]
        = {"HKEY_CLASSES_ROOT\\x\\y", "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE\\", "SOFTWARE\\QZ", ""};
    for (const QString &c : claves) {
        EXPECT_FALSE(m_registro.EscribirTexto(c, "v", "x")) << c.toStdString();
        EXPECT_FALSE(m_registro.Leer(c, "v")) << c.toStdString();
        EXPECT_FALSE(m_registro.Borrar(c, "v")) << c.toStdString();
    }
    // The folder is made on a successful write, not by the constructor, so after refused calls it
    // must not exist.
    EXPECT_FALSE(QDir(m_dir.ruta(QStringLiteral("registro"))).exists()) << "nothing may be written";
}

TEST_F(PlataformaRegistro, BorrarQuitaSoloEseValor)
{
    ASSERT_TRUE(m_registro.EscribirTexto(kControl, "AplicaDir", "/opt/gestion"));
    ASSERT_TRUE(m_registro.Escribir(kControl, "Version", Valor::DeNumero(3)));
    // Deletes by a differently cased name; the sibling value in the same section has to survive.
    ASSERT_TRUE(m_registro.Borrar(kControl, "aplicadir"));
    EXPECT_FALSE(m_registro.Leer(kControl, "AplicaDir"));
    EXPECT_EQ(m_registro.Leer(kControl, "Version"), Valor::DeNumero(3));
    // Deleting is repeatable: an absent value under a valid key reports success, whereas a key
    // without a place reports failure.
    EXPECT_TRUE(m_registro.Borrar(kControl, "AplicaDir")) << "a value that is gone stays gone";
}

TEST_F(PlataformaRegistro, ArchivoEscritoAMano)
{
    // Hand-written lines may lack a type prefix or hold a bad number. 4294967296 is 2^32, one more
    // than the largest 32-bit value, so it is rejected rather than wrapped to 0; "12x" is rejected
    // rather than read as 12.
    EscribirArchivo(m_registro.ArchivoColmena(RegistroAlmacen::Colmena::HKEY_LOCAL_MACHINE),
        "[SOFTWARE\\QZ\\Gestion\\ControlVersiones]\n"
        "AplicaDir=/opt/a mano\n"
        "Version=dword:12x\n"
        "Grande=dword:4294967296\n"
        "Porcentaje=sz:100%\n");
    EXPECT_EQ(m_registro.Leer(kControl, "AplicaDir"), Valor::DeTexto("/opt/a mano")) << "no type prefix: text";
    EXPECT_FALSE(m_registro.Leer(kControl, "Version")) << "a number that does not read is no value";
    EXPECT_FALSE(m_registro.Leer(kControl, "Grande"));
    EXPECT_EQ(m_registro.Leer(kControl, "Porcentaje"), Valor::DeTexto("100%"));
    EXPECT_FALSE(m_registro.LeerTexto(kControl, "Falta"));
}

TEST(PlataformaRegistroRaiz, VariableDeEntornoYCarpetasPorDefecto)
{
    CarpetaTemporal dir;
    // Names the folder that holds the hive files directly, with no subfolder added. The store is
    // built and asked while the variable is set, and the next one after it is unset.
    qputenv("SALVIX_REGISTRO", QFile::encodeName(dir.ruta()));
    RegistroAlmacen deEntorno;
    EXPECT_EQ(deEntorno.ArchivoColmena(RegistroAlmacen::Colmena::HKEY_CURRENT_USER),
        dir.ruta(QStringLiteral("HKEY_CURRENT_USER.ini")));
    qunsetenv("SALVIX_REGISTRO");

    // Without the variable the folder comes from XDG_CONFIG_HOME, so the test environment has to
    // define that one.
    RegistroAlmacen propio;
    const QString hkcu = propio.ArchivoColmena(RegistroAlmacen::Colmena::HKEY_CURRENT_USER);
    EXPECT_EQ(hkcu, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/salvix/registro/HKEY_CURRENT_USER.ini"));
    // An ordinary HKCU key, not the Run key, so the value must land in the INI file.
    ASSERT_TRUE(propio.EscribirTexto("HKCU\\Software\\QZ", "x", "1"));
    EXPECT_TRUE(QFile::exists(hkcu));
}

TEST_F(PlataformaRegistro, ValorDeInicioEsEntradaDeAutoarranque)
{
    const QString programa = Programa(QStringLiteral("salvix/TrayBQZ"));
    ASSERT_TRUE(m_registro.EscribirTexto(kInicio, QStringLiteral("TrayBQZ"), programa));

    const QString entrada = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/TrayBQZ.desktop");
    // The whole file is compared, so a change in the order of the lines or in the quoting of Exec
    // breaks this test. The value name gives both the file name and the Name line.
    EXPECT_EQ(LeerArchivo(entrada),
        QByteArray("[Desktop Entry]\nType=Application\nName=TrayBQZ\n"
                   "Exec=\"")
            + programa.toUtf8() + "\"\n");
    EXPECT_FALSE(QFile::exists(m_registro.ArchivoColmena(RegistroAlmacen::Colmena::HKEY_CURRENT_USER)))
        << "the Run key lives in autostart only";
    // The lookup ignores case although the entry is a file called TrayBQZ.desktop on a file system
    // that normally tells case apart.
    EXPECT_EQ(m_registro.LeerTexto(kInicio, QStringLiteral("traybqz")), programa);

    // Written again with another folder: the same entry, the new program.
    const QString nuevo = Programa(QStringLiteral("nuevo/TrayBQZ"));
    // Quotes around the whole path are accepted and taken off: the value reads back bare.
    ASSERT_TRUE(
        m_registro.EscribirTexto(kInicio, QStringLiteral("TrayBQZ"), QLatin1Char('"') + nuevo + QLatin1Char('"')));
    EXPECT_EQ(m_registro.LeerTexto(kInicio, QStringLiteral("TrayBQZ")), nuevo);

    // Deleting a Run value removes the desktop file itself.
    ASSERT_TRUE(m_registro.Borrar(kInicio, QStringLiteral("TrayBQZ")));
    EXPECT_FALSE(QFile::exists(entrada));
    EXPECT_FALSE(m_registro.Leer(kInicio, QStringLiteral("TrayBQZ")));
}

TEST_F(PlataformaRegistro, ValorDeInicioConElNombreDeOtroSistema)
{
    // The set-up writes the value as "<folder>TrayBQZ.exe": the entry starts
    // the installation's own program of that folder.
    const QString programa = Programa(QStringLiteral("salvix/TrayBQZ"));
    // absolutePath returns the folder without a final slash, and the values below append a file
    // name to it.
    const QString carpeta = QFileInfo(programa).absolutePath() + QLatin1Char('/');
    const struct
    {
        const char *caso;
        QString valor;
    } casos[] = {
        {"NombreExe", carpeta + QStringLiteral("TrayBQZ.exe")},
        {"OtraCaja", carpeta + QStringLiteral("TRAYBQZ.EXE")},
        {"EntreComillas", QLatin1Char('"') + carpeta + QStringLiteral("TrayBQZ.exe\"")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_TRUE(m_registro.EscribirTexto(kInicio, QStringLiteral("TrayBQZ"), c.valor));
        // What reads back is the real program, not the text written: "TRAYBQZ.EXE" in this folder
        // becomes the path ending in "TrayBQZ", the file that exists.
        EXPECT_EQ(m_registro.LeerTexto(kInicio, QStringLiteral("TrayBQZ")), programa);
    }
    // A program of the installation that this folder does not hold is still refused.
    EXPECT_FALSE(m_registro.EscribirTexto(kInicio, QStringLiteral("Otro"), carpeta + QStringLiteral("bqz.exe")));
    EXPECT_FALSE(m_registro.EscribirTexto(kInicio, QStringLiteral("Otro"), carpeta + QStringLiteral("otro.exe")));
}

TEST_F(PlataformaRegistro, ProgramasDeInicioConCaracteresQueHayQueCitar)
{
    // The Exec lines as the desktop-entry rules want them: quoting inside the
    // command, then the string escape of the file on top.
    const struct
    {
        QString programa;
        // The rest of the Exec line after the test's folder, closing quote included. A backslash
        // shows both layers: quoting the command makes two of it, and the string escape doubles
        // these to four. A dollar gets one backslash from the first layer and a second one from
        // the other. A percent sign is doubled because Exec uses it for field codes.
        const char *exec;
    } casos[] = {
        {"opt/mis programas/TrayBQZ", R"(opt/mis programas/TrayBQZ")"},
        {"opt/com\"illa/T", R"(opt/com\\"illa/T")"},
        {"opt/$HOME/T", R"(opt/\\$HOME/T")"},
        {"opt/`id`/T", R"(opt/\\`id\\`/T")"},
        {"opt/barra\\invertida/T", R"(opt/barra\\\\invertida/T")"},
        {"opt/100%/T", R"(opt/100%%/T")"},
        {"opt/%%u/T", R"(opt/%%%%u/T")"},
        {"opt/ñandú/T", R"(opt/ñandú/T")"},
    };
    const QString archivo = RegistroAlmacen::CarpetaAutoarranque() + QStringLiteral("/Prueba.desktop");
    // Opens the quoted command and spells the temporary folder as it is, which works as long as
    // that path has no character that needs escaping.
    const QByteArray inicio = "Exec=\"" + m_dir.ruta().toUtf8() + "/";
    for (const auto &c : casos) {
        SCOPED_TRACE(c.programa.toStdString());
        const QString programa = Programa(c.programa);
        ASSERT_TRUE(m_registro.EscribirTexto(kInicio, QStringLiteral("Prueba"), programa));
        EXPECT_TRUE(LeerArchivo(archivo).contains(inicio + QByteArray(c.exec) + '\n'))
            << LeerArchivo(archivo).toStdString();
        // Reading has to undo both layers and the doubled percent signs to arrive at the original
        // path.
        EXPECT_EQ(m_registro.LeerTexto(kInicio, QStringLiteral("Prueba")), programa);
    }
}

TEST_F(PlataformaRegistro, ValoresDeInicioRechazados)
{
    // The program must be an absolute path to an existing executable file, with no arguments. A
    // line break would start a second Exec line in the entry. The value name becomes a file name,
    // so a slash, ".." and an empty name are refused too.
    const struct
    {
        const char *caso;
        QString nombre;
        Valor dato;
    } casos[] = {
        {"RutaRelativa", "TrayBQZ", Valor::DeTexto("TrayBQZ")},
        {"ProgramaQueNoExiste", "TrayBQZ", Valor::DeTexto("/opt/no-existe/TrayBQZ")},
        {"Carpeta", "TrayBQZ", Valor::DeTexto("/tmp")},
        {"NoEjecutable", "TrayBQZ", Valor::DeTexto("/etc/passwd")},
        {"ConArgumentos", "TrayBQZ", Valor::DeTexto("\"/opt/salvix/TrayBQZ\" --oculto")},
        {"ConSalto", "TrayBQZ", Valor::DeTexto("/opt/x\nExec=/bin/sh")},
        {"Numero", "TrayBQZ", Valor::DeNumero(1)},
        {"NombreConBarra", "../../bin/x", Valor::DeTexto("/opt/x")},
        {"NombrePunto", "..", Valor::DeTexto("/opt/x")},
        {"NombreVacio", "", Valor::DeTexto("/opt/x")},
    };
    for (const auto &c : casos)
        EXPECT_FALSE(m_registro.Escribir(kInicio, c.nombre, c.dato)) << c.caso;
    // Hidden files are listed because an empty name would give ".desktop", which a plain listing
    // leaves out. The folder is the shared autostart one, so the check needs it to be empty
    // beforehand.
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart"))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
}

TEST_F(PlataformaRegistro, EntradaOcultaPorElEscritorioNoCuenta)
{
    const QString carpeta = RegistroAlmacen::CarpetaAutoarranque();
    // Hidden=true is how a desktop marks an entry as deleted, so the value must read as absent
    // although the file is there.
    EscribirArchivo(carpeta + QStringLiteral("/TrayBQZ.desktop"),
        "[Desktop Entry]\nType=Application\nExec=\"/opt/salvix/TrayBQZ\"\nHidden=true\n");
    EXPECT_FALSE(m_registro.Leer(kInicio, QStringLiteral("TrayBQZ")));
    // The Exec of another group comes first and has to be skipped. The field code %U is a
    // placeholder for the desktop to fill in, not part of the program, so it is dropped from the
    // value.
    EscribirArchivo(
        carpeta + QStringLiteral("/Otro.desktop"), "[Otra]\nExec=/bin/falso\n[Desktop Entry]\nExec=/usr/bin/otro %U\n");
    EXPECT_EQ(m_registro.LeerTexto(kInicio, QStringLiteral("Otro")), QStringLiteral("/usr/bin/otro"));
}

TEST(PlataformaRegistroInicio, SigueAXdgConfigHome)
{
    CarpetaTemporal dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.ruta(QStringLiteral("config"))));
    // The store's own folder and the configuration folder differ here, so the check below tells
    // which of them the entry follows.
    RegistroAlmacen registro(dir.ruta(QStringLiteral("registro")));
    // Any program that exists will do: the entry's place is what is tested.
    ASSERT_TRUE(registro.EscribirTexto(kInicio, QStringLiteral("TrayBQZ"), QStringLiteral("/bin/sh")));
    EXPECT_TRUE(QFile::exists(dir.ruta(QStringLiteral("config/autostart/TrayBQZ.desktop"))));
}

} // namespace
