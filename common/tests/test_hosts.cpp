// The readers of section HOSTS: the exact number conversions, the faults
// they hand to the caller, and how the client's list is filled.
#include "common/UtilidadesHosts.h"

#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace {

using Utilidades::ErrorEjecucion;

// One row of a conversion table, shared by the host count and the port tests: a text and either
// the number it gives or the error it raises.
struct CasoNumero
{
    const char *texto;
    std::optional<int> valor; // nothing: a fault
    // Read only when valor is empty; the successful rows leave it at 0.
    int error; // its number
};
// gtest finds this overload through the argument's type and uses it to show the row in its
// messages.
void PrintTo(const CasoNumero &c, std::ostream *os)
{
    *os << '"' << c.texto << '"';
}

// "2,5" -> "2c5", "-3" -> "m3", "" -> "vacio": names gtest accepts.
std::string NombreCaso(const ::testing::TestParamInfo<CasoNumero> &info)
{
    std::string nombre;
    for (const char *c = info.param.texto; *c; ++c) {
        // isalnum is undefined for negative values other than EOF, which a plain char may hold,
        // hence the cast.
        if (std::isalnum(static_cast<unsigned char>(*c)))
            nombre += *c;
        else if (*c == '-')
            nombre += 'm';
        else if (*c == '.')
            nombre += 'p';
        else if (*c == ',')
            nombre += 'c';
        else
            nombre += '_';
    }
    // The index keeps names unique even if two texts reduce to the same characters: "2,5" in
    // seventh place becomes "2c5_6".
    return (nombre.empty() ? std::string("vacio") : nombre) + '_' + std::to_string(info.index);
}

// Writes a settings file with a single HOSTS section into a temporary folder, for the readers to
// load.
class ComunHosts : public ::testing::Test
{
protected:
    QString Master() const { return carpeta.ruta(QStringLiteral("master.ini")); }
    void Escribir(const QByteArray &hosts) { salvix::test::EscribirArchivo(Master(), "[HOSTS]\n" + hosts); }

    salvix::test::CarpetaTemporal carpeta;
};

