// Differential copies: what they send, and what makes a copy whole again.
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include "nuvex/datos/FirmaSecciones.h"
#include "nuvex/motor/CacheArchivos.h"

#include "testsupport/MontajesPropios.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <random>

using namespace nuvex::prueba;

namespace {

// A 64 MiB file with 1% of its 4 KiB blocks rewritten, here and there: the
// second copy is a difference, and the service stores far less than the
// file. A restore of that copy rebuilds the new content exactly.
TEST(MotorDiferencial, UnoPorCientoDeBloquesEnviaPoco)
{
    EntornoMotor e;
    const QString ruta = e.Datos() + QStringLiteral("/disco.img");
    QByteArray datos = BytesAleatorios(64 * MiB, 42);
    Escribir(ruta, datos);
    const auto catalogo = e.Catalogo(QStringLiteral("Disco"), {e.Datos()});
    const Relato primera = e.Copiar(catalogo);
    ASSERT_TRUE(primera.resultado) << primera.Errores();
    const qint64 trasPrimera = e.Usado();
    // Random data does not shrink: the full copy stores about the whole file.
    EXPECT_GT(trasPrimera, 63 * MiB);

    std::mt19937 azar(7);
    const int bloques = int(datos.size() / 4096);
    for (int i = 0; i < bloques / 100; ++i) {
        const qsizetype bloque = qsizetype(azar() % unsigned(bloques));
        datos.replace(bloque * 4096, 4096, BytesAleatorios(4096, 1000 + quint64(i)));
    }
    Escribir(ruta, datos);
    auto motor = e.Motor();
    motor->setCatalogo(catalogo);
    Relato segunda;
    EntornoMotor::Escuchar(*motor, segunda);
    ASSERT_TRUE(motor->ProcesarCopia()) << segunda.Errores();
    EXPECT_TRUE(segunda.Dice(128, QStringLiteral("Copia diferencial: ") + ruta));
    const qint64 enviado = e.Usado() - trasPrimera;
    EXPECT_LT(enviado, datos.size() / 20) << "bytes stored by the second copy: " << enviado;
    EXPECT_LT(motor->BytesEnviados(), datos.size() / 20);

    const qint64 id = e.UltimaCopia(QStringLiteral("Disco"));
    const QString base = e.Ruta(QStringLiteral("r"));
    const Relato r = e.RestaurarTodo(id, QStringLiteral("Disco"), QStringLiteral("r"));
    ASSERT_TRUE(r.resultado) << r.Errores();
    EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
}

// What the second copy of a changed file is, by the catalogue's settings and
// what happened between the copies.
struct Caso
{
    const char *nombre;
    const char *esperado; // "Copia diferencial" or "Copia completa"
    std::function<void(EntornoMotor &, nuvex::CatalogoCopia &)> ajustar; // before the first copy
    std::function<void(EntornoMotor &, nuvex::ConfiguracionPtr &)> entre; // between the copies
    qsizetype cambio = 8; // bytes changed
};

void PrintTo(const Caso &caso, std::ostream *os)
{
    *os << caso.nombre;
}

const Caso kCasos[] = {
    {"cambio_pequeno", "Copia diferencial", {}, {}},
    {"metodo_completo", "Copia completa",
        [](EntornoMotor &, nuvex::CatalogoCopia &c) { c.setMetodoCopia(QStringLiteral("completa")); }, {}},
    {"diferencia_por_encima_del_umbral", "Copia completa",
        [](EntornoMotor &, nuvex::CatalogoCopia &c) { c.setPorcentajeDiferencial(5); }, {}, qsizetype(512) * 1024},
    {"sin_diferenciales_permitidas", "Copia completa",
        [](EntornoMotor &, nuvex::CatalogoCopia &c) { c.setCopiasDiferenciales(0); }, {}},
    {"clave_nueva", "Copia completa", {},
        [](EntornoMotor &e, nuvex::ConfiguracionPtr &c) { c = e.NuevaConfiguracion(QStringLiteral("Otra_Clave_99")); }},
    {"temporal_imposible", "Copia completa", {},
        [](EntornoMotor &e, nuvex::ConfiguracionPtr &) {
            // No difference can be written: the temporary folder is a file now.
            const QString tmp = e.Ruta(QStringLiteral("tmp"));
            ASSERT_TRUE(QDir(tmp).removeRecursively());
            Escribir(tmp, "no es una carpeta");
        }},
    {"firma_danada", "Copia completa", {},
        [](EntornoMotor &e, nuvex::ConfiguracionPtr &) {
            nuvex::CacheArchivos cache;
            cache.setBD(e.Bd());
            cache.setRutaCache(e.Ruta(QStringLiteral("cache")));
            const auto filas = cache.Entradas(QStringLiteral("Caso"));
            ASSERT_FALSE(filas.isEmpty());
            for (const nuvex::CacheArchivos::Entrada &f : filas)
                Escribir(cache.RutaFirma(f.firma), "esto no es una firma");
        }},
    {"pieza_base_ajena", "Copia completa", {},
        [](EntornoMotor &e, nuvex::ConfiguracionPtr &) {
            // The base of the changed section names a piece the service lacks.
            nuvex::CacheArchivos cache;
            cache.setBD(e.Bd());
            cache.setRutaCache(e.Ruta(QStringLiteral("cache")));
            for (const nuvex::CacheArchivos::Entrada &f : cache.Entradas(QStringLiteral("Caso"))) {
                QFile archivo(cache.RutaFirma(f.firma));
                ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
                QByteArray firma = archivo.readAll();
                archivo.close();
                ASSERT_TRUE(nuvex::FirmaSecciones::Es(firma));
                const int pieza = nuvex::FirmaSecciones::LongitudCabecera + 32;
                firma[pieza] = char(~firma[pieza]);
                Escribir(cache.RutaFirma(f.firma), firma);
            }
        }},
    {"cache_vaciada", "Copia completa", {},
        [](EntornoMotor &e, nuvex::ConfiguracionPtr &) {
            nuvex::CacheArchivos cache;
            cache.setBD(e.Bd());
            cache.setRutaCache(e.Ruta(QStringLiteral("cache")));
            cache.Purgar(true);
        }},
};

class MotorSegundaCopia : public testing::TestWithParam<Caso>
{
};

TEST_P(MotorSegundaCopia, TipoDeCopia)
{
    const Caso &caso = GetParam();
    EntornoMotor e;
    const QString ruta = e.Datos() + QStringLiteral("/datos.bin");
    QByteArray datos = BytesAleatorios(4 * MiB, 5);
    Escribir(ruta, datos);
    // Another file of the run, changed as well: recorded whatever happens to the first.
    Escribir(e.Datos() + QStringLiteral("/otro.txt"), "uno");
    const auto catalogo = e.Catalogo(QStringLiteral("Caso"), {e.Datos()});
    if (caso.ajustar)
        caso.ajustar(e, *catalogo);
    ASSERT_TRUE(e.Copiar(catalogo).resultado);
    nuvex::ConfiguracionPtr configuracion = e.Config();
    if (caso.entre)
        caso.entre(e, configuracion);
    datos.replace(MiB, caso.cambio, BytesAleatorios(caso.cambio, 6));
    Escribir(ruta, datos);
    Escribir(e.Datos() + QStringLiteral("/otro.txt"), "dos");
    const Relato segunda = e.Copiar(catalogo, configuracion);
    ASSERT_TRUE(segunda.resultado) << segunda.Errores();
    EXPECT_TRUE(segunda.Dice(128, QLatin1String(caso.esperado) + QStringLiteral(": ") + ruta));
    EXPECT_TRUE(segunda.Dice(128, QStringLiteral("Copia completa: ") + e.Datos() + QStringLiteral("/otro.txt")));

    const qint64 id = e.UltimaCopia(QStringLiteral("Caso"));
    const QString base = e.Ruta(QStringLiteral("r"));
    QDir().mkpath(base);
    const Relato r = e.Restaurar(id, e.Contenido(id, QStringLiteral("Caso")), base, configuracion);
    ASSERT_TRUE(r.resultado) << r.Errores();
    EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
}

INSTANTIATE_TEST_SUITE_P(Motor, MotorSegundaCopia, testing::ValuesIn(kCasos),
    [](const testing::TestParamInfo<Caso> &i) { return std::string(i.param.nombre); });

// After as many differences as the catalogue allows, the next copy is full
// and later ones are differences on that new full version.
TEST(MotorDiferencial, CadenaDeDiferenciasSeRenueva)
{
    EntornoMotor e;
    const QString ruta = e.Datos() + QStringLiteral("/libro.bin");
    QByteArray datos = BytesAleatorios(2 * MiB, 9);
    Escribir(ruta, datos);
    const auto catalogo = e.Catalogo(QStringLiteral("Cadena"), {e.Datos()});
    catalogo->setCopiasDiferenciales(2);
    const char *esperados[]
        = {"Copia completa", "Copia diferencial", "Copia diferencial", "Copia completa", "Copia diferencial"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            datos.replace(i * 1000, 4, "ABCD");
            Escribir(ruta, datos);
        }
        const Relato r = e.Copiar(catalogo);
        ASSERT_TRUE(r.resultado) << r.Errores();
        EXPECT_TRUE(r.Dice(128, QLatin1String(esperados[i]) + QStringLiteral(": ") + ruta));
    }
}

} // namespace

