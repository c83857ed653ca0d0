// The settings object against real master.ini files: every member through a
// save and a fresh load, the keys of other owners, the enciphered secrets and
// the cases where a save must not touch the file.
#include "nuvex/ajustes/ClaveInstalacion.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/base/Error.h"

#include "plataforma/PerfilPrivado.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using nuvex::ClaveInstalacion;
using nuvex::Configuracion;
using nuvex::Host;
using nuvex::HostPtr;
using plataforma::PerfilPrivado;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

namespace {

HostPtr NuevoHost(const QString &ip, int puerto, const QString &app)
{
    auto h = std::make_shared<Host>();
    h->setIP(ip);
    h->setPuerto(puerto);
    h->setAppSM(app);
    return h;
}

// Every member of the object as (name, text), so that two objects compare
// member by member with a readable failure.
QList<QPair<QString, QString>> Describir(const Configuracion &c)
{
    // An unset date becomes "-", so two unset dates compare equal and differ from a set one. The
    // ISO form stops at whole seconds, so milliseconds are not compared.
    const auto fecha = [](const QDateTime &d) { return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("-"); };
    QString hosts;
    // Flattens the list in order into one text, with entries such as
    // "central1.example.net:443/salvix;", so a missing, extra or reordered host shows up as a text
    // difference.
    for (const HostPtr &h : c.Hosts())
        hosts += h->IP() + QLatin1Char(':') + QString::number(h->Puerto()) + QLatin1Char('/') + h->AppSM()
            + QLatin1Char(';');
    // A member added to Configuracion has to be added here as well, or the round trip and clone
    // tests cannot notice its loss. The two doubles are printed with 17 significant digits, enough
    // to tell any two different values apart, so they must come back exactly.
    return {
        {"ClaveServicio", c.ClaveServicio()->Valor()},
        {"ClavePaso", c.ClavePaso()->Valor()},
        {"ClaveCifrado", c.ClaveCifrado()->Valor()},
        {"Usuario", c.Usuario()},
        {"Servidor", c.Servidor()},
        {"Puerto", c.Puerto()},
        {"AppSufijo", c.AppSufijo()},
        {"ServidorAlt", c.ServidorAlt()},
        {"PuertoAlt", c.PuertoAlt()},
        {"AppSufijoAlt", c.AppSufijoAlt()},
        {"Hosts", hosts},
        {"FechaContratacion", fecha(c.FechaContratacion())},
        {"FechaRenovacion", fecha(c.FechaRenovacion())},
        {"FechaCaducidad", fecha(c.FechaCaducidad())},
        {"FechaInformacion", fecha(c.FechaInformacion())},
        {"CuotaTotal", c.CuotaTotal()},
        {"CuotaUsada", c.CuotaUsada()},
        {"RutaCatalogos", c.RutaCatalogos()},
        {"RutaPlantillas", c.RutaPlantillas()},
        {"RutaTmp", c.RutaTmp()},
        {"RutaCache", c.RutaCache()},
        {"MetodoCopia", c.MetodoCopia()},
        {"Algoritmo", c.Algoritmo()},
        {"PorcentajeDiferencial", QString::number(c.PorcentajeDiferencial())},
        {"CopiasDiferenciales", QString::number(c.CopiasDiferenciales())},
        {"MaximoCopias", QString::number(c.MaximoCopias())},
        {"PoliticaRetencion", QString::number(c.PoliticaRetencion())},
        {"CopiasRetencion", QString::number(c.CopiasRetencion())},
        {"RetencionBorradosSistema", QString::number(c.RetencionBorradosSistema())},
        {"RetencionQuitadosGrupo", QString::number(c.RetencionQuitadosGrupo())},
        {"ParametroA", QString::number(c.ParametroA(), 'g', 17)},
        {"ParametroB", QString::number(c.ParametroB(), 'g', 17)},
        {"EmailGrupoA", c.EmailGrupoA()},
        {"EmailGrupoB", c.EmailGrupoB()},
        {"PropNotiGrupoA", QString::number(c.PropNotiGrupoA())},
        {"PropNotiGrupoB", QString::number(c.PropNotiGrupoB())},
        {"FechaClave", c.FechaClave()},
        {"UltimoCatalogo", c.UltimoCatalogo()},
        {"RepositorioLocal", c.RepositorioLocal()},
        {"CertificadoCA", c.CertificadoCA()},
    };
}

void ExpectIguales(const Configuracion &esperada, const Configuracion &obtenida)
{
    const auto a = Describir(esperada);
    const auto b = Describir(obtenida);
    // Guards the indexing below: a fatal assertion leaves this function at once. It leaves only
    // this function, though, and the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].second.toStdString(), b[i].second.toStdString()) << "miembro " << a[i].first.toStdString();
}

// Values that differ from a new object's in every member (the texts carry
// letters outside ASCII; the e-mail list is longer than an INI read of the
// programs would keep).
void LlenarDistintos(Configuracion &c)
{
    // The secrets are set through the holders that the object hands out. The euro sign in the
    // third one has no Latin-1 code, so a trip through that encoding would lose it, while ñ and ó
    // would survive.
    c.ClaveServicio()->setValor(QStringLiteral("señaServicio9"));
    c.ClavePaso()->setValor(QStringLiteral("pasó_7"));
    c.ClaveCifrado()->setValor(QStringLiteral("cifrado€42"));
    c.setUsuario(QStringLiteral("AB12"));
    c.setServidor(QStringLiteral("copias.example.net"));
    c.setPuerto(QStringLiteral("8443"));
    c.setAppSufijo(QStringLiteral("salvix"));
    c.setServidorAlt(QStringLiteral("respaldo.example.net"));
    // The ports of the settings are texts, unlike the port of a Host, so even a negative number
    // has to come back unchanged.
    c.setPuertoAlt(QStringLiteral("-5"));
    c.setAppSufijoAlt(QStringLiteral("alterno"));
    // Three different kinds of entry: a remote host, the embedded service with port 0, and a port
    // of 40000, which would not fit a signed 16-bit number.
    c.setHosts({NuevoHost("central1.example.net", 443, "salvix"), NuevoHost("local", 0, "otra"),
        NuevoHost("10.1.2.3", 40000, "s3")});
    // Four different moments, so that two swapped keys are noticed. Among them are the last day of
    // a year, an exact midnight and a 29 February.
    c.setFechaContratacion(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    c.setFechaRenovacion(QDateTime(QDate(2022, 12, 31), QTime(23, 59, 58)));
    c.setFechaCaducidad(QDateTime(QDate(2030, 1, 1), QTime(0, 0, 0)));
    c.setFechaInformacion(QDateTime(QDate(2024, 2, 29), QTime(12, 0, 1)));
    c.setCuotaTotal(QStringLiteral("10GB"));
    // Kept as text, decimal comma included; a save that turned it into a number and back could
    // change it.
    c.setCuotaUsada(QStringLiteral("1,54KB"));
    c.setRutaCatalogos(QStringLiteral("//srv/datos/catálogos"));
    c.setRutaPlantillas(QStringLiteral("/srv/datos/plantillas"));
    c.setRutaTmp(QStringLiteral("/srv/datos/tmp"));
    c.setRutaCache(QStringLiteral("/srv/datos/cache"));
    c.setMetodoCopia(QStringLiteral("completa"));
    c.setAlgoritmo(QStringLiteral("3DES"));
    // Above 100 on purpose: the round trip expects the value back as it was set, not limited to a
    // percentage.
    c.setPorcentajeDiferencial(150);
    // Too large for 16 bits, so a narrower read or write of this member would show.
    c.setCopiasDiferenciales(123456);
    c.setMaximoCopias(42);
    c.setPoliticaRetencion(2);
    c.setCopiasRetencion(9);
    c.setRetencionBorradosSistema(false);
    c.setRetencionQuitadosGrupo(false);
    c.setParametroA(12.5);
    // Negative and without an exact binary form, so a lost sign or too few digits in the file
    // would make the comparison fail.
    c.setParametroB(-0.1);
    QString largos;
    // Ten addresses of 21 characters and twenty of 22, separators included, make a list of 650
    // characters.
    for (int i = 0; i < 30; ++i)
        largos += QStringLiteral("persona%1@example.com;").arg(i);
    c.setEmailGrupoA(largos);
    // Separated by "|" where the first list uses ";", so neither character may be altered on the
    // way through the file.
    c.setEmailGrupoB(QStringLiteral("a@b.es|c@d.es"));
    c.setPropNotiGrupoA(5);
    c.setPropNotiGrupoB(6);
    c.setFechaClave(QStringLiteral("04/03/2024 10:11:12"));
    c.setUltimoCatalogo(QStringLiteral("Contabilidad.bqc"));
    c.setRepositorioLocal(QStringLiteral("servicio-pruebas"));
    c.setCertificadoCA(QStringLiteral("/etc/salvix/ca.pem"));
}

// The other end: empty texts and secrets, zeros, no dates, no hosts.
void LlenarVacios(Configuracion &c)
{
    // The braces copy shared pointers, not secrets, so setValor still acts on the holders that
    // belong to `c`.
    for (const auto &secreto : {c.ClaveServicio(), c.ClavePaso(), c.ClaveCifrado()})
        secreto->setValor(QString());
    // The pointers can share one list because these setters have the same signature. A setter that
    // takes another type needs its own loop or call, as the dates do below.
    for (auto setter : {&Configuracion::setUsuario, &Configuracion::setServidor, &Configuracion::setPuerto,
             &Configuracion::setAppSufijo, &Configuracion::setServidorAlt, &Configuracion::setPuertoAlt,
             &Configuracion::setAppSufijoAlt, &Configuracion::setCuotaTotal, &Configuracion::setCuotaUsada,
             &Configuracion::setRutaCatalogos, &Configuracion::setRutaPlantillas, &Configuracion::setRutaTmp,
             &Configuracion::setRutaCache, &Configuracion::setMetodoCopia, &Configuracion::setAlgoritmo,
             &Configuracion::setEmailGrupoA, &Configuracion::setEmailGrupoB, &Configuracion::setFechaClave,
             &Configuracion::setUltimoCatalogo, &Configuracion::setRepositorioLocal, &Configuracion::setCertificadoCA})
        (c.*setter)(QString());
    c.setHosts({});
    for (auto setter : {&Configuracion::setFechaContratacion, &Configuracion::setFechaRenovacion,
             &Configuracion::setFechaCaducidad, &Configuracion::setFechaInformacion})
        (c.*setter)(QDateTime());
    c.setPorcentajeDiferencial(0);
    c.setCopiasDiferenciales(0);
    // Negative rather than zero, so that a sign lost in the file is noticed in this filling too.
    c.setMaximoCopias(-1);
    c.setPoliticaRetencion(0);
    c.setCopiasRetencion(0);
    c.setRetencionBorradosSistema(false);
    c.setRetencionQuitadosGrupo(false);
    c.setParametroA(0);
    c.setParametroB(0);
    c.setPropNotiGrupoA(0);
    c.setPropNotiGrupoB(0);
}

// Each test runs on a new fixture object and so has its own temporary folder, with its own
// master.ini and salvix.key. Tests can spoil or replace either file without disturbing one
// another.
class NuvexConfiguracion : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(carpeta.valida()); }
    QString Master() const { return carpeta.ruta(QStringLiteral("master.ini")); }
    QString Leer(const char *seccion, const char *clave) const
    {
        // Goes past Configuracion straight to the file. The large read size lets a long value,
        // such as an enciphered secret, come back whole.
        return PerfilPrivado::Leer(
            Master(), QString::fromLatin1(seccion), QString::fromLatin1(clave), QString(), 32767);
    }

