// Small contents stored once per account: identical files of one run, a
// tree copied or renamed, what a deletion frees, and stored copies that name
// ranges of the shared packs older engines made.
#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/RutaAlmacenada.h"
#include "nuvex/motor/tests/CopiaFabricada.h"
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace nuvex::prueba;

namespace {

constexpr qsizetype KiB = 1024;

// Bytes the repository's piece and pack files take on disk.
qint64 BytesEnDisco(const EntornoMotor &e)
{
    qint64 total = 0;
    QDirIterator it(e.Repositorio() + QStringLiteral("/piezas"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        if (!ruta.contains(QStringLiteral("/piezas/tmp/")))
            total += it.fileInfo().size();
    }
    return total;
}

// A tree of many small files of random bytes (nothing for compression to
// hide), 1 to 20 KiB each, in a few folders.
void EscribirArbol(const QString &raiz, int archivos)
{
    for (int i = 0; i < archivos; ++i)
        Escribir(QStringLiteral("%1/d%2/f%3.bin").arg(raiz).arg(i % 7).arg(i, 3, 10, QLatin1Char('0')),
            BytesAleatorios(KiB + (i * 977) % (19 * KiB), 100 + quint64(i)));
}

void CopiarArbol(const QString &desde, const QString &hasta)
{
    QDirIterator it(desde, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        const QString destino = hasta + QLatin1Char('/') + QDir(desde).relativeFilePath(ruta);
        QDir().mkpath(QFileInfo(destino).path());
        ASSERT_TRUE(QFile::copy(ruta, destino)) << destino.toStdString();
    }
}

struct Copia
{
    Relato relato;
    qint64 enviados = 0;
};

Copia CopiarContando(const EntornoMotor &e, const nuvex::CatalogoCopiaPtr &catalogo, int hilos = 2)
{
    auto motor = e.Motor();
    motor->setHilos(hilos);
    motor->setCatalogo(catalogo);
    Copia copia;
    EntornoMotor::Escuchar(*motor, copia.relato);
    copia.relato.resultado = motor->ProcesarCopia();
    copia.enviados = motor->BytesEnviados();
    return copia;
}

// Restores the newest copy of `catalogo` and compares the tree below `carpeta`.
void RestauraIgual(const EntornoMotor &e, const QString &catalogo, const QString &carpeta, const QString &nombre)
{
    const QString base = e.Ruta(nombre);
    const Relato r = e.RestaurarTodo(e.UltimaCopia(catalogo), catalogo, nombre);
    ASSERT_TRUE(r.resultado) << r.Errores();
    EXPECT_EQ(Arbol(base + carpeta), Arbol(carpeta));
}

} // namespace

TEST(MotorDedup, ContenidosIgualesDeUnaCopiaSeGuardanUnaVez)
{
    EntornoMotor e;
    const QByteArray gemelo = BytesAleatorios(300 * KiB, 1);
    Escribir(e.Datos() + QStringLiteral("/a.bin"), gemelo);
    Escribir(e.Datos() + QStringLiteral("/b.bin"), gemelo);
    // Enough other data between them for the last twin to travel in a later lote.
    qint64 distintos = 0;
    for (int i = 0; i < 30; ++i) {
        const QByteArray datos = BytesAleatorios(200 * KiB, 10 + quint64(i));
        Escribir(e.Datos() + QStringLiteral("/m/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), datos);
        distintos += datos.size();
    }
    Escribir(e.Datos() + QStringLiteral("/z/ultimo.bin"), gemelo);
    const auto catalogo = e.Catalogo(QStringLiteral("Gemelos"), {e.Datos()});
    // One worker: each lote is answered before the next one is asked for, so
    // the twin of a later lote is found on the service (lotes worked at once
    // are the next test's).
    const Copia copia = CopiarContando(e, catalogo, 1);
    ASSERT_TRUE(copia.relato.resultado) << copia.relato.Errores();
    const qint64 unaVez = gemelo.size() + distintos;
    EXPECT_GE(e.Usado(), unaVez);
    EXPECT_LT(e.Usado(), unaVez + unaVez / 50);
    EXPECT_LT(copia.enviados, unaVez + unaVez / 50);
    RestauraIgual(e, QStringLiteral("Gemelos"), e.Datos(), QStringLiteral("r"));
}

// Lotes worked at once that hold the same contents: each piece goes up once,
// the others wait for it rather than send it again.
TEST(MotorDedup, ContenidosIgualesEnLotesALaVezSubenUnaVez)
{
    EntornoMotor e;
    QList<QByteArray> contenidos;
    qint64 unaVez = 0;
    for (int i = 0; i < 300; ++i) {
        contenidos.append(BytesAleatorios(4 * KiB + (i * 4099) % (8 * KiB), 700 + quint64(i)));
        unaVez += contenidos.last().size();
    }
    // Each folder about one lote of the same contents: the lotes that the
    // workers take at once all meet the same pieces.
    for (int carpeta = 0; carpeta < 6; ++carpeta) {
        for (int i = 0; i < contenidos.size(); ++i)
            Escribir(QStringLiteral("%1/d%2/f%3.bin").arg(e.Datos()).arg(carpeta).arg(i, 3, 10, QLatin1Char('0')),
                contenidos[i]);
    }
    const Copia copia = CopiarContando(e, e.Catalogo(QStringLiteral("ALaVez"), {e.Datos()}), 6);
    ASSERT_TRUE(copia.relato.resultado) << copia.relato.Errores();
    EXPECT_LT(copia.enviados, unaVez + unaVez / 50);
    EXPECT_LT(e.Usado(), unaVez + unaVez / 50);
    RestauraIgual(e, QStringLiteral("ALaVez"), e.Datos(), QStringLiteral("r"));
}

// The small contents are hashed by the workers that pack their lotes: every
// file records its own content's hash (a link its target's text), through
// several lotes and workers, and the restore checks the data against it.
TEST(MotorDedup, CadaContenidoPequenoRegistraSuPropioResumen)
{
    EntornoMotor e;
    QMap<QString, QByteArray> contenidos;
    // About 6 MiB of small files: two lotes at least, worked at once.
    for (int i = 0; i < 60; ++i) {
        const QString ruta = e.Datos() + QStringLiteral("/p/f%1.bin").arg(i, 2, 10, QLatin1Char('0'));
        contenidos[ruta] = BytesAleatorios(KiB + (i * 7919) % (200 * KiB), 500 + quint64(i));
        Escribir(ruta, contenidos[ruta]);
    }
    contenidos[e.Datos() + QStringLiteral("/vacio")] = QByteArray();
    Escribir(e.Datos() + QStringLiteral("/vacio"), QByteArray());
    const QByteArray destino = QFile::encodeName(e.Datos() + QStringLiteral("/p/f00.bin"));
    ASSERT_EQ(::symlink(destino.constData(), QFile::encodeName(e.Datos() + QStringLiteral("/enlace")).constData()), 0);
    contenidos[e.Datos() + QStringLiteral("/enlace")] = destino;

    const Copia copia = CopiarContando(e, e.Catalogo(QStringLiteral("Resumenes"), {e.Datos()}), 3);
    ASSERT_TRUE(copia.relato.resultado) << copia.relato.Errores();
    const auto servicio = dao::Database::Abrir(e.Repositorio() + QStringLiteral("/repositorio.db"), true);
    for (auto it = contenidos.cbegin(); it != contenidos.cend(); ++it) {
        const auto rs
            = servicio->AbrirRecordset(QStringLiteral("SELECT hash FROM versiones WHERE catalogo = ? AND ruta = ?"),
                {QStringLiteral("Resumenes"), nuvex::RutaAlmacenada::Codificar(it.key())});
        ASSERT_FALSE(rs->Fin()) << it.key().toStdString();
        EXPECT_EQ(rs->Campo(QStringLiteral("hash")).toString(), nuvex::ResumenContenido::De(it.value()))
            << it.key().toStdString();
    }
    RestauraIgual(e, QStringLiteral("Resumenes"), e.Datos(), QStringLiteral("r"));
}

// A tree backed up once, then changed by `cambio`, which answers the folder
// and catalogue the second copy takes.
struct CasoArbol
{
    const char *nombre;
    std::function<QPair<QString, QString>(const EntornoMotor &, const QString &arbol)> cambio;
};

void PrintTo(const CasoArbol &caso, std::ostream *os)
{
    *os << caso.nombre;
}

const CasoArbol kArboles[] = {
    {"renombrado_en_el_mismo_catalogo",
        [](const EntornoMotor &e, const QString &arbol) {
            EXPECT_TRUE(QDir().rename(arbol, e.Datos() + QStringLiteral("/otro-nombre")));
            return qMakePair(e.Datos(), QStringLiteral("Arbol"));
        }},
    {"copiado_en_otro_catalogo",
        [](const EntornoMotor &e, const QString &arbol) {
            const QString copia = e.Ruta(QStringLiteral("copia"));
            CopiarArbol(arbol, copia);
            return qMakePair(copia, QStringLiteral("Copia"));
        }},
    {"copiado_con_un_archivo_delante",
        [](const EntornoMotor &e, const QString &arbol) {
            const QString copia = e.Ruta(QStringLiteral("copia"));
            Escribir(copia + QStringLiteral("/d0/000-nuevo.bin"), BytesAleatorios(3 * KiB, 999));
            CopiarArbol(arbol, copia);
            return qMakePair(copia, QStringLiteral("Copia"));
        }},
};

class MotorDedupArbol : public testing::TestWithParam<CasoArbol>
{
};

TEST_P(MotorDedupArbol, LaSegundaCopiaCasiNoGuardaNiEnviaNada)
{
    EntornoMotor e;
    const QString arbol = e.Datos() + QStringLiteral("/arbol");
    EscribirArbol(arbol, 400);
    const Copia primera = CopiarContando(e, e.Catalogo(QStringLiteral("Arbol"), {e.Datos()}));
    ASSERT_TRUE(primera.relato.resultado) << primera.relato.Errores();
    const qint64 guardado = e.Usado();
    ASSERT_GT(guardado, 3 * MiB);

    const auto [carpeta, catalogo] = GetParam().cambio(e, arbol);
    const Copia segunda = CopiarContando(e, e.Catalogo(catalogo, {carpeta}));
    ASSERT_TRUE(segunda.relato.resultado) << segunda.relato.Errores();
    EXPECT_LT(e.Usado() - guardado, guardado / 100) << "stored by the second copy";
    EXPECT_LT(segunda.enviados, guardado / 50) << "sent by the second copy";
    RestauraIgual(e, catalogo, carpeta, QStringLiteral("r"));
}

INSTANTIATE_TEST_SUITE_P(Motor, MotorDedupArbol, testing::ValuesIn(kArboles),
    [](const testing::TestParamInfo<CasoArbol> &i) { return std::string(i.param.nombre); });

TEST(MotorDedup, BorrarLiberaLoQueNadieMasGuarda)
{
    EntornoMotor e;
    const QByteArray unica = BytesAleatorios(200 * KiB, 5);
    const QByteArray gemela = BytesAleatorios(150 * KiB, 6);
    Escribir(e.Datos() + QStringLiteral("/unica.bin"), unica);
    Escribir(e.Datos() + QStringLiteral("/gemela1.bin"), gemela);
    Escribir(e.Datos() + QStringLiteral("/gemela2.bin"), gemela);
    Escribir(e.Datos() + QStringLiteral("/otra.txt"), "se queda");
    const auto catalogo = e.Catalogo(QStringLiteral("Borrar"), {e.Datos()});
    ASSERT_TRUE(e.Copiar(catalogo).resultado);

    auto borrar = [&](const QString &nombre) {
        auto seleccion = e.Contenido(e.UltimaCopia(QStringLiteral("Borrar")), QStringLiteral("Borrar"));
        seleccion->DesmarcarRuta(QString());
        EXPECT_TRUE(seleccion->MarcarArchivo(e.Datos() + QLatin1Char('/') + nombre));
        auto motor = e.Motor();
        motor->setCatalogo(seleccion);
        Relato r;
        EntornoMotor::Escuchar(*motor, r);
        EXPECT_TRUE(motor->ProcesarEliminacion()) << r.Errores();
        QFile::remove(e.Datos() + QLatin1Char('/') + nombre);
    };
    const qint64 usado = e.Usado();
    const qint64 disco = BytesEnDisco(e);
    borrar(QStringLiteral("unica.bin"));
    // Random bytes do not shrink: the piece is at least the file's size.
    EXPECT_GE(usado - e.Usado(), unica.size());
    EXPECT_LT(usado - e.Usado(), unica.size() + 4 * KiB);
    EXPECT_GE(disco - BytesEnDisco(e), unica.size());

    const qint64 trasUnica = e.Usado();
    borrar(QStringLiteral("gemela1.bin"));
    EXPECT_EQ(e.Usado(), trasUnica);
    RestauraIgual(e, QStringLiteral("Borrar"), e.Datos(), QStringLiteral("r"));
}

TEST(MotorDedup, UnaCopiaConTramosDePaquetesAntiguosSeRestaura)
{
    EntornoMotor e;
    // One shared pack, as engines before one piece per content made them:
    // each file a range of it.
    const QList<QPair<QString, QByteArray>> contenidos {{QStringLiteral("/a.txt"), "primero"},
        {QStringLiteral("/b.bin"), BytesAleatorios(40 * KiB, 8)}, {QStringLiteral("/c/d.txt"), TextoRepetido(9000)}};
    QByteArray paquete;
    for (const auto &[ruta, datos] : contenidos)
        paquete += datos;
    CopiaFabricada copia(e, QStringLiteral("Antigua"));
    const QString pieza = copia.Subir(paquete);
    qint64 desde = 0;
    for (const auto &[ruta, datos] : contenidos) {
        copia.Anadir(e.Datos() + ruta, datos, QStringLiteral("%1 %2 %3").arg(pieza).arg(desde).arg(datos.size()));
        desde += datos.size();
    }
    const qint64 id = copia.Cerrar();

    const QString base = e.Ruta(QStringLiteral("r"));
    const Relato r = e.RestaurarTodo(id, QStringLiteral("Antigua"), QStringLiteral("r"));
    ASSERT_TRUE(r.resultado) << r.Errores();
    for (const auto &[ruta, datos] : contenidos) {
        QFile archivo(e.BajoBase(base) + ruta);
        ASSERT_TRUE(archivo.open(QIODevice::ReadOnly)) << ruta.toStdString();
        EXPECT_EQ(archivo.readAll(), datos) << ruta.toStdString();
    }
}
