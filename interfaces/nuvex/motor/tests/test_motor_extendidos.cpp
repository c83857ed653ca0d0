// Extended attributes and POSIX ACLs through a real backup and restore: the
// `user.` ones and the ACLs come back, the privileged namespaces do not, an
// unchanged backup stores nothing new for them, a file system that takes
// none gives a warning per file, and attributes the service hands back
// damaged are that file's error.
#include "nuvex/base/NombreDisco.h"
#include "nuvex/motor/AtributosExtendidos.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/tests/EntornoMotor.h"

#include "testsupport/MontajesPropios.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace nuvex::prueba;
using nuvex::AtributosExtendidos;

namespace {

int Poner(const QString &ruta, const char *nombre, const QByteArray &valor)
{
    return ::lsetxattr(QFile::encodeName(ruta).constData(), nombre, valor.constData(), size_t(valor.size()), 0) == 0
        ? 0
        : errno;
}

// An ACL in the system's own form: a version 2 header and each entry's tag,
// permissions and id (little-endian), in the order the system keeps them.
struct EntradaAcl
{
    quint16 tipo;
    quint16 permisos;
    quint32 id;
};
constexpr quint32 kSinId = 0xFFFFFFFF;

QByteArray Acl(std::initializer_list<EntradaAcl> entradas)
{
    QByteArray v;
    const auto numero = [&v](quint32 n, int bytes) {
        for (int i = 0; i < bytes; ++i)
            v.append(char((n >> (8 * i)) & 0xFF));
    };
    numero(2, 4);
    for (const EntradaAcl &e : entradas) {
        numero(e.tipo, 2);
        numero(e.permisos, 2);
        numero(e.id, 4);
    }
    return v;
}

// user_obj rw-, user 1234 r--, group_obj r--, mask r--, other ---.
const QByteArray kAclAcceso = Acl({{1, 6, kSinId}, {2, 4, 1234}, {4, 4, kSinId}, {0x10, 4, kSinId}, {0x20, 0, kSinId}});
// user_obj rwx, group 4321 r-x, group_obj r-x, mask r-x, other r-x.
const QByteArray kAclDefecto
    = Acl({{1, 7, kSinId}, {4, 5, kSinId}, {8, 5, 4321}, {0x10, 5, kSinId}, {0x20, 5, kSinId}});

AtributosExtendidos::Lista Guardables(const QString &ruta)
{
    AtributosExtendidos::Lista lista;
    int error = 0;
    EXPECT_TRUE(AtributosExtendidos::Leer(nuvex::NombreDisco::Bytes(ruta), &lista, &error)) << ruta.toStdString();
    return lista;
}

// Every name the file has, privileged ones included.
QList<QByteArray> Nombres(const QString &ruta)
{
    QByteArray nombres(64 * 1024, '\0');
    const ssize_t n = ::llistxattr(QFile::encodeName(ruta).constData(), nombres.data(), size_t(nombres.size()));
    if (n <= 0)
        return {};
    nombres.truncate(qsizetype(n) - 1);
    return nombres.split('\0');
}

qint64 Piezas(const EntornoMotor &e)
{
    auto bd = dao::Database::Abrir(e.Repositorio() + QStringLiteral("/repositorio.db"), true);
    return bd->AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM piezas"))
        ->Campo(QStringLiteral("n"))
        .toLongLong();
}

// The files and folders of the table, under the data folder; false (with
// the reason) where the file system takes no user attributes or ACLs.
struct Tabla
{
    QString d;
    // Path below the data folder, and its attributes as set.
    std::vector<std::pair<QString, AtributosExtendidos::Lista>> casos;
    bool privilegiados = false; // trusted. and security. set on privilegios.txt
};

bool Preparar(const QString &d, Tabla *a, std::string *motivo)
{
    a->d = d;
    Escribir(d + QStringLiteral("/sonda"), "x");
    if (Poner(d + QStringLiteral("/sonda"), "user.sonda", "1") != 0) {
        *motivo = "the test folder's file system takes no user extended attributes";
        return false;
    }
    if (Poner(d + QStringLiteral("/sonda"), "system.posix_acl_access", kAclAcceso) != 0) {
        *motivo = "the test folder's file system takes no POSIX ACLs";
        return false;
    }
    QFile::remove(d + QStringLiteral("/sonda"));

    QByteArray binario;
    for (int i = 0; i < 256; ++i)
        binario.append(char(i));
    AtributosExtendidos::Lista muchos;
    for (int i = 0; i < 40; ++i)
        muchos.append({"user.a" + QByteArray::number(100 + i), QByteArray::number(i * 7)});
    // The largest value ext4 keeps beside the others in its one block.
    const QByteArray grande(3000, 'g');
    const std::vector<std::pair<QString, AtributosExtendidos::Lista>> tabla = {
        {QStringLiteral("vacio.txt"), {{"user.vacio", ""}}},
        {QStringLiteral("binario.bin"), {{"user.binario", binario}}},
        {QStringLiteral("muchos.txt"), muchos},
        {QStringLiteral("grande.txt"), {{"user.grande", grande}}},
        {QStringLiteral("acl.txt"), {{"system.posix_acl_access", kAclAcceso}, {"user.y", "con acl"}}},
        {QStringLiteral("carpeta"),
            {{"system.posix_acl_access", kAclDefecto}, {"system.posix_acl_default", kAclDefecto},
                {"user.carpeta", "de la carpeta"}}},
        {QStringLiteral("carpeta/dentro.txt"), {{"user.dentro", "1"}}},
        {QStringLiteral("sin.txt"), {}},
    };
    for (const auto &[ruta, atributos] : tabla) {
        if (ruta == QStringLiteral("carpeta"))
            QDir().mkpath(d + QStringLiteral("/carpeta"));
        else
            Escribir(d + QLatin1Char('/') + ruta, "contenido de " + ruta.toUtf8());
    }
    ::symlink("acl.txt", QFile::encodeName(d + QStringLiteral("/enlace")).constData());
    Escribir(d + QStringLiteral("/privilegios.txt"), "privilegios");
    // The folder's last, so that its default ACL gives nothing to the files made in it.
    for (auto it = tabla.rbegin(); it != tabla.rend(); ++it) {
        for (const AtributosExtendidos::Atributo &at : it->second) {
            const int error = Poner(d + QLatin1Char('/') + it->first, at.nombre.constData(), at.valor);
            if (error != 0) {
                *motivo = "cannot set " + at.nombre.toStdString() + " on " + it->first.toStdString() + ": "
                    + std::strerror(error);
                return false;
            }
        }
        a->casos.push_back(*it);
    }
    // Only a privileged process sets these; where it is not, the rest still runs.
    a->privilegiados = Poner(d + QStringLiteral("/privilegios.txt"), "trusted.prueba", "t") == 0
        && Poner(d + QStringLiteral("/privilegios.txt"), "security.prueba", "s") == 0
        && Poner(d + QStringLiteral("/privilegios.txt"), "user.visible", "v") == 0;
    return true;
}

// What the tree under `base` holds of the table's attributes.
void Comprobar(const Tabla &a, const QString &base)
{
    for (const auto &[ruta, atributos] : a.casos) {
        SCOPED_TRACE(ruta.toStdString());
        AtributosExtendidos::Lista esperados = Guardables(a.d + QLatin1Char('/') + ruta);
        EXPECT_EQ(esperados.size(), atributos.size());
        EXPECT_EQ(Guardables(base + QLatin1Char('/') + ruta), esperados);
    }
    if (a.privilegiados) {
        const QList<QByteArray> nombres = Nombres(base + QStringLiteral("/privilegios.txt"));
        EXPECT_TRUE(nombres.contains("user.visible"));
        EXPECT_FALSE(nombres.contains("trusted.prueba"));
        EXPECT_FALSE(nombres.contains("security.prueba"));
    }
    EXPECT_EQ(QFile::symLinkTarget(base + QStringLiteral("/enlace")), base + QStringLiteral("/acl.txt"));
}

// Every case starts from the same tree, made where the file system takes
// the attributes (a case skips, with the reason, where it does not).
class MotorExtendidos : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string motivo;
        if (!Preparar(e.Datos(), &a, &motivo))
            GTEST_SKIP() << motivo;
    }

    EntornoMotor e;
    Tabla a;
};

