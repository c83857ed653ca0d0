// Faults a run must survive without writing garbage or losing stored data:
// a wrong cipher key, damaged or missing pieces, a catalogue that did not
// load, items that cannot be copied here, a service that does not answer.
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include "testsupport/DiscoLlenoSqlite.h"
#include "testsupport/MontajesPropios.h"

#include <QDirIterator>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace nuvex::prueba;

namespace {

QStringList ArchivosBajo(const QString &raiz)
{
    QStringList archivos;
    QDirIterator it(raiz, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        archivos << it.next();
    return archivos;
}

// The pieces the service lists for a file of a stored copy.
QStringList PiezasDe(const EntornoMotor &e, qint64 idBackup, const QString &ruta)
{
    auto cliente = e.NuevoCliente();
    cliente->setComando(QStringLiteral("DAR"));
    cliente->AgregarParametro(QStringLiteral("id_backup"), QString::number(idBackup));
    cliente->AgregarParametro(QStringLiteral("ruta"), ruta);
    EXPECT_TRUE(cliente->Ejecutar()) << cliente->Errores()->UltimoError()->Descripcion().toStdString();
    QStringList ids;
    for (const QString &linea : cliente->Respuesta()->Valor(QStringLiteral("piezas_1")).split(QLatin1Char('\n')))
        ids << linea.section(QLatin1Char(' '), 0, 0);
    return ids;
}

QString ArchivoPieza(const EntornoMotor &e, const QString &id)
{
    return QStringLiteral("%1/piezas/1/%2/%3").arg(e.Repositorio(), id.left(2), id);
}

TEST(MotorErrores, ClaveEquivocadaNoEscribeNada)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a.txt"), "uno");
    Escribir(e.Datos() + QStringLiteral("/b.bin"), BytesAleatorios(2 * MiB, 1));
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Clave"), {e.Datos()})).resultado);
    const qint64 id = e.UltimaCopia(QStringLiteral("Clave"));
    const QString base = e.Ruta(QStringLiteral("r"));
    const Relato r = e.RestaurarTodo(
        id, QStringLiteral("Clave"), QStringLiteral("r"), e.NuevaConfiguracion(QStringLiteral("No_Es_La_Clave1")));
    EXPECT_FALSE(r.resultado);
    EXPECT_FALSE(r.cancelado);
    EXPECT_EQ(r.Con(16), 2) << r.Errores();
    EXPECT_TRUE(r.Dice(16, QStringLiteral("otra clave criptográfica")));
    EXPECT_EQ(ArchivosBajo(base), QStringList());
}

// One file's data damaged or gone on the service: that file is an error,
// nothing is written in its place, and the other files come back whole.
struct Dano
{
    const char *nombre;
    std::function<void(const QString &pieza, const QString &otra)> aplicar;
    const char *mensaje;
};

void PrintTo(const Dano &caso, std::ostream *os)
{
    *os << caso.nombre;
}

const Dano kDanos[] = {
    {"un_bit_cambiado",
        [](const QString &p, const QString &) {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            char c = 0;
            f.getChar(&c);
            f.seek(f.size() / 2);
            f.putChar(char(c ^ 0x10));
        },
        "dañada"},
    {"recortada", [](const QString &p, const QString &) { ASSERT_TRUE(QFile::resize(p, 100)); }, "dañada"},
    {"otra_pieza_en_su_lugar",
        [](const QString &p, const QString &otra) {
            // A valid piece, but not the one asked for.
            ASSERT_TRUE(QFile::remove(p));
            ASSERT_TRUE(QFile::copy(otra, p));
        },
        "dañada"},
    {"borrada", [](const QString &p, const QString &) { ASSERT_TRUE(QFile::remove(p)); }, "Error en"},
};

class MotorPiezaDanada : public testing::TestWithParam<Dano>
{
};

TEST_P(MotorPiezaDanada, LosDemasArchivosVuelven)
{
    EntornoMotor e;
    const QString victima = e.Datos() + QStringLiteral("/victima.bin");
    Escribir(victima, BytesAleatorios(6 * MiB, 2));
    Escribir(e.Datos() + QStringLiteral("/sana.bin"), BytesAleatorios(5 * MiB, 3));
    for (int i = 0; i < 20; ++i)
        Escribir(e.Datos() + QStringLiteral("/p/f%1.txt").arg(i), TextoRepetido(3000 + i));
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Danos"), {e.Datos()})).resultado);
    const qint64 id = e.UltimaCopia(QStringLiteral("Danos"));
    const QStringList piezas = PiezasDe(e, id, victima);
    const QStringList otras = PiezasDe(e, id, e.Datos() + QStringLiteral("/sana.bin"));
    ASSERT_GE(piezas.size(), 2);
    ASSERT_FALSE(otras.isEmpty());
    GetParam().aplicar(ArchivoPieza(e, piezas[1]), ArchivoPieza(e, otras.first()));

    const QString base = e.Ruta(QStringLiteral("r"));
    const Relato r = e.RestaurarTodo(id, QStringLiteral("Danos"), QStringLiteral("r"));
    EXPECT_FALSE(r.resultado);
    ASSERT_EQ(r.Con(16), 1) << r.Errores();
    EXPECT_TRUE(r.Dice(16, QStringLiteral("Error en ") + victima)) << r.Errores();
    EXPECT_TRUE(r.Dice(16, QString::fromUtf8(GetParam().mensaje))) << r.Errores();
    QMap<QString, EstadoArchivo> esperado = Arbol(e.Datos());
    esperado.remove(QStringLiteral("victima.bin"));
    EXPECT_EQ(Arbol(e.BajoBase(base)), esperado);
}

INSTANTIATE_TEST_SUITE_P(Motor, MotorPiezaDanada, testing::ValuesIn(kDanos),
    [](const testing::TestParamInfo<Dano> &i) { return std::string(i.param.nombre); });

// A catalogue whose load failed holds no selection worth the name: backing
// it up would send nothing and let retention take the stored files for
// deleted. The engine refuses it before any request.
TEST(MotorErrores, CatalogoQueNoCargoNoSeCopia)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/factura.txt"), "importante");
    const QString archivo = e.Ruta(QStringLiteral("catalogos/Nominas.bqc"));
    QDir().mkpath(QFileInfo(archivo).path());
    {
        auto c = e.Catalogo(QStringLiteral("Nominas"), {e.Datos()});
        c->setMaximoCopias(1);
        c->setPoliticaRetencion(2);
        c->setRetencionBorradosSistema(true);
        c->setRetencionQuitadosGrupo(true);
        c->setCliente(e.NuevoCliente());
        ASSERT_TRUE(c->Guardar(archivo, true));
        ASSERT_TRUE(e.Copiar(c).resultado);
    }
    ASSERT_EQ(e.Copias().size(), 1u);
    Escribir(archivo, "{esto no es un catálogo");