    salvix::test::CarpetaTemporal carpeta;
};

// One way of filling the object. It is a plain function pointer so that the test can compare it
// with an address and pick the opposite filling.
struct CasoIdaVuelta
{
    const char *nombre;
    void (*llenar)(Configuracion &);
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name of the case in a
// failure instead of the bytes of the struct.
void PrintTo(const CasoIdaVuelta &c, std::ostream *os)
{
    *os << c.nombre;
}

class NuvexConfiguracionIdaVuelta : public NuvexConfiguracion, public ::testing::WithParamInterface<CasoIdaVuelta>
{
};

TEST_P(NuvexConfiguracionIdaVuelta, CadaMiembroVuelveIgualTrasGuardarYCargar)
{
    Configuracion original;
    original.setArchivoMaster(Master());
    // Start from the other extreme so that a member left out of the file
    // cannot pass by holding the same value by chance.
    (GetParam().llenar == &LlenarVacios ? LlenarDistintos : LlenarVacios)(original);
    // Puts the opposite values on disk for the second save to overwrite. In the case "Vacios" the
    // file holds three hosts and a long e-mail list at this point, so an empty member that the
    // second save skipped would be loaded with its old value.
    ASSERT_TRUE(original.Guardar());
    GetParam().llenar(original);
    ASSERT_TRUE(original.Guardar());

    // A separate object, so nothing held in memory by the saving one can stand in for a value
    // missing from the file.
    Configuracion cargada;
    cargada.setArchivoMaster(Master());
    ASSERT_TRUE(cargada.Cargar()) << cargada.ErrorCarga().toStdString();
    ExpectIguales(original, cargada);
}

// The names returned by the lambda become part of the test names, so they have to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Valores, NuvexConfiguracionIdaVuelta,
    ::testing::Values(CasoIdaVuelta {"Distintos", &LlenarDistintos}, CasoIdaVuelta {"Vacios", &LlenarVacios}),
    [](const auto &info) { return std::string(info.param.nombre); });

