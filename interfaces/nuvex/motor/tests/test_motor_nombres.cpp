// Names as the file system holds them (any bytes but '/' and NUL) through
// the text forms of the engine and the service and back, without loss.
#include "nuvex/base/NombreDisco.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <gtest/gtest.h>

using nuvex::NombreDisco;
using nuvex::RutaAlmacenada;

namespace {

struct Caso
{
    const char *nombre;
    QByteArray bytes;
    QString almacenada; // the stored form of "/d/" + bytes
};

TEST(NombresDisco, VuelvenConSusBytesExactos)
{
    const Caso casos[] = {
        {"utf8", "año ñú €", QStringLiteral("/d/año ñú €")},
        {"latin1", "caf\xe9", QStringLiteral("/d/caf\\xE9")},
        {"bytes_sueltos",
            "a\xff\xfe"
            "b",
            QStringLiteral("/d/a\\xFF\\xFEb")},
        {"utf8_cortado", "\xe2\x82", QStringLiteral("/d/\\xE2\\x82")},
        {"sobrelargo", "\xc0\xaf", QStringLiteral("/d/\\xC0\\xAF")},
        {"sustituto_cifrado", "\xed\xb2\x80", QStringLiteral("/d/\\xED\\xB2\\x80")},
        {"mezcla", "ok\xe9\xc3\xb1\x80", QStringLiteral("/d/ok\\xE9ñ\\x80")},
        {"control_y_barra", "a\nb\\c", QStringLiteral("/d/a\\x0Ab\\\\c")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString texto = NombreDisco::Texto(QByteArray("/d/") + c.bytes);
        EXPECT_EQ(NombreDisco::Bytes(texto), QByteArray("/d/") + c.bytes);
        const QString almacenada = RutaAlmacenada::Codificar(texto);
        EXPECT_EQ(almacenada, c.almacenada);
        QString vuelta;
        ASSERT_TRUE(RutaAlmacenada::Decodificar(almacenada, &vuelta));
        EXPECT_EQ(NombreDisco::Bytes(vuelta), QByteArray("/d/") + c.bytes);
    }
}

TEST(NombresDisco, LasFormasMalHechasSeRechazan)
{
    // An escape of a printable character was never written: a damaged text.
    for (const QString &mala :
        {QStringLiteral("/d/\\x41"), QStringLiteral("/d/\\xG0"), QStringLiteral("/d/\\x8"), QStringLiteral("/d/\\")}) {
        QString salida = QStringLiteral("sin tocar");
        EXPECT_FALSE(RutaAlmacenada::Decodificar(mala, &salida)) << mala.toStdString();
        EXPECT_EQ(salida, QStringLiteral("sin tocar"));
    }
}

} // namespace
