// Backups and restores against the embedded service, compared byte by byte
// with the files they came from, modification moments and modes included.
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "nuvex/tests/support/ServidorPrueba.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStorageInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>
#include <utime.h>

using namespace nuvex::prueba;

namespace {

// Trees whose every byte, moment and mode must come back.
struct Arboles
{
    const char *nombre;
    std::function<void(const QString &raiz)> crear;
    // Free disk the case needs beyond its tree (the restored copy is whole).
    qint64 espacio = 0;
};

void ModoSoloLectura(const QString &ruta, mode_t modo)
{
    ASSERT_EQ(::chmod(QFile::encodeName(ruta).constData(), modo), 0);
}

void PrintTo(const Arboles &caso, std::ostream *os)
{
    *os << caso.nombre;
}

const Arboles kArboles[] = {
    {"vacios_y_sueltos",
        [](const QString &r) {
            Escribir(r + QStringLiteral("/vacio"), QByteArray());
            Escribir(r + QStringLiteral("/sub/otro_vacio"), QByteArray());
            Escribir(r + QStringLiteral("/uno.txt"), "x");
        }},
    {"muchos_pequenos",
        [](const QString &r) {
            // Several share each piece: the packing and its restore.
            for (int i = 0; i < 1500; ++i) {
                Escribir(r + QStringLiteral("/c%1/f%2.txt").arg(i % 37).arg(i),
                    TextoRepetido(1 + (i * 977) % 9000) + QByteArray::number(i));
            }
        }},
    {"grande_y_limites",
        [](const QString &r) {
            // Pieces of 4 MiB: sizes just below, at and above the edges.
            Escribir(r + QStringLiteral("/grande.bin"), BytesAleatorios(13 * MiB + 5, 7));
            Escribir(r + QStringLiteral("/pieza_justa.bin"), BytesAleatorios(4 * MiB, 8));
            Escribir(r + QStringLiteral("/un_mega.bin"), BytesAleatorios(1 * MiB, 9));
            Escribir(r + QStringLiteral("/casi_un_mega.bin"), BytesAleatorios(1 * MiB - 1, 10));
            Escribir(r + QStringLiteral("/texto.txt"), TextoRepetido(6 * MiB));
        }},
    {"dos_gib",
        [](const QString &r) {
            // Past 2^31 bytes: sparse, with data at the start, across the
            // 2 GiB mark and in the last, short piece.
            constexpr qint64 Tamano = (qint64(2) << 30) + 4097;
            QFile f(r + QStringLiteral("/dos_gib.img"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(Tamano));
            const qint64 lugares[] = {0, (qint64(1) << 31) - 300 * 1024, Tamano - 3000};
            for (const qint64 lugar : lugares) {
                ASSERT_TRUE(f.seek(lugar));
                const QByteArray datos = BytesAleatorios(std::min<qint64>(MiB, Tamano - lugar), quint64(lugar));
                ASSERT_EQ(f.write(datos), datos.size());
            }
        },
        qint64(3) << 30},
    {"nombres_raros",
        [](const QString &r) {
            Escribir(r + QStringLiteral("/Año 2024/información útil.txt"), "acentos");
            Escribir(r + QStringLiteral("/con  blancos /  fichero .txt"), "blancos");
            Escribir(r + QStringLiteral("/salto\nde línea/a\nb.txt"), "saltos");
            Escribir(r + QStringLiteral("/tab\tulador y \\barra\\.txt"), "tabulador y barra");
            Escribir(r + QStringLiteral("/%25 y ED:__ no es prefijo.txt"), "por ciento");
        }},
    {"solo_lectura",
        [](const QString &r) {
            Escribir(r + QStringLiteral("/leer.txt"), "solo lectura");
            Escribir(r + QStringLiteral("/privado.txt"), "solo el dueño");
            Escribir(r + QStringLiteral("/ejecutable.sh"), "#!/bin/sh\n");
            ModoSoloLectura(r + QStringLiteral("/leer.txt"), 0444);
            ModoSoloLectura(r + QStringLiteral("/privado.txt"), 0400);
            ModoSoloLectura(r + QStringLiteral("/ejecutable.sh"), 0755);
        }},
};

class MotorArboles : public testing::TestWithParam<Arboles>
{
};

TEST_P(MotorArboles, VuelveIgualBajoLaCarpetaBase)
{
    EntornoMotor e;
    if (QStorageInfo(e.Datos()).bytesAvailable() < GetParam().espacio)
        GTEST_SKIP() << "hacen falta " << (GetParam().espacio >> 30) << " GiB libres en la carpeta temporal";
    GetParam().crear(e.Datos());
    const auto catalogo = e.Catalogo(QStringLiteral("Ida y vuelta"), {e.Datos()});
    const Relato copia = e.Copiar(catalogo);
    ASSERT_TRUE(copia.resultado) << copia.Errores();
    const QMap<QString, EstadoArchivo> original = Arbol(e.Datos());
    EXPECT_EQ(copia.Con(128), original.size());

    const qint64 id = e.UltimaCopia(QStringLiteral("Ida y vuelta"));
    const QString base = e.Ruta(QStringLiteral("restaurado"));
    const Relato restauracion = e.RestaurarTodo(id, QStringLiteral("Ida y vuelta"), QStringLiteral("restaurado"));
    ASSERT_TRUE(restauracion.resultado) << restauracion.Errores();
    EXPECT_EQ(Arbol(e.BajoBase(base)), original);
    // Nothing half written stays behind.
    QDirIterator it(base, {QStringLiteral(".salvix-*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Motor, MotorArboles, testing::ValuesIn(kArboles),
    [](const testing::TestParamInfo<Arboles> &i) { return std::string(i.param.nombre); });

// The same round trip through salvix-servidor over HTTP on loopback, as a
// workstation with a central host does it: a second copy finds everything
// unchanged, and the restore brings every byte back.
TEST(MotorIdaVuelta, PorHttpConElServidor)
{
    EntornoMotor e;
    nuvex::prueba::ServidorPrueba servidor;
    ASSERT_NO_FATAL_FAILURE(servidor.Iniciar(e.Repositorio()));
    e.UsarServidor(QStringLiteral("http://127.0.0.1"), servidor.Puerto());
    Escribir(e.Datos() + QStringLiteral("/grande.bin"), BytesAleatorios(9 * MiB + 3, 11));
    for (int i = 0; i < 40; ++i)
        Escribir(e.Datos() + QStringLiteral("/sub/f%1.txt").arg(i), TextoRepetido(100 + i * 50));
    const auto catalogo = e.Catalogo(QStringLiteral("Remoto"), {e.Datos()});
    const Relato primera = e.Copiar(catalogo);
    ASSERT_TRUE(primera.resultado) << primera.Errores();
    const Relato segunda = e.Copiar(catalogo);
    ASSERT_TRUE(segunda.resultado) << segunda.Errores();
    EXPECT_EQ(segunda.Con(128), 41);
    EXPECT_TRUE(segunda.Dice(128, QStringLiteral("Sin cambios: ") + e.Datos() + QStringLiteral("/grande.bin")));
    EXPECT_FALSE(segunda.Dice(128, QStringLiteral("Copia completa")));
    const QString base = e.Ruta(QStringLiteral("r"));
    const Relato r
        = e.RestaurarTodo(e.UltimaCopia(QStringLiteral("Remoto")), QStringLiteral("Remoto"), QStringLiteral("r"));
    ASSERT_TRUE(r.resultado) << r.Errores();
    EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
}

// A file's content and moment at one point of its history.
struct Momento
{
    QByteArray contenido;
    qint64 instanteNs;
};

void PonerInstante(const QString &ruta, qint64 instanteNs)
{
    struct timespec t[2];
    t[0].tv_sec = 0;
    t[0].tv_nsec = UTIME_OMIT;
    t[1].tv_sec = time_t(instanteNs / 1000000000);
    t[1].tv_nsec = long(instanteNs % 1000000000);
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(ruta).constData(), t, 0), 0);
}

// Three copies of a tree that changes between them: the big file copied
// whole, then as differences on that full version; every stored copy then
// restores to the tree as it was when it was made, the oldest last.
TEST(MotorHistoria, CadaCopiaRestauraSuMomento)
{
    EntornoMotor e;
    const QString grande = e.Datos() + QStringLiteral("/base.bin");
    const QString pequeno = e.Datos() + QStringLiteral("/nota.txt");
    const QString fijo = e.Datos() + QStringLiteral("/fijo.txt");
    QByteArray datos = BytesAleatorios(6 * MiB, 11);
    Escribir(grande, datos);
    Escribir(pequeno, "primera");
    Escribir(fijo, "no cambia");
    const auto catalogo = e.Catalogo(QStringLiteral("Historia"), {e.Datos()});

    std::vector<QMap<QString, EstadoArchivo>> estados;
    std::vector<qint64> copias;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        if (vuelta > 0) {
            // A change in the middle of the big file, and a small file of the
            // same size but another content, within the same second.
            datos.replace(2 * MiB + vuelta * 4096, 8, QByteArray(8, char('a' + vuelta)));
            Escribir(grande, datos);
            Escribir(pequeno, vuelta == 1 ? "segunda" : "tercera");
        }
        const Relato copia = e.Copiar(catalogo);
        ASSERT_TRUE(copia.resultado) << copia.Errores();
        if (vuelta > 0) {
            EXPECT_TRUE(copia.Dice(128, QStringLiteral("Copia diferencial: ") + grande)) << vuelta;
            EXPECT_TRUE(copia.Dice(128, QStringLiteral("Sin cambios: ") + fijo));
        }
        estados.push_back(Arbol(e.Datos()));
        copias.push_back(e.UltimaCopia(QStringLiteral("Historia")));
    }
    ASSERT_EQ(copias.size(), 3u);
    EXPECT_LT(copias[0], copias[1]);

    for (int i = 2; i >= 0; --i) {
        SCOPED_TRACE(i);
        const QString base = e.Ruta(QStringLiteral("restaurado%1").arg(i));
        QDir().mkpath(base);
        const Relato r = e.Restaurar(
            copias[std::size_t(i)], e.Contenido(copias[std::size_t(i)], QStringLiteral("Historia")), base);
        ASSERT_TRUE(r.resultado) << r.Errores();
        EXPECT_EQ(Arbol(e.BajoBase(base)), estados[std::size_t(i)]);
    }
}

// A change that keeps size and second is still seen: the moment is kept to
// the nanosecond.
TEST(MotorHistoria, CambioEnElMismoSegundo)
{
    EntornoMotor e;
    const QString archivo = e.Datos() + QStringLiteral("/mismo.txt");
    Escribir(archivo, "AAAA");
    const qint64 segundo = 1700000000LL * 1000000000;
    PonerInstante(archivo, segundo + 100);
    const auto catalogo = e.Catalogo(QStringLiteral("Segundo"), {e.Datos()});
    ASSERT_TRUE(e.Copiar(catalogo).resultado);
    Escribir(archivo, "BBBB");
    PonerInstante(archivo, segundo + 200);
    const Relato segunda = e.Copiar(catalogo);
    ASSERT_TRUE(segunda.resultado) << segunda.Errores();
    EXPECT_TRUE(segunda.Dice(128, QStringLiteral("Copia completa: ") + archivo));
    const qint64 id = e.UltimaCopia(QStringLiteral("Segundo"));
    const QString base = e.Ruta(QStringLiteral("r"));
    ASSERT_TRUE(e.RestaurarTodo(id, QStringLiteral("Segundo"), QStringLiteral("r")).resultado);
    EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
}

// Back in its original places: files that were deleted come back, files
// that exist are replaced only when the question says so.
TEST(MotorHistoria, UbicacionesOriginalesYPreguntaDeSobrescribir)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/borrado.txt"), "volverá");
    Escribir(e.Datos() + QStringLiteral("/cambiado.txt"), "original");
    Escribir(e.Datos() + QStringLiteral("/respetado.txt"), "original");
    const auto catalogo = e.Catalogo(QStringLiteral("Originales"), {e.Datos()});
    ASSERT_TRUE(e.Copiar(catalogo).resultado);
    const QMap<QString, EstadoArchivo> original = Arbol(e.Datos());
    QFile::remove(e.Datos() + QStringLiteral("/borrado.txt"));
    Escribir(e.Datos() + QStringLiteral("/cambiado.txt"), "local");
    Escribir(e.Datos() + QStringLiteral("/respetado.txt"), "local");

    const qint64 id = e.UltimaCopia(QStringLiteral("Originales"));
    auto motor = e.Motor();
    auto opciones = std::make_shared<nuvex::OpcionesRestauracion>();
    opciones->setAvisarSobrescribir(true);
    motor->setOpcionesRestauracion(opciones);
    motor->setCatalogo(e.Contenido(id, QStringLiteral("Originales")));
    motor->setIdBackup(qint32(id));
    QStringList preguntadas;
    QThread *hiloPregunta = nullptr;
    motor->setPreguntaSobrescribir([&](const QString &ruta) {
        preguntadas << ruta;
        hiloPregunta = QThread::currentThread();
        return ruta.endsWith(QStringLiteral("cambiado.txt"));
    });
    Relato relato;
    EntornoMotor::Escuchar(*motor, relato);
    ASSERT_TRUE(motor->ProcesarRestauracion()) << relato.Errores();
    preguntadas.sort();
    EXPECT_EQ(preguntadas,
        QStringList({e.Datos() + QStringLiteral("/cambiado.txt"), e.Datos() + QStringLiteral("/respetado.txt")}));
    EXPECT_EQ(hiloPregunta, QThread::currentThread());
    const QMap<QString, EstadoArchivo> ahora = Arbol(e.Datos());
    EXPECT_EQ(ahora.value(QStringLiteral("borrado.txt")), original.value(QStringLiteral("borrado.txt")));
    EXPECT_EQ(ahora.value(QStringLiteral("cambiado.txt")), original.value(QStringLiteral("cambiado.txt")));
    EXPECT_NE(ahora.value(QStringLiteral("respetado.txt")), original.value(QStringLiteral("respetado.txt")));
    EXPECT_TRUE(relato.Dice(8, QStringLiteral("no se sobrescribe")));
}

// Events come on the caller's thread, inside the call, with the percentages
// the monitors show.
TEST(MotorEventos, EnElHiloDelLlamanteYConPorcentajes)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a.bin"), BytesAleatorios(9 * MiB, 3));
    Escribir(e.Datos() + QStringLiteral("/b.txt"), "b");
    auto motor = e.Motor();
    motor->setCatalogo(e.Catalogo(QStringLiteral("Eventos"), {e.Datos()}));
    bool otroHilo = false;
    double ultimoTotal = -1;
    bool totalDecrece = false;
    int actuales = 0;
    QObject::connect(motor.get(), &nuvex::Controlador::ProcesoCopia, motor.get(),
        [&](const nuvex::EntradaRegistroPtr &entrada, double &porcen) {
            otroHilo = otroHilo || QThread::currentThread() != QCoreApplication::instance()->thread();
            if (entrada->Tipo() & 4) {
                totalDecrece = totalDecrece || porcen < ultimoTotal;
                ultimoTotal = porcen;
            }
            if (entrada->Tipo() & 2)
                ++actuales;
            porcen = -5; // a handler may change it: the engine must not care
        });
    ASSERT_TRUE(motor->ProcesarCopia());
    EXPECT_FALSE(otroHilo);
    EXPECT_FALSE(totalDecrece);
    EXPECT_DOUBLE_EQ(ultimoTotal, 100.0);
    EXPECT_GT(actuales, 1);
    EXPECT_TRUE(motor->CuotaConocida());
    EXPECT_GT(motor->CuotaTotal(), 0.0);
    EXPECT_GT(motor->CuotaUsada(), 0.0);
}