// Looks the keys up directly in the file. A key renamed in both the saving and the loading code
// would still pass the round trip, but fails here, as it would for a program that reads the old
// name.
TEST_F(NuvexConfiguracion, LasClavesQueLeenLosProgramasConservanSuNombre)
{
    Configuracion c;
    c.setArchivoMaster(Master());
    LlenarDistintos(c);
    ASSERT_TRUE(c.Guardar());
    EXPECT_EQ(Leer("Controlador", "IP_SM"), QStringLiteral("copias.example.net"));
    EXPECT_EQ(Leer("Controlador", "Usuario"), QStringLiteral("AB12"));
    // Only tested for being present: the enciphered text changes with each save, so there is no
    // fixed value to compare with.
    EXPECT_FALSE(Leer("Controlador", "Password").isEmpty());
    EXPECT_EQ(Leer("Controlador", "RutaCache"), QStringLiteral("/srv/datos/cache"));
    EXPECT_EQ(Leer("Controlador", "RutaTmp"), QStringLiteral("/srv/datos/tmp"));
    EXPECT_EQ(Leer("GUI", "RutaCatalogos"), QStringLiteral("//srv/datos/catálogos"));
    EXPECT_EQ(Leer("HOSTS", "MAX_HOSTS"), QStringLiteral("3"));
    // Keys count from 1 while the list counts from 0, so HostIP3 is the last of the three hosts of
    // LlenarDistintos, and HostAppSM2 below belongs to the middle one, "local".
    EXPECT_EQ(Leer("HOSTS", "HostIP3"), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(Leer("HOSTS", "HostPuerto3"), QStringLiteral("40000"));
    EXPECT_EQ(Leer("HOSTS", "HostAppSM2"), QStringLiteral("otra"));
}

TEST_F(NuvexConfiguracion, GuardarConservaSeccionesYClavesAjenas)
{
    const QByteArray inicial = "; settings of the installation\n"
                               "[PROGRAMADOR]\n"
                               "Equipo=PC-01\n"
                               "FHUltimaEjecucion=2024-01-02 03:04:05\n"
                               "Cat=Diario\n"
                               "Porcen=37\n"
                               "\n"
                               "[Controlador]\n"
                               "; comentario propio de la sección\n"
                               "Ajena=valor de otro programa\n"
                               "IP_SM=antiguo.example.net\n"
                               "\n"
                               "[Otra]\n"
                               "Clave=1\n";
    // Written once, before the loop. The second pass therefore starts from the file left by the
    // first, and the foreign lines have to survive both.
    EscribirArchivo(Master(), inicial);

    // A loaded object and one that never loaded alike.
    for (const bool cargar : {true, false}) {
        Configuracion c;
        c.setArchivoMaster(Master());
        if (cargar) {
            ASSERT_TRUE(c.Cargar()) << c.ErrorCarga().toStdString();
        }
        LlenarDistintos(c);
        ASSERT_TRUE(c.Guardar());
        // Both ways of saving run before the file is examined, so neither may drop a line.
        ASSERT_TRUE(c.GuardarCuota());

        const QByteArray despues = LeerArchivo(Master());
        for (const QByteArray &linea : inicial.split('\n')) {
            // IP_SM belongs to Configuracion and is meant to change, so its old line is left out
            // of the search. Comments, sections and foreign keys must all still be there, wherever
            // they now stand.
            if (!linea.isEmpty() && !linea.startsWith("IP_SM=")) {
                EXPECT_TRUE(despues.contains(linea)) << "falta la línea \"" << linea.toStdString() << '"';
            }
        }
        EXPECT_EQ(Leer("Controlador", "IP_SM"), QStringLiteral("copias.example.net"));
        // List equality also covers order, so this section may neither gain, lose nor reorder a
        // key.
        EXPECT_EQ(PerfilPrivado::Claves(Master(), QStringLiteral("PROGRAMADOR")),
            QStringList({"Equipo", "FHUltimaEjecucion", "Cat", "Porcen"}));
    }
}

TEST_F(NuvexConfiguracion, LosSecretosNoQuedanEnClaroEnElArchivo)
{
    Configuracion c;
    c.setArchivoMaster(Master());
    LlenarDistintos(c);
    ASSERT_TRUE(c.Guardar());

    const QByteArray contenido = LeerArchivo(Master());
    // A secret could also leak in another encoding, so the raw bytes of the file are searched for
    // its UTF-8 form, its Latin-1 form and the Base64 of its UTF-8 form.
    for (const auto &secreto : {c.ClaveServicio(), c.ClavePaso(), c.ClaveCifrado()}) {
        const QString valor = secreto->Valor();
        EXPECT_FALSE(contenido.contains(valor.toUtf8())) << valor.toStdString();
        EXPECT_FALSE(contenido.contains(valor.toLatin1()));
        EXPECT_FALSE(contenido.contains(valor.toUtf8().toBase64()));
    }
    // The searches above would also succeed if the secrets had not been written at all. This shows
    // that all three are there, in enciphered form.
    for (const char *clave : {"Password", "ClavePaso", "ClaveCifrado"})
        EXPECT_TRUE(ClaveInstalacion::EsCifrado(Leer("Controlador", clave))) << clave;

    // The installation key beside master.ini, readable by its owner only.
    const QString rutaClave = carpeta.ruta(QStringLiteral("salvix.key"));
    struct stat estado
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(rutaClave).constData(), &estado), 0);
    // st_mode also carries the file type; the mask leaves the nine permission bits for the
    // comparison.
    EXPECT_EQ(estado.st_mode & 0777, 0600u);
    EXPECT_EQ(QFileInfo(rutaClave).size(), ClaveInstalacion::Longitud);

    // A fresh nonce at every save: equal secrets never give equal texts.
    const QString antes = Leer("Controlador", "Password");
    ASSERT_TRUE(c.Guardar());
    EXPECT_NE(Leer("Controlador", "Password"), antes);
}