TEST_F(MotorExtendidos, VuelvenLosDeUsuarioYLasAcl)
{
    const auto catalogo = e.Catalogo(QStringLiteral("Extendidos"), {e.Datos()});
    const Relato primera = e.Copiar(catalogo);
    ASSERT_TRUE(primera.resultado) << primera.Errores();
    EXPECT_EQ(primera.Con(nuvex::InformeMotor::TipoAviso), 0);
    const qint64 id1 = e.UltimaCopia(QStringLiteral("Extendidos"));

    // Unchanged: every file names its version, no piece is added.
    const qint64 piezas = Piezas(e);
    const qint64 usado = e.Usado();
    const Relato segunda = e.Copiar(catalogo);
    ASSERT_TRUE(segunda.resultado) << segunda.Errores();
    for (const char *archivo : {"vacio.txt", "binario.bin", "muchos.txt", "acl.txt", "carpeta/dentro.txt"})
        EXPECT_TRUE(segunda.Dice(nuvex::InformeMotor::TipoCompletado,
            QStringLiteral("Sin cambios: ") + e.Datos() + QLatin1Char('/') + QLatin1String(archivo)))
            << archivo;
    EXPECT_EQ(Piezas(e), piezas);
    EXPECT_EQ(e.Usado(), usado);

    // Both copies, the first after the second's clean-up, come back whole.
    for (const auto &[id, carpeta] :
        {std::pair {id1, "r1"}, std::pair {e.UltimaCopia(QStringLiteral("Extendidos")), "r2"}}) {
        SCOPED_TRACE(carpeta);
        const Relato r = e.RestaurarTodo(id, QStringLiteral("Extendidos"), QLatin1String(carpeta));
        ASSERT_TRUE(r.resultado) << r.Errores();
        EXPECT_EQ(r.Con(nuvex::InformeMotor::TipoAviso), 0);
        const QString base = e.BajoBase(e.Ruta(QLatin1String(carpeta)));
        EXPECT_EQ(Arbol(base), Arbol(e.Datos()));
        Comprobar(a, base);
    }

    // An attribute changed alone is copied again (it moves the change
    // moment); its content, the same, is no new piece.
    ASSERT_EQ(Poner(e.Datos() + QStringLiteral("/vacio.txt"), "user.vacio", "ya no"), 0);
    for (auto &[ruta, atributos] : a.casos) {
        if (ruta == QStringLiteral("vacio.txt"))
            atributos = {{"user.vacio", "ya no"}};
    }
    const Relato tercera = e.Copiar(catalogo);
    ASSERT_TRUE(tercera.resultado) << tercera.Errores();
    EXPECT_TRUE(tercera.Dice(nuvex::InformeMotor::TipoCompletado,
        QStringLiteral("Copia completa: ") + e.Datos() + QStringLiteral("/vacio.txt")));
    EXPECT_EQ(Piezas(e), piezas + 1);
    const Relato r3 = e.RestaurarTodo(
        e.UltimaCopia(QStringLiteral("Extendidos")), QStringLiteral("Extendidos"), QStringLiteral("r3"));
    ASSERT_TRUE(r3.resultado) << r3.Errores();
    Comprobar(a, e.BajoBase(e.Ruta(QStringLiteral("r3"))));
}