    struct Forma
    {
        const char *nombre;
        std::function<void(nuvex::Controlador &, const nuvex::CatalogoCopiaPtr &)> dar;
    } formas[] = {
        {"objeto", [](nuvex::Controlador &m, const nuvex::CatalogoCopiaPtr &c) { m.setCatalogo(c); }},
        {"programador",
            [](nuvex::Controlador &m, const nuvex::CatalogoCopiaPtr &c) {
                m.setCatalogo(c);
                m.setCatalogoProceso(c);
            }},
    };
    for (const Forma &forma : formas) {
        SCOPED_TRACE(forma.nombre);
        auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
        catalogo->setNombre(QStringLiteral("Nominas"));
        catalogo->setRutaArchivo(archivo);
        catalogo->setCliente(e.NuevoCliente());
        ASSERT_FALSE(catalogo->Cargar());
        auto motor = e.Motor();
        forma.dar(*motor, catalogo);
        Relato r;
        EntornoMotor::Escuchar(*motor, r);
        EXPECT_FALSE(motor->ProcesarCopia());
        EXPECT_TRUE(r.Dice(16, QStringLiteral("no se pudo cargar"))) << r.Errores();
        EXPECT_FALSE(motor->CuotaConocida());
    }
    // Nothing reached the service: the one good copy and its file are still there.
    const auto copias = e.Copias();
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_EQ(e.Contenido(copias[0].idBackup, QStringLiteral("Nominas"))->NumArchivos(), 1);

