// Local and network paths.
#include "common/Utilidades.h"

#include "plataforma/Rutas.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <gtest/gtest.h>

namespace {

using namespace Utilidades;

// Two flags instead of one, because a path can be neither: "datos/x" is relative and expects false
// for both.
struct CasoRuta
{
    const char *ruta;
    bool local;
    bool red;
};

// GoogleTest finds this overload through the namespace of the type and uses it to show the row.
// Without it the struct would be printed as raw bytes.
void PrintTo(const CasoRuta &c, std::ostream *os)
{
    *os << '"' << c.ruta << '"';
}

// Carries only the parameter type. The plain TEST further down with the same suite name doesn't
// use this class.
class ComunTiposDeRuta : public testing::TestWithParam<CasoRuta>
{
};

TEST_P(ComunTiposDeRuta, SeDistinguenPorSuForma)
{
    const CasoRuta &c = GetParam();
    const QString ruta = QString::fromUtf8(c.ruta);
    EXPECT_EQ(EsRutaLocal(ruta), c.local) << c.ruta;
    EXPECT_EQ(EsRutaUNC(ruta), c.red) << c.ruta;
}

// The paths named here lie on no mounted network share of a test machine.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunTiposDeRuta,
    testing::Values(CasoRuta {"/", true, false}, CasoRuta {"/srv/datos", true, false},
        CasoRuta {"/srv/datos/", true, false},
        // More than two leading separators are one folder: the root.
        CasoRuta {"///srv", true, false}, CasoRuta {"//srv/x", false, true}, CasoRuta {"//srv", false, true},
        CasoRuta {"//", false, true}, CasoRuta {"//192.168.1.5/copias/salvix", false, true},
        CasoRuta {"datos/x", false, false}, CasoRuta {"./datos", false, false}, CasoRuta {"", false, false},
        CasoRuta {"ED:///srv/x", false, false},
        // Names of other systems mean nothing here.
        CasoRuta {"c:", false, false}, CasoRuta {"D:datos", false, false}, CasoRuta {"\\\\srv\\x", false, false}));

// An empty servidor means that the path names no server but still returns normally; the paths that
// throw have their own test below.
struct CasoServidor
{
    const char *ruta;
    const char *servidor;
};

void PrintTo(const CasoServidor &c, std::ostream *os)
{
    *os << '"' << c.ruta << '"';
}

class ComunServidores : public testing::TestWithParam<CasoServidor>
{
};

TEST_P(ComunServidores, SeTomaLaParteDelServidor)
{
    EXPECT_EQ(ServidorDeRutaUNC(QString::fromUtf8(GetParam().ruta)), QString::fromUtf8(GetParam().servidor));
}

// The server runs from the two leading separators to the next one, so "//srv/" is enough to give
// "srv". Three leading separators name no server, in line with "///srv" being a local path in the
// table above.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunServidores,
    testing::Values(CasoServidor {"//server/share/x", "server"},
        CasoServidor {"//nas.oficina.local/copias", "nas.oficina.local"}, CasoServidor {"//srv/", "srv"},
        CasoServidor {"/srv/datos", ""}, CasoServidor {"/", ""}, CasoServidor {"///srv/x", ""},
        CasoServidor {"ab/cd", ""}));

// "//srv" has no separator after the server and raises an error instead of returning "srv", so a
// caller must be ready for ErrorEjecucion. The empty text and "abc" raise it too, while "ab/cd" in
// the table above returns an empty text.
TEST(ComunServidores, SinSeparadorTrasElServidorElFalloPasaAlLlamante)
{
    for (const char *ruta : {"//srv", "//", "", "abc"}) {
        try {
            ServidorDeRutaUNC(QString::fromUtf8(ruta));
            // Reached only if the call returned. ADD_FAILURE doesn't stop the test, so the
            // remaining paths are still tried.
            ADD_FAILURE() << "sin fallo para \"" << ruta << '"';
        } catch (const ErrorEjecucion &e) {
            EXPECT_EQ(e.Numero(), ErrorEjecucion::ArgumentoNoValido);
            EXPECT_FALSE(e.Descripcion().isEmpty());
        }
    }
}

