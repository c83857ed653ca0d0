// Piece compression that stores the stretches that would not shrink: it must
// stay an ordinary zlib stream, give back every byte, and still compress
// whatever can be compressed next to data that cannot.
#include "nuvex/base/Error.h"
#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/FlujoZlib.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <memory>
#include <ostream>

using nuvex::FlujoZlib;
using nuvex::prueba::BytesAleatorios;
using nuvex::prueba::InflarConZlib;
using nuvex::prueba::MiB;
using nuvex::prueba::TextoRepetido;

namespace {

constexpr qsizetype KiB = 1024;

// Alternating stretches of random bytes and text, `paso` bytes each.
QByteArray Mezcla(qsizetype total, qsizetype paso, quint64 semilla)
{
    QByteArray datos;
    datos.reserve(total);
    for (qsizetype i = 0; datos.size() < total; ++i) {
        const qsizetype n = std::min(paso, total - datos.size());
        datos += i % 2 == 0 ? BytesAleatorios(n, semilla + quint64(i)) : TextoRepetido(n);
    }
    return datos;
}

struct Compresion
{
    const char *nombre;
    std::function<QByteArray()> datos;
    // Bytes of the result at most (besides a small allowance for headers):
    // what a faithful compression of this content must reach.
    std::function<qsizetype(const QByteArray &)> maximo;
};

void PrintTo(const Compresion &caso, std::ostream *os)
{
    *os << caso.nombre;
}

qsizetype Todo(const QByteArray &d)
{
    return d.size();
}

const Compresion kCompresiones[] = {
    {"vacio", [] { return QByteArray(); }, Todo},
    {"un_byte", [] { return QByteArray("x"); }, Todo},
    {"texto", [] { return TextoRepetido(4 * MiB); }, [](const QByteArray &d) { return d.size() / 20; }},
    {"aleatorio", [] { return BytesAleatorios(4 * MiB, 3); }, Todo},
    {"menos_que_una_muestra_doble", [] { return BytesAleatorios(16 * KiB - 1, 4); }, Todo},
    {"tramo_justo", [] { return BytesAleatorios(128 * KiB, 5); }, Todo},
    {"tramo_y_un_byte", [] { return Mezcla(128 * KiB + 1, 128 * KiB, 6); }, Todo},
    // Half random, half text in 1 MiB stretches: the text halves must still
    // shrink, so the whole comes to little more than its random half.
    {"mitades_de_un_mega", [] { return Mezcla(4 * MiB, MiB, 7); },
        [](const QByteArray &d) { return d.size() / 2 + d.size() / 20; }},
    // Stretches smaller than one decision's: whatever the sample says, every
    // byte must come back.
    {"mitades_de_cuarenta_k", [] { return Mezcla(4 * MiB - 3, 40 * KiB, 8); }, Todo},
    {"texto_tras_aleatorio", [] { return BytesAleatorios(2 * MiB, 9) + TextoRepetido(2 * MiB); },
        [](const QByteArray &d) { return d.size() / 2 + d.size() / 20; }},
};

class MotorCompresion : public testing::TestWithParam<Compresion>
{
};

TEST_P(MotorCompresion, FlujoEstandarQueDevuelveCadaByte)
{
    const QByteArray datos = GetParam().datos();
    const QByteArray comprimido = FlujoZlib::ComprimirAdaptable(datos);
    EXPECT_LE(comprimido.size(), GetParam().maximo(datos) + datos.size() / 1000 + 64);
    EXPECT_EQ(InflarConZlib(comprimido, datos.size()), datos);
    EXPECT_EQ(FlujoZlib::DescomprimirBloque(comprimido, datos.size()), datos);
}

INSTANTIATE_TEST_SUITE_P(Motor, MotorCompresion, testing::ValuesIn(kCompresiones),
    [](const testing::TestParamInfo<Compresion> &i) { return std::string(i.param.nombre); });

TEST(MotorCompresion, NivelFueraDeRangoSeRechaza)
{
    for (const int nivel : {-2, -1, 0, 10}) {
        try {
            (void)FlujoZlib::ComprimirAdaptable(TextoRepetido(1000), nivel);
            ADD_FAILURE() << "nivel " << nivel << " aceptado";
        } catch (const nuvex::Error &e) {
            EXPECT_EQ(e.Numero(), nuvex::ErroresDatos::Compresion) << nivel;
        }
    }
}

// A piece encoded this way is read back by a codec made with any other
// compression setting: the stream carries no mark of how it was made.
TEST(MotorCompresion, PiezaLegibleConCualquierCodec)
{
    const auto clave = std::make_shared<const nuvex::ClaveDerivada>(
        "Clave_De_Prueba_1", QByteArray(32, 's'), nuvex::ParametrosScrypt {.N = 256, .r = 8, .p = 1});
    for (const auto algoritmo : {nuvex::CodecPiezas::Algoritmo::Aes256Gcm, nuvex::CodecPiezas::Algoritmo::TripleDes}) {
        const nuvex::CodecPiezas adaptable(clave, algoritmo, nuvex::CodecPiezas::CompresionAdaptable);
        const nuvex::CodecPiezas normal(clave, algoritmo);
        const QByteArray plano = Mezcla(4 * MiB, 200 * KiB, 11);
        const QByteArray pieza = adaptable.Codificar(plano, "contexto");
        EXPECT_LT(pieza.size(), plano.size() * 3 / 4);
        EXPECT_EQ(normal.DecodificarVerificada(pieza, normal.Identificador(plano), "contexto"), plano);
    }
}

} // namespace