    // The same from a catalogue file path alone (the test bench's way).
    auto motor = e.Motor();
    motor->setRutaCatalogo(archivo);
    Relato r;
    EntornoMotor::Escuchar(*motor, r);
    EXPECT_FALSE(motor->ProcesarCopia());
    EXPECT_TRUE(r.Dice(16, QStringLiteral("no se pudo cargar")));
    EXPECT_EQ(e.Copias().size(), 1u);
}

// Settings a run cannot work with are refused before anything is sent.
TEST(MotorErrores, AjustesNoValidosSeRechazanSinEnviar)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a.txt"), "a");
    const struct
    {
        const char *nombre;
        std::function<void(nuvex::CatalogoCopia &, nuvex::ConfiguracionPtr &, EntornoMotor &)> estropear;
        const char *mensaje;
    } casos[] = {
        {"algoritmo", [](nuvex::CatalogoCopia &c, nuvex::ConfiguracionPtr &, EntornoMotor &) { c.setAlgoritmo("8"); },
            "algoritmo"},
        {"metodo", [](nuvex::CatalogoCopia &c, nuvex::ConfiguracionPtr &, EntornoMotor &) { c.setMetodoCopia("1"); },
            "método"},
        {"sin_clave",
            [](nuvex::CatalogoCopia &, nuvex::ConfiguracionPtr &cfg, EntornoMotor &e) {
                cfg = e.NuevaConfiguracion(QString());
            },
            "clave criptográfica"},
        {"seleccion_vacia",
            [](nuvex::CatalogoCopia &c, nuvex::ConfiguracionPtr &, EntornoMotor &) {
                for (const auto &carpeta : c.Carpetas())
                    c.QuitarRuta(carpeta->Src());
            },
            "no tiene ninguna carpeta"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        auto catalogo = e.Catalogo(QStringLiteral("Ajustes"), {e.Datos()});
        nuvex::ConfiguracionPtr cfg = e.Config();
        caso.estropear(*catalogo, cfg, e);
        const Relato r = e.Copiar(catalogo, cfg);
        EXPECT_FALSE(r.resultado);
        EXPECT_TRUE(r.Dice(16, QString::fromUtf8(caso.mensaje))) << r.Errores();
    }
    EXPECT_TRUE(e.Copias().empty());
}

// Data of an application kept in SQL Server cannot be copied here: an error
// entry says so, and the rest of the selection is still copied.
TEST(MotorErrores, BaseSqlServerEsUnErrorYElRestoSeCopia)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/app/datos.mdb"), "access");
    Escribir(e.Datos() + QStringLiteral("/app/otro.txt"), "otro");
    auto catalogo = e.Catalogo(QStringLiteral("Gestion"), {});
    const QString carpeta = QStringLiteral("ED://") + e.Datos() + QStringLiteral("/app");
    ASSERT_TRUE(catalogo->AgregarArchivo(QStringLiteral("Empresa[:.SQLServer.:]"), carpeta));
    ASSERT_TRUE(catalogo->AgregarArchivo(QStringLiteral("datos.mdb[:.ACCESS.:]"), carpeta));
    ASSERT_TRUE(catalogo->AgregarArchivo(QStringLiteral("otro.txt"), carpeta));
    const Relato r = e.Copiar(catalogo);
    EXPECT_FALSE(r.resultado);
    EXPECT_TRUE(r.Dice(16, QStringLiteral("SQL Server"))) << r.Errores();
    EXPECT_EQ(r.Con(16), 1);
    EXPECT_TRUE(r.Dice(128, carpeta + QStringLiteral("/datos.mdb")));
    EXPECT_TRUE(r.Dice(128, carpeta + QStringLiteral("/otro.txt")));
    // The copy was made, with its errors.
    const auto copias = e.Copias();
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_EQ(copias[0].resultado, 1);
    EXPECT_EQ(copias[0].archivos, 2);
}