namespace {

// A difference that does not fit in the temporary folder gives the system's
// reason, and the file is copied whole.
TEST(MotorDiferencial, UnaDiferenciaQueNoCabeDiceElMotivo)
{
    if (!salvix::test::MontajesPropios())
        GTEST_SKIP() << "este sistema no deja montar carpetas";
    EntornoMotor e;
    const QString ruta = e.Datos() + QStringLiteral("/datos.bin");
    QByteArray datos = BytesAleatorios(8 * MiB, 5);
    Escribir(ruta, datos);
    const auto catalogo = e.Catalogo(QStringLiteral("Temporal"), {e.Datos()});
    ASSERT_TRUE(e.Copiar(catalogo).resultado);
    datos.replace(0, 3 * MiB, BytesAleatorios(3 * MiB, 9));
    Escribir(ruta, datos);
    const QByteArray temporal = QFile::encodeName(e.Ruta(QStringLiteral("tmp")));
    ASSERT_TRUE(salvix::test::DiscoPequeno(temporal, 256 * 1024));
    const auto fuera = qScopeGuard([&] { salvix::test::Desmontar(temporal); });
    const Relato r = e.Copiar(catalogo);
    EXPECT_TRUE(r.resultado) << r.Errores();
    EXPECT_TRUE(r.Dice(1,
        QStringLiteral("No se pudo hacer la copia diferencial de %1 (No se pueden escribir los datos del delta: no "
                       "queda espacio en el disco): se copia completo")
            .arg(ruta)));
    EXPECT_TRUE(r.Dice(128, QStringLiteral("Copia completa: ") + ruta));
}

} // namespace