// A key file its group or others may read is refused, with the way to mend
// it, as a remote shell treats a private key; its owner's bits alone decide
// nothing.
TEST_F(NuvexConfiguracion, UnaClaveDeInstalacionLegiblePorOtrosSeRechaza)
{
    Configuracion c;
    c.setArchivoMaster(Master());
    LlenarDistintos(c);
    ASSERT_TRUE(c.Guardar());
    const QString rutaClave = carpeta.ruta(QStringLiteral("salvix.key"));
    // 0640 and 0604 set one foreign read bit each, the group's and the others', so either has to
    // be enough for a refusal and not just the two together in 0644.
    const struct
    {
        mode_t modo;
        bool aceptada;
    } casos[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0644, false}, {0620, true}};
    for (const auto &caso : casos) {
        // Only the mode changes between cases. The key bytes stay the same, so a refusal comes
        // from the permissions alone, and an accepted file must still decipher the saved password.
        ASSERT_EQ(::chmod(QFile::encodeName(rutaClave).constData(), caso.modo), 0);
        Configuracion cargada;
        cargada.setArchivoMaster(Master());
        // The octal output shows a failing mode the way it is written in the table: 640 rather
        // than 416.
        EXPECT_EQ(cargada.Cargar(), caso.aceptada) << std::oct << caso.modo;
        if (!caso.aceptada) {
            EXPECT_TRUE(cargada.ErrorCarga().contains(QStringLiteral("chmod 600")))
                << cargada.ErrorCarga().toStdString();
            EXPECT_TRUE(cargada.ClaveServicio()->Valor().isEmpty()) << "a refused key deciphers nothing";
        } else {
            EXPECT_EQ(cargada.ClaveServicio()->Valor(), c.ClaveServicio()->Valor());
        }
    }
}

TEST_F(NuvexConfiguracion, SinClaveDeServicioPasswordQuedaVacioYConClaveNo)
{
    // The programs decide that a folder holds a usable installation by a
    // non-empty Password: the enciphered form must keep that meaning.
    Configuracion c;
    c.setArchivoMaster(Master());
    // None of the three secrets has a value yet, so SecretosConfiguracion::Cifrar asks for no
    // installation key and writes empty texts. That is why the key file must not exist after this
    // save, while the next one, with a password set, needs it.
    ASSERT_TRUE(c.Guardar());
    EXPECT_TRUE(Leer("Controlador", "Password").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(carpeta.ruta(QStringLiteral("salvix.key"))));
    c.ClaveServicio()->setValor(QStringLiteral("x1234"));
    ASSERT_TRUE(c.Guardar());
    EXPECT_FALSE(Leer("Controlador", "Password").isEmpty());
}