// With no service to answer, the run fails with an entry, and the quota it
// reports is what the settings held, never a made-up zero.
TEST(MotorErrores, SinServicioNoInventaCuota)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a.txt"), "a");
    auto cfg = e.NuevaConfiguracion(EntornoMotor::ClaveCifrado);
    cfg->setCuotaTotal(QStringLiteral("10GB"));
    cfg->setCuotaUsada(QStringLiteral("1,54KB"));
    auto motor = std::make_shared<nuvex::Controlador>();
    motor->setBD(e.Bd());
    motor->setConfiguracion(cfg);
    auto cliente = e.NuevoCliente();
    cliente->HostPrincipal()->setIP(QStringLiteral("http://127.0.0.1"));
    cliente->HostPrincipal()->setPuerto(1); // nothing listens there
    cliente->setTiempoEspera(2000);
    motor->setCliente(cliente);
    motor->setCatalogo(e.Catalogo(QStringLiteral("Sin servicio"), {e.Datos()}));
    Relato r;
    EntornoMotor::Escuchar(*motor, r);
    EXPECT_FALSE(motor->ProcesarCopia());
    EXPECT_TRUE(r.Dice(16, QStringLiteral("91"))) << r.Errores();
    EXPECT_FALSE(motor->CuotaConocida());
    EXPECT_DOUBLE_EQ(motor->CuotaTotal(), 10e9);
    EXPECT_DOUBLE_EQ(motor->CuotaUsada(), 1540.0);
}

} // namespace

namespace {

// A fatal stop (here the quota, full at the second large file's piece)
// still records every file whose data reached the service before it. One
// worker: the pieces go in order.
TEST(MotorErrores, UnaParadaFatalRegistraLoQueYaSeEnvio)
{
    EntornoMotor e;
    {
        salvix::test::CuentasPrueba cuentas(e.Repositorio());
        QString error;
        ASSERT_TRUE(
            cuentas.CrearOActualizarCuenta(EntornoMotor::Usuario, EntornoMotor::ClaveServicio, 5 * 1000 * 1000, &error))
            << error.toStdString();
    }
    Escribir(e.Datos() + QStringLiteral("/a.bin"), BytesAleatorios(3 * MiB, 77));
    Escribir(e.Datos() + QStringLiteral("/b.bin"), BytesAleatorios(3 * MiB, 78));
    auto motor = e.Motor();
    motor->setHilos(1);
    motor->setCatalogo(e.Catalogo(QStringLiteral("Cuota"), {e.Datos()}));
    Relato r;
    EntornoMotor::Escuchar(*motor, r);
    EXPECT_FALSE(motor->ProcesarCopia());
    EXPECT_TRUE(r.Dice(16, QStringLiteral("[50]"))) << r.Errores();
    const auto copias = e.Copias();
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_EQ(copias[0].resultado, 2);
    QStringList guardados;
    for (const nuvex::ArchivoCatalogoPtr &a :
        e.Contenido(copias[0].idBackup, QStringLiteral("Cuota"))->ArchivosMarcados())
        guardados << a->Ruta();
    EXPECT_EQ(guardados, QStringList {e.Datos() + QStringLiteral("/a.bin")});
}

} // namespace