TEST(ComunTiposDeRuta, UnaCarpetaDelDiscoEsLocal)
{
    salvix::test::CarpetaTemporal carpeta;
    ASSERT_TRUE(carpeta.valida());
    EXPECT_TRUE(EsRutaLocal(carpeta.ruta()));
    // The result depends on where the machine keeps its temporary folder, and the message names
    // that cause so a failure isn't blamed on the path code.
    EXPECT_FALSE(EsRutaUNC(carpeta.ruta())) << "la carpeta temporal de la prueba está en un recurso de red";
    EXPECT_EQ(ServidorDeRutaUNC(carpeta.ruta()), QString());
}

// ---------------------------------------------------------------------------
// Paths on network file systems, as the mount table tells them.

const QByteArray TablaMontajes = "sysfs /sys sysfs rw,nosuid 0 0\n"
                                 "/dev/sda1 / ext4 rw,relatime 0 0\n"
                                 "//nas/copias /mnt/copias cifs rw,vers=3.0 0 0\n"
                                 "/dev/sdb1 /mnt/copias/local ext4 rw 0 0\n"
                                 "fileserver:/export/home /home/red nfs4 rw 0 0\n"
                                 "ana@backup.local:/srv /media/ssh fuse.sshfs rw 0 0\n"
                                 "//srv2/a\\040b /mnt/con\\040blanco smb3 rw 0 0\n"
                                 "tmpfs /mnt/copiasx tmpfs rw 0 0\n"
                                 "//viejo/x /mnt/encima cifs rw 0 0\n"
                                 "/dev/sdc1 /mnt/encima ext4 rw 0 0\n";

// No flag for the local form is needed, since the test expects it of every row.
struct CasoMontaje
{
    const char *ruta;
    bool red;
    const char *servidor;
};

void PrintTo(const CasoMontaje &c, std::ostream *os)
{
    *os << '"' << c.ruta << '"';
}

class ComunRutasEnRed : public testing::TestWithParam<CasoMontaje>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_carpeta.valida());
        const QString tabla = m_carpeta.ruta(QStringLiteral("mounts"));
        // Written in full before its path is handed over, so whoever opens the table finds it
        // complete.
        salvix::test::EscribirArchivo(tabla, TablaMontajes);
        plataforma::Rutas::EstablecerTablaMontajes(tabla);
    }
    // The table is set through a static call, so the setting outlives this object. Clearing it
    // keeps later tests from being pointed at a file in this fixture's folder.
    void TearDown() override { plataforma::Rutas::EstablecerTablaMontajes(QString()); }

    salvix::test::CarpetaTemporal m_carpeta;
};

TEST_P(ComunRutasEnRed, ElPuntoDeMontajeQueLasContieneDecide)
{
    const CasoMontaje &c = GetParam();
    const QString ruta = QString::fromUtf8(c.ruta);
    // A path under a network mount counts as local by its form and as a network path by its mount,
    // so both functions can be true at once. Callers can't take one as the opposite of the other.
    EXPECT_TRUE(EsRutaLocal(ruta)) << c.ruta;
    EXPECT_EQ(EsRutaUNC(ruta), c.red) << c.ruta;
    EXPECT_EQ(ServidorDeRutaUNC(ruta), QString::fromUtf8(c.servidor)) << c.ruta;
}

// The deepest mount containing the path wins. "/mnt/copias/local/x" lies under "/", "/mnt/copias"
// and "/mnt/copias/local", and the last is ext4, so it isn't on the network. "/mnt/copias/../otra"
// is resolved first and becomes "/mnt/otra", which only "/" contains. The table writes a blank as
// the octal escape 040, which must be decoded for "/mnt/con blanco" to match.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunRutasEnRed,
    testing::Values(CasoMontaje {"/mnt/copias", true, "nas"}, CasoMontaje {"/mnt/copias/salvix/cache/", true, "nas"},
        // A local disk mounted inside the share is local again.
        CasoMontaje {"/mnt/copias/local/x", false, ""},
        // A common prefix is not a parent folder.
        CasoMontaje {"/mnt/copiasx/y", false, ""}, CasoMontaje {"/mnt/copias/../otra", false, ""},
        CasoMontaje {"/home/red/ana", true, "fileserver"}, CasoMontaje {"/media/ssh/datos", true, "backup.local"},
        CasoMontaje {"/mnt/con blanco/x", true, "srv2"}, CasoMontaje {"/home/ana", false, ""},
        CasoMontaje {"/", false, ""},
        // The last mount at one point hides the earlier one.
        CasoMontaje {"/mnt/encima/x", false, ""}));

} // namespace
