/*
 * Checks how a path is classified against a mount table: whether it is on the network, which
 * server holds it, its mount point and whether it is virtual. The table is a file chosen through a
 * static setter, so the fixture can put a made-up one in place and must restore the system's
 * afterwards. Further tests feed the line parser and the server extraction directly. The last ones
 * cover the translation of program names into paths in the installation folder and the check for
 * executable files.
 */
#include "plataforma/ProgramasInstalacion.h"
#include "plataforma/Rutas.h"

#include "ImpresionQt.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using plataforma::Montaje;
using plataforma::Rutas;
using salvix::test::CarpetaTemporal;
using salvix::test::EscribirArchivo;

namespace {

// A workstation with shares of every kind, a nested local disk inside a
// share, a mount point with a blank and a mount point mounted twice.
const QByteArray kTabla = "sysfs /sys sysfs rw,nosuid 0 0\n"
                          "proc /proc proc rw 0 0\n"
                          "/dev/sda1 / ext4 rw,relatime 0 0\n"
                          "//nas/datos /mnt/nas cifs rw,vers=3.0 0 0\n"
                          "/dev/sdd1 /mnt/nas/dentro ext4 rw 0 0\n"
                          "srv-nfs:/export/home /mnt/nfs nfs4 rw 0 0\n"
                          "[fe80::1]:/export /mnt/nfs6 nfs rw 0 0\n"
                          "usuario@ssh.example:/home/u /mnt/ssh fuse.sshfs rw 0 0\n"
                          "//smb3srv/c /mnt/smb3 smb3 rw 0 0\n"
                          "/dev/sdb1 /mnt/con\\040blanco ext4 rw 0 0\n"
                          "tmpfs /run tmpfs rw 0 0\n"
                          "tmpfs /tmp tmpfs rw 0 0\n"
                          "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                          "/dev/sdc1 /mnt/apilado ext4 rw 0 0\n"
                          "//nas3/x /mnt/apilado cifs rw 0 0\n"
                          "debugfs /media/depurar debugfs rw 0 0\n"
                          "linea-corta\n"
                          "\n";

class PlataformaRutas : public testing::Test
{
protected:
    // The table's path is static state of Rutas, so it has to be set before a test asks about a
    // path.
    void SetUp() override
    {
        m_tabla = m_dir.ruta(QStringLiteral("mounts"));
        EscribirArchivo(m_tabla, kTabla);
        Rutas::EstablecerTablaMontajes(m_tabla);
    }
    // An empty path selects the system's table again; without this, later tests would keep
    // pointing at a file of a deleted folder.
    void TearDown() override { Rutas::EstablecerTablaMontajes(QString()); }

