/*
 * Checks the digests of Resumen against published values and against themselves. The static calls
 * take whole inputs and are compared with known MD5, SHA-256 and HMAC-SHA256 results. The last two
 * tests cut the same data into parts and expect the result of the uncut data, which covers the
 * bytes held over between parts.
 */
#include "nuvex/datos/Resumen.h"

#include <gtest/gtest.h>

using nuvex::Resumen;

namespace {

// Turns an expected MAC into raw bytes, since HmacSha256 is compared in binary while the plain
// digests are compared as lowercase hex text.
QByteArray Hex(const char *h)
{
    return QByteArray::fromHex(h);
}

TEST(Resumen, Md5DeLosValoresPublicados)
{
    const struct
    {
        QByteArray datos;
        const char *md5;
    } casos[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Resumen::Hex(Resumen::Md5(c.datos)), QLatin1String(c.md5)) << c.datos.constData();
}

TEST(Resumen, Sha256DeAbc)
{
    EXPECT_EQ(Resumen::Hex(Resumen::Sha256("abc")),
        QLatin1String("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// RFC 4231, test cases 1, 2, 3 and 6 (a key longer than the hash block).
TEST(Resumen, HmacSha256DeLosCasosPublicados)
{
    const struct
    {
        QByteArray clave;
        QByteArray datos;
        const char *mac;
    } casos[] = {
        {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'),
            "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Resumen::HmacSha256(c.clave, {c.datos}), Hex(c.mac)) << c.datos.constData();
}

// The 3DES pieces authenticate several parts in a row: the MAC over parts must
// be the MAC of their concatenation, wherever the cuts fall (empty parts too).
TEST(Resumen, HmacPorPartesIgualAlDeLaConcatenacion)
{
    const QByteArray clave = "Jefe";
    const QByteArray datos = "what do ya want for nothing?";
    const QByteArray esperado = Hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // The bound is inclusive: the text has 28 bytes, so corte runs from 0 to 28. At 0 the first
    // part is empty, at 28 the last one is, and the middle part is empty in every round.
    for (qsizetype corte = 0; corte <= datos.size(); ++corte) {
        const QByteArrayView v(datos);
        EXPECT_EQ(Resumen::HmacSha256(clave, {v.first(corte), QByteArrayView(), v.sliced(corte)}), esperado) << corte;
    }
}

TEST(Resumen, Md5PorPartesIgualAlDeUnaVez)
{
    QByteArray datos;
    for (int i = 0; i < 100000; ++i)
        datos.append(char(i * 7));
    Resumen r(Resumen::Tipo::Md5);
    // 4093 is not a multiple of the 64-byte MD5 block, so the cuts drift across block borders. The
    // 100000 bytes make 24 full parts and a last one of 1768, which std::min limits.
    for (qsizetype i = 0; i < datos.size(); i += 4093)
        r.Agregar(QByteArrayView(datos).sliced(i, std::min<qsizetype>(4093, datos.size() - i)));
    EXPECT_EQ(r.Final(), Resumen::Md5(datos));
}

} // namespace