TEST_F(NuvexConfiguracion, LosPoseedoresDeSecretosConservanSuIdentidad)
{
    Configuracion c;
    c.setArchivoMaster(Master());
    // Keeps the holder itself, as a caller would that asked for it once. Loading has to put the
    // value into this same object; if it put a new holder in its place, such a caller would go on
    // using an outdated one.
    const auto servicio = c.ClaveServicio();
    servicio->setValor(QStringLiteral("primera1"));
    ASSERT_TRUE(c.Guardar());
    // Changed in memory only and not saved, so the load below has to bring back the saved text.
    servicio->setValor(QStringLiteral("cambiada"));
    ASSERT_TRUE(c.Cargar());
    // Compares the two pointers, not the texts they lead to.
    EXPECT_EQ(c.ClaveServicio(), servicio);
    EXPECT_EQ(servicio->Valor(), QStringLiteral("primera1"));
    // Setting the value on the handed-out holder is what changes the settings.
    c.ClaveCifrado()->setValor(QStringLiteral("nueva77"));
    ASSERT_TRUE(c.Guardar());
    Configuracion otra;
    otra.setArchivoMaster(Master());
    ASSERT_TRUE(otra.Cargar());
    EXPECT_EQ(otra.ClaveCifrado()->Valor(), QStringLiteral("nueva77"));
}

TEST_F(NuvexConfiguracion, UnObjetoQueNuncaCargoDejaIntactaLaSeccionHosts)
{
    // What the first-run wizard does: copy the template, then save a new
    // object that was never loaded.
    const QByteArray plantilla = "[Controlador]\nRepositorioLocal=servicio\n\n"
                                 "[HOSTS]\nMAX_HOSTS=2\nHostIP1=local\nHostPuerto1=0\nHostAppSM1=salvix\n"
                                 "HostIP2=central.example.net\nHostPuerto2=443\nHostAppSM2=salvix\n";
    EscribirArchivo(Master(), plantilla);
    // This object neither loads the file nor receives a list of hosts. Its empty list therefore
    // means that nothing is known about the hosts, not that there are none, and the save must not
    // write MAX_HOSTS=0 over the template.
    Configuracion asistente;
    asistente.setArchivoMaster(Master());
    asistente.setUsuario(QStringLiteral("CD34"));
    asistente.ClaveCifrado()->setValor(QStringLiteral("clave123"));
    ASSERT_TRUE(asistente.Guardar());

    const QByteArray despues = LeerArchivo(Master());
    // Searched as a single block, so the order of the lines and their exact spelling have to
    // survive along with the values.
    EXPECT_TRUE(despues.contains("MAX_HOSTS=2\nHostIP1=local\nHostPuerto1=0\nHostAppSM1=salvix\n"
                                 "HostIP2=central.example.net\nHostPuerto2=443\nHostAppSM2=salvix\n"))
        << despues.toStdString();
    EXPECT_EQ(Leer("Controlador", "RepositorioLocal"), QStringLiteral("servicio"));

    Configuracion cargada;
    cargada.setArchivoMaster(Master());
    ASSERT_TRUE(cargada.Cargar()) << cargada.ErrorCarga().toStdString();
    // Fatal, because at(1) below needs a second host.
    ASSERT_EQ(cargada.Hosts().size(), 2);
    EXPECT_EQ(cargada.Hosts().at(1)->IP(), QStringLiteral("central.example.net"));
    EXPECT_EQ(cargada.Usuario(), QStringLiteral("CD34"));
}

TEST_F(NuvexConfiguracion, UnaListaDeHostsAsignadaReescribeLaSeccionSinRestos)
{
    // Three hosts on disk against one in the new list, so the six keys of hosts 2 and 3 are left
    // over after the first entry has been rewritten.
    EscribirArchivo(Master(),
        "[HOSTS]\nMAX_HOSTS=3\nHostIP1=a\nHostPuerto1=1\nHostAppSM1=x\nHostIP2=b\n"
        "HostPuerto2=2\nHostAppSM2=y\nHostIP3=c\nHostPuerto3=3\nHostAppSM3=z\n");
    Configuracion c;
    c.setArchivoMaster(Master());
    ASSERT_TRUE(c.Cargar());
    c.setHosts({NuevoHost("nuevo", 8443, "salvix")});
    ASSERT_TRUE(c.Guardar());
    // The old keys must be gone from the file. A smaller MAX_HOSTS would merely hide them, and
    // they would return as soon as the count grew again.
    EXPECT_EQ(PerfilPrivado::Claves(Master(), QStringLiteral("HOSTS")),
        QStringList({"MAX_HOSTS", "HostIP1", "HostPuerto1", "HostAppSM1"}));
    EXPECT_EQ(Leer("HOSTS", "HostIP1"), QStringLiteral("nuevo"));
    EXPECT_EQ(Leer("HOSTS", "MAX_HOSTS"), QStringLiteral("1"));
}

// A load that failed must leave the file exactly as it was, whatever the
// caller does next: its values are not the file's.
struct CasoCargaFallida
{
    const char *nombre;
    // Prepares the folder from a good saved file.
    void (*estropear)(const QString &master, const QString &carpeta);
};
void PrintTo(const CasoCargaFallida &c, std::ostream *os)
{
    *os << c.nombre;
}

class NuvexConfiguracionCargaFallida : public NuvexConfiguracion, public ::testing::WithParamInterface<CasoCargaFallida>
{
};