// A file system that takes no extended attributes (ramfs): every file and
// folder comes back, each that had some with a warning naming it.
TEST_F(MotorExtendidos, UnDestinoQueNoLosAdmiteDaUnAvisoPorArchivo)
{
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Extendidos"), {e.Datos()})).resultado);
    const QString destino = e.Ruta(QStringLiteral("ramfs"));
    QDir().mkpath(destino);
    if (!salvix::test::MontajesPropios()
        || ::mount("ramfs", QFile::encodeName(destino).constData(), "ramfs", 0, "mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a file system of this process's own";
    const Relato r = e.Restaurar(e.UltimaCopia(QStringLiteral("Extendidos")),
        e.Contenido(e.UltimaCopia(QStringLiteral("Extendidos")), QStringLiteral("Extendidos")), destino);
    salvix::test::Desmontar(QFile::encodeName(destino));
    // Read before the unmount would have been nicer; the entries say it all.
    EXPECT_TRUE(r.resultado) << r.Errores();
    const QString base = e.BajoBase(destino);
    for (const char *archivo : {"vacio.txt", "binario.bin", "muchos.txt", "grande.txt", "carpeta/dentro.txt"})
        EXPECT_TRUE(r.Dice(nuvex::InformeMotor::TipoAviso,
            QStringLiteral("Aviso en %1/%2: no se pudieron poner sus atributos extendidos (user.")
                .arg(base, QLatin1String(archivo))))
            << archivo;
    EXPECT_TRUE(r.Dice(nuvex::InformeMotor::TipoAviso,
        QStringLiteral("Aviso en %1/acl.txt: no se pudieron poner sus atributos extendidos (system.posix_acl_access: ")
            .arg(base)));
    EXPECT_TRUE(r.Dice(nuvex::InformeMotor::TipoAviso,
        QStringLiteral("Aviso en %1/carpeta: no se pudieron poner sus atributos extendidos (").arg(e.Datos())));
    EXPECT_FALSE(r.Dice(nuvex::InformeMotor::TipoAviso, QStringLiteral("sin.txt")));
    EXPECT_EQ(r.Con(nuvex::InformeMotor::TipoError), 0) << r.Errores();
    EXPECT_TRUE(r.Dice(nuvex::InformeMotor::TipoCompletado, QStringLiteral("Restaurado: %1/sin.txt").arg(base)));
}

// The service names, as a file's attributes, a piece that is no such thing
// (another file's content): that file fails with the reason, the others
// come back.
TEST_F(MotorExtendidos, UnosAtributosDanadosSonElErrorDeSuArchivo)
{
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Extendidos"), {e.Datos()})).resultado);
    {
        auto bd = dao::Database::Abrir(e.Repositorio() + QStringLiteral("/repositorio.db"));
        ASSERT_EQ(bd->Ejecutar(QStringLiteral(
                      "UPDATE versiones SET extendidos = (SELECT vp.pieza FROM version_piezas vp JOIN versiones v"
                      " ON v.id_version = vp.id_version WHERE v.ruta LIKE '%/sin.txt')"
                      " WHERE ruta LIKE '%/muchos.txt'")),
            1);
    }
    const Relato r = e.RestaurarTodo(
        e.UltimaCopia(QStringLiteral("Extendidos")), QStringLiteral("Extendidos"), QStringLiteral("r"));
    EXPECT_FALSE(r.resultado);
    EXPECT_EQ(r.Con(nuvex::InformeMotor::TipoError), 1) << r.Errores();
    EXPECT_TRUE(r.Dice(nuvex::InformeMotor::TipoError,
        QStringLiteral("Error en %1/muchos.txt: los atributos extendidos guardados no son válidos: ").arg(e.Datos())))
        << r.Errores();
    const QString base = e.BajoBase(e.Ruta(QStringLiteral("r")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/muchos.txt")));
    EXPECT_EQ(
        Guardables(base + QStringLiteral("/binario.bin")), Guardables(e.Datos() + QStringLiteral("/binario.bin")));
}

} // namespace
