/*
 * Checks reading, editing and deleting entries in INI files, mostly by comparing the exact bytes
 * left on disk. Tables of cases drive the reads, the writes, the refused writes and the planted
 * links, while single tests cover deletion, listing, permissions and concurrent writers. Every
 * test works in a temporary folder of its own, so it can also check which files an operation
 * leaves behind. A write that succeeds may leave a lock file beside the INI file, but no temporary
 * file.
 */
#include "plataforma/PerfilPrivado.h"

#include "ImpresionQt.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using plataforma::PerfilPrivado;
using salvix::test::CarpetaTemporal;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

namespace {

// A file with the shapes that occur in the programs' INI files, and a few
// that only a hand edit produces.
const QByteArray kComun = QByteArray("; configuración del puesto\n"
                                     "[BACKUPQZ]\n"
                                     "RutaMaster = /srv/salvix/comun  \n"
                                     "  FHEjecutado=2024-05-01 10:00:00\n"
                                     "Vacia=\n"
                                     "Duplicada=primera\n"
                                     "duplicada=segunda\n"
                                     "; Comentada=no\n"
                                     "SinIgual\n"
                                     "[ HOSTS ]\n"
                                     "MAX_HOSTS=2\n"
                                     "Largo=")
    + QByteArray(300, 'x')
    + QByteArray("\n"
                 "Corte=")
    + QByteArray(253, 'a') + QByteArray(" ") + QByteArray(10, 'b')
    + QByteArray("\n"
                 "Utf8=Configuración ñandú\n"
                 "Antiguo=Espa\xF1"
                 "a\n"
                 "\t[GUI]\t\n"
                 "RutaCatalogos=\t/datos/cat\t\n"
                 "[backupqz]\n"
                 "SoloEnSegunda=si\n"
                 "RutaMaster=no cuenta\n");

// One read: the file's content, what is asked for, and the value that must come back.
struct CasoLectura
{
    const char *nombre;
    const char *contenido; // nullptr: kComun; "": no file at all
    const char *seccion;
    const char *clave;
    // Returned only when the key is missing. A key that is present with nothing after the equals
    // sign yields an empty value, as ValorVacioNoEsDefecto shows.
    const char *porDefecto;
    // Upper limit on the length of the value; 0 yields an empty one.
    int maximo;
    QString esperado;
};

// Defined ahead of kLecturas because objects at namespace scope in one file are initialized in
// order, and the table copies these two. Largo holds 300 letters, of which the limit keeps 254.
const QString k254x = QString(254, QLatin1Char('x'));
// The first 254 characters of Corte are 253 letters and a blank, and the blank is trimmed after
// the cut. Trimming first would leave that blank at the end.
const QString k253a = QString(253, QLatin1Char('a'));

// Names match without regard to case or surrounding blanks. Sections of the same name act as one,
// and the first occurrence of a key wins, so the second RutaMaster is ignored while SoloEnSegunda
// is found. Encoding is decided line by line: Utf8 and Antiguo sit in one file and both read
// correctly. In MediaLetraNoSeEntrega the limit 3 falls inside the letter after "ab", and the
// incomplete letter is dropped.
const CasoLectura kLecturas[] = {
    {"ArchivoAusente", "", "BACKUPQZ", "RutaMaster", "", 254, ""},
    {"ArchivoAusenteConDefecto", "", "BACKUPQZ", "RutaMaster", "def", 254, "def"},
    {"SeccionAusente", nullptr, "NADA", "RutaMaster", "", 254, ""},
    {"ClaveAusente", nullptr, "BACKUPQZ", "NoEsta", "", 254, ""},
    {"ClaveAusenteConDefecto", nullptr, "BACKUPQZ", "NoEsta", "def", 254, "def"},
    {"BlancosAlrededor", nullptr, "BACKUPQZ", "RutaMaster", "", 254, "/srv/salvix/comun"},
    {"ClaveSangrada", nullptr, "BACKUPQZ", "FHEjecutado", "", 254, "2024-05-01 10:00:00"},
    {"ValorVacioNoEsDefecto", nullptr, "BACKUPQZ", "Vacia", "def", 254, ""},
    {"PrimeraDuplicadaGana", nullptr, "BACKUPQZ", "DUPLICADA", "", 254, "primera"},
    {"ComentarioNoEsClave", nullptr, "BACKUPQZ", "Comentada", "def", 254, "def"},
    {"LineaSinIgualNoEsClave", nullptr, "BACKUPQZ", "SinIgual", "def", 254, "def"},
    {"SeccionSinDistinguirMayusculas", nullptr, "backupqz", "rutamaster", "", 254, "/srv/salvix/comun"},
    {"SeccionConBlancos", nullptr, "hosts", "MAX_HOSTS", "", 254, "2"},
    {"TabuladoresAlrededor", nullptr, "GUI", "RutaCatalogos", "", 254, "/datos/cat"},
    {"NombrePedidoConBlancos", nullptr, " GUI ", " RutaCatalogos ", "", 254, "/datos/cat"},
    {"Corte254", nullptr, "HOSTS", "Largo", "", 254, k254x},
    {"CorteYLuegoRecorte", nullptr, "HOSTS", "Corte", "", 254, k253a},
    {"CorteCorto", nullptr, "HOSTS", "Utf8", "", 6, QStringLiteral("Config")},
    {"MaximoCero", nullptr, "HOSTS", "Utf8", "", 0, ""},
    {"Utf8", nullptr, "HOSTS", "Utf8", "", 254, QStringLiteral("Configuración ñandú")},
    {"LineaWindows1252", nullptr, "HOSTS", "Antiguo", "", 254, QStringLiteral("España")},
    {"SeccionDuplicadaSumaClaves", nullptr, "BACKUPQZ", "SoloEnSegunda", "", 254, "si"},
    {"SeccionDuplicadaPrimeraGana", nullptr, "BACKUPQZ", "RutaMaster", "", 254, "/srv/salvix/comun"},
    {"MarcaBom", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "", 254, "v"},
    {"ClaveAntesDeSeccionNoCuenta", "k=fuera\n[S]\nk=dentro\n", "S", "k", "", 254, "dentro"},
    {"UltimaLineaSinFin", "[S]\nk=v", "S", "k", "", 254, "v"},
    {"SeccionSinCierre", "[S\nk=v\n", "S", "k", "", 254, "v"},
    {"MediaLetraNoSeEntrega", "[S]\nk=ab\xF0\x9F\x98\x80z\n", "S", "k", "", 3, QStringLiteral("ab")},
};

// Makes gtest name the case in a failure instead of dumping the bytes of the struct.
void PrintTo(const CasoLectura &c, std::ostream *os)
{
    *os << c.nombre;
}

class PlataformaPerfilLectura : public testing::TestWithParam<CasoLectura>
{
};

TEST_P(PlataformaPerfilLectura, Leer)
{
    const CasoLectura &c = GetParam();
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("master.ini"));
    // The null test comes first because the next condition reads the first character. An empty
    // string creates nothing, so that case runs against an absent file.
    if (c.contenido == nullptr)
        EscribirArchivo(archivo, kComun);
    else if (c.contenido[0] != '\0')
        EscribirArchivo(archivo, c.contenido);
    // The same answers whatever line ends the file uses.
    for (const bool crlf : {false, true}) {
        // The second pass turns the same content into CRLF. Existing CRLF pairs are reduced to LF
        // first, otherwise they would end up with a doubled carriage return. An absent file stays
        // absent.
        if (crlf && QFile::exists(archivo))
            EscribirArchivo(archivo, LeerArchivo(archivo).replace("\r\n", "\n").replace("\n", "\r\n"));
        EXPECT_EQ(PerfilPrivado::Leer(archivo, QString::fromUtf8(c.seccion), QString::fromUtf8(c.clave),
                      QString::fromUtf8(c.porDefecto), c.maximo),
            c.esperado)
            << (crlf ? "CRLF" : "LF");
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, PlataformaPerfilLectura, testing::ValuesIn(kLecturas),
    [](const testing::TestParamInfo<CasoLectura> &i) { return std::string(i.param.nombre); });

// One write: the file before it, the entry written, and the complete file expected afterwards.
struct CasoEscritura
{
    const char *nombre;
    const char *inicial; // nullptr: no file yet
    const char *seccion;
    const char *clave;
    const char *valor;
    // The whole file byte for byte, so a change to an unrelated line also fails the case.
    QByteArray esperado;
};

// An existing key keeps the file's spelling but loses indent and blanks: "  RutaMaster = viejo "
// written as rutamaster becomes "RutaMaster=nuevo". A new key goes right after the last key of its
// section, ahead of blank lines and comments that lead into the next one. A new section goes at
// the end after an empty line. The file's line ends and byte order mark are kept, and new text is
// UTF-8 even beside a line in another encoding.
const CasoEscritura kEscrituras[] = {
    {"ArchivoNuevo", nullptr, "BACKUPQZ", "RutaMaster", "/srv/x", "[BACKUPQZ]\nRutaMaster=/srv/x\n"},
    {"SeccionNuevaAlFinal", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
    {"SeccionNuevaTrasLineaSinFin", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
    {"ClaveExistenteConservaLoDemas", "; c\n[A]\n  RutaMaster = viejo \n; nota\nOtra=1\n", "a", "rutamaster", "nuevo",
        "; c\n[A]\nRutaMaster=nuevo\n; nota\nOtra=1\n"},
    {"ClaveNuevaTrasLaUltimaDeSuSeccion", "[A]\nx=1\n\n; de B\n[B]\ny=2\n", "A", "z", "3",
        "[A]\nx=1\nz=3\n\n; de B\n[B]\ny=2\n"},
    {"ClaveNuevaEnSeccionVacia", "[A]\n[B]\ny=2\n", "A", "z", "3", "[A]\nz=3\n[B]\ny=2\n"},
    {"ClaveNuevaEnUltimaSeccionSinFin", "[A]\nx=1", "A", "z", "3", "[A]\nx=1\nz=3\n"},
    {"SoloLaPrimeraDuplicada", "[A]\nk=1\nk=2\n", "A", "K", "9", "[A]\nk=9\nk=2\n"},
    {"ConservaCRLF", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
    {"ConservaBytesDeOtrasLineas",
        "[A]\nn=Espa\xF1"
        "a\n",
        "A", "m", "ñ",
        "[A]\nn=Espa\xF1"
        "a\nm=\xC3\xB1\n"},
    {"ConservaBom", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
    {"ValorVacio", "[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
    {"LineaReescritaSinBlancos", "[A]\nx = 1\n", "A", "x", "1", "[A]\nx=1\n"},
};

void PrintTo(const CasoEscritura &c, std::ostream *os)
{
    *os << c.nombre;
}

class PlataformaPerfilEscritura : public testing::TestWithParam<CasoEscritura>
{
};

TEST_P(PlataformaPerfilEscritura, Escribir)
{
    const CasoEscritura &c = GetParam();
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("master.ini"));
    // With a null inicial the file does not exist, and Escribir has to create it.
    if (c.inicial)
        EscribirArchivo(archivo, c.inicial);
    ASSERT_TRUE(PerfilPrivado::Escribir(
        archivo, QString::fromUtf8(c.seccion), QString::fromUtf8(c.clave), QString::fromUtf8(c.valor)));
    EXPECT_EQ(LeerArchivo(archivo), c.esperado);
    // Reads the entry back with the same names, so writer and reader must agree on matching and
    // encoding.
    EXPECT_EQ(PerfilPrivado::Leer(archivo, QString::fromUtf8(c.seccion), QString::fromUtf8(c.clave)),
        QString::fromUtf8(c.valor));
}

INSTANTIATE_TEST_SUITE_P(Casos, PlataformaPerfilEscritura, testing::ValuesIn(kEscrituras),
    [](const testing::TestParamInfo<CasoEscritura> &i) { return std::string(i.param.nombre); });

struct CasoRechazo
{
    const char *nombre;
    QString seccion;
    QString clave;
    // A QString rather than a C string, because one case holds a null character in the middle,
    // where a C string would end.
    QString valor;
};

// Each of these would read back as something else. A value "uno\nk=v" would add a second entry, a
// key "x=y" would become key x, ";x" would turn into a comment and "[x" into a section header.
const CasoRechazo kRechazos[] = {
    {"ValorConCRLF", "A", "x", "uno\r\n[Inyectada]\r\nk=v"},
    {"ValorConLF", "A", "x", "uno\nk=v"},
    {"ValorConCR", "A", "x", "uno\rk=v"},
    {"ValorConNulo", "A", "x", QStringLiteral("uno") + QChar(0) + QStringLiteral("dos")},
    {"ClaveConIgual", "A", "x=y", "v"},
    {"ClaveVacia", "A", "", "v"},
    {"ClaveEnBlanco", "A", "   ", "v"},
    {"ClaveComoComentario", "A", ";x", "v"},
    {"ClaveComoSeccion", "A", "[x", "v"},
    {"ClaveConSalto", "A", "x\ny", "v"},
    {"SeccionVacia", "", "x", "v"},
    {"SeccionConCierre", "A]B", "x", "v"},
    {"SeccionConSalto", "A\nB", "x", "v"},
};

void PrintTo(const CasoRechazo &c, std::ostream *os)
{
    *os << c.nombre;
}

class PlataformaPerfilRechazo : public testing::TestWithParam<CasoRechazo>
{
};

// A refused write must return false and leave both the file and its folder as they were.
TEST_P(PlataformaPerfilRechazo, NiEscribeNiToca)
{
    const CasoRechazo &c = GetParam();
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("master.ini"));
    const QByteArray inicial = "[A]\nx=1\n";
    EscribirArchivo(archivo, inicial);
    EXPECT_FALSE(PerfilPrivado::Escribir(archivo, c.seccion, c.clave, c.valor));
    EXPECT_EQ(LeerArchivo(archivo), inicial);
    // Hidden files are listed too. A count of 1 also excludes the lock file, so the arguments have
    // to be rejected before any lock is taken.
    EXPECT_EQ(QDir(dir.ruta()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "only the file (and no temporary) may be there";
}

INSTANTIATE_TEST_SUITE_P(Casos, PlataformaPerfilRechazo, testing::ValuesIn(kRechazos),
    [](const testing::TestParamInfo<CasoRechazo> &i) { return std::string(i.param.nombre); });

TEST(PlataformaPerfil, BorrarClaveQuitaTodasLasDuplicadasYNadaMas)
{
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("a.ini"));
    EscribirArchivo(archivo, "[A]\nk=1\n; nota\nK=2\nm=3\n[B]\nk=4\n");
    // Both k=1 and K=2 must go, since a remaining duplicate would become the key's value on the
    // next read. This differs from writing, which changes only the first. The k of section B is
    // untouched.
    ASSERT_TRUE(PerfilPrivado::BorrarClave(archivo, QStringLiteral("a"), QStringLiteral("k")));
    EXPECT_EQ(LeerArchivo(archivo), QByteArray("[A]\n; nota\nm=3\n[B]\nk=4\n"));
    // Removing what is not there succeeds and creates nothing.
    const QString otro = dir.ruta(QStringLiteral("no.ini"));
    EXPECT_TRUE(PerfilPrivado::BorrarClave(otro, QStringLiteral("A"), QStringLiteral("k")));
    EXPECT_FALSE(QFile::exists(otro));
}

// Every section of that name goes, here [B] and the later [b]. The comment "; dentro" goes too
// because the key z follows it, while the empty line and "; de C" after the last key count as the
// start of the next section and stay.
TEST(PlataformaPerfil, BorrarSeccionDejaLoQueIntroduceALaSiguiente)
{
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("a.ini"));
    EscribirArchivo(archivo, "[A]\nx=1\n[B]\ny=2\n; dentro\nz=3\n\n; de C\n[C]\nw=4\n[b]\nv=5\n");
    ASSERT_TRUE(PerfilPrivado::BorrarSeccion(archivo, QStringLiteral("B")));
    EXPECT_EQ(LeerArchivo(archivo), QByteArray("[A]\nx=1\n\n; de C\n[C]\nw=4\n"));
}

TEST(PlataformaPerfil, ClavesYSeccionesEnOrdenSinRepetir)
{
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("a.ini"));
    EscribirArchivo(archivo,
        "[HOSTS]\nMAX_HOSTS=1\n; HostIP0=x\nHostIP1=a\n=sinnombre\nmax_hosts=9\n[GUI]\n[hosts]\nHostPuerto1=80\n");
    // The two HOSTS sections are read as one. The commented line and the one without a name are
    // skipped, and max_hosts is a repeat of MAX_HOSTS, whose first spelling is the one listed.
    EXPECT_EQ(
        PerfilPrivado::Claves(archivo, QStringLiteral("hosts")), QStringList({"MAX_HOSTS", "HostIP1", "HostPuerto1"}));
    // The later [hosts] adds no second entry, and the first spelling and position are kept.
    EXPECT_EQ(PerfilPrivado::Secciones(archivo), QStringList({"HOSTS", "GUI"}));
    // An absent file gives an empty list rather than an error.
    EXPECT_TRUE(PerfilPrivado::Claves(dir.ruta(QStringLiteral("no.ini")), QStringLiteral("A")).isEmpty());
}

TEST(PlataformaPerfil, AccesibleSoloParaUnArchivoLegible)
{
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("master.ini"));
    EscribirArchivo(archivo, "[A]\n");
    // The file holds only a section header: being readable is enough, without any entry in it.
    EXPECT_TRUE(PerfilPrivado::Accesible(archivo));
    EXPECT_FALSE(PerfilPrivado::Accesible(dir.ruta())) << "a folder opens for reading on Linux";
    EXPECT_FALSE(PerfilPrivado::Accesible(dir.ruta(QStringLiteral("no.ini"))));
}

TEST(PlataformaPerfil, EscrituraConservaPermisos)
{
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("master.ini"));
    EscribirArchivo(archivo, "[A]\nx=1\n");
    // 0640 is neither the 0600 of a private temporary file nor the usual 0644 of a new one, so
    // either of those modes replacing it would show.
    ASSERT_EQ(::chmod(QFile::encodeName(archivo).constData(), 0640), 0);

    ASSERT_TRUE(PerfilPrivado::Escribir(archivo, QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2")));

    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(archivo).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(LeerArchivo(archivo), QByteArray("[A]\nx=1\ny=2\n"));
}

// A link planted in a folder others can write, at the file or at its lock,
// never leads a write (of root, say) to its target: the write is refused,
// the link stays, and its target is neither created nor changed.
struct CasoEnlace
{
    const char *nombre;
    const char *enlace; // the name the link takes: the file or its lock
    // False gives a dangling link, where opening the path for creation would make the target
    // appear.
    bool objetivoExiste;
};

const CasoEnlace kEnlaces[] = {
    {"ArchivoEnlazado", "master.ini", true},
    {"ArchivoEnlaceRoto", "master.ini", false},
    {"BloqueoEnlazado", "master.ini.lock", true},
    {"BloqueoEnlaceRoto", "master.ini.lock", false},
};

void PrintTo(const CasoEnlace &c, std::ostream *os)
{
    *os << c.nombre;
}

class PlataformaPerfilEnlace : public testing::TestWithParam<CasoEnlace>
{
};

TEST_P(PlataformaPerfilEnlace, NoSeSigue)
{
    const CasoEnlace &c = GetParam();
    CarpetaTemporal dir;
    // The target lives in a second folder, so a write that followed the link would land outside
    // the INI file's own folder.
    CarpetaTemporal fuera;
    const QString objetivo = fuera.ruta(QStringLiteral("objetivo"));
    const QByteArray original("[A]\nx=1\n");
    if (c.objetivoExiste)
        EscribirArchivo(objetivo, original);
    const QString archivo = dir.ruta(QStringLiteral("master.ini"));
    const QString enlace = dir.ruta(QString::fromLatin1(c.enlace));
    // When the link takes the lock's name, the INI file is an ordinary one. Otherwise the link
    // itself stands at that path, which must be free for symlink to succeed.
    if (enlace != archivo)
        EscribirArchivo(archivo, original);
    ASSERT_EQ(::symlink(QFile::encodeName(objetivo).constData(), QFile::encodeName(enlace).constData()), 0);

    EXPECT_FALSE(PerfilPrivado::Escribir(archivo, QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2")));
    // Deletion is refused as well. With a dangling link it must not be taken for an absent file,
    // where deleting a key succeeds.
    EXPECT_FALSE(PerfilPrivado::BorrarClave(archivo, QStringLiteral("A"), QStringLiteral("x")));

    // isSymLink examines the link itself, so it also works when the target is missing. Replacing
    // the path by a rename would have turned it into a regular file.
    EXPECT_TRUE(QFileInfo(enlace).isSymLink()) << "the link must stay as it was";
    if (c.objetivoExiste) {
        EXPECT_EQ(LeerArchivo(objetivo), original);
    } else {
        EXPECT_FALSE(QFileInfo::exists(objetivo)) << "a dangling link's target must not be created";
    }
    // In the lock cases the real INI file must also be unchanged, which shows that the write did
    // not go ahead without its lock.
    if (enlace != archivo) {
        EXPECT_EQ(LeerArchivo(archivo), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, PlataformaPerfilEnlace, testing::ValuesIn(kEnlaces),
    [](const testing::TestParamInfo<CasoEnlace> &i) { return std::string(i.param.nombre); });

TEST(PlataformaPerfil, ArchivoNuevoTomaElModoHabitual)
{
    CarpetaTemporal dir;
    // The umask belongs to the whole process. Fixing it at 022 makes the expected mode 0666 less
    // 022, that is 0644, in any environment. It is put back before the assertion, because a failed
    // ASSERT leaves the test at once.
    const mode_t anterior = ::umask(022);
    const QString archivo = dir.ruta(QStringLiteral("nuevo.ini"));
    const bool escrito
        = PerfilPrivado::Escribir(archivo, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    ::umask(anterior);
    ASSERT_TRUE(escrito);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(archivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "a temporary file's 0600 must not leak into the result";
}

TEST(PlataformaPerfil, CarpetaAusenteNoSeCrea)
{
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("no/existe/master.ini"));
    EXPECT_FALSE(PerfilPrivado::Escribir(archivo, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")));
    // Tests the first missing folder, so a path created only in part is noticed too.
    EXPECT_FALSE(QFileInfo::exists(dir.ruta(QStringLiteral("no"))));
}

TEST(PlataformaPerfil, ArchivoDeSoloLecturaNoSeReemplaza)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("master.ini"));
    EscribirArchivo(archivo, "[A]\nx=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(archivo).constData(), 0444), 0);
    // Replacing a file by rename needs write permission on the folder, not on the file. The
    // read-only mode therefore has to be honoured explicitly, or this write would succeed.
    EXPECT_FALSE(PerfilPrivado::Escribir(archivo, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2")));
    EXPECT_EQ(LeerArchivo(archivo), QByteArray("[A]\nx=1\n"));
}

// Four processes write 500 keys each into one file at the same time; a
// writer that read the file before another's rename and wrote after it
// would lose that writer's key.
TEST(PlataformaPerfil, CuatroProcesosNoPierdenClaves)
{
    CarpetaTemporal dir;
    const QString archivo = dir.ruta(QStringLiteral("master.ini"));
    // An unrelated comment and section are there from the start, to show that concurrent rewrites
    // keep what they did not write.
    EscribirArchivo(archivo, "; compartido\n[Otra]\nk=v\n");
    constexpr int kProcesos = 4;
    constexpr int kClaves = 500;
    std::vector<std::unique_ptr<QProcess>> procesos;
    for (int p = 0; p < kProcesos; ++p) {
        auto proceso = std::make_unique<QProcess>();
        // Passes the error output of the writers through to the test's own, so a failing writer
        // can be diagnosed.
        proceso->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each writer receives the file, its own key prefix from p0 to p3, and the number of keys.
        // The prefixes keep the processes from writing the same key.
        proceso->start(
            QStringLiteral(PLATAFORMA_ESCRITOR_INI), {archivo, QStringLiteral("p%1").arg(p), QString::number(kClaves)});
        procesos.push_back(std::move(proceso));
    }
    // Waiting starts only after all the writers have been started, so that they can overlap. The
    // limit of 240000 ms, four minutes, applies to each wait.
    for (auto &proceso : procesos) {
        ASSERT_TRUE(proceso->waitForFinished(240000));
        ASSERT_EQ(proceso->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(proceso->exitCode(), 0);
    }
    // Losses are counted instead of asserted one by one, so a broken lock gives one failure with a
    // total rather than up to 2000 messages.
    int perdidas = 0;
    for (int p = 0; p < kProcesos; ++p) {
        for (int n = 0; n < kClaves; ++n) {
            const QString clave = QStringLiteral("p%1_%2").arg(p).arg(n);
            // The writer program must follow this pattern: p2_17 in section Carrera holds "valor
            // de p2_17". A missing key reads as empty and therefore counts as lost.
            if (PerfilPrivado::Leer(archivo, QStringLiteral("Carrera"), clave) != QStringLiteral("valor de ") + clave)
                ++perdidas;
        }
    }
    EXPECT_EQ(perdidas, 0);
    // 4 * 500 gives 2000 distinct keys. Reading them one by one would not reveal an extra or
    // damaged name, but the count does.
    EXPECT_EQ(PerfilPrivado::Claves(archivo, QStringLiteral("Carrera")).size(), kProcesos * kClaves);
    EXPECT_EQ(PerfilPrivado::Leer(archivo, QStringLiteral("Otra"), QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_TRUE(LeerArchivo(archivo).startsWith("; compartido\n"));
    // The lock file is expected to remain after the last writer. Hidden files are included so that
    // a leftover temporary file cannot go unseen.
    EXPECT_EQ(QDir(dir.ruta()).entryList(QDir::Files | QDir::Hidden), QStringList({"master.ini", "master.ini.lock"}))
        << "no temporary file may be left behind";
}

} // namespace