TEST_P(NuvexConfiguracionCargaFallida, NoSePuedeGuardarEncimaDelArchivo)
{
    {
        // The scope ends this object before the file is spoiled, so what follows depends only on
        // the folder.
        Configuracion buena;
        buena.setArchivoMaster(Master());
        LlenarDistintos(buena);
        ASSERT_TRUE(buena.Guardar());
    }
    GetParam().estropear(Master(), carpeta.ruta());
    // In the case "ArchivoAusente" there is no file at this point, and the refused saves must not
    // create one. Existence is recorded apart from the contents so that an absent file is not
    // taken for an empty one.
    const bool existia = QFileInfo::exists(Master());
    const QByteArray antes = LeerArchivo(Master());

    Configuracion c;
    c.setArchivoMaster(Master());
    EXPECT_FALSE(c.Cargar());
    EXPECT_TRUE(c.CargaFallida());
    EXPECT_FALSE(c.ErrorCarga().isEmpty());
    // A failed load is reported by a return value, which a caller may ignore. The saves throw
    // instead, so such a caller is stopped before it writes values that did not come from the
    // file.
    EXPECT_THROW(c.Guardar(), nuvex::Error);
    EXPECT_THROW(c.GuardarCuota(), nuvex::Error);
    // A copy carries the same refusal.
    EXPECT_THROW(c.Clonar()->Guardar(), nuvex::Error);

    EXPECT_EQ(QFileInfo::exists(Master()), existia);
    EXPECT_EQ(LeerArchivo(Master()), antes);
}

// Writes one key directly, past the checks of Configuracion, so that it can store values a normal
// save would not produce. It returns void because ASSERT_TRUE can only be used in a function that
// returns nothing.
void Cambiar(const QString &master, const char *seccion, const char *clave, const QString &valor)
{
    ASSERT_TRUE(PerfilPrivado::Escribir(master, QString::fromLatin1(seccion), QString::fromLatin1(clave), valor));
}

// Each case spoils one thing in a file that was good before, so the refusal has a single cause.
// The lambdas capture nothing, which is what lets them convert to the plain function pointer of
// the struct. Ranges depend on the member: 40000 is refused for PorcentajeDiferencial, while
// LlenarDistintos saves 123456 in CopiasDiferenciales without trouble.
INSTANTIATE_TEST_SUITE_P(Casos, NuvexConfiguracionCargaFallida,
    ::testing::Values(CasoCargaFallida {"ArchivoAusente", [](const QString &m, const QString &) { QFile::remove(m); }},
        CasoCargaFallida {
            "NumeroNoValido", [](const QString &m, const QString &) { Cambiar(m, "Copia", "MaximoCopias", "muchas"); }},
        CasoCargaFallida {"NumeroFueraDeRango",
            [](const QString &m, const QString &) { Cambiar(m, "Copia", "PorcentajeDiferencial", "40000"); }},
        CasoCargaFallida {
            "FechaNoValida", [](const QString &m, const QString &) { Cambiar(m, "Cuenta", "FechaCaducidad", "ayer"); }},
        CasoCargaFallida {"SecretoEnClaro",
            [](const QString &m, const QString &) { Cambiar(m, "Controlador", "Password", "secreto"); }},
        CasoCargaFallida {"FaltaLaClaveDeInstalacion",
            [](const QString &, const QString &d) { QFile::remove(d + QStringLiteral("/salvix.key")); }},
        CasoCargaFallida {"OtraClaveDeInstalacion",
            [](const QString &, const QString &d) {
                EscribirArchivo(d + QStringLiteral("/salvix.key"), QByteArray(32, 'k'));
                // Owner-only permissions, so that the load is not refused for the mode of the
                // file, which another test covers, before the wrong key is tried.
                QFile::setPermissions(d + QStringLiteral("/salvix.key"), QFile::ReadOwner | QFile::WriteOwner);
            }},
        CasoCargaFallida {"SecretoAlterado",
            [](const QString &m, const QString &) {
                // One bit of the enciphered bytes (not of the text
                // form, whose last letter may carry unused bits).
                const QString v = PerfilPrivado::Leer(m, "Controlador", "ClaveCifrado");
                // Start of the Base64 part, just after the first colon. Everything before it is
                // put back unchanged, so the value still carries its mark as an enciphered text.
                const qsizetype prefijo = v.indexOf(QLatin1Char(':')) + 1;
                QByteArray datos = QByteArray::fromBase64(v.mid(prefijo).toLatin1());
                // Flips the lowest bit of the middle byte. The length stays the same and the
                // result is valid Base64 again, so the damage only comes to light when the value
                // is deciphered.
                datos[datos.size() / 2] = static_cast<char>(datos[datos.size() / 2] ^ 0x01);
                Cambiar(m, "Controlador", "ClaveCifrado", v.left(prefijo) + QString::fromLatin1(datos.toBase64()));
            }},
        CasoCargaFallida {"SecretoMovidoDeClave",
            [](const QString &m, const QString &) {
                // Ciphertexts are bound to their key: the service
                // password cannot be passed off as the pass key.
                Cambiar(m, "Controlador", "ClavePaso", PerfilPrivado::Leer(m, "Controlador", "Password"));
            }},
        CasoCargaFallida {"PuertoDeHostNoValido",
            [](const QString &m, const QString &) { Cambiar(m, "HOSTS", "HostPuerto2", "abc"); }}),
    [](const auto &info) { return std::string(info.param.nombre); });