// The total percentage follows the files done: 100 only once the last one
// is, whatever their sizes (empty files last in path order, a large one
// first), and every percentage in hundredths at most.
TEST(MotorEventos, ElTotalLlegaACienConElUltimoArchivo)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a_grande.bin"), BytesAleatorios(6 * MiB, 5));
    for (int i = 0; i < 40; ++i)
        Escribir(e.Datos() + QStringLiteral("/m%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray(100 + i, 'm'));
    for (int i = 0; i < 40; ++i)
        Escribir(e.Datos() + QStringLiteral("/z%1.vacio").arg(i, 2, 10, QLatin1Char('0')), QByteArray());
    const auto catalogo = e.Catalogo(QStringLiteral("Porcentajes"), {e.Datos()});
    for (const char *vez : {"primera", "sin cambios"}) {
        SCOPED_TRACE(vez);
        auto motor = e.Motor();
        motor->setCatalogo(catalogo);
        int hechos = 0;
        int hechosAlCien = -1;
        bool masDeDosDecimales = false;
        QObject::connect(motor.get(), &nuvex::Controlador::ProcesoCopia, motor.get(),
            [&](const nuvex::EntradaRegistroPtr &entrada, double &porcen) {
                if (entrada->Tipo() & 128)
                    ++hechos;
                if (entrada->Tipo() & (2 | 4))
                    masDeDosDecimales = masDeDosDecimales || std::abs(porcen * 100 - std::round(porcen * 100)) > 1e-6;
                if ((entrada->Tipo() & 4) && porcen >= 100 && hechosAlCien < 0)
                    hechosAlCien = hechos;
            });
        ASSERT_TRUE(motor->ProcesarCopia());
        EXPECT_EQ(hechos, 81);
        EXPECT_EQ(hechosAlCien, 81);
        EXPECT_FALSE(masDeDosDecimales);
    }

    // A restore by the same rule. Small files go whole to the writers, their
    // bytes counted when handed out, long before those files are in place:
    // a tree of small files alone (and empty ones) shows it.
    const QString pequenos = e.Ruta(QStringLiteral("pequenos"));
    for (int i = 0; i < 160; ++i)
        Escribir(pequenos + QStringLiteral("/p%1.bin").arg(i, 3, 10, QLatin1Char('0')),
            BytesAleatorios(4096 + 512 * i, quint64(100 + i)));
    for (int i = 0; i < 20; ++i)
        Escribir(pequenos + QStringLiteral("/v%1.vacio").arg(i, 2, 10, QLatin1Char('0')), QByteArray());
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("PorcentajesVuelta"), {pequenos})).resultado);
    const qint64 id = e.UltimaCopia(QStringLiteral("PorcentajesVuelta"));
    const QString base = e.Ruta(QStringLiteral("vuelta"));
    ASSERT_TRUE(QDir().mkpath(base));
    auto opciones = std::make_shared<nuvex::OpcionesRestauracion>();
    opciones->setUbicacionesOriginales(false);
    opciones->setUsarCarpetaBase(true);
    opciones->setCarpetaBase(base);
    auto motor = e.Motor();
    motor->setBD(nullptr);
    motor->setCatalogo(e.Contenido(id, QStringLiteral("PorcentajesVuelta")));
    motor->setOpcionesRestauracion(opciones);
    motor->setIdBackup(qint32(id));
    int restaurados = 0;
    int restauradosAlCien = -1;
    QObject::connect(motor.get(), &nuvex::Controlador::ProcesoCopia, motor.get(),
        [&](const nuvex::EntradaRegistroPtr &entrada, double &porcen) {
            if (entrada->Tipo() & 128)
                ++restaurados;
            if ((entrada->Tipo() & 4) && porcen >= 100 && restauradosAlCien < 0)
                restauradosAlCien = restaurados;
        });
    ASSERT_TRUE(motor->ProcesarRestauracion());
    EXPECT_EQ(restaurados, 180);
    EXPECT_EQ(restauradosAlCien, 180);
}

} // namespace