    CarpetaTemporal m_dir;
    QString m_tabla;
};

// A path and the four answers expected for it. The server is empty for local paths; the mount
// point is empty for the "//server" form, which belongs to no line of the table.
struct CasoRuta
{
    const char *ruta;
    bool red;
    const char *servidor;
    const char *punto;
    bool virtual_;
};

// The deepest mount point wins: "/mnt/nas/dentro/f" lies below "/", "/mnt/nas" and
// "/mnt/nas/dentro", and the last, a local disk, decides. Matching goes by whole components, so
// "/mnt/nasx" is not in "/mnt/nas", and ".." is resolved first. Of two mounts on the same point
// the later line counts. Exactly two leading slashes name a server; three mean a local path.
const CasoRuta kRutas[] = {
    {"//srv/share/x", true, "srv", "", false},
    {"//srv", true, "srv", "", false},
    {"///srv/x", false, "", "/", false},
    {"/mnt/nas/docs/a.txt", true, "nas", "/mnt/nas", false},
    {"/mnt/nas", true, "nas", "/mnt/nas", false},
    {"/mnt/nas/", true, "nas", "/mnt/nas", false},
    {"/mnt/nas/../local/x", false, "", "/", false},
    {"/mnt/nasx/y", false, "", "/", false},
    {"/mnt/nas/dentro/f", false, "", "/mnt/nas/dentro", false},
    {"/mnt/nfs/u/f", true, "srv-nfs", "/mnt/nfs", false},
    {"/mnt/nfs6/a", true, "fe80::1", "/mnt/nfs6", false},
    {"/mnt/ssh/x", true, "ssh.example", "/mnt/ssh", false},
    {"/mnt/smb3/x", true, "smb3srv", "/mnt/smb3", false},
    {"/mnt/con blanco/x", false, "", "/mnt/con blanco", false},
    {"/mnt/apilado/f", true, "nas3", "/mnt/apilado", false},
    {"/home/u", false, "", "/", false},
    {"/proc/1", false, "", "/proc", true},
    {"/sys/fs/cgroup/x", false, "", "/sys/fs/cgroup", true},
    {"/run/user/1000", false, "", "/run", true},
    {"/dev/shm/x", false, "", "/", true},
    {"/tmp/x", false, "", "/tmp", false},
    {"/media/depurar/x", false, "", "/media/depurar", true},
};

TEST_F(PlataformaRutas, RedServidorPuntoYVirtual)
{
    for (const CasoRuta &c : kRutas) {
        const QString ruta = QString::fromUtf8(c.ruta);
        SCOPED_TRACE(c.ruta);
        EXPECT_EQ(Rutas::EsRutaRed(ruta), c.red);
        EXPECT_EQ(Rutas::ServidorDeRuta(ruta), QString::fromUtf8(c.servidor));
        EXPECT_EQ(Rutas::PuntoMontaje(ruta), QString::fromUtf8(c.punto));
        // The type alone does not decide: /run and /tmp are both tmpfs, yet /tmp is real.
        // /dev/shm/x is virtual although its mount point here is the ext4 root.
        EXPECT_EQ(Rutas::EsRutaVirtual(ruta), c.virtual_);
    }
}

TEST_F(PlataformaRutas, VolumenesRealesDeLaTabla)
{
    QStringList reales;
    const QList<Montaje> montajes = Rutas::Montajes();
    for (const Montaje &m : montajes) {
        if (!Rutas::EsMontajeVirtual(m))
            reales.append(m.punto);
    }
    // Table order is kept, and a point mounted twice is listed twice. The line with a single field
    // and the empty one give no mount.
    EXPECT_EQ(reales,
        QStringList({"/", "/mnt/nas", "/mnt/nas/dentro", "/mnt/nfs", "/mnt/nfs6", "/mnt/ssh", "/mnt/smb3",
            "/mnt/con blanco", "/tmp", "/mnt/apilado", "/mnt/apilado"}));
}

TEST_F(PlataformaRutas, EnlaceHaciaUnRecursoCompartidoEsRutaDeRed)
{
    // The mount point must be written as the kernel would: without links.
    const QString montado = QFileInfo(m_dir.ruta()).canonicalFilePath() + QStringLiteral("/montado");
    ASSERT_TRUE(QDir().mkpath(montado + QStringLiteral("/sub")));
    // Replaces the fixture's table before the first query. The name goes in unescaped, so a blank
    // in the temporary path would split the field.
    EscribirArchivo(m_tabla, kTabla + "//servidor/recurso " + QFile::encodeName(montado) + " cifs rw 0 0\n");
    const QString enlace = m_dir.ruta(QStringLiteral("enlace"));
    ASSERT_TRUE(QFile::link(montado + QStringLiteral("/sub"), enlace));

    // informe.txt is not created, so the link has to be resolved in the part of the path that
    // exists.
    EXPECT_TRUE(Rutas::EsRutaRed(enlace + QStringLiteral("/informe.txt")));
    EXPECT_EQ(Rutas::ServidorDeRuta(enlace + QStringLiteral("/informe.txt")), QStringLiteral("servidor"));
    EXPECT_EQ(Rutas::PuntoMontaje(enlace), montado);
}

TEST_F(PlataformaRutas, TablaIlegibleNoHaceDeNadaUnaRutaDeRed)
{
    Rutas::EstablecerTablaMontajes(m_dir.ruta(QStringLiteral("no-existe")));
    EXPECT_TRUE(Rutas::Montajes().isEmpty());
    EXPECT_FALSE(Rutas::EsRutaRed(QStringLiteral("/mnt/nas/x")));
    // With no table there is not even a root mount, so the answer is empty rather than "/".
    EXPECT_EQ(Rutas::PuntoMontaje(QStringLiteral("/mnt/nas/x")), QString());
    EXPECT_TRUE(Rutas::EsRutaRed(QStringLiteral("//srv/x"))) << "the written form needs no table";
}

TEST(PlataformaRutasTabla, AnalisisDeLineas)
{
    // Fields are split at runs of blanks, and three are enough. Octal escapes are decoded: \011 is
    // a tab, \134 a backslash, \012 a newline. "solo dos" has two fields and is dropped, which
    // leaves three mounts. In \089 the 8 is no octal digit.
    const QList<Montaje> m = Rutas::AnalizarTablaMontajes("a\\011b /x\\134y\\012z tipo o 0 0\n"
                                                          "  sobra   /y   ext4  \n"
                                                          "solo dos\n"
                                                          "/dev/x /mal\\089x ext4 rw 0 0\n");
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].origen, QStringLiteral("a\tb"));
    EXPECT_EQ(m[0].punto, QStringLiteral("/x\\y\nz"));
    EXPECT_EQ(m[0].tipo, QStringLiteral("tipo"));
    EXPECT_EQ(m[1].punto, QStringLiteral("/y"));
    EXPECT_EQ(m[2].punto, QStringLiteral("/mal\\089x")) << "an escape that is not octal stays as written";
}