TEST_F(NuvexConfiguracion, ClonarDaUnaCopiaIndependiente)
{
    Configuracion original;
    original.setArchivoMaster(Master());
    LlenarDistintos(original);
    const auto copia = original.Clonar();
    ExpectIguales(original, *copia);
    // Describir does not list the path of the file, so ExpectIguales says nothing about it and it
    // is checked here.
    EXPECT_EQ(copia->ArchivoMaster(), Master());

    // Shared pointers compare by address. The values were just found equal, so what is asked here
    // is that they live in different objects.
    EXPECT_NE(copia->ClaveServicio(), original.ClaveServicio());
    EXPECT_NE(copia->Hosts().at(0), original.Hosts().at(0));
    copia->ClaveServicio()->setValor(QStringLiteral("otra"));
    // Copying a QList of shared pointers would leave both lists pointing to the same hosts, and
    // this change would then reach the original. It stays apart only if each host was cloned.
    copia->Hosts().at(0)->setIP(QStringLiteral("cambiado"));
    copia->setUsuario(QStringLiteral("ZZ99"));
    EXPECT_EQ(original.ClaveServicio()->Valor(), QStringLiteral("señaServicio9"));
    EXPECT_EQ(original.Hosts().at(0)->IP(), QStringLiteral("central1.example.net"));
    EXPECT_EQ(original.Usuario(), QStringLiteral("AB12"));

    // Members the settings dialog never shows survive its clone's save.
    ASSERT_TRUE(copia->Guardar());
    Configuracion cargada;
    cargada.setArchivoMaster(Master());
    ASSERT_TRUE(cargada.Cargar());
    EXPECT_EQ(cargada.Hosts().size(), 3);
    EXPECT_EQ(cargada.RepositorioLocal(), QStringLiteral("servicio-pruebas"));
    EXPECT_EQ(cargada.ServidorAlt(), QStringLiteral("respaldo.example.net"));
}

TEST_F(NuvexConfiguracion, GuardarCuotaEscribeSoloLaCuota)
{
    Configuracion c;
    c.setArchivoMaster(Master());
    LlenarDistintos(c);
    ASSERT_TRUE(c.Guardar());
    const QByteArray antes = LeerArchivo(Master());

    // These changes stay in memory only. If GuardarCuota saved the whole object, the checks after
    // the load would find the new user and password instead of the old ones.
    c.setUsuario(QStringLiteral("NO-GUARDAR"));
    c.ClaveServicio()->setValor(QStringLiteral("tampoco"));
    // An assigned empty list would make a full save remove the three hosts, so finding all three
    // later shows that the section was left alone.
    c.setHosts({});
    c.setCuotaTotal(QStringLiteral("20GB"));
    c.setCuotaUsada(QStringLiteral("3,5MB"));
    ASSERT_TRUE(c.GuardarCuota());

    Configuracion cargada;
    cargada.setArchivoMaster(Master());
    ASSERT_TRUE(cargada.Cargar());
    EXPECT_EQ(cargada.CuotaTotal(), QStringLiteral("20GB"));
    EXPECT_EQ(cargada.CuotaUsada(), QStringLiteral("3,5MB"));
    EXPECT_EQ(cargada.Usuario(), QStringLiteral("AB12"));
    EXPECT_EQ(cargada.ClaveServicio()->Valor(), QStringLiteral("señaServicio9"));
    EXPECT_EQ(cargada.Hosts().size(), 3);
    // Apart from the two values, the file is byte for byte what it was.
    QByteArray esperado = antes;
    // Builds the expected file from the old one by changing just the two values. The search texts
    // rely on keys being written as name=value without spaces; with another layout nothing would
    // be replaced and the comparison would fail.
    esperado.replace("CuotaTotal=10GB", "CuotaTotal=20GB").replace("CuotaUsada=1,54KB", "CuotaUsada=3,5MB");
    EXPECT_EQ(LeerArchivo(Master()), esperado);
}

// One file to import and whether its list has to be taken. Accepted cases must describe two hosts
// with the addresses of "Valida" and 8443 as the second port, because the test checks those values
// for all of them.
struct CasoImportacion
{
    const char *nombre;
    QByteArray contenido; // empty: no file
    bool aceptada;
};
void PrintTo(const CasoImportacion &c, std::ostream *os)
{
    *os << c.nombre;
}

class NuvexConfiguracionImportarHosts : public NuvexConfiguracion, public ::testing::WithParamInterface<CasoImportacion>
{
};

TEST_P(NuvexConfiguracionImportarHosts, ReemplazaYGuardaSoloUnaListaCompleta)
{
    Configuracion c;
    c.setArchivoMaster(Master());
    // A known host, saved before the import, gives a refused one something to leave in place both
    // in memory and on disk.
    c.setHosts({NuevoHost("viejo", 1, "a")});
    ASSERT_TRUE(c.Guardar());
    const QByteArray antes = LeerArchivo(Master());

    const QString archivo = carpeta.ruta(QStringLiteral("ActualizaCentrales.ini"));
    if (!GetParam().contenido.isEmpty())
        EscribirArchivo(archivo, GetParam().contenido);
    // No call to Guardar follows: an accepted import has to save by itself, and the fresh load
    // below shows whether it did.
    EXPECT_EQ(c.ImportarHosts(archivo), GetParam().aceptada);

    Configuracion cargada;
    cargada.setArchivoMaster(Master());
    ASSERT_TRUE(cargada.Cargar());
    if (GetParam().aceptada) {
        ASSERT_EQ(cargada.Hosts().size(), 2);
        EXPECT_EQ(cargada.Hosts().at(1)->IP(), QStringLiteral("c2.example.net"));
        EXPECT_EQ(cargada.Hosts().at(1)->Puerto(), 8443);
        ASSERT_EQ(c.Hosts().size(), 2);
        EXPECT_EQ(c.Hosts().at(0)->IP(), QStringLiteral("c1.example.net"));
    } else {
        // A refusal must be complete. The file stays the same byte for byte, and the object keeps
        // its old list rather than the hosts that were read before the bad one.
        EXPECT_EQ(LeerArchivo(Master()), antes);
        ASSERT_EQ(c.Hosts().size(), 1);
        EXPECT_EQ(c.Hosts().at(0)->IP(), QStringLiteral("viejo"));
    }
}