namespace {

// The scheduled copy's order of calls: the engine makes its own request
// client from the settings, the catalogue loads by name through it (with the
// settings' catalogue folder), and the run goes in service mode.
TEST(MotorProgramador, SecuenciaDeLaInstanciaDeCopia)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a.txt"), "programada");
    const QString carpeta = e.Ruta(QStringLiteral("catalogos"));
    QDir().mkpath(carpeta);
    {
        auto c = e.Catalogo(QStringLiteral("Nocturna"), {e.Datos()});
        c->setCliente(e.NuevoCliente());
        ASSERT_TRUE(c->Guardar(carpeta + QStringLiteral("/Nocturna.bqc"), true));
    }
    auto cfg = e.NuevaConfiguracion(EntornoMotor::ClaveCifrado);
    cfg->setRutaCatalogos(carpeta);
    cfg->setCuotaTotal(QStringLiteral("1GB"));

    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setInteractivo(false);
    auto motor = std::make_shared<nuvex::Controlador>();
    motor->setBD(e.Bd());
    catalogo->setNombre(QStringLiteral("Nocturna"));
    motor->setCatalogo(catalogo);
    motor->setConfiguracion(cfg);
    motor->setCatalogoProceso(catalogo);
    const nuvex::ClientePeticionesPtr propio = motor->Cliente();
    ASSERT_TRUE(propio);
    EXPECT_EQ(propio->Usuario(), EntornoMotor::Usuario);
    EXPECT_EQ(propio->HostPrincipal()->IP(), QStringLiteral("local"));
    catalogo->setCliente(propio);
    ASSERT_TRUE(catalogo->Cargar());
    motor->setConfiguracion(cfg);
    motor->setModoServicio(true);
    catalogo->setCliente(motor->Cliente());
    EXPECT_EQ(motor->Cliente(), propio);
    Relato r;
    EntornoMotor::Escuchar(*motor, r);
    ASSERT_TRUE(motor->ProcesarCopia()) << r.Errores();
    EXPECT_TRUE(r.Dice(128, QStringLiteral("Copia completa: ") + e.Datos() + QStringLiteral("/a.txt")));
    EXPECT_FALSE(propio->ConfigCambiada());
    EXPECT_TRUE(motor->CuotaConocida());
    EXPECT_DOUBLE_EQ(motor->CuotaTotal(), 100e9);
}

} // namespace