class ComunHostsNumero : public ComunHosts, public ::testing::WithParamInterface<CasoNumero>
{
};

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, with either a point or a comma
// as the decimal sign. The range is that of a signed 16-bit integer and is applied after rounding:
// 32767.4 fits, while 32767.5 becomes 32768 and raises error 6. Text that is not a number raises
// 13.
TEST_P(ComunHostsNumero, ConvierteRedondeandoAlParOFalla)
{
    Escribir("MAX_HOSTS=" + QByteArray(GetParam().texto) + "\n");
    if (GetParam().valor) {
        EXPECT_EQ(Utilidades::NumeroHosts(Master()), *GetParam().valor);
        return;
    }
    try {
        Utilidades::NumeroHosts(Master());
        // FAIL returns from the test at once; it does not throw, so the handler below never sees
        // it.
        FAIL() << "sin fallo para \"" << GetParam().texto << '"';
    } catch (const ErrorEjecucion &e) {
        EXPECT_EQ(e.Numero(), GetParam().error);
        EXPECT_FALSE(e.Descripcion().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Tabla, ComunHostsNumero,
    ::testing::Values(CasoNumero {"2", 2, 0}, CasoNumero {" 7 ", 7, 0}, CasoNumero {"0", 0, 0},
        CasoNumero {"-3", -3, 0}, CasoNumero {"2.5", 2, 0}, CasoNumero {"3.5", 4, 0}, CasoNumero {"2,5", 2, 0},
        CasoNumero {"3,5", 4, 0}, CasoNumero {"-2.5", -2, 0}, CasoNumero {"32767", 32767, 0},
        CasoNumero {"-32768", -32768, 0}, CasoNumero {"32767.4", 32767, 0}, CasoNumero {"32768", std::nullopt, 6},
        CasoNumero {"-32769", std::nullopt, 6}, CasoNumero {"32767.5", std::nullopt, 6},
        CasoNumero {"", std::nullopt, 13}, CasoNumero {"x", std::nullopt, 13}, CasoNumero {"8080abc", std::nullopt, 13},
        CasoNumero {"1.000,5", std::nullopt, 13}),
    NombreCaso);

class ComunHostsPuerto : public ComunHosts, public ::testing::WithParamInterface<CasoNumero>
{
};

// Rounds as the host count does, but the upper limit is 65535 instead of 32767. Negative values
// are not refused as such: -1 is accepted, while -32769 raises error 6.
TEST_P(ComunHostsPuerto, LeerHostConvierteElPuertoOFalla)
{
    // The other keys are valid, so a failure can only come from the port.
    Escribir("MAX_HOSTS=1\nHostIP1=central.example.net\nHostPuerto1=" + QByteArray(GetParam().texto)
        + "\nHostAppSM1=salvix\n");
    if (GetParam().valor) {
        const nuvex::HostPtr host = Utilidades::LeerHost(1, Master());
        // Fatal, because the lines below dereference the pointer.
        ASSERT_TRUE(host);
        EXPECT_EQ(host->IP(), QStringLiteral("central.example.net"));
        EXPECT_EQ(host->Puerto(), *GetParam().valor);
        EXPECT_EQ(host->AppSM(), QStringLiteral("salvix"));
        return;
    }
    try {
        Utilidades::LeerHost(1, Master());
        FAIL() << "sin fallo para \"" << GetParam().texto << '"';
    } catch (const ErrorEjecucion &e) {
        EXPECT_EQ(e.Numero(), GetParam().error);
    }
}

// Ports are held up to 65535 (a real server's port may be any of them).
INSTANTIATE_TEST_SUITE_P(Tabla, ComunHostsPuerto,
    ::testing::Values(CasoNumero {"8080", 8080, 0}, CasoNumero {"8080.5", 8080, 0}, CasoNumero {"8081.5", 8082, 0},
        CasoNumero {"8081,5", 8082, 0}, CasoNumero {"0", 0, 0}, CasoNumero {"-1", -1, 0},
        CasoNumero {"40000", 40000, 0}, CasoNumero {"65535", 65535, 0}, CasoNumero {"65536", std::nullopt, 6},
        CasoNumero {"-32769", std::nullopt, 6}, CasoNumero {"", std::nullopt, 13},
        CasoNumero {"abc", std::nullopt, 13}),
    NombreCaso);

// The section describes host 1 alone, so asking for host 2 must raise an error, not return an
// empty host. A missing file must raise one as well.
TEST_F(ComunHosts, UnHostQueNoExisteEsUnFallo)
{
    Escribir("MAX_HOSTS=1\nHostIP1=a\nHostPuerto1=1\nHostAppSM1=s\n");
    EXPECT_THROW(Utilidades::LeerHost(2, Master()), ErrorEjecucion);
    EXPECT_THROW(Utilidades::NumeroHosts(carpeta.ruta(QStringLiteral("no-existe.ini"))), ErrorEjecucion);
}

struct CasoCarga
{
    const char *nombre;
    QByteArray seccion;
    QStringList esperados; // addresses appended after the one already there
    bool falla;
};
void PrintTo(const CasoCarga &c, std::ostream *os)
{
    *os << c.nombre;
}

class ComunHostsCargar : public ComunHosts, public ::testing::WithParamInterface<CasoCarga>
{
};

// The client starts with one host in its list. Loading must append after it, and a failed load
// must leave the list exactly as it was.
TEST_P(ComunHostsCargar, AgregaSinVaciarOFallaSinTocarLaLista)
{
    Escribir(GetParam().seccion);
    nuvex::Configuracion configuracion;
    configuracion.setArchivoMaster(Master());
    nuvex::ClientePeticiones cliente;
    auto previo = std::make_shared<nuvex::Host>();
    previo->setIP(QStringLiteral("previo"));
    cliente.Hosts().append(previo);

    // Without a fault expected, an exception would escape the test body and gtest would report it
    // as a failure.
    if (GetParam().falla)
        EXPECT_THROW(Utilidades::CargarHosts(cliente, configuracion), ErrorEjecucion);
    else
        Utilidades::CargarHosts(cliente, configuracion);

    QStringList direcciones;
    for (const nuvex::HostPtr &h : cliente.Hosts())
        direcciones.append(h->IP());
    // Compares the order as well as the content; a failing row expects no addresses, which leaves
    // "previo" alone.
    EXPECT_EQ(direcciones, QStringList {QStringLiteral("previo")} + GetParam().esperados);
    // Compares pointers: the first element must be the same object, not a copy with the same
    // address.
    EXPECT_EQ(cliente.Hosts().at(0), previo);
}

// A count of zero or below loads nothing, even though host 1 is described. In the last row host 1
// is valid and host 2 has a bad port: "h1" must not appear, so the hosts have to be read
// completely before the first one is appended.
INSTANTIATE_TEST_SUITE_P(Tabla, ComunHostsCargar,
    ::testing::Values(
        CasoCarga {"Dos",
            "MAX_HOSTS=2\nHostIP1=h1\nHostPuerto1=1\nHostAppSM1=a\nHostIP2=h2\nHostPuerto2=2\nHostAppSM2=b\n",
            {"h1", "h2"}, false},
        CasoCarga {"Cero", "MAX_HOSTS=0\nHostIP1=h1\nHostPuerto1=1\n", {}, false},
        CasoCarga {"Negativo", "MAX_HOSTS=-3\nHostIP1=h1\nHostPuerto1=1\n", {}, false},
        CasoCarga {"SinMaxHosts", "HostIP1=h1\nHostPuerto1=1\n", {}, true},
        CasoCarga {"PuertoNoValidoEnElSegundo",
            "MAX_HOSTS=2\nHostIP1=h1\nHostPuerto1=1\nHostAppSM1=a\nHostIP2=h2\nHostPuerto2=abc\n", {}, true}),
    [](const auto &info) { return std::string(info.param.nombre); });

} // namespace