// The import is stricter than LectorHosts::LeerHost, which takes ports from -32768 to 65535. Here
// 1 and 65535 are the outermost accepted values, while 0, -1 and 65536 are refused. A single bad
// entry rejects the whole list, whether it comes first, as in "PuertoCero", or second, as in
// "PuertoNegativo". An address made of blanks counts as empty.
INSTANTIATE_TEST_SUITE_P(Casos, NuvexConfiguracionImportarHosts,
    ::testing::Values(CasoImportacion {"Valida",
                          "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=443\nHostAppSM1=s\n"
                          "HostIP2=c2.example.net\nHostPuerto2=8443\nHostAppSM2=s\n",
                          true},
        CasoImportacion {"SinArchivo", QByteArray(), false},
        CasoImportacion {"SinHosts", "[HOSTS]\nMAX_HOSTS=0\n", false},
        CasoImportacion {"PuertoNoValido",
            "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=443\nHostAppSM1=s\n"
            "HostIP2=c2.example.net\nHostPuerto2=x\nHostAppSM2=s\n",
            false},
        CasoImportacion {"FaltaUnHost", "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=443\n", false},
        CasoImportacion {"DireccionVacia",
            "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=443\nHostAppSM1=s\n"
            "HostIP2=  \nHostPuerto2=8443\nHostAppSM2=s\n",
            false},
        CasoImportacion {"PuertoCero",
            "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=0\nHostAppSM1=s\n"
            "HostIP2=c2.example.net\nHostPuerto2=8443\nHostAppSM2=s\n",
            false},
        CasoImportacion {"PuertoNegativo",
            "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=443\nHostAppSM1=s\n"
            "HostIP2=c2.example.net\nHostPuerto2=-1\nHostAppSM2=s\n",
            false},
        CasoImportacion {"PuertoMayorQue65535",
            "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=443\nHostAppSM1=s\n"
            "HostIP2=c2.example.net\nHostPuerto2=65536\nHostAppSM2=s\n",
            false},
        CasoImportacion {"PuertoMinimo",
            "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=1\nHostAppSM1=s\n"
            "HostIP2=c2.example.net\nHostPuerto2=8443\nHostAppSM2=s\n",
            true},
        CasoImportacion {"PuertoMaximo",
            "[HOSTS]\nMAX_HOSTS=2\nHostIP1=c1.example.net\nHostPuerto1=65535\nHostAppSM1=s\n"
            "HostIP2=c2.example.net\nHostPuerto2=8443\nHostAppSM2=s\n",
            true}),
    [](const auto &info) { return std::string(info.param.nombre); });

TEST_F(NuvexConfiguracion, DosPrimerasEscriturasALaVezUsanLaMismaClaveDeInstalacion)
{
    // Two programs saving a new installation at the same moment must not
    // each make a key: the one that loses would leave secrets nobody can read.
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        // A new folder for each round, because the race to make a key exists only while there is
        // none. Several rounds give the two saves more chances to overlap, since in a single one
        // they may happen to run one after the other.
        const QString subcarpeta = carpeta.ruta(QStringLiteral("v%1").arg(vuelta));
        ASSERT_TRUE(QDir().mkpath(subcarpeta));
        const QString master = subcarpeta + QStringLiteral("/master.ini");
        // Each thread writes only its own element, and the results are read after both have been
        // joined, so no lock is needed.
        bool ok[2] = {false, false};
        std::thread hilos[2];
        for (int i = 0; i < 2; ++i) {
            // `i` is captured by value because the loop changes it while the thread is running.
            // The captures by reference hold because both threads are joined before `master` and
            // `ok` go out of scope.
            hilos[i] = std::thread([&, i] {
                Configuracion c;
                c.setArchivoMaster(master);
                // Both threads save the same password, so the expected result does not depend on
                // which of them writes last.
                c.ClaveServicio()->setValor(QStringLiteral("misma-clave"));
                // An exception that left the thread's function would end the whole process through
                // std::terminate. Turned into false, it becomes an ordinary test failure after the
                // join.
                try {
                    ok[i] = c.Guardar();
                } catch (const nuvex::Error &) {
                    ok[i] = false;
                }
            });
        }
        for (auto &h : hilos)
            h.join();
        ASSERT_TRUE(ok[0] && ok[1]);
        Configuracion cargada;
        cargada.setArchivoMaster(master);
        // Fails if the key left on disk is not the one that enciphered the password now in
        // master.ini.
        ASSERT_TRUE(cargada.Cargar()) << cargada.ErrorCarga().toStdString();
        EXPECT_EQ(cargada.ClaveServicio()->Valor(), QStringLiteral("misma-clave"));
    }
}

TEST_F(NuvexConfiguracion, LaPlantillaDeLosProgramasSeCargaConElServicioLocal)
{
    // Reads the template from the source tree itself, not a copy in the temporary folder, so a
    // mistake made while editing it is caught here. The test only loads it and never saves.
    const QString plantilla
        = salvix::test::CarpetaFuentes() + QStringLiteral("/interfaces/nuvex/plantillas/master.ini");
    ASSERT_TRUE(QFileInfo::exists(plantilla));
    Configuracion c;
    c.setArchivoMaster(plantilla);
    // This also keeps passwords in the clear out of the template: one of them would make the load
    // fail, as in the case "SecretoEnClaro".
    ASSERT_TRUE(c.Cargar()) << c.ErrorCarga().toStdString();
    ASSERT_EQ(c.Hosts().size(), 1);
    EXPECT_EQ(c.Hosts().at(0)->IP(), QStringLiteral("local"));
    // Port 0 goes with the address "local", which names the service inside the process.
    // ImportarHosts would refuse that port, but an ordinary load has to accept it.
    EXPECT_EQ(c.Hosts().at(0)->Puerto(), 0);
    EXPECT_EQ(c.Hosts().at(0)->AppSM(), QStringLiteral("salvix"));
    EXPECT_EQ(c.RepositorioLocal(), QStringLiteral("servicio"));
}

} // namespace
