// The stored form of extended attributes: what comes back from the service is
// read as untrusted, so every malformed form is a nuvex::Error, never a crash
// nor attributes of a namespace a backup does not keep.
#include "nuvex/base/Error.h"
#include "nuvex/motor/AtributosExtendidos.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using nuvex::AtributosExtendidos;

namespace {

// Big-endian, keeping only the lowest `bytes` bytes of `n`: Numero(6, 1) is 06 and Numero(1, 2) is
// 00 01. Higher bytes are dropped in silence, so a count or a length can be written short on
// purpose.
QByteArray Numero(quint32 n, int bytes)
{
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i)
        b.append(char((n >> (8 * i)) & 0xFF));
    return b;
}

// One attribute as the form writes it.
QByteArray Entrada(const QByteArray &nombre, const QByteArray &valor)
{
    // The name's size goes into one byte and the value's into four, so names given here must stay
    // within 255 bytes for the entry to be well formed.
    return Numero(quint32(nombre.size()), 1) + nombre + Numero(quint32(valor.size()), 4) + valor;
}

// The count is taken on trust and not worked out from `entradas`, which lets a case announce more
// or fewer attributes than it carries. Version 1 is the one the valid cases use.
QByteArray Forma(quint32 cuantos, const QByteArray &entradas, quint8 version = 1)
{
    return QByteArray(1, char(version)) + Numero(cuantos, 4) + entradas;
}

TEST(AtributosExtendidos, VuelvenIgualesYEnSuOrden)
{
    // Every byte value once, NUL included, so a value handled as a C string would come back cut.
    QByteArray binario;
    for (int i = 0; i < 256; ++i)
        binario.append(char(i));
    // Given out of name order, with the two ends of a value's size: an empty one and one of
    // exactly 65536 bytes. One byte more is refused in the next test.
    AtributosExtendidos::Lista lista = {{"user.z", "ultimo"}, {"system.posix_acl_default", binario}, {"user.vacio", ""},
        {"system.posix_acl_access", "acl"}, {"user.grande", QByteArray(65536, 'g')}};
    const QByteArray forma = AtributosExtendidos::Serializar(lista);
    // Any order in, one form out: the same attributes are the same piece.
    std::reverse(lista.begin(), lista.end());
    EXPECT_EQ(AtributosExtendidos::Serializar(lista), forma);
    const AtributosExtendidos::Lista leida = AtributosExtendidos::Analizar(forma);
    ASSERT_EQ(leida.size(), 5);
    // Strictly less, so this checks the order and that no name comes back twice.
    for (qsizetype i = 1; i < leida.size(); ++i)
        EXPECT_LT(leida[i - 1].nombre, leida[i].nombre);
    EXPECT_EQ(AtributosExtendidos::Serializar(leida), forma);
    // A count of zero with nothing after it is valid and gives an empty list; a form with no bytes
    // at all is an error.
    EXPECT_TRUE(AtributosExtendidos::Analizar(Forma(0, {})).isEmpty());
}

TEST(AtributosExtendidos, UnaFormaMalHechaEsUnError)
{
    const QByteArray a = Entrada("user.a", "1");
    const QByteArray b = Entrada("user.b", "2");
    // Each case breaks one rule of an otherwise sound form, so a failure points at the check that
    // is gone. The huge count and the huge value length must be refused for lack of bytes, not
    // believed and reserved in memory.
    const struct
    {
        const char *caso;
        QByteArray forma;
    } casos[] = {
        {"empty", {}},
        {"version only", QByteArray(1, '\1')},
        {"another version", Forma(1, a, 2)},
        {"version 0", Forma(1, a, 0)},
        {"count cut", QByteArray(1, '\1') + Numero(1, 3)},
        {"more than announced", Forma(1, a + b)},
        {"fewer than announced", Forma(2, a)},
        {"a huge count", Forma(0xFFFFFFFF, a)},
        {"empty name", Forma(1, Entrada("", "1"))},
        {"name past the end", Forma(1, Numero(200, 1) + "user.a")},
        {"value length cut", Forma(1, Numero(6, 1) + "user.a" + Numero(1, 2))},
        {"value past the end", Forma(1, Numero(6, 1) + "user.a" + Numero(10, 4) + "abc")},
        {"value over 64 KiB", Forma(1, Entrada("user.a", QByteArray(65537, 'v')))},
        {"a huge value length", Forma(1, Numero(6, 1) + "user.a" + Numero(0xFFFFFFFF, 4))},
        {"out of order", Forma(2, b + a)},
        {"twice", Forma(2, a + a)},
        {"user. alone", Forma(1, Entrada("user.", "1"))},
        {"trusted", Forma(1, Entrada("trusted.a", "1"))},
        {"security capability", Forma(1, Entrada("security.capability", "1"))},
        {"another system name", Forma(1, Entrada("system.posix_acl_accessx", "1"))},
        {"name with NUL", Forma(1, Entrada(QByteArray("user.a\0b", 8), "1"))},
        {"bytes after the last", Forma(1, a) + "x"},
    };
    // The trace gives the case's name when the expected error does not come.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_THROW(AtributosExtendidos::Analizar(c.forma), nuvex::Error);
    }
    // Every cut of a valid form.
    const QByteArray valida = Forma(2, a + b);
    ASSERT_EQ(AtributosExtendidos::Analizar(valida).size(), 2);
    // The form takes 5 bytes of header and 12 for each attribute, 29 in all, so the cuts go from 0
    // to 28 bytes. The cut at 17 ends cleanly after the first attribute and fails only because the
    // count still says two.
    for (qsizetype n = 0; n < valida.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(AtributosExtendidos::Analizar(valida.left(n)), nuvex::Error);
    }
}

TEST(AtributosExtendidos, SoloSeGuardanLosDeUsuarioYLasAcl)
{
    for (const char *nombre : {"user.a", "user.mime_type", "system.posix_acl_access", "system.posix_acl_default"})
        EXPECT_TRUE(AtributosExtendidos::SeGuarda(nombre)) << nombre;
    // Near misses of the kept names: the bare prefix, an ACL name with a tail, and a capital
    // letter. The ACL names must match whole, and "user." needs something after it.
    for (const char *nombre : {"user.", "security.capability", "security.selinux", "trusted.overlay.opaque",
             "system.nfs4_acl", "system.posix_acl_access.x", "User.a", ""})
        EXPECT_FALSE(AtributosExtendidos::SeGuarda(nombre)) << nombre;
}

} // namespace

// What the system refuses is named, attribute by attribute, with its reason:
// Linux takes no user attributes on a FIFO, whoever asks.
TEST(AtributosExtendidos, LoQueElSistemaRechazaSeNombraConSuMotivo)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char plantilla[] = "/tmp/salvix-extendidos-XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    const std::string fifo = std::string(plantilla) + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Without O_NONBLOCK, opening a FIFO for reading waits for a writer, and the test would hang.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Both attributes are refused, which shows that the first failure does not stop the second
    // from being tried and told.
    const QString fallos = AtributosExtendidos::Aplicar(fd, {{"user.a", "1"}, {"user.b", ""}});
    ::close(fd);
    ::unlink(fifo.c_str());
    ::rmdir(plantilla);
    EXPECT_TRUE(fallos.startsWith(QStringLiteral("user.a: "))) << fallos.toStdString();
    EXPECT_TRUE(fallos.contains(QStringLiteral("; user.b: "))) << fallos.toStdString();
    // With nothing to apply there is nothing to report, even with a descriptor that is not open.
    EXPECT_TRUE(AtributosExtendidos::Aplicar(-1, {}).isEmpty());
}