namespace {

// A full disk is named as such, where the restore writes and where the
// service keeps the pieces; what fits is still done.
TEST(MotorErrores, UnDiscoLlenoSeNombra)
{
    if (!salvix::test::MontajesPropios())
        GTEST_SKIP() << "este sistema no deja montar carpetas";
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/grande.bin"), BytesAleatorios(3 * MiB, 61));
    Escribir(e.Datos() + QStringLiteral("/pequeno.txt"), "cabe");
    const auto catalogo = e.Catalogo(QStringLiteral("Lleno"), {e.Datos()});
    ASSERT_TRUE(e.Copiar(catalogo).resultado);

    const QString base = e.Ruta(QStringLiteral("destino"));
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(salvix::test::DiscoPequeno(QFile::encodeName(base), 1024 * 1024));
    const auto sinDestino = qScopeGuard([&] { salvix::test::Desmontar(QFile::encodeName(base)); });
    const qint64 id = e.UltimaCopia(QStringLiteral("Lleno"));
    const Relato vuelta = e.Restaurar(id, e.Contenido(id, QStringLiteral("Lleno")), base);
    EXPECT_FALSE(vuelta.resultado);
    EXPECT_TRUE(
        vuelta.Dice(16, QStringLiteral("grande.bin: no se puede escribir el archivo: no queda espacio en el disco")))
        << vuelta.Errores();
    QFile pequeno(e.BajoBase(base) + QStringLiteral("/pequeno.txt"));
    ASSERT_TRUE(pequeno.open(QIODevice::ReadOnly));
    EXPECT_EQ(pequeno.readAll(), QByteArray("cabe"));

    // The service's pieces on a disk with room for no new one.
    Escribir(e.Datos() + QStringLiteral("/nuevo.bin"), BytesAleatorios(3 * MiB, 62));
    const QByteArray piezas = QFile::encodeName(e.Repositorio() + QStringLiteral("/piezas"));
    ASSERT_TRUE(salvix::test::DiscoPequeno(piezas, 512 * 1024));
    const auto sinPiezas = qScopeGuard([&] { salvix::test::Desmontar(piezas); });
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(piezas + "/tmp")));
    const Relato copia = e.Copiar(catalogo);
    EXPECT_FALSE(copia.resultado);
    // The service names its full disk once for the request.
    EXPECT_TRUE(copia.Dice(16, QStringLiteral("no queda espacio en el disco del servicio"))) << copia.Errores();
}

} // namespace

namespace {

// The service's database on a full disk, on any machine (SQLite's own
// disk-full, see DiscoLlenoSqlite), before the run or in its middle: the
// run tells the service's text and does not end as a success; with room
// again the next run is whole and restores.
TEST(MotorErrores, ElDiscoLlenoDelServicioSeDiceYLaCopiaNoSaleBien)
{
    for (const bool aMitad : {false, true}) {
        SCOPED_TRACE(aMitad ? "a mitad" : "al empezar");
        EntornoMotor e;
        salvix::test::DiscoLlenoSqlite disco(QFileInfo(e.Repositorio()).canonicalFilePath().toStdString());
        Escribir(e.Datos() + QStringLiteral("/grande.bin"), BytesAleatorios(5 * MiB, 63));
        for (int i = 0; i < 30; ++i)
            Escribir(e.Datos() + QStringLiteral("/sub/f%1.txt").arg(i), TextoRepetido(200 + i));
        const auto catalogo = e.Catalogo(QStringLiteral("Lleno"), {e.Datos()});

        auto motor = e.Motor();
        motor->setCatalogo(catalogo);
        Relato r;
        disco.Llenar(!aMitad);
        EntornoMotor::Escuchar(*motor, r, [&](const nuvex::EntradaRegistroPtr &entrada, double) {
            if (entrada->Tipo() & 128)
                disco.Llenar(true);
        });
        r.resultado = motor->ProcesarCopia();
        motor.reset();
        disco.Llenar(false);
        EXPECT_FALSE(r.resultado);
        EXPECT_GT(disco.Rechazadas(), 0);
        EXPECT_TRUE(r.Dice(16, QStringLiteral("no queda espacio en el disco del servicio"))) << r.Errores();
        for (const CopiaServicio &c : e.Copias())
            EXPECT_NE(c.resultado, 0) << c.idBackup;

        const Relato siguiente = e.Copiar(catalogo);
        ASSERT_TRUE(siguiente.resultado) << siguiente.Errores();
        const QString base = e.Ruta(QStringLiteral("r"));
        ASSERT_TRUE(
            e.RestaurarTodo(e.UltimaCopia(QStringLiteral("Lleno")), QStringLiteral("Lleno"), QStringLiteral("r"))
                .resultado);
        EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
    }
}

} // namespace