TEST(PlataformaRutasTabla, ServidorDeOrigen)
{
    // A server comes from "//host/..." or "host:...", less any user before "@" and the brackets of
    // an IPv6 address. In "a/b:c" a slash precedes the colon, so the text is taken as a path
    // without a server.
    const struct
    {
        const char *origen;
        const char *servidor;
    } casos[] = {
        {"//nas/datos", "nas"},
        {"//nas", "nas"},
        {"srv:/export", "srv"},
        {"srv:", "srv"},
        {"u@h.example:/x", "h.example"},
        {"[2001:db8::5]:/e", "2001:db8::5"},
        {"/dev/sda1", ""},
        {"proc", ""},
        {"a/b:c", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Rutas::ServidorDeOrigen(QString::fromUtf8(c.origen)), QString::fromUtf8(c.servidor)) << c.origen;
}

TEST(PlataformaRutasTabla, TablaDelSistemaYCarpetaDelPrograma)
{
    Rutas::EstablecerTablaMontajes(QString());
    EXPECT_EQ(Rutas::TablaMontajes(), QStringLiteral("/proc/self/mounts"));
    EXPECT_FALSE(Rutas::Montajes().isEmpty()) << "the kernel's table reads although it reports size 0";
    EXPECT_TRUE(Rutas::EsRutaVirtual(QStringLiteral("/proc/self/status")));
    // Qt knows this folder once a QCoreApplication exists, so the test program has to create one.
    EXPECT_EQ(Rutas::CarpetaPrograma(), QCoreApplication::applicationDirPath());
}

} // namespace

TEST(ProgramasInstalacion, NombresDelSistemaEnLaCarpetaDeProgramas)
{
    // Names match without regard to case and with or without ".exe", and the result carries the
    // program's own spelling: "traybqz.EXE" gives "TrayBQZ". Unknown names and anything with a
    // path give an empty string, so a caller cannot reach /bin/sh this way. The slash at the end
    // of the folder is not doubled.
    const struct
    {
        const char *nombre;
        const char *esperado;
    } casos[] = {
        {"TrayBQZ.exe", "/opt/salvix/TrayBQZ"},
        {"traybqz.EXE", "/opt/salvix/TrayBQZ"},
        {"ProgramadorSALVIX.exe", "/opt/salvix/ProgramadorSALVIX"},
        {"Programador.exe", "/opt/salvix/Programador"},
        {"bqz.exe", "/opt/salvix/bqz"},
        {"bqz", "/opt/salvix/bqz"},
        {"telvora.exe", "/opt/salvix/telvora"},
        {"sh", ""},
        {"../bin/sh", ""},
        {"/bin/sh", ""},
        {"", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(plataforma::ProgramasInstalacion::Ruta(QString::fromUtf8(c.nombre), QStringLiteral("/opt/salvix/")),
            QString::fromUtf8(c.esperado))
            << c.nombre;
    // Without a second argument the folder of the running program is used.
    EXPECT_EQ(plataforma::ProgramasInstalacion::Ruta(QStringLiteral("TrayBQZ.exe")),
        plataforma::Rutas::CarpetaPrograma() + QStringLiteral("/TrayBQZ"));
}

TEST(ProgramasInstalacion, SoloArchivosEjecutables)
{
    EXPECT_TRUE(plataforma::ProgramasInstalacion::EsEjecutable(QStringLiteral("/bin/sh")));
    EXPECT_FALSE(plataforma::ProgramasInstalacion::EsEjecutable(QStringLiteral("/etc/passwd")));
    // A folder usually has execute bits too, so the check must also ask for a regular file.
    EXPECT_FALSE(plataforma::ProgramasInstalacion::EsEjecutable(QStringLiteral("/tmp")));
    EXPECT_FALSE(plataforma::ProgramasInstalacion::EsEjecutable(QStringLiteral("/no/existe")));
    // A bare name is not searched for in PATH.
    EXPECT_FALSE(plataforma::ProgramasInstalacion::EsEjecutable(QStringLiteral("sh")));
}
