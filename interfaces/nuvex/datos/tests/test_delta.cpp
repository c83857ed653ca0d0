/*
 * Checks binary differences between two versions of a file: a delta is made from an old version,
 * or from a signature or digests of it, and applying it to the old version must rebuild the new
 * one exactly. The first tests go through the object that answers with true or false and an error
 * text; the others call the engine, which raises errors. Large files are handled in sections, with
 * the base given either as a joined signature or as digests plus a callback that supplies section
 * contents. Every random content has a fixed seed, so the size limits are checked on the same
 * bytes in each run. Damaged input must fail without touching existing output or leaving a delta
 * behind.
 */
#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/FirmaTroceada.h"
#include "nuvex/datos/MotorDelta.h"
#include "nuvex/datos/ParcheDelta.h"
#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <tuple>

using nuvex::MotorDelta;
using nuvex::ParcheDelta;
using nuvex::prueba::BytesAleatorios;
using nuvex::prueba::MiB;
using nuvex::prueba::TextoRepetido;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

namespace {

struct CasoDelta
{
    const char *caso;
    QByteArray base;
    QByteArray nuevo;
    // GoogleTest finds this function by argument lookup and prints the case name; otherwise it
    // would dump the raw bytes of the structure.
    friend void PrintTo(const CasoDelta &c, std::ostream *os) { *os << c.caso; }
};

// Shared by several tests as their base. They change copies of it, which QByteArray detaches on
// the first write.
const QByteArray Original = BytesAleatorios(300000, 1);

// The edits sit at different places so that matches must be found at shifted offsets too.
// Inserting 5000 bytes at 150001 moves everything behind them by 5000, and the removal moves the
// tail back by 30000, while the replaced block keeps its length and moves nothing.
std::vector<CasoDelta> CasosDelta()
{
    QByteArray insercion = Original;
    insercion.insert(150001, BytesAleatorios(5000, 2));
    QByteArray borrado = Original;
    borrado.remove(100000, 30000);
    QByteArray cambiado = Original;
    cambiado.replace(200000, 1000, BytesAleatorios(1000, 3));
    return {
        {"identicos", Original, Original},
        {"anadido_al_final", Original, Original + BytesAleatorios(7000, 4)},
        {"insercion_en_medio", Original, insercion},
        {"borrado_en_medio", Original, borrado},
        {"bloque_cambiado", Original, cambiado},
        {"base_vacia", QByteArray(), Original},
        {"nuevo_vacio", Original, QByteArray()},
        {"ambos_vacios", QByteArray(), QByteArray()},
        {"nada_en_comun", Original, BytesAleatorios(250000, 5)},
        {"texto", TextoRepetido(100000), TextoRepetido(90000) + "final distinto"},
    };
}

class ParcheDeltaArchivos : public testing::TestWithParam<CasoDelta>
{
protected:
    salvix::test::CarpetaTemporal carpeta;
};

TEST_P(ParcheDeltaArchivos, AplicarLoCreadoDaElNuevoExacto)
{
    const CasoDelta &c = GetParam();
    EscribirArchivo(carpeta.ruta("base"), c.base);
    EscribirArchivo(carpeta.ruta("nuevo"), c.nuevo);

    std::vector<double> avance;
    ParcheDelta crear;
    // Connected without a receiver object, the lambda runs directly inside the call that emits, so
    // no event loop is needed and the list is complete when the call returns.
    QObject::connect(&crear, &ParcheDelta::Progreso, [&](double p) { avance.push_back(p); });
    crear.setArchivoBase(carpeta.ruta("base"));
    crear.setArchivoNuevo(carpeta.ruta("nuevo"));
    crear.setArchivoParche(carpeta.ruta("parche"));
    // The test never creates this folder. The property only has to return what was set, and the
    // patch must still be made.
    crear.setCarpetaHerramienta(QStringLiteral("/opt/herramientas"));
    EXPECT_EQ(crear.CarpetaHerramienta(), QStringLiteral("/opt/herramientas"));
    ASSERT_TRUE(crear.CrearParche()) << crear.TextoError().toStdString();
    EXPECT_TRUE(crear.TextoError().isEmpty());
    EXPECT_TRUE(crear.StdErr().isEmpty());
    ASSERT_FALSE(avance.empty());
    EXPECT_EQ(avance.front(), 0);
    EXPECT_EQ(avance.back(), 100);
    // Sorted alone would let repeated values through: 0, 40, 40, 100 is sorted, but adjacent_find
    // finds the pair. Together the two checks demand strictly rising progress.
    EXPECT_TRUE(std::is_sorted(avance.begin(), avance.end())
        && std::adjacent_find(avance.begin(), avance.end()) == avance.end());

    avance.clear();
    ParcheDelta aplicar;
    QObject::connect(&aplicar, &ParcheDelta::Progreso, [&](double p) { avance.push_back(p); });
    aplicar.setArchivoBase(carpeta.ruta("base"));
    // The same property names the input when a patch is created and the output when it is applied.
    // Another name is used here so that the rebuilt file is not confused with the original one.
    aplicar.setArchivoNuevo(carpeta.ruta("rehecho"));
    aplicar.setArchivoParche(carpeta.ruta("parche"));
    ASSERT_TRUE(aplicar.AplicarParche()) << aplicar.TextoError().toStdString();
    EXPECT_TRUE(LeerArchivo(carpeta.ruta("rehecho")) == c.nuevo);
    ASSERT_FALSE(avance.empty());
    EXPECT_EQ(avance.back(), 100);
    // Applying may report the same value twice; it may only not go back.
    EXPECT_TRUE(std::is_sorted(avance.begin(), avance.end()));
}

// GoogleTest accepts only ASCII letters, digits and underscores in these names and needs them
// unique, which the case texts must respect.
INSTANTIATE_TEST_SUITE_P(Casos, ParcheDeltaArchivos, testing::ValuesIn(CasosDelta()),
    [](const testing::TestParamInfo<CasoDelta> &i) { return std::string(i.param.caso); });

// Failures are answered with false and a reason; the output keeps its old content.
TEST(ParcheDelta, ParchesQueNoSePuedenAplicar)
{
    salvix::test::CarpetaTemporal carpeta;
    QByteArray cambiado = Original;
    // Puts 6 bytes in the place of 50, so the new file is 44 bytes shorter and nearly all of it
    // can still be copied from the base.
    cambiado.replace(100, 50, "cambio");
    EscribirArchivo(carpeta.ruta("base"), Original);
    EscribirArchivo(carpeta.ruta("nuevo"), cambiado);
    EscribirArchivo(carpeta.ruta("base-corta"), Original.left(Original.size() / 2));
    ParcheDelta crear;
    crear.setArchivoBase(carpeta.ruta("base"));
    crear.setArchivoNuevo(carpeta.ruta("nuevo"));
    crear.setArchivoParche(carpeta.ruta("parche"));
    ASSERT_TRUE(crear.CrearParche());
    const QByteArray parche = LeerArchivo(carpeta.ruta("parche"));

    QByteArray danado = parche;
    // Flips one bit of the first byte, which belongs to the mark that identifies a patch.
    danado[0] = char(danado[0] ^ 0x40);
    const struct
    {
        const char *caso;
        QString base;
        QByteArray parche;
    } casos[] = {
        {"marca del parche cambiada", carpeta.ruta("base"), danado},
        {"parche cortado", carpeta.ruta("base"), parche.left(parche.size() / 2)},
        {"parche vacío", carpeta.ruta("base"), QByteArray()},
        {"no es un parche", carpeta.ruta("base"), "texto cualquiera"},
        // The delta copies from the second half of a base this one lacks.
        {"base más corta que la del parche", carpeta.ruta("base-corta"), parche},
        {"base que no existe", carpeta.ruta("no-existe"), parche},
    };
    for (const auto &c : casos) {
        EscribirArchivo(carpeta.ruta("parche-prueba"), c.parche);
        // Written again for every case, so the last check shows that this failed attempt left the
        // old output alone.
        EscribirArchivo(carpeta.ruta("salida"), "anterior");
        ParcheDelta aplicar;
        aplicar.setArchivoBase(c.base);
        aplicar.setArchivoParche(carpeta.ruta("parche-prueba"));
        aplicar.setArchivoNuevo(carpeta.ruta("salida"));
        EXPECT_FALSE(aplicar.AplicarParche()) << c.caso;
        EXPECT_FALSE(aplicar.TextoError().isEmpty()) << c.caso;
        EXPECT_EQ(LeerArchivo(carpeta.ruta("salida")), QByteArray("anterior")) << c.caso;
    }

    // The other direction: creating fails when the new file cannot be read, and no patch file may
    // remain.
    ParcheDelta sinNuevo;
    sinNuevo.setArchivoBase(carpeta.ruta("base"));
    sinNuevo.setArchivoNuevo(carpeta.ruta("no-existe"));
    sinNuevo.setArchivoParche(carpeta.ruta("parche-2"));
    EXPECT_FALSE(sinNuevo.CrearParche());
    EXPECT_FALSE(sinNuevo.TextoError().isEmpty());
    EXPECT_FALSE(QFile::exists(carpeta.ruta("parche-2")));
}

// A differential copy as the engine makes it: only the signature of the full
// version is kept; a 64 MiB file with 1% of its 4 KiB blocks rewritten gives a
// delta under 5% of the file, and the patch rebuilds it exactly.
TEST(MotorDelta, CopiaDiferencialDeUnArchivoGrande)
{
    constexpr qsizetype Tamano = 64 * MiB;
    constexpr qsizetype Bloque = 4096;
    salvix::test::CarpetaTemporal carpeta;
    const QByteArray base = BytesAleatorios(Tamano, 31);
    QByteArray nuevo = base;
    // The standard fixes the output of this generator for a given seed, so the same blocks are
    // chosen on every platform.
    std::mt19937_64 azar(32);
    std::set<qsizetype> cambiados;
    // 64 MiB holds 16384 blocks of 4096 bytes, and one in a hundred is 163. The set ignores a
    // block drawn twice, so the loop ends with 163 different ones.
    while (qsizetype(cambiados.size()) < Tamano / Bloque / 100)
        cambiados.insert(qsizetype(azar() % quint64(Tamano / Bloque)));
    for (qsizetype b : cambiados)
        nuevo.replace(b * Bloque, Bloque, BytesAleatorios(Bloque, quint64(b)));
    EscribirArchivo(carpeta.ruta("base"), base);
    EscribirArchivo(carpeta.ruta("nuevo"), nuevo);

    MotorDelta::Firma(carpeta.ruta("base"), carpeta.ruta("base.firma"));
    EXPECT_LT(QFile(carpeta.ruta("base.firma")).size(), Tamano / 100);
    // With the base gone, the delta can only come from the signature; a version that still read
    // the base would fail here.
    ASSERT_TRUE(QFile::remove(carpeta.ruta("base"))); // the engine keeps only the signature
    // Starts below zero so that a first report of 0 does not count as going back.
    qint64 ultimo = -1;
    bool retrocede = false;
    MotorDelta::Delta(
        carpeta.ruta("base.firma"), carpeta.ruta("nuevo"), carpeta.ruta("delta"), [&](qint64 hechos, qint64 total) {
            // Once set, the flag stays set, so a single backward step or a count above the total
            // is remembered until the check after the call.
            retrocede = retrocede || hechos < ultimo || hechos > total;
            ultimo = hechos;
        });
    EXPECT_FALSE(retrocede);
    EXPECT_EQ(ultimo, Tamano);
    const qint64 delta = QFile(carpeta.ruta("delta")).size();
    EXPECT_LT(delta, Tamano * 5 / 100) << delta;

    EscribirArchivo(carpeta.ruta("base"), base); // the restore has the full version again
    MotorDelta::Parche(carpeta.ruta("base"), carpeta.ruta("delta"), carpeta.ruta("rehecho"));
    EXPECT_TRUE(LeerArchivo(carpeta.ruta("rehecho")) == nuevo);
}

TEST(MotorDelta, FirmaDanadaSeRechaza)
{
    salvix::test::CarpetaTemporal carpeta;
    EscribirArchivo(carpeta.ruta("base"), Original);
    MotorDelta::Firma(carpeta.ruta("base"), carpeta.ruta("firma"));
    const QByteArray firma = LeerArchivo(carpeta.ruta("firma"));
    // A signature cut inside its first bytes, plain text and an empty file: none can be read as a
    // signature, whatever the new file holds.
    for (const QByteArray &mala : {firma.left(3), QByteArray("no es una firma"), QByteArray()}) {
        EscribirArchivo(carpeta.ruta("mala"), mala);
        try {
            MotorDelta::Delta(carpeta.ruta("mala"), carpeta.ruta("base"), carpeta.ruta("delta"));
            ADD_FAILURE() << "se aceptó una firma de " << mala.size() << " bytes";
        } catch (const nuvex::Error &e) {
            EXPECT_EQ(e.Numero(), nuvex::ErroresDatos::Delta);
        }
        // All three attempts name the same output, so a file left by one of them would be noticed
        // here.
        EXPECT_FALSE(QFile::exists(carpeta.ruta("delta")));
    }
}

// The signature of a full copy as the engine keeps it: its 4 MiB sections
// signed one by one and joined.
QByteArray FirmaPorSecciones(const QByteArray &base)
{
    // Computed once from the full size and passed to every section, so that the parts agree and
    // can be joined into one signature.
    const nuvex::FirmaTroceada::Parametros parametros = nuvex::FirmaTroceada::ParaTamano(base.size());
    QByteArray firma;
    // The test for zero lets an empty base through once, so it still yields the signature of one
    // empty section. For 14 MiB + 1234 bytes the offsets are 0, 4, 8 and 12 MiB, and min() cuts
    // the last section to 2 MiB + 1234 bytes. Only the first call gets true as its last argument.
    for (qsizetype desde = 0; desde == 0 || desde < base.size(); desde += nuvex::ResumenContenido::Seccion)
        firma += nuvex::FirmaTroceada::Seccion(
            QByteArrayView(base).sliced(desde, std::min(nuvex::ResumenContenido::Seccion, base.size() - desde)),
            parametros, desde == 0);
    return firma;
}

struct CasoSecciones
{
    const char *caso;
    // Takes the content by value, so a case can edit its copy in place while the test keeps the
    // unchanged base for rebuilding.
    std::function<QByteArray(QByteArray)> cambiar;
    qint64 maximoDelta; // bytes the delta may take
    // One worker holds few sections at once, so the later ones are read into
    // the buffers of earlier ones, the short last one included.
    int hilos = 3;
    friend void PrintTo(const CasoSecciones &c, std::ostream *os) { *os << c.caso; }
};

// The limits follow from how much content is new. The change at 5 MiB + 123 lies inside the second
// section and off any block boundary; the one at 8 MiB - 100 covers 100 bytes on each side of a
// section boundary. Growing adds 1 MiB + 7 random bytes that must be stored in full, hence 2 MiB,
// while shrinking adds nothing and must fit in 64 bytes.
const CasoSecciones kCasosSecciones[] = {
    {"identico", [](QByteArray d) { return d; }, 64},
    {"bloque_cambiado", [](QByteArray d) { return d.replace(5 * MiB + 123, 4096, BytesAleatorios(4096, 41)); },
        64 * 1024},
    {"cambio_entre_secciones", [](QByteArray d) { return d.replace(8 * MiB - 100, 200, BytesAleatorios(200, 42)); },
        64 * 1024},
    {"ultima_seccion_cambiada", [](QByteArray d) { return d.replace(d.size() - 10, 10, "0123456789"); }, 64 * 1024},
    {"crece", [](QByteArray d) { return d + BytesAleatorios(MiB + 7, 43); }, 2 * MiB},
    {"mengua", [](QByteArray d) { return d.left(6 * MiB + 5); }, 64},
    // Every section moves: each is searched against the whole base.
    {"insercion_al_principio", [](QByteArray d) { return d.insert(10, BytesAleatorios(1000, 44)); }, 256 * 1024},
    {"vacio", [](QByteArray) { return QByteArray(); }, 64},
    {"un_hilo_ultima_seccion_cambiada", [](QByteArray d) { return d.replace(d.size() - 10, 10, "0123456789"); },
        64 * 1024, 1},
    {"un_hilo_crece", [](QByteArray d) { return d + BytesAleatorios(MiB + 7, 45); }, 2 * MiB, 1},
};

// The two bases a large file's difference is made on: the librsync
// signature of its sections, or their content digests and the sections
// themselves, fetched when changed.
enum class BaseSecciones { Firma, Resumenes };

// Stands in the namespace of the enum, where GoogleTest looks for it, so that failures show a word
// instead of a number.
void PrintTo(BaseSecciones b, std::ostream *os)
{
    *os << (b == BaseSecciones::Firma ? "firma" : "resumenes");
}

// Every edit is run with both kinds of base, so the two ways of making a delta must meet the same
// size limits.
class DeltaPorSecciones : public testing::TestWithParam<std::tuple<CasoSecciones, BaseSecciones>>
{
};

// The delta rebuilds the new content exactly, the content hash and size are
// those of the new file, and sections an edit left alone cost next to
// nothing; only changed sections of the base are fetched.
TEST_P(DeltaPorSecciones, ParcheDaElNuevoExacto)
{
    const auto &[caso, forma] = GetParam();
    salvix::test::CarpetaTemporal carpeta;
    // Four sections, the last one shorter, so that both full and partial sections are covered.
    const QByteArray base = BytesAleatorios(14 * MiB + 1234, 40);
    const QByteArray nuevo = caso.cambiar(base);
    EscribirArchivo(carpeta.ruta("nuevo"), nuevo);
    // The buffer writes into this array without owning it, so the array has to outlive the buffer.
    QByteArray delta;
    QBuffer salida(&delta);
    ASSERT_TRUE(salida.open(QIODevice::WriteOnly));
    MotorDelta::Leido leido;
    qint64 ultimo = -1;
    const auto avance = [&](qint64 hechos, qint64) { ultimo = hechos; };
    if (forma == BaseSecciones::Firma) {
        QBuffer firma;
        firma.setData(FirmaPorSecciones(base));
        // The signature is read from the device, so it must be open for reading and stand at its
        // start; the call answers false for a layout it does not handle.
        ASSERT_TRUE(firma.open(QIODevice::ReadOnly));
        ASSERT_TRUE(MotorDelta::DeltaPorSecciones(firma, carpeta.ruta("nuevo"), salida, &leido, caso.hilos, avance));
    } else {
        QList<QByteArray> resumenes;
        // The digests go in by position: entry 2 belongs to the bytes from 8 MiB on. The callback
        // below is asked for sections by the same number.
        for (qsizetype desde = 0; desde < base.size(); desde += nuvex::ResumenContenido::Seccion)
            resumenes << nuvex::ResumenContenido::ResumenSeccion(
                QByteArrayView(base).sliced(desde, std::min(nuvex::ResumenContenido::Seccion, base.size() - desde)));
        std::set<qint64> pedidas;
        MotorDelta::DeltaPorResumenes(
            resumenes,
            [&](qint64 seccion) {
                pedidas.insert(seccion);
                // mid() stops at the end of the data, so the last section comes back with its real
                // length of 2 MiB + 1234 bytes.
                return base.mid(seccion * nuvex::ResumenContenido::Seccion, nuvex::ResumenContenido::Seccion);
            },
            carpeta.ruta("nuevo"), salida, &leido, caso.hilos, avance);
        // A fetched section must differ from the same range of the new content. Where the new file
        // is shorter, mid() gives fewer bytes or none, which counts as different.
        for (const qint64 seccion : pedidas) {
            const QByteArray antes
                = base.mid(seccion * nuvex::ResumenContenido::Seccion, nuvex::ResumenContenido::Seccion);
            EXPECT_FALSE(
                nuevo.mid(seccion * nuvex::ResumenContenido::Seccion, nuvex::ResumenContenido::Seccion) == antes)
                << "an unchanged section was fetched: " << seccion;
        }
    }
    salida.close();
    EXPECT_EQ(leido.bytes, nuevo.size());
    EXPECT_EQ(leido.hash, nuvex::ResumenContenido::De(nuevo));
    // For an empty file no progress report is required, so the last value may still be -1.
    if (!nuevo.isEmpty()) {
        EXPECT_EQ(ultimo, nuevo.size());
    }
    // Checked apart from the rebuilt content, because a delta that stored the whole new file would
    // also rebuild it exactly.
    EXPECT_LE(delta.size(), caso.maximoDelta);

    // Only now is the base written to disk; the delta above was made without a base file.
    EscribirArchivo(carpeta.ruta("base"), base);
    EscribirArchivo(carpeta.ruta("delta"), delta);
    MotorDelta::Parche(carpeta.ruta("base"), carpeta.ruta("delta"), carpeta.ruta("rehecho"));
    EXPECT_TRUE(LeerArchivo(carpeta.ruta("rehecho")) == nuevo);
}

INSTANTIATE_TEST_SUITE_P(MotorDelta, DeltaPorSecciones,
    testing::Combine(
        testing::ValuesIn(kCasosSecciones), testing::Values(BaseSecciones::Firma, BaseSecciones::Resumenes)),
    [](const testing::TestParamInfo<std::tuple<CasoSecciones, BaseSecciones>> &i) {
        // Joins the edit and the kind of base, as in "crece_firma", which keeps the names unique.
        return std::string(std::get<0>(i.param).caso)
            + (std::get<1>(i.param) == BaseSecciones::Firma ? "_firma" : "_resumenes");
    });

// A base section that cannot be had fails the delta (the engine then makes
// a full copy), never gives one that names bytes it does not have.
TEST(MotorDelta, DeltaPorResumenesSinBaseFalla)
{
    salvix::test::CarpetaTemporal carpeta;
    const QByteArray base = BytesAleatorios(9 * MiB, 46);
    QByteArray nuevo = base;
    // Inverting all bits changes the byte whatever its value. It lies in the second of three
    // sections, so that section's digest no longer matches and its content has to be asked for.
    nuevo[5 * MiB] = char(~nuevo[5 * MiB]);
    EscribirArchivo(carpeta.ruta("nuevo"), nuevo);
    QList<QByteArray> resumenes;
    for (qsizetype desde = 0; desde < base.size(); desde += nuvex::ResumenContenido::Seccion)
        resumenes << nuvex::ResumenContenido::ResumenSeccion(
            QByteArrayView(base).sliced(desde, std::min(nuvex::ResumenContenido::Seccion, base.size() - desde)));
    QByteArray delta;
    QBuffer salida(&delta);
    ASSERT_TRUE(salida.open(QIODevice::WriteOnly));
    MotorDelta::Leido leido;
    try {
        // The callback's own error must come out of this call with its number kept, also when two
        // workers share the sections.
        MotorDelta::DeltaPorResumenes(
            resumenes,
            [](qint64) -> QByteArray { throw nuvex::Error(nuvex::ErroresDatos::Integridad, QStringLiteral("dañada")); },
            carpeta.ruta("nuevo"), salida, &leido, 2);
        ADD_FAILURE() << "se hizo un delta sin su base";
    } catch (const nuvex::Error &e) {
        EXPECT_EQ(e.Numero(), nuvex::ErroresDatos::Integridad);
    }
}

// A signature of another layout is left to Delta, untouched; a damaged one
// of the right layout is refused before any delta is written.
TEST(MotorDelta, DeltaPorSeccionesRechazaOtrasFirmas)
{
    salvix::test::CarpetaTemporal carpeta;
    const QByteArray base = BytesAleatorios(5 * MiB, 45);
    EscribirArchivo(carpeta.ruta("nuevo"), base);
    const QByteArray buena = FirmaPorSecciones(base);
    // Only the first 12 bytes are kept, and the low two bytes of the block length are overwritten.
    // 0x0B00 is 2816, or 11 * 256, and 11 does not divide the 4 MiB of a section, so blocks of
    // this size cannot end where a section ends.
    QByteArray otroBloque = buena.left(12);
    otroBloque[6] = char(0x0B); // a block of 0xB00 bytes: no divisor of a section
    otroBloque[7] = char(0x00);
    struct Caso
    {
        const char *caso;
        QByteArray firma;
        bool aceptada; // false: left to Delta; true: a damaged one, raised
    };
    // The last case loses 3 bytes at the end: its header is still good, but its last entry is
    // incomplete. It is the only one that must raise an error.
    for (const Caso &c : {Caso {"otro_bloque", otroBloque, false}, Caso {"no_es_firma", "esto no es una firma", false},
             Caso {"vacia", QByteArray(), false}, Caso {"cortada", buena.left(buena.size() - 3), true}}) {
        SCOPED_TRACE(c.caso);
        QBuffer firma;
        firma.setData(c.firma);
        ASSERT_TRUE(firma.open(QIODevice::ReadOnly));
        QByteArray delta;
        QBuffer salida(&delta);
        ASSERT_TRUE(salida.open(QIODevice::WriteOnly));
        MotorDelta::Leido leido;
        try {
            EXPECT_FALSE(MotorDelta::DeltaPorSecciones(firma, carpeta.ruta("nuevo"), salida, &leido, 2));
            // Each way out checks the flag, so a case passes only by the way it is meant to take:
            // false for another layout, an error for a damaged signature.
            EXPECT_FALSE(c.aceptada);
            // The device must be back at its start, so that the caller can hand it on to another
            // reader.
            EXPECT_EQ(firma.pos(), 0);
        } catch (const nuvex::Error &e) {
            EXPECT_TRUE(c.aceptada);
            EXPECT_EQ(e.Numero(), nuvex::ErroresDatos::Delta);
        }
        // Holds for both ways out: nothing may have been written before the signature was refused.
        EXPECT_TRUE(delta.isEmpty());
    }
}

} // namespace
